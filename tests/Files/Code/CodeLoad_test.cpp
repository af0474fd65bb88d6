/*
 * Builds small game files in memory from assembler text, loads them, and checks either the run or
 * the message of the refusal. An AsmProgram becomes bytes, Load takes them through the header pass
 * and then the chunk pass, and CCode objects made by entry index go to Code_Execute. Scripts
 * report through say, which appends to g_Said, so one string shows what ran and in what order.
 * Faults come from bad instruction words or from a tamper callback that edits the layout.
 * Functions must be registered before Load, because linking looks them up by name.
 */
#include "Files/Base/Base_Exit.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Option/Option.h"
#include "Files/Script/Script.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/VM/VM.h"
#include "Files/VM/VM_Buffer.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/Assembler.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using vl_test::AsmLayout;
using vl_test::AsmProgram;
using vl_test::ConsoleCapture;

namespace
{
// Holds what the say calls printed since the last clear, joined without separators; a test that
// runs several programs clears it between them.
std::string g_Said;
void Say(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    // std::to_string prints six decimals, so a real 42 arrives as 42.000000; the expected strings
    // are built with the same function.
    for (int32_t k = 0; k < argc; ++k)
        g_Said += args[k].kind == VALUE_STRING ? args[k].string : std::to_string(args[k].real);
    result->real = 1;
}

class CodeLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registrations follow the reset, here and in the loops of the tests below, since a
        // load ends the process on a function name it cannot find.
        Game_Reset();
        Code_Function_Add("say", &Say, -1);
        Variable_Init();
        Variable_Prepare();
        g_Said.clear();
    }
    void TearDown() override { Game_Reset(); }
    // Both passes over the file; false when either refuses it.
    bool Load(const AsmProgram& p)
    {
        // The image is a member, so it outlives the reader and a test can search it after the
        // load. A refusal by the header pass skips the chunk pass.
        m_Bytes = vl_test::AsmGameFile(p);
        ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
        return ReadHeaderChunks(r) && ProcessChunks(r);
    }
    std::vector<uint8_t> m_Bytes;
};

// Prints sum=, calls twice with 20, stores the 40 in global.total, adds 2 and prints the total. A
// call leaves its result on the stack, so popz has to drop the one that say returns.
const char* kMain = R"(
    push.s "sum="
    conv.s.v
    call.i say 1
    popz.v
    push.e 20
    conv.i.v
    call.i twice 1
    pop.v.v global.total
    push.v global.total
    push.e 2
    add.i.v
    pop.v.v global.total
    push.v global.total
    call.i say 1
    popz.v
)";

// The argument is read as a variable, self.argument0, and its double is returned.
const char* kTwice = R"(
    push.v self.argument0
    push.e 2
    mul.i.v
    ret.v
)";

// Entry 0 is main and entry 1 is twice, which is why the tests fetch main by index 0. A test may
// replace the text of main, but twice stays in the file. The checks are EXPECT because ASSERT
// needs a function that returns void.
AsmProgram Program(std::function<void(AsmLayout&)> tamper = {}, const char* main = kMain)
{
    AsmProgram p;
    EXPECT_TRUE(p.Add("code_main", main)) << p.error;
    EXPECT_TRUE(p.Add("code_Script_twice", kTwice)) << p.error;
    p.Script("twice", 1);
    p.tamper = std::move(tamper);
    return p;
}
} // namespace

TEST_F(CodeLoad, LinksAHandAssembledFileAndRunsIt)
{
    ConsoleCapture cap;
    ASSERT_TRUE(Load(Program())) << cap.Text();
    EXPECT_TRUE(cap.Has("Code_Load()\n"));
    EXPECT_TRUE(cap.Has("VARI_Load()\n"));
    // Tests that run the script twice call this between the load and the run; those whose code
    // calls no script go without it.
    ASSERT_TRUE(Script_Prepare());
    ASSERT_EQ(Code_EntryCount(), 2);
    CCode* code = CCode::CCodeIndexed(0, false);
    EXPECT_STREQ(code->name, "code_main");
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, code, nullptr));
    EXPECT_EQ(g_Said, "sum=" + std::to_string(42.0));
    // Starts at 0, so the 42 below can only come from the global.
    ScriptValue total{VALUE_REAL, nullptr, 0};
    EXPECT_TRUE(Variable_Global_Get(Code_Variable_Find("total"), 0, &total));
    EXPECT_EQ(total.real, 42);
    delete code;
    // An index outside the table gives a code object that runs nothing.
    CCode* none = CCode::CCodeIndexed(7, true);
    EXPECT_EQ(none->bytecode, nullptr);
    EXPECT_EQ(none->kind, CODE_EXPRESSION);
    delete none;
}

TEST_F(CodeLoad, AVariableChunkBeforeTheCodeChunkIsLinkedAllTheSame)
{
    ConsoleCapture cap;
    AsmProgram p = Program();
    p.variablesFirst = true;
    ASSERT_TRUE(Load(p)) << cap.Text();
    // The places of the two lines in the log prove that the variable chunk really was handled
    // first.
    EXPECT_LT(cap.Text().find("VARI_Load()\n"), cap.Text().find("Code_Load()\n"));
    ASSERT_TRUE(Script_Prepare());
    CCode* code = CCode::CCodeIndexed(0, false);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, code, nullptr));
    delete code;
    ScriptValue total{VALUE_REAL, nullptr, 0};
    EXPECT_TRUE(Variable_Global_Get(Code_Variable_Find("total"), 0, &total));
    EXPECT_EQ(total.real, 42);
}

// Stores 5 at index 3 of arr under instance -7 and reads it back, with push.e instructions
// standing between the two uses that the chain joins.
TEST_F(CodeLoad, ChainsKeepTheirFlagsAndWalkPastPushE)
{
    const char* main = R"(
        push.e 5
        push.e -7
        push.e 3
        pop.v.i stack.arr[]
        push.e -7
        push.e 3
        push.v stack.arr[]
        call.i say 1
        popz.v
    )";
    ASSERT_TRUE(Load(Program({}, main)));
    PrecompiledEntry e;
    ASSERT_TRUE(Code_GetEntry(0, &e));
    // The pop's operand: bits 29 to 31 as written (index and instance from the stack).
    uint32_t operand;
    // Three one-word pushes fill bytes 0 to 11 and the pop's own word 12 to 15, so its operand is
    // at 16. Linking has replaced the distance to the next use with the variable's id in the low
    // bits, and has to leave the upper bits as they were. memcpy does the read without needing
    // alignment.
    std::memcpy(&operand, e.bytes + 16, 4);
    EXPECT_EQ(operand & ~VARREF_ID_MASK, 0u);
    EXPECT_EQ(int32_t(operand & VARREF_ID_MASK), Code_Variable_Find("arr"));
    CCode* code = CCode::CCodeIndexed(0, false);
    Code_Execute(nullptr, nullptr, code, nullptr);
    EXPECT_EQ(g_Said, std::to_string(5.0));
    delete code;
}

// Each case breaks one thing and names the message it expects, so a refusal for some other reason
// does not pass.
TEST_F(CodeLoad, RefusesCorruptChainsAndIndices)
{
    struct Case
    {
        const char* what;
        std::function<void(AsmLayout&)> tamper;
        const char* main;
        const char* line;
    };
    // An absent name falls back on the first entry, so a misspelt one would tamper with another
    // chain. The list must not be empty.
    auto find = [](std::vector<vl_test::AsmUseEntry>& list, const char* name) -> vl_test::AsmUseEntry&
    {
        for (auto& e : list)
            if (e.name == name) return e;
        return list[0];
    };
    const Case cases[] = {
        {"a variable chain one use too long", [&](AsmLayout& l) { find(l.variables, "total").uses += 1; },
         kMain, "is not an instruction that uses it"},
        {"a first use inside an operand", [&](AsmLayout& l) { find(l.variables, "total").firstDelta = 4; },
         kMain, "is not an instruction that uses it"},
        {"a variable use on a call", [&](AsmLayout& l) { find(l.variables, "total").firstDelta = -16; },
         kMain, "is not an instruction that uses it"},
        {"a function use on a push", [&](AsmLayout& l) { find(l.functions, "say").firstDelta = 8; }, kMain,
         "is not an instruction that uses it"},
        {"a function chain that leaves the file",
         [&](AsmLayout& l)
         {
             // The word after a use's instruction holds the distance to the next use. With a count
             // of 2 the loader has to follow the one at use 0, and 100000000 bytes back is far
             // before the start of the file.
             vl_test::AsmUseEntry& e = find(l.functions, "say");
             e.uses = 2;
             int32_t back = -100000000;
             std::memcpy(&l.code[size_t(e.block)][e.first + 4], &back, 4);
         },
         kMain, "a use chain of function leaves the file at use 0"},
        {"a branch out of the code", {}, "word 0xB7000010", "leaves the code"},
        {"a branch into an operand", {}, "push.d 1\nword 0xB7FFFFFF", "leaves the code"},
        {"a cut instruction", {}, "push.e 1\nword 0xC0000000", "runs past the end"},
        {"a string the table lacks", {}, "word 0xC0060000 5000", "which the string chunk lacks"},
        {"a script call of 17 arguments", {}, "call.i twice 17", "more than 16 arguments"},
        {"a variable use on a pop without an operand, the image's last word",
         [&](AsmLayout& l)
         {
             std::vector<uint8_t>& last = l.code.back();
             // The offset is taken before the four bytes are appended, so it names the new word.
             // The entry claims a single use there, and the operand of that use would lie beyond
             // the image.
             l.variables.push_back({"bare", 1, int32_t(l.code.size() - 1), uint32_t(last.size()), 0});
             for (uint8_t b : {0x00, 0x00, 0x0F, 0x41}) last.push_back(b);
         },
         kMain, "use 0 of variable \"bare\" at "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A refused load may have stopped halfway, so each case starts from a reset.
        Game_Reset();
        Code_Function_Add("say", &Say, -1);
        ConsoleCapture cap;
        EXPECT_FALSE(Load(Program(c.tamper, c.main)));
        EXPECT_TRUE(cap.Has(c.line)) << cap.Text();
        EXPECT_TRUE(cap.Has("Bad game file: ")) << cap.Text();
    }
}

// Twenty variables, each set and read in the first and the last of three entries, with an entry
// of 20 KB between them; the variables' chains are linked side by side.
AsmProgram ManyVariables(std::function<void(AsmLayout&)> tamper = {})
{
    // The text sets each global.vK to K, then adds all twenty, 0 + 1 + ... + 19 = 190, and says
    // the sum. Each variable thus has four uses in the file: a pop and a push in the first entry,
    // and the same two in the last.
    std::string code;
    for (int k = 0; k < 20; ++k)
        code += "push.e " + std::to_string(k) + "\npop.v.i global.v" + std::to_string(k) + "\n";
    code += "push.v global.v0\n";
    for (int k = 1; k < 20; ++k) code += "push.v global.v" + std::to_string(k) + "\nadd.v.v\n";
    code += "call.i say 1\npopz.v\n";
    std::string filler;
    // Two instructions of 4 bytes, 2500 times over, make 20000 bytes.
    for (int k = 0; k < 2500; ++k) filler += "push.e 1\npopz.v\n";
    AsmProgram p;
    EXPECT_TRUE(p.Add("first", code)) << p.error;
    EXPECT_TRUE(p.Add("filler", filler)) << p.error;
    EXPECT_TRUE(p.Add("last", code)) << p.error;
    p.tamper = std::move(tamper);
    return p;
}

TEST_F(CodeLoad, ManyChainsLinkAndReportAsOneAfterAnother)
{
    for (bool variablesFirst : {false, true})
    {
        SCOPED_TRACE(variablesFirst);
        Game_Reset();
        Code_Function_Add("say", &Say, -1);
        g_Said.clear();
        AsmProgram p = ManyVariables();
        p.variablesFirst = variablesFirst;
        ConsoleCapture cap;
        ASSERT_TRUE(Load(p)) << cap.Text();
        // Entries 0 and 2 have the same text, so each says 190.000000; the filler at index 1 is
        // only there for its length and is not run.
        for (int32_t entry : {0, 2})
        {
            CCode* code = CCode::CCodeIndexed(entry, false);
            EXPECT_TRUE(Code_Execute(nullptr, nullptr, code, nullptr));
            delete code;
        }
        EXPECT_EQ(g_Said, std::to_string(190.0) + std::to_string(190.0));
    }

    auto find = [](AsmLayout& l, const char* name) -> vl_test::AsmUseEntry&
    {
        for (auto& e : l.variables)
            if (e.name == name) return e;
        return l.variables[0];
    };
    // The operand of a variable's last use (in the last entry, where its push stands).
    auto lastOperand = [](AsmLayout& l, int k) -> uint8_t*
    {
        // The twenty push and pop pairs take 12 bytes each, 240 in all. After them v0 has a push
        // of 8 bytes and each later variable a push and an add, 12 bytes. The final 4 steps over
        // the push's instruction word. For k = 17 this gives 240 + 8 + 192 + 4 = 444.
        std::vector<uint8_t>& code = l.code[2];
        return &code[size_t(20 * 12 + (k == 0 ? 0 : 8 + 12 * (k - 1)) + 4)];
    };
    // Starts a chain on another's first use in the last entry.
    auto startOnLast = [&](AsmLayout& l, const char* who, const char* whose)
    {
        // The first field is an offset within the first entry, but the last entry has the same
        // text, so it serves in block 2 as well. For v1 on v18 the pops are at 16 and 220, a delta
        // of 204. From there only a pop and a push are left, while v1 still claims four uses.
        vl_test::AsmUseEntry& e = find(l, who);
        e.block = 2;
        e.firstDelta = int32_t(find(l, whose).first) - int32_t(e.first);
    };
    struct Case
    {
        const char* what;
        std::function<void(AsmLayout&)> tamper;
        const char* line;
    };
    // When v5 starts on v9's first use it takes all four uses of v9, which matches its own count
    // of 4. So v5 links without complaint, and v9, which comes later, is the one refused at use 0.
    const Case cases[] = {
        // The variable chunk holds the names in text order: v0, v1, v10 to v19, v2 to v9.
        {"the third chain one use too long after good ones", [&](AsmLayout& l) { find(l, "v10").uses += 1; },
         "use 4 of variable \"v10\" at "},
        {"an earlier chain starting on a later one's first use",
         [&](AsmLayout& l) { find(l, "v5").firstDelta = int32_t(find(l, "v9").first - find(l, "v5").first); },
         "use 0 of variable \"v9\" at "},
        {"a later chain starting on an earlier one's use in the last entry",
         [&](AsmLayout& l) { startOnLast(l, "v3", "v12"); }, "use 0 of variable \"v3\" at "},
        {"an earlier chain joining a later one in the last entry",
         [&](AsmLayout& l) { startOnLast(l, "v1", "v18"); },
         // It links the later one's last uses first, and runs off the end of them.
         "use 2 of variable \"v1\" at "},
        {"a chain of the second batch leaving the file",
         [&](AsmLayout& l)
         {
             // Use 3 is normally the last and its link is not followed; a count of 5 makes the
             // loader follow it. Only the id bits are rewritten, so the flags stay valid and the
             // distance alone is at fault.
             find(l, "v17").uses += 1;
             uint32_t operand;
             std::memcpy(&operand, lastOperand(l, 17), 4);
             operand = (operand & ~VARREF_ID_MASK) | (uint32_t(-100000000) & VARREF_ID_MASK);
             std::memcpy(lastOperand(l, 17), &operand, 4);
         },
         "a use chain of variable leaves the file at use 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Game_Reset();
        Code_Function_Add("say", &Say, -1);
        ConsoleCapture cap;
        EXPECT_FALSE(Load(ManyVariables(c.tamper)));
        EXPECT_TRUE(cap.Has(c.line)) << cap.Text();
        // No other chain's fault beside it.
        const std::string text = cap.Text();
        // Both forms of the message are counted over the whole log. A second hit would mean that
        // chains linked side by side report more than chains linked one by one.
        int faults = 0;
        for (const char* kind : {" of variable \"", "a use chain of"})
            for (size_t at = text.find(kind); at != std::string::npos; at = text.find(kind, at + 1)) ++faults;
        EXPECT_EQ(faults, 1) << text;
    }
}

TEST_F(CodeLoad, EveryEntrysInstructionsAreCheckedBeforeAnyBranch)
{
    // A cut instruction anywhere is reported before an earlier bad branch, and without one the
    // first bad branch is the one reported, however long the entries around them are.
    struct Case
    {
        std::vector<std::string> entries;
        // This text has to be in the log and notLine has to be absent, which together fix the
        // order of the checks.
        const char* line;
        const char* notLine;
    };
    // An entry of more branches than the walk notes as it goes: the first bad one, the 71st, is reported.
    std::string many;
    // Each good branch goes to the instruction right after it and takes 4 bytes, so the bad ones
    // at k = 70 and k = 75 stand at 280 and 300.
    for (int k = 0; k < 80; ++k)
        many += k == 70 || k == 75 ? "word 0xB7001000\n"
                                   : "b n" + std::to_string(k) + "\nn" + std::to_string(k) + ":\n";
    std::string longer; // 40 instructions of one, two and three words, 280 bytes
    for (int k = 0; k < 10; ++k) longer += "push.e 1\npush.i 7\npush.d 2.5\npopz.v\n";
    const std::string bad = "word 0xB7000010", cut = "push.e 1\nword 0xC0000000";
    // Ten rounds of 4 + 8 + 12 + 4 bytes give longer its length, so a word appended to it stands
    // at 280, while one after the single branch to ok stands at 4. Entries are numbered from 0 in
    // the messages.
    const Case cases[] = {
        {{bad, "b ok\nok:\n" + bad, cut},
         "code entry 2: instruction at 4 runs past the end of the entry",
         "leaves the code"},
        {{"push.e 1", "b ok\nok:\n" + bad, bad},
         "code entry 1: the branch at 4 leaves the code",
         "code entry 2"},
        {{"push.e 1", many, bad}, "code entry 1: the branch at 280 leaves the code", "branch at 300"},
        // Entries past the first few, of unlike lengths, with empty ones between.
        {{longer, "", longer, longer, bad, longer, "", cut, longer},
         "code entry 7: instruction at 4 runs past the end of the entry",
         "leaves the code"},
        {{longer, longer, "push.e 1", longer, longer, longer + bad, longer, bad},
         "code entry 5: the branch at 280 leaves the code",
         "code entry 7"},
        // A cut at the end of a long entry, and one of an entry shorter than a long instruction.
        {{longer + "word 0xC0000000", "push.e 1", bad},
         "code entry 0: instruction at 280 runs past",
         "leaves"},
        {{longer, "word 0xC0000000", longer, bad}, "code entry 1: instruction at 0 runs past", "leaves"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        AsmProgram p;
        for (size_t k = 0; k < c.entries.size(); ++k)
            ASSERT_TRUE(p.Add("entry" + std::to_string(k), c.entries[k]));
        ConsoleCapture cap;
        EXPECT_FALSE(Load(p));
        EXPECT_TRUE(cap.Has(c.line)) << cap.Text();
        EXPECT_FALSE(cap.Has(c.notLine)) << cap.Text();
    }
    // The same entries without the faults load, and their code is the file's to the byte.
    AsmProgram p;
    // Entries 1, 4 and 7 are empty, and have to keep length 0 without shifting the entries around
    // them.
    for (int k = 0; k < 9; ++k) ASSERT_TRUE(p.Add("entry" + std::to_string(k), k % 3 == 1 ? "" : longer));
    ASSERT_TRUE(Load(p));
    for (int k = 0; k < 9; ++k)
    {
        PrecompiledEntry e;
        ASSERT_TRUE(Code_GetEntry(k, &e));
        ASSERT_EQ(e.length, k % 3 == 1 ? 0 : 280);
        if (e.length > 0)
        {
            // This code names no variable, function or string, so linking has nothing to replace
            // and its bytes can be looked up in the image as they are.
            auto in = std::search(m_Bytes.begin(), m_Bytes.end(), e.bytes, e.bytes + e.length);
            EXPECT_NE(in, m_Bytes.end()) << k;
        }
    }
}

TEST_F(CodeLoad, AcceptsWhatTheFormatAllows)
{
    // Offset-0 branches, unknown opcodes with operands or with the bit that
    // branches carry, push.e, calls of built-in functions with any argument count.
    const char* main = R"(
        b here
    here:
        word 0x45020000 9
        word 0xB7000000
        word 0x25FFFFF0
        word 0xA57FFFFF
    )";
    AsmProgram p;
    ASSERT_TRUE(p.Add("odd", main));
    // This is loaded but not run, since nothing pushes the 40 arguments. The limit of 16 holds for
    // script calls, and say is a built-in function registered with -1.
    ASSERT_TRUE(p.Add("many", "call.i say 40\npopz.v"));
    EXPECT_TRUE(Load(p));
}

TEST_F(CodeLoad, UnresolvedNamesEndTheProcess)
{
    // A process exit now arrives as a ProcessExit exception that the test can catch; a real exit
    // would end the whole test program.
    Process_SetExitCatching(true);
    ConsoleCapture cap;
    // Stays 0 when nothing is thrown, and the check for 1 then fails.
    int code = 0;
    try
    {
        Load(Program({}, "call.i nosuch 0\npopz.v"));
    }
    catch (const ProcessExit& e)
    {
        code = e.code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(cap.Has("ERROR!!! :: Error on load\nUnable to find function nosuch\n"));
}

TEST_F(CodeLoad, LengthsThatAreNotWholeEntriesAreRefused)
{
    vl_test::GameFileBuilder b;
    b.Header({});
    b.RawChunk("CODE", {0, 0, 0, 0});
    // 13 bytes are one entry of 12 and one byte over. The header pass already refuses this, so the
    // test does not go on to the chunk pass.
    b.RawChunk("VARI", std::vector<uint8_t>(13, 0));
    m_Bytes = b.Build();
    ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
    ConsoleCapture cap;
    EXPECT_FALSE(ReadHeaderChunks(r));
    EXPECT_TRUE(cap.Has("not a multiple of 12"));
}

TEST_F(CodeLoad, TheSideFileGivesSourcesAndLineTables)
{
    // Divides 1 by 0 at run time, which gives the error whose message needs both the source and
    // the line table. The side file only adds to a game that is already loaded.
    ASSERT_TRUE(Load(Program({}, "push.e 1\npush.e 0\ndiv.i.i")));
    // A side file: "SCPT" entry 0 names the source, "DBGI" entry 0 is {1, {0, 4}}.
    vl_test::GameFileBuilder side;
    side.WriteStringChunk(false);
    side.Chunk("SCPT",
               [](vl_test::ChunkWriter& w)
               {
                   w.Table({[](vl_test::ChunkWriter& e) { e.Offset("source"); }});
                   w.Label("source");
                   // 17 characters and the closing zero.
                   w.Bytes("x = 1;\ny = 1 / 0;", 18);
               });
    side.Chunk("DBGI",
               [](vl_test::ChunkWriter& w)
               {
                   w.Table({[](vl_test::ChunkWriter& e)
                            {
                                e.U32(1);
                                e.U32(0);
                                e.U32(9);
                            }});
               });
    std::vector<uint8_t> bytes = side.Build();
    ConsoleCapture cap;
    ASSERT_TRUE(ProcessDebugChunks(ByteReader(bytes.data(), uint32_t(bytes.size()))));
    EXPECT_TRUE(cap.Has("Process Chunk: SCPT   "));
    // The object is made after the side file has been read, so that it picks up the source and the
    // table.
    CCode* code = CCode::CCodeIndexed(0, false);
    EXPECT_STREQ(code->text, "x = 1;\ny = 1 / 0;");
    ASSERT_NE(code->lineTable, nullptr);
    Process_SetExitCatching(true);
    g_GameOptions.displayErrors = 0;
    EXPECT_THROW(Code_Execute(nullptr, nullptr, code, nullptr), ProcessExit);
    EXPECT_TRUE(cap.Has(" at code_main (line 1) - y = 1 / 0;\n"));
    delete code;
    // A wrong length field: the side file is passed over.
    vl_test::GameFileBuilder::SetLengthField(bytes, 5);
    // Passing over the file still returns true. What the first side file gave is gone too, so a
    // newly made code object has neither source nor line table.
    ASSERT_TRUE(ProcessDebugChunks(ByteReader(bytes.data(), uint32_t(bytes.size()))));
    code = CCode::CCodeIndexed(0, false);
    EXPECT_STREQ(code->text, "");
    EXPECT_EQ(code->lineTable, nullptr);
    delete code;
}
