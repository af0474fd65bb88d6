// Source text compiled to bytecode and run on the machine; listings of the
// generated code.
#include "Files/Base/Base_Exit.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Phase2.h"
#include "Files/Code/Code_CompileError.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Option/Option.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/VM/VM.h"
#include "Files/VM/VM_Buffer.h"
#include "Files/VM/VM_Generate.h"
#include "Files/VM/VM_List.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/Assembler.h"
#include "support/ConsoleCapture.h"
#include "VMFixture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Filled by gen_log across runs. SetUp empties it once per test, so a test that runs several texts
// has to clear it before each one or it compares against the earlier output too.
std::string g_Log;

using vl_test::Show;

// Sum of its real arguments.
void GenSum(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    // Adds to what the result already holds, so the sums in the cases depend on the machine
    // handing over a result that starts at 0.
    for (int32_t i = 0; i < argc; ++i) result->real += args[i].real;
}

// Appends every argument, in the order the function sees them, to the log.
void GenLog(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    for (int32_t i = 0; i < argc; ++i) g_Log += Show(args[i]) + ";";
}

// Constant names the compiler may resolve while compiling a text. The larger values sit at the
// edges of a signed 16-bit field: 32767 is the largest it holds, 132767 is 100000 + 32767, and
// 165536 is 100000 + 65536, whose low 16 bits alone would read as instance 100000.
bool Constants(const char* name, ScriptValue* out)
{
    static const struct
    {
        const char* name;
        double value;
    } reals[] = {{"self", -1},        {"other", -2},       {"all", -3},         {"noone", -4},
                 {"global", -5},      {"obj_small", 1},    {"obj_edge", 32767}, {"obj_big", 40000},
                 {"id_edge", 132767}, {"id_past", 132768}, {"id_far", 165536}};
    for (const auto& r : reals)
        if (std::string(name) == r.name)
        {
            *out = ScriptValue{VALUE_REAL, nullptr, r.value};
            return true;
        }
    // A name that is not in the table leaves the output untouched; the return value alone tells
    // the caller that it is no constant.
    return false;
}

// Collects what the disassembler prints, so that a whole listing can be compared as one string.
class StringConsole : public tagIConsole
{
public:
    std::string m_Text;
    bool Init(void*, void*) override { return true; }
    void Output(const char* fmt, ...) override VL_PRINTF_LIKE(2, 3)
    {
        // One call adds at most 1023 characters, since vsnprintf cuts longer text to the buffer.
        // The limit is per call and not for the whole listing.
        char b[1024];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(b, sizeof(b), fmt, args);
        va_end(args);
        m_Text += b;
    }
};

// Generated code written out in the assembler's syntax, so that it can be put
// into a game file as its precompiled code.
std::string ToAssembly(const VMBuffer* code)
{
    // Copies the word out because the buffer is a byte array. It does not check the range: the
    // caller must know that four bytes follow pc.
    auto at = [&](int32_t pc)
    {
        uint32_t w;
        std::memcpy(&w, code->m_pBuffer + pc, 4);
        return w;
    };
    auto label = [](int32_t pc) { return "L" + std::to_string(pc); };
    // Branch targets are gathered in a pass of their own, because a forward branch names a label
    // that lies further on than the line being written. Labels are written only in front of an
    // instruction, so the code converted needs one at its last jump target; the closing gen_log of
    // each game file case provides it.
    std::map<int32_t, bool> targets;
    for (int32_t pc = 0; pc < code->m_Size; pc += VM_InstructionSize(at(pc)))
    {
        uint8_t op = uint8_t(at(pc) >> 24);
        // An opcode with both flags carries an operand word and is no jump, hence the two tests.
        // The popenv that ends a break also gets an entry here, but its offset of -0x100000 words
        // gives a negative pc that the second pass never meets, so no label comes of it.
        if ((op & OPFLAG_BRANCH) && !(op & OPFLAG_OPERAND)) targets[pc + 4 * VM_BranchOffset(at(pc))] = true;
    }
    std::string out;
    for (int32_t pc = 0; pc < code->m_Size; pc += VM_InstructionSize(at(pc)))
    {
        if (targets.count(pc)) out += label(pc) + ":\n";
        uint32_t word = at(pc);
        // The low nibble is the first type in the listing and the high nibble the second: 0x25
        // after pop is written pop.v.i.
        uint8_t op = uint8_t(word >> 24), types = uint8_t(word >> 16), low = types & 0x0F;
        int16_t immediate = int16_t(word & 0xFFFF);
        // The last instruction may be a single word with nothing behind it, so the following word
        // is read only when it lies inside the code. For instructions without an operand this
        // value is the next instruction and goes unused.
        uint32_t operand = pc + 8 <= code->m_Size ? at(pc + 4) : 0;
        std::string line = VM_OpcodeName(op);
        if ((op & OPFLAG_BRANCH) && !(op & OPFLAG_OPERAND))
        {
            // This form has no target to print. Its type bits overlap the offset field, so reading
            // them as an offset would name a place outside the code; the assembler has a separate
            // spelling for it.
            if (op == OP_POPENV && types == POPENV_BREAKOUT)
                line += ".break";
            else
                line += " " + label(pc + 4 * VM_BranchOffset(word));
            out += "    " + line + "\n";
            continue;
        }
        line += VM_TypeName(low);
        // Opcodes below 0x80 show two types and the others one, as in conv.v.i against push.v.
        if (!(op & 0x80)) line += VM_TypeName(types >> 4);
        // The function is written by name and not by its table index, which leaves the index to be
        // found again when the game file is loaded. The low 16 bits of the word are the argument
        // count.
        if (op == OP_CALL)
            line += " " + std::string(g_FunctionTable[operand].name) + " " + std::to_string(word & 0xFFFF);
        else if (op == OP_POP || (op == OP_PUSH && low == VT_VARIANT))
        {
            static const char* designators[] = {"self",   "other",   "all",  "noone",
                                                "global", "default", "local"};
            // Without the immediate bit the instance is a value that earlier code pushed, and the
            // word's low 16 bits do not name it.
            std::string instance = "stack";
            // The instance id bit has to be looked at first, because the same 16 bits mean
            // different things: with it 5 is instance 100005, without it object 5. Negative values
            // pick a designator, so -6 is index 5, "default", and -7 is index 6, "local".
            if (operand & VARREF_IMMEDIATE)
                instance = (operand & VARREF_INSTANCE_ID)       ? std::to_string(100000 + immediate)
                           : immediate <= -1 && immediate >= -7 ? designators[-immediate - 1]
                                                                : std::to_string(immediate);
            // The mask strips the flag bits and leaves the variable's id. The brackets tell the
            // assembler that an index is waiting on the stack.
            line += " " + instance + "." + Code_Variable_GetName(int32_t(operand & VARREF_ID_MASK)) +
                    ((operand & VARREF_NO_INDEX) ? "" : "[]");
        }
        else if (op == OP_PUSH && low == VT_IMMEDIATE)
            line += " " + std::to_string(immediate);
        else if (op == OP_PUSH && low == VT_INT)
            line += " " + std::to_string(int32_t(operand));
        else if (op == OP_PUSH && low == VT_LONG)
        {
            // The eight bytes begin four past the instruction, an address that need not be aligned
            // for a 64-bit value, so they are copied and not read in place.
            int64_t l;
            std::memcpy(&l, code->m_pBuffer + pc + 4, 8);
            line += " " + std::to_string(l);
        }
        else if (op == OP_PUSH && low == VT_DOUBLE)
        {
            double d;
            std::memcpy(&d, code->m_pBuffer + pc + 4, 8);
            char b[64];
            // Seventeen significant digits are enough to bring any double back to the same bits
            // when the text is read again.
            std::snprintf(b, sizeof(b), " %.17g", d);
            line += b;
        }
        else if (op == OP_PUSH && low == VT_STRING)
        {
            std::string text = "\"";
            // The operand is an index into the code's string table. Newline, quote and backslash
            // are escaped so that the text stays one quoted token on one line, and a null entry is
            // written as an empty string.
            for (const char* c = code->m_pStrings[operand]; c != nullptr && *c != '\0'; ++c)
                text += *c == '\n'                ? std::string("\\n")
                        : *c == '"' || *c == '\\' ? std::string("\\") + *c
                                                  : std::string(1, *c);
            line += " " + text + "\"";
        }
        out += "    " + line + "\n";
    }
    return out;
}

// Put into the result before a run. Finding it there afterwards means that the code returned
// nothing, so no case may use this number as a real result.
constexpr double kNoResult = -12345;

// The expected text is whatever the test compares: a shown value, in which strings keep their
// quotes, the contents of the log, or a complete listing.
struct Case
{
    const char* text;
    const char* expected;
};

// Gives each test two fresh functions, a constant table and one instance to run as. RunSource
// compiles and executes a text, Listing compiles it and prints the code without running it, and
// Check runs a table of cases one after another.
class GeneratorTest : public vl_test::VMTest
{
protected:
    void SetUp() override
    {
        // The fixture starts from fresh names, so a listing's variable ids do not depend on other tests.
        VMTest::SetUp();
        // The order of the two calls matters. The listings expect gen_log as function 1, the
        // second word of call.i being 01000000, so another function registered in between would
        // change them. The -1 lets both take any number of arguments, from one to sixteen in the
        // cases here.
        Code_Function_Add("gen_sum", GenSum, -1);
        Code_Function_Add("gen_log", GenLog, -1);
        Code_Phase2_SetConstantLookup(Constants);
        g_Log.clear();
        // Instance 100001 of object 0, whose tag starts at 1. It is the first entry of
        // m_Instances, so instances that a test makes itself begin at index 1.
        m_Self = Make(100001, 0, 1);
    }

    void TearDown() override { VMTest::TearDown(); }

    // Compiles and runs the text for self; the value it leaves, "error: ..."
    // for a compile error and "vmerror: ..." for an error of the machine.
    std::string RunSource(const std::string& text, bool expression = false)
    {
        CCode code(text.c_str(), expression);
        // A text that does not compile is never executed; the caller gets the compiler's message
        // in place of a value.
        if (!code.Compile("test")) return std::string("error: ") + CodeTree_LastError().m_Message;
        ScriptValue out{VALUE_REAL, nullptr, kNoResult};
        vl_test::ConsoleCapture capture;
        try
        {
            // Self is also passed as other, so outside a with statement both names mean the same
            // instance.
            Code_Execute(m_Self, m_Self, &code, &out);
        }
        catch (const ProcessExit&)
        {
            // The exception leaves the run unfinished. Both resets are needed before the next
            // case, which uses the same machine and error state.
            VM_Reset();
            Code_Error_Reset();
            const std::string head = "VMError!! Occurred - ";
            size_t a = capture.Text().find(head);
            if (a == std::string::npos) return "vmerror";
            a += head.size();
            // Takes the rest of the line after the heading. If there is no newline, the length is
            // still larger than what remains and substr stops at the end of the text.
            return "vmerror: " + capture.Text().substr(a, capture.Text().find('\n', a) - a);
        }
        // The text has to be made first, because the next call releases the string that the value
        // may hold.
        std::string s = Show(out);
        ScriptValue_FreeString(&out);
        return s;
    }

    // The listing of the text's code ("" when it has none).
    static std::string Listing(const std::string& text, bool expression = false)
    {
        CCode code(text.c_str(), expression);
        if (!code.Compile("test")) return std::string("error: ") + CodeTree_LastError().m_Message;
        StringConsole out;
        VM_Disassemble(code.bytecode, &out);
        return out.m_Text;
    }

    // Every text run gives its expected value.
    template <size_t N> void Check(const Case (&cases)[N], bool expression = false)
    {
        // Every case gets its own code object but shares self and the global variables with the
        // others in its table. A case that stores tag therefore changes what later cases read.
        for (const Case& c : cases) EXPECT_EQ(RunSource(c.text, expression), c.expected) << c.text;
    }

    CInstance* m_Self = nullptr;
};

} // namespace

// Values, operators, conversions and variables.
TEST_F(GeneratorTest, ExpressionsComputeOnTheMachine)
{
    // The operands mostly go through variables, since an expression of constants alone can be
    // folded before the machine sees it. Some results worked out: 5 & 3 | 8 is 1 | 8 = 9; the six
    // comparisons with a = 3 give 1 + 1 + 0 + 0 + 1 + 1 = 4; 6 |= 1, &= 5, ^= 4 goes 7, 5, 1. As a
    // condition 0.25 counts as false and 0.75 as true, mod keeps the sign of the left side, and =
    // inside an expression compares.
    const Case cases[] = {
        {"var a; a = 2; return a * 3 + 1", "7"},
        {"var a, b; a = 7; b = 2; return a div b", "3"},
        {"var a; a = -7; return a mod 3", "-1"},
        {"var a; a = 7; return a / 2", "3.5"},
        {"var s; s = 'ab'; return s + 'cd'", "'abcd'"},
        {"var n; n = 3; return n * 'ab'", "'ababab'"},
        {"var a; a = 5; return a & 3 | 8", "9"},
        {"var a; a = 5; return a ^ 1", "4"},
        {"var a; a = 1; return a << 4 >> 2", "4"},
        {"var a; a = 0.25; return !a", "1"},
        {"var a; a = 0.75; return not a", "0"},
        {"var a; a = 5; return ~a", "-6"},
        {"var a; a = 5; return -a", "-5"},
        {"var a; a = 5; return +a", "5"},
        {"var a; a = 3; return (a > 2) + (a == 3) + (a != 3) + (a <= 2) + (a >= 3) + (a < 4)", "4"},
        {"var a; a = 3; return (a = 3) * 10", "10"},
        {"var a; a = 1; return (a && 0) + (a || 0) * 2 + (a ^^ 0) * 4", "6"},
        {"var s; s = 'abc'; return s < 'abd'", "1"},
        {"var a; a[1, 2] = 5; a[2, 1] = 6; return a[1, 2] * 10 + a[2, 1]", "56"},
        {"var a; a[3] = 1; a[3] += 4; return a[3]", "5"},
        {"var a; a = 40000; return a + 1", "40001"},
        {"var a; a = 5000000000; return a", "5000000000"},
        {"var a; a = 0.5; return a", "0.5"},
        {"var a; a = 'x'; return a", "'x'"},
        {"var a; a = ''; return a + 'y'", "'y'"},
        {"var a; a = 10; a -= 3; a *= 2; a /= 7; return a", "2"},
        {"var a; a = 6; a |= 1; a &= 5; a ^= 4; return a", "1"},
        {"var a; a = 1; a += (2 > 1); return a", "2"},
        {"var s; s = 'a'; s += 'b'; return s", "'ab'"},
        {"tag = 4; self.tag += 1; return tag", "5"},
        {"global.g = 2; return global.g * 3", "6"},
        {"return gen_sum(1, 2, 3)", "6"},
        {"gen_sum(1); return 4", "4"},
        {"var a; a = 2; return gen_sum(a, gen_sum(a, 1))", "5"},
    };
    Check(cases);
}

// An expression code object leaves its value as a variant; one that folds is a constant.
TEST_F(GeneratorTest, ExpressionCodeLeavesOneValue)
{
    // Tag is 1 for these. In this mode even an empty text yields 0, where an empty statement text
    // would leave the result as it was.
    const Case cases[] = {
        {"tag * 2", "2"},      {"gen_sum(tag, 2)", "3"}, {"tag > 0", "1"},
        {"'a' + 'b'", "'ab'"}, {"2 + 3", "5"},           {"", "0"},
    };
    Check(cases, true);

    CCode folded("2 + 3", true);
    ASSERT_TRUE(folded.Compile("c"));
    // A folded expression has its value and no bytecode, so code that looks at the buffer must
    // check the kind first. Compile still reports success.
    EXPECT_EQ(folded.kind, CODE_CONSTANT);
    EXPECT_EQ(folded.bytecode, nullptr);
}

TEST_F(GeneratorTest, CallsPassTheFirstArgumentFirstAndEvaluateEveryOperand)
{
    // A call used as a statement has its result dropped, so the marker value stays in place.
    EXPECT_EQ(RunSource("gen_log(1, 'b', 2.5)"), "-12345");
    EXPECT_EQ(g_Log, "1;'b';2.5;");
    g_Log.clear();
    // Both operands of && are evaluated: there is no short circuit.
    EXPECT_EQ(RunSource("var a; a = 0; if (a && gen_log('r')) a = 1; return a"), "0");
    // The left operand is 0 and would settle the result by itself; the log entry shows that the
    // right one ran all the same.
    EXPECT_EQ(g_Log, "'r';");
}

TEST_F(GeneratorTest, ControlStatementsRunTheirShapes)
{
    // The counts show where each jump lands. In the for case continue must still run i += 1, and
    // the even numbers below 7 add up to 0 + 2 + 4 + 6 = 12. The nested loops give 3 * 2 = 6
    // because break leaves the inner loop alone. A repeat count is cut to a whole number, 2.7 to
    // 2, and zero or less runs nothing. Outside a loop continue and break have no effect, so the
    // last case reaches its return.
    const Case cases[] = {
        {"var a; a = 3; if (a > 2) return 1 else return 2", "1"},
        {"var a; a = 1; if (a > 2) return 1 else return 2", "2"},
        {"var a, r; a = 1; r = 0; if (a > 2) r = 1; return r", "0"},
        {"var i, s; i = 0; s = 0; while (i < 5) { s += i; i += 1 } return s", "10"},
        {"var i; i = 0; while (1) { i += 1; if (i == 5) break } return i", "5"},
        {"var i, n; i = 0; n = 0; while (i < 6) { i += 1; if (i mod 2) continue; n += 1 } return n", "3"},
        // continue in do-until goes to the condition, which ends the loop.
        {"var i, n; i = 0; n = 0; do { i += 1; if (i mod 2 == 0) continue; n += 1 } until (i >= 6) return n",
         "3"},
        {"var i; i = 0; do { i += 1; if (i == 3) break } until (0) return i", "3"},
        {"var i, s; s = 0; for (i = 0; i < 10; i += 1) { if (i == 7) break; if (i mod 2) continue; s += i } "
         "return s",
         "12"},
        {"var n; n = 0; repeat (3) n += 1; return n", "3"},
        {"var n; n = 0; repeat (3) { n += 1; continue; n += 100 } return n", "3"},
        {"var n; n = 0; repeat (0) n += 1; return n", "0"},
        {"var n; n = 0; repeat (-2) n += 1; return n", "0"},
        {"var n; n = 0; repeat (2.7) n += 1; return n", "2"},
        {"var n; n = 0; repeat (10) { n += 1; if (n == 4) break } return n", "4"},
        {"var i, j, n; n = 0; for (i = 0; i < 3; i += 1) for (j = 0; j < 5; j += 1) { if (j == 2) break; n "
         "+= 1 } "
         "return n",
         "6"},
        {"var n; n = 1; exit; n = 2", "-12345"},
        {"repeat (3) { exit }", "-12345"},
        {"globalvar gv; gv = 4; return global.gv", "4"},
        {"continue; break; return 1", "1"},
    };
    Check(cases);
}

TEST_F(GeneratorTest, SwitchTestsItsLabelsInOrder)
{
    // Traced by value: 2 matches the computed label 1 + 1, sets 20 and falls through into case 3,
    // giving 21; 3 enters there directly and gives 0 + 1 = 1; 5 matches the label that is a
    // variable; 7 matches none and reaches default.
    const char* body =
        "r = 0; switch (a) { case 1: r = 10; break; case 1 + 1: r = 20; case 3: r += 1; break; "
        "case b: r = 30; break; default: r = 99 } return r";
    const struct
    {
        const char* a;
        const char* expected;
    } values[] = {{"1", "10"}, {"2", "21"}, {"3", "1"}, {"5", "30"}, {"7", "99"}};
    for (const auto& v : values)
        EXPECT_EQ(RunSource(std::string("var a, b, r; b = 5; a = ") + v.a + "; " + body), v.expected) << v.a;

    // A default takes every value that gets as far as it, so in the first case 2 ends there with 5
    // and the label behind it is not tried. With no match and no default the body is skipped and r
    // keeps its 1. In the nested case the inner break leaves the inner switch only, so 3 + 10 =
    // 13.
    const Case cases[] = {
        {"var a, r; a = 2; r = 0; switch (a) { default: r = 5; break; case 2: r = 20 } return r", "5"},
        {"var a, r; a = 9; r = 1; switch (a) { case 1: r = 10 } return r", "1"},
        {"var s, r; s = 'b'; r = 0; switch (s) { case 'a': r = 1; break; case 'b': r = 2; break } return r",
         "2"},
        // A last label with no statement after it leads to the end.
        {"var a, r; a = 2; r = 7; switch (a) { case 1: r = 1; case 2: } return r", "7"},
        {"var a, r; a = 2; r = 0; switch (a) { case 2: switch (a + 1) { case 3: r = 3; break } r += 10; "
         "break } "
         "return r",
         "13"},
    };
    Check(cases);
}

// continue inside a switch leaves the switch values behind it, so the loop
// around it sees the stack it left: a repeat keeps counting down its own
// counter, and many iterations do not pile up values.
TEST_F(GeneratorTest, ContinueInsideSwitchKeepsTheStackBalanced)
{
    // Each switch being left has its own value on the stack, so the second case has two to drop
    // before the repeat counter is on top again. Adding 100 would show that continue failed to
    // skip the rest of the body. In the third case half of the 20000 rounds are odd, which gives
    // 10000.
    const Case cases[] = {
        {"var n; n = 0; repeat (3) { switch (1) { case 1: n += 1; continue } n += 100 } return n", "3"},
        {"var n, v; n = 0; v = 'k'; repeat (4) { switch (v) { case 'k': switch (n) { default: n += 1; "
         "continue } } "
         "n += 100 } return n",
         "4"},
        {"var i, n; i = 0; n = 0; while (i < 20000) { i += 1; switch (i mod 2) { case 0: continue; default: "
         "n += 1 } "
         "} return n",
         "10000"},
        {"var i, n; n = 0; for (i = 0; i < 20000; i += 1) { switch (i) { default: switch ('s') { case 's': "
         "continue } } } return i",
         "20000"},
    };
    Check(cases);
    // The value of the switch is dropped before the jump.
    EXPECT_NE(Listing("while (1) switch (tag) { case 1: continue }").find("popz.v"), std::string::npos);
}

TEST_F(GeneratorTest, WithVisitsInstancesAndRestoresSelf)
{
    // Both belong to object 3 and carry tags 2 and 3, so that with self's 1 each log entry tells
    // which instance was running.
    Make(100002, 3, 2);
    Make(100003, 3, 3);
    // The expected logs fix the order of the visits as well: all goes 3, 2, 1 here, while object 3
    // goes 2, 3, so neither order can be inferred from the other. Inside the body other is the
    // instance that ran the with. The trailing gen_log(tag) gives 1 when self is back after break
    // or continue, and n reaches 3 because the visited instances share the locals of the code.
    const Case cases[] = {
        {"with (all) gen_log(tag)", "3;2;1;"},
        {"with (3) gen_log(tag, other.tag)", "2;1;3;1;"},
        {"with (100002) gen_log(tag)", "2;"},
        {"with (noone) gen_log(tag)", ""},
        {"with (12) gen_log(tag)", ""},
        {"with (all) { gen_log(tag); break } gen_log(tag)", "3;1;"},
        {"with (3) { if (tag == 2) continue; gen_log(tag) } gen_log(tag)", "3;1;"},
        {"var n; n = 0; with (all) n += 1; gen_log(n)", "3;"},
        {"with (all) with (3) gen_log(tag)", "2;3;2;3;2;3;"},
    };
    for (const Case& c : cases)
    {
        // Each expected text covers one run, so what the case before it logged has to go.
        g_Log.clear();
        EXPECT_EQ(RunSource(c.text), "-12345") << c.text;
        EXPECT_EQ(g_Log, c.expected) << c.text;
    }
    // The store inside the with reaches the two instances of object 3 and leaves self's own tag at
    // 1. Index 0 of m_Instances is self, which makes the two visited ones 1 and 2.
    EXPECT_EQ(RunSource("with (3) tag = 9; return tag"), "1");
    EXPECT_EQ(GetVar(m_Instances[1].get(), "tag"), "9");
    EXPECT_EQ(GetVar(m_Instances[2].get(), "tag"), "9");
}

// A constant instance that the instruction's field cannot hold goes on the
// stack instead, so a store reaches the instance it names and no other.
TEST_F(GeneratorTest, ConstantInstancesOutsideTheFieldReachTheirOwnInstance)
{
    // Values on both sides of the limit. Ids are held as the distance from 100000, so 132767 still
    // fits and 132768 does not. Objects are held as they are: 32767 fits, while 40000 cut to 16
    // signed bits would be -25536.
    const struct
    {
        const char* instance;
        int32_t id;
        int32_t object;
    } cases[] = {
        {"(100000)", 100000, 5},    {"id_edge", 132767, 5},   {"id_past", 132768, 5},
        {"id_far", 165536, 5},      {"obj_small", 100100, 1}, {"obj_edge", 100101, 32767},
        {"obj_big", 100102, 40000},
    };
    // All the instances exist before the first store, so a store that goes astray can land on
    // another of them and be noticed by the loop at the end.
    for (const auto& c : cases) Make(c.id, c.object, 0);
    for (const auto& c : cases)
    {
        EXPECT_EQ(RunSource(std::string(c.instance) + ".v = " + std::to_string(c.id) + "; return " +
                            c.instance + ".v"),
                  std::to_string(c.id))
            << c.instance;
    }
    // Read again once all the stores are done: the check right after each store cannot see a later
    // one overwriting an earlier instance. The index is one higher because self comes first.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(GetVar(m_Instances[i + 1].get(), "v"), std::to_string(cases[i].id)) << cases[i].instance;
    // The id is pushed after the value and so lies on top of it. The last byte of the pop's
    // operand is 80: bit 31 says there is no index, and with bit 29 clear the instance comes from
    // the stack.
    EXPECT_EQ(Listing("id_far.v = 1"), "00000000 : 01000fc0                 push.e    1\n"
                                       "00000004 : 000002c0a0860200         push.i    165536\n"
                                       "0000000c : 00002541a1860180         pop.v.i   $v$\n");
    // The last instance id the field holds: 32,767 in the immediate, bit 30 set.
    EXPECT_EQ(Listing("id_edge.v = 1").substr(48), "00000004 : ff7f2541a18601e0         pop.v.i   $v$\n");
}

// The type stack holds 1,024 entries: code that needs more is refused with a
// compile error, code that needs just less runs.
TEST_F(GeneratorTest, TypeStackDepthIsBounded)
{
    // Each level leaves fifteen arguments on the stack while its first one is computed.
    auto nested = [](int levels)
    {
        // The innermost call adds sixteen ones and each level around it fifteen more, so 68 levels
        // give 16 + 67 * 15 = 1021. That is also the number of entries held at the deepest point.
        // One more level needs 1036, which is over the limit.
        std::string s = "gen_sum(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)";
        for (int i = 1; i < levels; ++i) s = "gen_sum(" + s + ",1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)";
        return s;
    };
    EXPECT_EQ(RunSource("return " + nested(68)), "1021");
    EXPECT_EQ(RunSource("return " + nested(69)), "error: Expression is too complex.");
    EXPECT_EQ(RunSource(nested(69), true), "error: Expression is too complex.");
    // Deep but narrow trees need no more than a few entries.
    EXPECT_EQ(RunSource("return " + std::string(900, '-') + "tag"), "1");
    // Stores 3 in tag, so it has to come after the line of 900 minus signs, whose result of 1 is
    // the tag that self started with.
    EXPECT_EQ(
        RunSource("tag = 0; " + std::string(300, '{') + "tag = 3" + std::string(300, '}') + " return tag"),
        "3");
    CCode code(nullptr, false);
    std::string text = "x = 1; " + nested(70);
    code.text = text.c_str();
    // The statement in front is valid, yet the failure applies to the whole text: no buffer is
    // kept and the code does not count as compiled.
    EXPECT_FALSE(code.Compile("deep"));
    EXPECT_EQ(code.compiled, 0);
    EXPECT_EQ(code.bytecode, nullptr);
    EXPECT_NE(std::string(Code_Error_CompileText).find("Expression is too complex."), std::string::npos);
}

TEST_F(GeneratorTest, CompileStoresTheNameAndCompilesOnce)
{
    // Follows one code object through a first and a second compile, and then others that succeed
    // without producing any bytecode.
    CCode code("return 1", false);
    EXPECT_TRUE(code.Compile("Object.my obj\tstep"));
    // Blanks and tabs in the name become underscores, while the dot stays.
    EXPECT_STREQ(code.name, "Object.my_obj_step");
    EXPECT_EQ(code.compiled, 1);
    ASSERT_NE(code.bytecode, nullptr);
    ASSERT_NE(code.lineTable, nullptr);
    // The table exists but has no entries, so null is not the sign of missing line information
    // here.
    EXPECT_EQ(code.lineTable->m_Size, 0);
    ASSERT_NE(code.sourceCopy, nullptr);
    EXPECT_NE(code.sourceCopy, code.text);
    EXPECT_STREQ(code.sourceCopy, "return 1");
    // A second compile must fail and report itself without replacing the buffer, which the pointer
    // comparison below confirms.
    VMBuffer* first = code.bytecode;
    EXPECT_FALSE(code.Compile("again"));
    ASSERT_NE(Code_Error_CompileText, nullptr);
    EXPECT_NE(std::string(Code_Error_CompileText).find("Internal Error: Recompiling compiled code."),
              std::string::npos);
    EXPECT_EQ(code.bytecode, first);

    // Success does not promise a buffer: an empty text, or one with nothing but declarations,
    // compiles and leaves bytecode null.
    CCode empty("", false);
    EXPECT_TRUE(empty.Compile("empty"));
    EXPECT_EQ(empty.bytecode, nullptr);
    CCode onlyDeclarations("var a; globalvar b;", false);
    EXPECT_TRUE(onlyDeclarations.Compile("decl"));
    EXPECT_EQ(onlyDeclarations.bytecode, nullptr);

    // Without the machine the tree is kept for the tree interpreter and no bytecode is made.
    Code_UseVM = 0;
    CCode tree("return 1", false);
    EXPECT_TRUE(tree.Compile("tree"));
    // The switch is a global that is read while compiling, so it goes back on before the next code
    // object is compiled.
    Code_UseVM = 1;
    EXPECT_EQ(tree.compiled, 1);
    EXPECT_EQ(tree.bytecode, nullptr);
    EXPECT_EQ(tree.tree.m_Kind, NODE_BLOCK);

    // Both operands are constants, so the mismatch is found while compiling and no run is needed
    // to see it.
    CCode bad("'a' + 1", true);
    EXPECT_FALSE(bad.Compile("bad"));
    EXPECT_EQ(bad.compiled, 0);
    EXPECT_STREQ(CodeTree_LastError().m_Message, "Wrong type of arguments to +.");
}

// An error two script calls deep names the script it happened in and its
// locals, then each caller with its own locals, on the fast and the general path
// alike; the callers' places come back intact after calls that return.
TEST_F(GeneratorTest, ErrorsInCalledScriptsNameTheirScriptAndEveryCaller)
{
    // With argument 1, outer sets b to 2 and inner computes a = 2 + 1 = 3 and returns 3 / 1 = 3;
    // with 3 it returns 1, which makes the sum 4. With 0 the division fails while a is 3 and b is
    // 2, the values the report has to show.
    auto* inner = new CCode("var a;\na = argument0 + 1;\nreturn a / argument1", false);
    auto* outer = new CCode("var b;\nb = 2;\nreturn inner(b, argument0)\n", false);
    // Both scripts are registered before either is compiled, since the text of outer calls inner
    // by its name.
    Script_Add("inner", inner);
    Script_Add("outer", outer);
    ASSERT_TRUE(inner->Compile("inner"));
    ASSERT_TRUE(outer->Compile("outer"));
    for (bool general : {false, true})
    {
        // The breakpoint names code that is not there and so stops nothing, but having one set
        // sends the second round down the general path.
        if (general) VM_AddBreakpoint("nowhere", 1);
        EXPECT_EQ(RunSource("var c;\nc = outer(1) + outer(3);\nreturn c"), "4") << general;
        // The failing statement never gets to its assignment, so the report must still show c = 5,
        // even though outer(1) has already returned.
        CCode top("var c;\nc = 5;\nc = outer(1) + outer(0);\nreturn c", false);
        ASSERT_TRUE(top.Compile("top"));
        ScriptValue out{VALUE_REAL, nullptr, 0};
        vl_test::ConsoleCapture capture;
        EXPECT_THROW(Code_Execute(m_Self, m_Self, &top, &out), ProcessExit);
        // Clears what the aborted run left behind; the second round runs on the same machine.
        VM_Reset();
        Code_Error_Reset();
        const std::string& t = capture.Text();
        // (Code compiled from text keeps no line table: every line is unknown.)
        const char* expected[] = {
            "VMError!! Occurred - DoDiv :: Divide by zero\n at inner (line -1) - <unknown source line>\n",
            "a = 3\n",
            "stack frame is\ninner (line ",
            "called from - outer (line -1) - <unknown source line>\nb = 2\n",
            "called from - top (line -1) - <unknown source line>\nc = 5\n",
        };
        // Each search starts where the previous piece was found, so the pieces have to appear in
        // this order: the error, the inner script, then its callers going outwards. A missing
        // piece leaves the position alone and the rest are still checked.
        size_t at = 0;
        for (const char* e : expected)
        {
            size_t found = t.find(e, at);
            EXPECT_NE(found, std::string::npos) << e << (general ? " (general)" : "") << "\n" << t;
            if (found != std::string::npos) at = found;
        }
        // Removed inside the loop so that no breakpoint outlives the test and puts later ones on
        // the general path.
        VM_ClearBreakpoints();
    }
    Script_Free();
}

TEST_F(GeneratorTest, ListingOfConstantsAndAssignments)
{
    // The line of push.e 5: offset, bytes, the mnemonic at column 36, the operand at 46.
    EXPECT_EQ(Listing("return 5").substr(0, 48), "00000000 : 05000fc0                 push.e    5\n");
    // The size of the constant picks the push: 1 fits the word itself, 40000 is over 32767 and
    // takes push.i, 5000000000 is over 32 bits and takes push.l. The second type of each pop
    // follows what was pushed. Bytes are listed in memory order, so faff is 0xFFFA, or -6, and the
    // string's operand is its index in the string table.
    EXPECT_EQ(Listing("tag = 1; tag = 40000; tag = 5000000000; tag = 0.5; tag = 'hi'"),
              "00000000 : 01000fc0                 push.e    1\n"
              "00000004 : faff2541a08601a0         pop.v.i   $tag$\n"
              "0000000c : 000002c0409c0000         push.i    40000\n"
              "00000014 : faff2541a08601a0         pop.v.i   $tag$\n"
              "0000001c : 000003c000f2052a01000000 push.l    5000000000\n"
              "00000028 : faff3541a08601a0         pop.v.l   $tag$\n"
              "00000030 : 000000c0000000000000e03f push.d    0.500000\n"
              "0000003c : faff0541a08601a0         pop.v.d   $tag$\n"
              "00000044 : 000006c000000000         push.s    \"hi\"\n"
              "0000004c : faff6541a08601a0         pop.v.s   $tag$\n");
}

// The shapes of the control statements, as listed.
TEST_F(GeneratorTest, ListingOfControlStatements)
{
    // Every branch can be checked by hand: in the repeat, 0x14 + 0x12 * 4 = 0x5c. There the
    // counter stays on the stack, continue goes to 0x44 where it is decremented, and both exits
    // meet at the popz.i that drops it. A break in a with jumps to a second popenv, which the
    // normal end steps over and a with without break does not have. The switch puts its tests
    // ahead of the bodies, and the jump to default stands in the order of the labels.
    const Case cases[] = {
        // Two indices: the first times 32,000 plus the second; the first argument ends on top.
        {"var a, i, j; gen_log(a[i, j], -i)", "00000000 : f9ff05c0a28601a0         push.v    $i$\n"
                                              "00000008 : 0000050d                 neg.v.d   \n"
                                              "0000000c : f9ff0fc0                 push.e    -7\n"
                                              "00000010 : f9ff05c0a28601a0         push.v    $i$\n"
                                              "00000018 : 00002503                 conv.v.i  \n"
                                              "0000001c : 000002c0007d0000         push.i    32000\n"
                                              "00000024 : 00002204                 mul.i.i   \n"
                                              "00000028 : f9ff05c0a38601a0         push.v    $j$\n"
                                              "00000030 : 00002503                 conv.v.i  \n"
                                              "00000034 : 00002208                 add.i.i   \n"
                                              "00000038 : 000005c0a1860100         push.v    $a$\n"
                                              "00000040 : 020002da01000000         call.i    gen_log\n"
                                              "00000048 : 0000059f                 popz.v    \n"},
        {"repeat (3) { if (tag) continue; tag -= 1 }",
         "00000000 : 03000fc0                 push.e    3\n"
         "00000004 : 00000282                 dup.i     \n"
         "00000008 : 000002c000000000         push.i    0\n"
         "00000010 : 00002212                 sle.i.i   \n"
         "00000014 : 120000b8                 bt        0x0000005c\n"
         "00000018 : faff05c0a08601a0         push.v    $tag$\n"
         "00000020 : 00004503                 conv.v.b  \n"
         "00000024 : 020000b9                 bf        0x0000002c\n"
         "00000028 : 070000b7                 b         0x00000044\n"
         "0000002c : faff05c0a08601a0         push.v    $tag$\n"
         "00000034 : 01000fc0                 push.e    1\n"
         "00000038 : 00005209                 sub.i.v   \n"
         "0000003c : faff5541a08601a0         pop.v.v   $tag$\n"
         "00000044 : 000002c001000000         push.i    1\n"
         "0000004c : 00002209                 sub.i.i   \n"
         "00000050 : 00000282                 dup.i     \n"
         "00000054 : 00004203                 conv.i.b  \n"
         "00000058 : f0ffffb8                 bt        0x00000018\n"
         "0000005c : 0000029f                 popz.i    \n"},
        {"with (all) { if (tag) break; tag = 1 }",
         "00000000 : fdff0fc0                 push.e    -3\n"
         "00000004 : 090000bb                 pushenv   0x00000028\n"
         "00000008 : faff05c0a08601a0         push.v    $tag$\n"
         "00000010 : 00004503                 conv.v.b  \n"
         "00000014 : 020000b9                 bf        0x0000001c\n"
         "00000018 : 060000b7                 b         0x00000030\n"
         "0000001c : 01000fc0                 push.e    1\n"
         "00000020 : faff2541a08601a0         pop.v.i   $tag$\n"
         "00000028 : f8ffffbc                 popenv    0x00000008\n"
         "0000002c : 020000b7                 b         0x00000034\n"
         "00000030 : 0000f0bc                 popenv    0xffc00030\n"},
        {"with (all) tag = 1", "00000000 : fdff0fc0                 push.e    -3\n"
                               "00000004 : 040000bb                 pushenv   0x00000014\n"
                               "00000008 : 01000fc0                 push.e    1\n"
                               "0000000c : faff2541a08601a0         pop.v.i   $tag$\n"
                               "00000014 : fdffffbc                 popenv    0x00000008\n"},
        {"switch (tag) { case 1: tag = 2; break; default: case 'a': tag = 3 }",
         "00000000 : faff05c0a08601a0         push.v    $tag$\n"
         "00000008 : 00000582                 dup.v     \n"
         "0000000c : 01000fc0                 push.e    1\n"
         "00000010 : 00005213                 seq.i.v   \n"
         "00000014 : 080000b8                 bt        0x00000034\n"
         "00000018 : 0b0000b7                 b         0x00000044\n"
         "0000001c : 00000582                 dup.v     \n"
         "00000020 : 000006c000000000         push.s    \"a\"\n"
         "00000028 : 00005613                 seq.s.v   \n"
         "0000002c : 060000b8                 bt        0x00000044\n"
         "00000030 : 080000b7                 b         0x00000050\n"
         "00000034 : 02000fc0                 push.e    2\n"
         "00000038 : faff2541a08601a0         pop.v.i   $tag$\n"
         "00000040 : 040000b7                 b         0x00000050\n"
         "00000044 : 03000fc0                 push.e    3\n"
         "00000048 : faff2541a08601a0         pop.v.i   $tag$\n"
         "00000050 : 0000059f                 popz.v    \n"},
        {"for (tag = 0; tag < 3; tag += 1) gen_log(tag, 2)",
         "00000000 : 00000fc0                 push.e    0\n"
         "00000004 : faff2541a08601a0         pop.v.i   $tag$\n"
         "0000000c : faff05c0a08601a0         push.v    $tag$\n"
         "00000014 : 03000fc0                 push.e    3\n"
         "00000018 : 00005211                 slt.i.v   \n"
         "0000001c : 0f0000b9                 bf        0x00000058\n"
         "00000020 : 02000fc0                 push.e    2\n"
         "00000024 : 00005203                 conv.i.v  \n"
         "00000028 : faff05c0a08601a0         push.v    $tag$\n"
         "00000030 : 020002da01000000         call.i    gen_log\n"
         "00000038 : 0000059f                 popz.v    \n"
         "0000003c : faff05c0a08601a0         push.v    $tag$\n"
         "00000044 : 01000fc0                 push.e    1\n"
         "00000048 : 00005208                 add.i.v   \n"
         "0000004c : faff5541a08601a0         pop.v.v   $tag$\n"
         "00000054 : eeffffb7                 b         0x0000000c\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Listing(c.text), c.expected) << c.text;
}

// Generated code goes through a game file as precompiled code, is linked by
// the loader and runs as it does straight from the generator.
TEST_F(GeneratorTest, GeneratedCodeRunsFromAGameFile)
{
    // The first string holds a backslash and a quote, so it passes through the escapes of
    // ToAssembly. In the third case n goes 0, 1, 3, 4, 6, 7 in five rounds. Each text stores what
    // it depends on, because both runs work on the same world: the fourth leaves tag at 7 in the
    // far instance and begins by setting it to 2 again.
    const Case cases[] = {
        {"var i, s; s = ''; for (i = 0; i < 4; i += 1) { if (i == 2) continue; s += 'x\\\";' } gen_log(s, i)",
         "'x\\\";x\\\";x\\\";';4;"},
        {"var a; a[1, 2] = 2.5; a[3] = 5000000000; global.g = a[1, 2] * 2; gen_log(global.g, a[3], -a[1, 2])",
         "5;5000000000;-2.5;"},
        {"var n; n = 0; repeat (5) { switch (n mod 3) { case 0: n += 1; continue; default: n += 2 } } "
         "gen_log(n)",
         "7;"},
        {"id_far.tag = 2; with (all) gen_log(tag); id_far.tag = 7; gen_log(id_far.tag, (100001).tag)",
         "1;2;7;1;"},
        {"var i; i = 0; do i += 1 until (i >= 3) while (i < 6) { i += 1; if (i == 5) break } gen_log(i, !i, "
         "~i)",
         "5;0;-6;"},
    };
    // The fourth case names this instance through id_far, so it must exist before any of the texts
    // run.
    Make(165536, 2, 2);
    vl_test::AsmProgram program;
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        CCode code(cases[i].text, false);
        ASSERT_TRUE(code.Compile("case")) << cases[i].text;
        // The order of the calls becomes the order of the entries in the file, which lets the
        // second loop fetch case i by its index.
        ASSERT_TRUE(program.Add("code_case_" + std::to_string(i), ToAssembly(code.bytecode)))
            << program.error;
        g_Log.clear();
        Code_Execute(m_Self, m_Self, &code, nullptr);
        EXPECT_EQ(g_Log, cases[i].expected) << cases[i].text;
        // The log of the direct run is what the loaded code is compared with, so the two ways are
        // held against each other and not just against the table.
        expected.push_back(g_Log);
    }
    std::vector<uint8_t> file = vl_test::AsmGameFile(program);
    // The reader works on the bytes of the vector, so the vector has to stay alive and unchanged
    // for as long as they are in use.
    ByteReader reader(file.data(), uint32_t(file.size()));
    // The headers must be read before the chunks are processed, and && skips the second step when
    // the first one fails.
    ASSERT_TRUE(ReadHeaderChunks(reader) && ProcessChunks(reader));
    ASSERT_EQ(Code_EntryCount(), int32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The call returns a plain pointer that the test owns, so the wrapper frees the object at
        // the end of each round.
        std::unique_ptr<CCode> code(CCode::CCodeIndexed(int32_t(i), false));
        g_Log.clear();
        Code_Execute(m_Self, m_Self, code.get(), nullptr);
        EXPECT_EQ(g_Log, expected[i]) << cases[i].text;
    }
}

// Words the generator never writes list as the format says; a cut
// instruction at the end lists its bytes and ends the listing.
TEST_F(GeneratorTest, ListingOfOddWords)
{
    // The first instruction is listed without a type suffix, although its type byte is 2. The last
    // would take twelve bytes with its operand, but four are left, so its operand column stays
    // empty.
    uint32_t words[] = {0xFF020000u, 9, 0xC0000000u};
    VMBuffer code(reinterpret_cast<uint8_t*>(words), int32_t(sizeof(words)), false);
    StringConsole out;
    VM_Disassemble(&code, &out);
    EXPECT_EQ(out.m_Text, "00000000 : 000002ff09000000         break     9\n"
                          "00000008 : 000000c0                 push.d    \n");
    EXPECT_EQ(VM_DisassembleInstruction(&code, 8, &out), 12);
}
