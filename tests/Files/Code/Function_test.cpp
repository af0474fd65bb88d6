/*
 * Tests how functions get their ids, how argument slots are reached as variables, and what running
 * and compiling code reports on an error. The fixture resets the game around each test and clears
 * the error options, the current event and the room request, because a report depends on the first
 * two and may set the third. The registered functions are never called; the tests look at ids,
 * names and argument counts. Built-in variables are found by name and then read or written through
 * the Variable calls.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Option/Option.h"
#include "Files/Script/Script.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/VM/VM.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
void Nothing(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}
void Other(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    r->real = 1;
}

class FunctionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Variable_Init();
        g_GameOptions.displayErrors = 0;
        g_GameOptions.abortOnAllErrors = 0;
        CurrentEvent = CurrentEventRecord{};
        RoomChangeRequest = ROOM_CHANGE_NONE;
    }
    void TearDown() override { Game_Reset(); }
};

// A string result belongs to the caller, who has to release it with ScriptValue_FreeString, as the
// tests below do.
ScriptValue ReadVar(const char* name, int32_t index = 0)
{
    ScriptValue v{VALUE_REAL, nullptr, -1};
    EXPECT_TRUE(Variable_GetValue(nullptr, Variable_BuiltIn_Find(name), index, &v)) << name;
    return v;
}
} // namespace

TEST_F(FunctionTest, IdsAreRegistrationOrderAndScriptsComeFirst)
{
    // The ids run from 0, so f1000 gets 1000 and its count is 1000 % 17, which is 14. After these
    // 1203 come the two show entries at 1203 and 1204 and the long name at 1205, cut to 63
    // characters.
    for (int i = 0; i < 1203; ++i) Code_Function_Add(("f" + std::to_string(i)).c_str(), &Nothing, i % 17);
    Code_Function_Add("show", &Nothing, 2);
    Code_Function_Add("show", &Other, 3);
    Code_Function_Add(std::string(80, 'x').c_str(), &Nothing, 0);
    int32_t id = -5;
    EXPECT_TRUE(Code_Function_Find("f1000", &id));
    EXPECT_EQ(id, 1000);
    EXPECT_EQ(Code_Function_ArgCount(1000), 1000 % 17);
    EXPECT_TRUE(Code_Function_Find("show", &id));
    EXPECT_EQ(id, 1203); // the first of equal names
    EXPECT_EQ(std::string(g_FunctionTable[1205].name), std::string(63, 'x'));
    EXPECT_FALSE(Code_Function_Find("Show", &id));
    // A failed search overwrites id with -1, so the earlier 1203 does not survive as a false hit.
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Code_Function_Find("", &id));
    EXPECT_FALSE(Code_Function_Find(nullptr, &id));
    Script_Add("zero", nullptr);
    Script_Add("show", nullptr);
    EXPECT_TRUE(Code_Function_Find("show", &id));
    EXPECT_EQ(id, 100001);
    // Ids in the script range give -1 even where no script was added, as 499999 shows. Ids that
    // name nothing give -100: -1 lies below the table, and 1206 is one past its last entry.
    struct
    {
        int32_t id;
        int32_t count;
    } counts[] = {{100001, -1}, {499999, -1}, {500000, -100}, {-1, -100}, {1206, -100}, {1204, 3}};
    for (auto& c : counts) EXPECT_EQ(Code_Function_ArgCount(c.id), c.count) << c.id;
}

TEST_F(FunctionTest, ExtensionFunctionsResolveThroughTheInstalledLookupBetweenScriptsAndBuiltIns)
{
    Code_Function_Add("ext_sum", &Nothing, 2);
    Script_Add("ext_script", nullptr);
    // Both callbacks speak in the extension's own ids. The first gives 3, and Code_Function_Find
    // adds kExtensionFunctionBase to it; Code_Function_ArgCount takes the base off again before it
    // asks, so the second callback sees 3 and answers 5.
    Code_Function_SetExtensionLookup(
        [](const char* name, int32_t* id)
        {
            *id = -1;
            if (std::string(name) == "ext_sum") *id = 3;
            if (std::string(name) == "ext_script") *id = 4;
            return *id >= 0;
        },
        [](int32_t id) { return id == 3 ? 5 : -100; });
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find("ext_script", &id));
    EXPECT_EQ(id, kScriptFunctionBase) << "a script of the name comes first";
    EXPECT_TRUE(Code_Function_Find("ext_sum", &id));
    EXPECT_EQ(id, kExtensionFunctionBase + 3) << "then the extension, before the built-in";
    EXPECT_EQ(Code_Function_ArgCount(id), 5);
    EXPECT_EQ(Code_Function_ArgCount(kExtensionFunctionBase + 9), -100);

    Code_Function_SetExtensionLookup(nullptr, nullptr); // as before start-up: no extension exists
    EXPECT_TRUE(Code_Function_Find("ext_sum", &id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Code_Function_ArgCount(kExtensionFunctionBase + 3), -100);
}

TEST_F(FunctionTest, ArgumentSlotsAndTheirVariables)
{
    Code_Argument_Set(15, VALUE_STRING, 0, "fifteen");
    Code_Argument_Set(0, VALUE_REAL, 4, nullptr);
    Code_Argument_Set(17, VALUE_REAL, 9, nullptr); // ignored
    ScriptValue v = ReadVar("argument15");
    EXPECT_STREQ(v.string, "fifteen");
    ScriptValue_FreeString(&v);
    // An index outside 0 to 15 falls back to slot 0, so 16 and -1 give the 4 stored there, and the
    // write to index 16 further down changes slot 0 as well.
    for (int32_t index : {16, -1, 0})
    {
        v = ReadVar("argument", index);
        EXPECT_EQ(v.real, 4) << index;
    }
    v = ReadVar("argument", 15);
    EXPECT_STREQ(v.string, "fifteen");
    ScriptValue_FreeString(&v);
    ScriptValue seven{VALUE_REAL, nullptr, 7};
    EXPECT_TRUE(Variable_SetValue(nullptr, Variable_BuiltIn_Find("argument"), 16, &seven));
    EXPECT_EQ(Code_Arguments[0].real, 7);
    int32_t kind = -1;
    double real = 0;
    char* text = nullptr;
    Code_Argument_Get(15, &kind, &real, &text);
    EXPECT_EQ(kind, VALUE_STRING);
    EXPECT_STREQ(text, "fifteen");
    // At this point text still points at the string of slot 15, so the call must overwrite it with
    // null for a real slot.
    Code_Argument_Get(0, &kind, &real, &text);
    EXPECT_EQ(text, nullptr);
    // argument_count is marked writable but has no setter; argument_relative is read-only.
    EXPECT_FALSE(Variable_SetValue(nullptr, Variable_BuiltIn_Find("argument_count"), 0, &seven));
    EXPECT_FALSE(Variable_SetValue(nullptr, Variable_BuiltIn_Find("argument_relative"), 0, &seven));
    VM_ArgumentCount = 3;
    EXPECT_EQ(ReadVar("argument_count").real, 3);
    VM_ArgumentCount = 0;
}

TEST_F(FunctionTest, NonFatalErrorWithoutDialog)
{
    vl_test::ConsoleCapture cap;
    Code_Error_Report("boom", false);
    std::string expected = "ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\nboom";
    EXPECT_TRUE(cap.Has("ERROR!!! :: " + expected + "\n"));
    ScriptValue v = ReadVar("error_last");
    EXPECT_EQ(std::string(v.string), expected);
    ScriptValue_FreeString(&v);
    EXPECT_EQ(ReadVar("error_occurred").real, 1);
    EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_NONE);
    // The assigned real becomes a whole number, so 0.25 clears the flag instead of counting as
    // non-zero.
    ScriptValue quarter{VALUE_REAL, nullptr, 0.25};
    Variable_SetValue(nullptr, Variable_BuiltIn_Find("error_occurred"), 0, &quarter);
    EXPECT_EQ(Code_Error_Occurred, 0);
}

TEST_F(FunctionTest, FatalErrorsStopTheGameAndSilenceTheRest)
{
    // Type 100000 selects the time line wording, in which the subtype is the step number.
    CurrentEvent.type = 100000;
    CurrentEvent.subtype = 42;
    vl_test::ConsoleCapture cap;
    g_GameOptions.abortOnAllErrors = 1;
    Code_Error_Report("first", false);
    // The option makes it fatal, but the text keeps the caller's wording.
    EXPECT_TRUE(cap.Has(
        "ERROR!!! :: ERROR in\naction number 1\nat time step42\nof time line <undefined>:\n\n\nfirst"));
    EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_ERROR_STOP);
    // Once the stop is requested, a further error prints nothing and leaves Code_Error_Last as it
    // was. The capture is cleared so that the empty check covers the second error alone.
    cap.Clear();
    Code_Error_Raise("second", false);
    EXPECT_EQ(cap.Text(), "");
    EXPECT_EQ(std::string(Code_Error_Last).find("second"), std::string::npos);
}

TEST_F(FunctionTest, CompileErrorNamesLineAndColumn)
{
    CCode program("a = 1;\nb = ;", false);
    Code_Error_Compile(&program, 11, "Unexpected symbol.");
    EXPECT_STREQ(Code_Error_CompileText,
                 "Error in code at line 2:\n   b = ;\n\nat position 5: Unexpected symbol.");
    Code_Error_Compile(&program, 0, "second"); // only the first is kept
    EXPECT_NE(std::string(Code_Error_CompileText).find("Unexpected"), std::string::npos);
    // Clearing the flag lets the next error replace the stored text.
    Code_Error_CompileFlag = 0;
    Code_Error_Compile(&program, 0, "m");
    EXPECT_STREQ(Code_Error_CompileText, "Error in code at line 1:\n   a = 1;\n\nat position 1: m");
    Code_Error_CompileFlag = 0;
    CCode expression("1 +", true);
    // An offset past the end is limited to one after the last character: the text has 3
    // characters, so 99 becomes position 4.
    Code_Error_Compile(&expression, 99, "m");
    EXPECT_STREQ(Code_Error_CompileText, "Error in expression: 1 +\n position 4: m");
}

TEST_F(FunctionTest, ArgumentVariablesTakeConsecutiveSlotsInTheirFixedOrder)
{
    std::vector<std::string> names = {"argument_relative", "argument"};
    for (int k = 0; k < 16; ++k) names.push_back("argument" + std::to_string(k));
    names.push_back("argument_count");
    int32_t first = Variable_BuiltIn_Find(names[0].c_str());
    ASSERT_GE(first, 0);
    for (size_t k = 0; k < names.size(); ++k)
        EXPECT_EQ(Variable_BuiltIn_Find(names[k].c_str()), first + int32_t(k)) << names[k];
}
