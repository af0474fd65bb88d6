/*
 * Checks the global table of built-in variables: slot order, lookup by name, refused writes, the
 * limit on rows and the marking of plain float members. Tests add rows of their own with two small
 * callbacks, find the slots by name and then read or write through the general variable functions.
 * The table, the message list and the setter counter are shared between tests, so SetUp rebuilds
 * or clears them each time.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Base/Base.h"
#include "Files/Run/Instance.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Messages;
int32_t g_SetterCalls = 0;

void KeepMessage(const char* text)
{
    g_Messages.push_back(text);
}
// Ignores the instance and the index, so rows that use it can be read with a null instance.
bool ReadSeven(CInstance*, int32_t, ScriptValue* out)
{
    out->kind = VALUE_REAL;
    out->real = 7;
    return true;
}
// Counts the call and drops the value. A count still at 0 after a refused write shows that the
// write was turned away before it reached the setter.
bool CountWrite(CInstance*, int32_t, const ScriptValue*)
{
    ++g_SetterCalls;
    return true;
}

class BuiltInTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Variable_Init();
        g_Messages.clear();
        g_SetterCalls = 0;
        // Installed after Variable_Init, so messages raised while the table is being filled are
        // not kept.
        g_ShowMessageHook = KeepMessage;
    }
    void TearDown() override
    {
        g_ShowMessageHook = nullptr;
        Game_Reset();
    }
};

TEST_F(BuiltInTable, SlotsFollowTheRegistrationOrderAndNamesAreExact)
{
    // Instance variables first, then the game-wide ones, then the platform ones.
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("y"), 1);
    EXPECT_LT(Variable_BuiltIn_Find("webgl_enabled"), Variable_BuiltIn_Find("debug_mode"));
    EXPECT_LT(Variable_BuiltIn_Find("secure_mode"), Variable_BuiltIn_Find("os_type"));
    // The error variables close the game-wide rows, right after secure_mode.
    EXPECT_EQ(Variable_BuiltIn_Find("error_occurred"), Variable_BuiltIn_Find("secure_mode") + 1);
    EXPECT_EQ(Variable_BuiltIn_Find("error_last"), Variable_BuiltIn_Find("secure_mode") + 2);
    const char* platform[] = {"os_type",    "os_device",     "os_version",
                              "os_browser", "browser_width", "browser_height"};
    for (int32_t k = 0; k < 6; ++k)
    {
        // The platform rows take the last six slots in this order: os_type, with k = 0, sits at
        // count - 6 and browser_height, with k = 5, at count - 1. A row registered after them
        // would break this.
        EXPECT_EQ(Variable_BuiltIn_Find(platform[k]), g_BuiltinVariableCount - 6 + k) << platform[k];
        EXPECT_EQ(g_BuiltinVariables[g_BuiltinVariableCount - 6 + k].writable, 0) << platform[k];
    }

    const struct
    {
        const char* name;
        bool found;
    } lookups[] = {{"room", true}, {"Room", false}, {"ROOM", false}, {"room ", false}, {"", false}};
    // Slot 0 is a valid result, so found means 0 or above; a miss gives -1.
    for (const auto& l : lookups)
        EXPECT_EQ(Variable_BuiltIn_Find(l.name) >= 0, l.found) << '"' << l.name << '"';

    // Marked writable without a setter: their writes are refused all the same.
    for (const char* name : {"argument_count", "debug_mode", "async_load"})
    {
        const BuiltinVariableEntry& e = g_BuiltinVariables[Variable_BuiltIn_Find(name)];
        EXPECT_EQ(e.writable, 1) << name;
        EXPECT_EQ(e.setter, nullptr) << name;
    }

    EXPECT_STREQ(Variable_BuiltIn_Name(Variable_BuiltIn_Find("room")), "room");
    // Covers a negative slot, the first free one, the table size and the last id below the limit.
    // Each must give the fixed text rather than a null pointer or a read outside the table.
    for (int32_t slot : {-1, g_BuiltinVariableCount, kBuiltinSlots, kBuiltinIdLimit - 1})
        EXPECT_STREQ(Variable_BuiltIn_Name(slot), "<unknown built-in variable>") << slot;
}

TEST_F(BuiltInTable, ReadOnlySlotsAndSlotsWithoutASetterRefuseWrites)
{
    Variable_BuiltIn_Add("vl_read_only", ReadSeven, CountWrite, false);
    Variable_BuiltIn_Add("vl_no_setter", ReadSeven, nullptr, true);
    Variable_BuiltIn_Add("vl_writable", ReadSeven, CountWrite, true);
    const ScriptValue value = {VALUE_REAL, nullptr, 1};
    EXPECT_FALSE(Variable_SetValue(nullptr, Variable_BuiltIn_Find("vl_read_only"), 0, &value));
    EXPECT_FALSE(Variable_SetValue(nullptr, Variable_BuiltIn_Find("vl_no_setter"), 0, &value));
    EXPECT_EQ(g_SetterCalls, 0);
    EXPECT_TRUE(Variable_SetValue(nullptr, Variable_BuiltIn_Find("vl_writable"), 0, &value));
    EXPECT_EQ(g_SetterCalls, 1);

    ScriptValue out = {VALUE_REAL, nullptr, 0};
    EXPECT_TRUE(Variable_GetValue(nullptr, Variable_BuiltIn_Find("vl_read_only"), 0, &out));
    EXPECT_EQ(out.real, 7);
    // An id past the filled slots names no variable.
    EXPECT_FALSE(Variable_GetValue(nullptr, g_BuiltinVariableCount, 0, &out));
    EXPECT_FALSE(Variable_SetValue(nullptr, g_BuiltinVariableCount, 0, &value));
}

TEST_F(BuiltInTable, AFullTableDropsTheRegistrationWithAMessage)
{
    std::vector<std::string> names;
    // Each accepted row raises the count by one, which ends the loop. The name carries the slot
    // the row will take: with 200 rows filled, vl_fill_200 goes into slot 200.
    while (g_BuiltinVariableCount < kBuiltinSlots)
    {
        names.push_back("vl_fill_" + std::to_string(g_BuiltinVariableCount));
        Variable_BuiltIn_Add(names.back().c_str(), ReadSeven, nullptr, false);
    }
    EXPECT_TRUE(g_Messages.empty());
    EXPECT_EQ(Variable_BuiltIn_Find(names.back().c_str()), kBuiltinSlots - 1);

    Variable_BuiltIn_Add("vl_one_too_many", ReadSeven, CountWrite, true);
    EXPECT_EQ(g_Messages, std::vector<std::string>{"INTERNAL ERROR: Adding too many variables"});
    EXPECT_EQ(g_BuiltinVariableCount, kBuiltinSlots);
    EXPECT_EQ(Variable_BuiltIn_Find("vl_one_too_many"), -1);
}
} // namespace

// A row marked as a plain float is one whose getter and setter only read and
// store that member, so the machine may touch the member itself; a row that
// is not (another getter, read-only) keeps no mark.
TEST_F(BuiltInTable, PlainFloatRowsReadAndStoreTheirMember)
{
    CInstance inst(0, 0, 100001, 0, true);
    int32_t marked = 0;
    for (int32_t slot = 0; slot < g_BuiltinVariableCount; ++slot)
    {
        const BuiltinVariableEntry& e = g_BuiltinVariables[slot];
        if (e.field == nullptr) continue;
        SCOPED_TRACE(e.name);
        ++marked;
        // 0.1 has no exact float form, so finding 0.1f in the member shows that the setter
        // narrowed the double. The 1.25 used for the getter is exact in both types and must come
        // back unchanged.
        ScriptValue v{VALUE_REAL, nullptr, 0.1};
        ASSERT_TRUE(Variable_SetValue(&inst, slot, 0, &v));
        EXPECT_EQ(inst.*e.field, 0.1f);
        inst.*e.field = 1.25f;
        ScriptValue out{VALUE_REAL, nullptr, 0};
        ASSERT_TRUE(Variable_GetValue(&inst, slot, 0, &out));
        EXPECT_EQ(out.real, 1.25);
    }
    // Keeps the loop from passing with no marked rows at all; x, y and image_index account for the
    // three.
    EXPECT_GE(marked, 3);
    for (const char* name : {"x", "y", "image_index"})
        EXPECT_NE(g_BuiltinVariables[Variable_BuiltIn_Find(name)].field, nullptr) << name;
    EXPECT_EQ(g_BuiltinVariables[Variable_BuiltIn_Find("hspeed")].field, nullptr);
    EXPECT_EQ(g_BuiltinVariables[Variable_BuiltIn_Find("x")].partner, &CInstance::y);

    // The mark needs the row's own getter and a setter it may use.
    Variable_BuiltIn_Add("vl_read_only", ReadSeven, CountWrite, false);
    Variable_BuiltIn_Add("vl_writable", ReadSeven, CountWrite, true);
    int32_t readOnly = Variable_BuiltIn_Find("vl_read_only"), writable = Variable_BuiltIn_Find("vl_writable");
    // Taken after both rows are added, so that the comparison measures just the SetField calls.
    uint32_t generation = Variable_BuiltIn_Generation;
    // Refused although the getter matches, because the row is read-only. The next call names a
    // writable row but is refused because the getter it gives is not the row's own.
    Variable_BuiltIn_SetField(readOnly, ReadSeven, &CInstance::x, nullptr);
    Variable_BuiltIn_SetField(writable, nullptr, &CInstance::x, nullptr);
    EXPECT_EQ(g_BuiltinVariables[readOnly].field, nullptr);
    EXPECT_EQ(g_BuiltinVariables[writable].field, nullptr);
    EXPECT_EQ(Variable_BuiltIn_Generation, generation);
    // The getter matches and the row is writable, so the mark is set and the generation moves. The
    // rest is up to the caller: CountWrite stores nothing in x, yet the mark is accepted.
    Variable_BuiltIn_SetField(writable, ReadSeven, &CInstance::x, nullptr);
    EXPECT_EQ(g_BuiltinVariables[writable].field, &CInstance::x);
    EXPECT_NE(Variable_BuiltIn_Generation, generation);
    // Emptied and filled again, the slot is an ordinary row.
    Variable_Init();
    EXPECT_EQ(g_BuiltinVariables[writable].field, nullptr);
}
