/*
 * Builds small in-memory game files with a SCPT chunk, loads them into the script table and checks
 * look-ups, compiling, running and failures. A test calls Load, then Script_Prepare when it needs
 * compiled code, then Run, which turns doubles into script values and passes the same instance for
 * both instance parameters. The table, the argument slots and Code_UseVM are global state shared
 * by the tests, so the fixture resets the game before and after each one. Scripts are run by
 * index, so a test can reach an entry that a look-up by name would not return.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;

namespace
{
class Scripts : public ::testing::Test
{
protected:
    // The instance is made last, after the reset and the variable setup; TearDown goes the other
    // way and deletes it before the reset.
    void SetUp() override
    {
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        self = new CInstance(0, 0, 100001, 0, false);
    }
    void TearDown() override
    {
        delete self;
        Game_Reset();
    }
    // Scripts of (name, source text) pairs; an empty name leaves the slot empty.
    bool Load(const std::vector<std::pair<std::string, std::string>>& scripts)
    {
        GameFileBuilder b;
        b.Chunk("SCPT",
                [&](ChunkWriter& w)
                {
                    std::vector<std::function<void(ChunkWriter&)>> entries;
                    for (const auto& s : scripts)
                    {
                        // A null writer leaves the table entry itself empty, so Script_Exists is
                        // false for it. A named script with empty text still gets an entry, and
                        // running it succeeds.
                        if (s.first.empty())
                            entries.push_back(nullptr);
                        else
                            entries.push_back([s](ChunkWriter& e) { e.String(s.first).String(s.second); });
                    }
                    w.Table(entries);
                });
        // Kept in a member because the reader holds only a pointer and a size; the image then
        // outlives this call and lasts until the next Load.
        m_Bytes = b.Build();
        ByteReader file(m_Bytes.data(), uint32_t(m_Bytes.size()));
        uint32_t off = 0, len = 0;
        // FindChunk must run first, since it fills off and len; without a SCPT chunk the load is
        // skipped and the result is false.
        return GameFileBuilder::FindChunk(m_Bytes, "SCPT", &off, &len) && Script_Load(file, off, len);
    }
    ScriptValue Run(int32_t index, const std::vector<double>& args, bool* ok = nullptr)
    {
        std::vector<ScriptValue> a;
        for (double d : args) a.push_back({VALUE_REAL, nullptr, d});
        // Starts at -1, a value no test expects as a result, so an untouched output is not
        // mistaken for a returned one.
        ScriptValue out = {VALUE_REAL, nullptr, -1};
        const bool r = Script_Execute(index, self, self, int32_t(a.size()), &out, a.data());
        if (ok) *ok = r;
        return out;
    }
    CInstance* self = nullptr;
    std::vector<uint8_t> m_Bytes;
};

TEST_F(Scripts, TableAndLookups)
{
    ASSERT_TRUE(Load({{"scr_a", "return 1;"}, {"scr_b", "return 2;"}, {"", ""}, {"scr_a", "return 4;"}}));
    EXPECT_EQ(Script_Count(), 4);
    EXPECT_FALSE(Script_Exists(2));
    EXPECT_STREQ(Script_Name(2), "<undefined>");
    EXPECT_EQ(Script_Data(2), nullptr);
    EXPECT_STREQ(Script_Name(3), "scr_a");
    EXPECT_EQ(Script_Find("scr_a"), 0); // the lower index
    EXPECT_EQ(Script_Find("SCR_A"), -1);
    // Index 4 equals the count, the first one past the end.
    EXPECT_EQ(Script_Data(4), nullptr);
    EXPECT_STREQ(Script_Data(1)->GetText(), "return 2;");
    ASSERT_TRUE(Script_Prepare());
    // The second scr_a is hidden from Script_Find by the first, yet its index still runs its own
    // text: 4, not 1.
    EXPECT_EQ(Run(3, {}).real, 4);
}

// Scripts added after a load sit beside the loaded ones (which are made together) in one table:
// look-ups see both, the lower index wins a shared name, and a new load or a reset releases both kinds.
TEST_F(Scripts, AddedScriptsJoinTheLoadedTable)
{
    ASSERT_TRUE(Load({{"scr_a", "return 1;"}, {"", ""}, {"scr_b", "return 2;"}}));
    const int32_t again = Script_Add("scr_b", nullptr);
    const int32_t added = Script_Add("scr_new", nullptr);
    // The empty slot counts as an index: three loaded entries take 0 to 2, so the added ones get 3
    // and 4.
    EXPECT_EQ(again, 3);
    EXPECT_EQ(added, 4);
    int32_t id = -1;
    EXPECT_EQ(Script_Find("scr_b"), 2);
    EXPECT_EQ(Script_Find("scr_new"), 4);
    EXPECT_TRUE(Code_Function_Find("scr_new", &id));
    // A script's function id is the base plus its table index, so an id depends on the position in
    // the table.
    EXPECT_EQ(id, kScriptFunctionBase + 4);
    EXPECT_FALSE(Code_Function_Find("scr_none", &id));
    EXPECT_STREQ(Script_Name(3), "scr_b");

    ASSERT_TRUE(Load({{"scr_c", "return 3;"}}));
    // The load replaces the table instead of extending it: one entry, not the five from before
    // plus one.
    EXPECT_EQ(Script_Count(), 1);
    EXPECT_EQ(Script_Find("scr_new"), -1);
    EXPECT_EQ(Script_Find("scr_a"), -1);
    EXPECT_EQ(Script_Find("scr_c"), 0);
    EXPECT_EQ(Script_Add("scr_c", nullptr), 1);
    EXPECT_EQ(Script_Find("scr_c"), 0);
}

TEST_F(Scripts, ArgumentsFillTheSlotsAndComeBack)
{
    // Each argument has its own decimal weight, so the sum shows which ones arrived: three
    // arguments 1, 2, 3 give 1 + 20 + 300 = 321, and sixteen give 321 + 16000 = 16321. Slots not
    // passed must read as 0.
    ASSERT_TRUE(Load({{"scr_sum", "return argument0 + argument1 * 10 + argument2 * 100 + argument15 * 1000;"},
                      {"scr_last", "return argument15;"}}));
    ASSERT_TRUE(Script_Prepare());
    // The caller's slots hold something of their own.
    Code_Argument_Set(0, VALUE_STRING, 0, "mine");
    // Calls with six or more arguments use slot 5 themselves, so finding 55 afterwards shows that
    // the caller's value was put back.
    Code_Argument_Set(5, VALUE_REAL, 55, nullptr);
    for (int32_t n = 0; n <= 16; ++n)
    {
        std::vector<double> args;
        for (int32_t k = 0; k < n; ++k) args.push_back(k + 1);
        bool ok = false;
        const ScriptValue r = Run(0, args, &ok);
        EXPECT_TRUE(ok) << n;
        const double expect = (n > 0 ? 1 : 0) + (n > 1 ? 20 : 0) + (n > 2 ? 300 : 0) + (n > 15 ? 16000 : 0);
        EXPECT_EQ(r.real, expect) << n;
        int32_t kind = -1;
        double real = 0;
        char* text = nullptr;
        Code_Argument_Get(0, &kind, &real, &text);
        EXPECT_EQ(kind, VALUE_STRING) << n;
        EXPECT_STREQ(text, "mine") << n;
        Code_Argument_Get(5, &kind, &real, &text);
        EXPECT_EQ(real, 55) << n;
    }
    // More than 16 arguments: the first 16 are taken.
    std::vector<double> many(20, 3);
    EXPECT_EQ(Run(1, many).real, 3);
    // Starts true, so the false below has to come from the call.
    bool ok = true;
    Run(7, {}, &ok);
    EXPECT_FALSE(ok); // no such script
    Run(-1, {}, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(Scripts, RecursionAndCallsBetweenScripts)
{
    ASSERT_TRUE(Load({{"fact", "if (argument0 <= 1) return 1; return argument0 * fact(argument0 - 1);"},
                      {"twice", "return fact(argument0) + fact(argument1);"},
                      {"count", "return argument_count;"},
                      {"counter", "return count(1, 2, 3) * 10 + count();"},
                      {"empty", ""},
                      {"deep", "if (argument0 <= 0) return 0; return 1 + deep(argument0 - 1);"}}));
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Run(0, {10}).real, 3628800);
    // 3! + 4! = 6 + 24.
    EXPECT_EQ(Run(1, {3, 4}).real, 30);
    // count(1, 2, 3) gives 3 and count() gives 0, so 3 * 10 + 0 = 30; a count left over from the
    // first call would give 33.
    EXPECT_EQ(Run(3, {}).real, 30); // argument_count of each call
    bool ok = false;
    ScriptValue out = Run(4, {}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(Run(5, {400}).real, 400); // the machine's stack holds some 400 script frames

    // Past the machine's stack the call ends the game with its fatal error.
    vl_test::ConsoleCapture cap;
    // With catching on, the exit arrives as a ProcessExit exception instead of ending the test
    // process.
    Process_SetExitCatching(true);
    int exitCode = 0;
    try
    {
        Run(5, {1000000});
    }
    catch (const ProcessExit& e)
    {
        exitCode = e.code;
    }
    Process_SetExitCatching(false);
    // The exception left the machine in the middle of a deep run, so its state is cleared before
    // anything else uses it.
    VM_Reset();
    EXPECT_EQ(exitCode, -1);
    EXPECT_TRUE(cap.Has("Stack overflow...")) << cap.Text().substr(0, 400);
}

TEST_F(Scripts, ACompileFailureStopsThePreparation)
{
    ASSERT_TRUE(Load({{"good", "return 1;"}, {"bad", "return (;"}, {"later", "return 3;"}}));
    vl_test::ConsoleCapture cap;
    EXPECT_FALSE(Script_Prepare());
    EXPECT_TRUE(cap.Has("COMPILATION ERROR in Script: bad")) << cap.Text();
    // Scripts compile in index order and stop at the first error: the one before the bad script
    // keeps its code, the one after has none.
    EXPECT_NE(Script_Data(0)->code, nullptr);
    EXPECT_EQ(Script_Data(2)->code, nullptr); // not compiled
}
} // namespace

namespace
{
TEST_F(Scripts, ARunTimeFailureGivesErrorAndNamesTheScript)
{
    ASSERT_TRUE(Load({{"scr_fails", "return \"a\" - argument0;"}, {"scr_args", "return argument0;"}}));
    // The tree interpreter reports a failed run through its result; the
    // machine ends the game at once.
    Code_UseVM = 0;
    ASSERT_TRUE(Script_Prepare());
    Code_Argument_Set(0, VALUE_REAL, 12, nullptr);
    bool ok = true;
    const ScriptValue out = Run(0, {5}, &ok);
    // Switched back before the checks, because a failing ASSERT leaves the test at once and would
    // keep the tree interpreter on for later tests.
    Code_UseVM = 1;
    EXPECT_FALSE(ok);
    ASSERT_EQ(out.kind, VALUE_STRING);
    EXPECT_STREQ(out.string, "ERROR");
    ASSERT_NE(Code_Error_CompileText, nullptr);
    const std::string text = Code_Error_CompileText;
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(text.rfind("In script scr_fails:\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("In script scr_fails:\n").size())
        << text; // the executor's own text follows
    // The result is const and the free function takes a pointer it can change, so a copy of the
    // value is passed; both hold the same string, which must not be read after this.
    ScriptValue copy = out;
    ScriptValue_FreeString(&copy);

    // The caller's slots come back after a failure too.
    int32_t kind = -1;
    double real = 0;
    char* s = nullptr;
    Code_Argument_Get(0, &kind, &real, &s);
    // The failed script ran with 5 in slot 0; the caller's 12 has to be back.
    EXPECT_EQ(real, 12);
}
} // namespace
