// Source snippets run through both executors: the bytecode machine and the
// tree interpreter ("-oldexec"). Where their rules differ the table says so.
#include "Files/Trundor/Trundor.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Phase2.h"
#include "Files/Code/Code_Tree_Local.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Option/Option.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM.h"
#include "Files/VM/VMFixture.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Base/Base.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string g_Log;

using vl_test::Show;

// Appends its arguments to the log and gives their count.
void TreeLog(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    for (int32_t i = 0; i < argc; ++i) g_Log += Show(args[i]) + ";";
    result->real = argc;
}

// The id of self, then of other.
void TreeWho(ScriptValue* result, CInstance* self, CInstance* other, int32_t, ScriptValue*)
{
    result->real = (self != nullptr ? self->id : 0) * 1000000.0 + (other != nullptr ? other->id : 0);
}

void TreeText(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    result->kind = VALUE_STRING;
    result->string = VL_STRDUP("txt");
}

bool Constants(const char* name, ScriptValue* out)
{
    static const struct
    {
        const char* name;
        double value;
    } reals[] = {{"self", -1}, {"other", -2}, {"all", -3},  {"noone", -4},   {"global", -5},    {"local", -7},
                 {"true", 1},  {"false", 0},  {"obj_a", 1}, {"obj_none", 7}, {"inst_b", 100002}};
    for (const auto& r : reals)
        if (std::string(name) == r.name)
        {
            *out = ScriptValue{VALUE_REAL, nullptr, r.value};
            return true;
        }
    return false;
}

constexpr double kNoResult = -12345;

struct Case
{
    const char* text;
    const char* machine; // null: the text is not run on the machine
    const char* tree;    // null: as on the machine
};

class TreeExec : public vl_test::VMTest
{
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        Code_Function_Add("tree_log", TreeLog, -1);
        Code_Function_Add("tree_who", TreeWho, 0);
        Code_Function_Add("tree_text", TreeText, 0);
        Code_Phase2_SetConstantLookup(Constants);
        g_Log.clear();
        m_Self = Make(100001, 0, 1);
        m_B = Make(100002, 1, 2);
        m_C = Make(100003, 1, 3);
    }

    void TearDown() override
    {
        VMTest::TearDown();
        m_Texts.clear();
    }

    // The message of the recorded error, without its place in the text.
    static std::string ErrorMessage()
    {
        std::string t = Code_Error_CompileText != nullptr ? Code_Error_CompileText : "";
        size_t at = t.rfind("position ");
        if (at == std::string::npos) return t;
        size_t colon = t.find(": ", at);
        return colon == std::string::npos ? t : t.substr(colon + 2);
    }

    // Compiles (for the executor chosen) and runs the text for self; the value
    // it leaves, "compile: ..." for a compile error, "error: ..." for an error
    // of the tree interpreter and "vmerror: ..." for one of the machine.
    std::string RunOn(bool machine, const std::string& text, bool expression = false)
    {
        Code_UseVM = machine ? 1 : 0;
        Code_Error_Reset();
        for (CInstance* i : {m_Self, m_B, m_C})
            SetVar(i, "tag", ScriptValue{VALUE_REAL, nullptr, i == m_Self ? 1.0 : i == m_B ? 2.0 : 3.0});
        CCode code(text.c_str(), expression);
        if (!code.Compile("test")) return std::string("compile: ") + CodeTree_LastError().m_Message;
        ScriptValue out{VALUE_REAL, nullptr, kNoResult};
        vl_test::ConsoleCapture capture;
        bool ok = true;
        try
        {
            ok = Code_Execute(m_Self, m_Self, &code, &out);
        }
        catch (const ProcessExit&)
        {
            VM_Reset();
            Code_Error_Reset();
            const std::string head = "VMError!! Occurred - ";
            size_t a = capture.Text().find(head);
            if (a == std::string::npos) return "vmerror";
            a += head.size();
            return "vmerror: " + capture.Text().substr(a, capture.Text().find('\n', a) - a);
        }
        std::string s = ok ? Show(out) : "error: " + ErrorMessage();
        ScriptValue_FreeString(&out);
        return s;
    }

    std::string Tree(const std::string& text, bool expression = false)
    {
        return RunOn(false, text, expression);
    }

    template <size_t N> void Check(const Case (&cases)[N], bool expression = false)
    {
        for (const Case& c : cases)
        {
            if (c.machine != nullptr)
            {
                EXPECT_EQ(RunOn(true, c.text, expression), c.machine) << "machine: " << c.text;
            }
            const char* tree = c.tree != nullptr ? c.tree : c.machine;
            EXPECT_EQ(RunOn(false, c.text, expression), tree) << "tree: " << c.text;
        }
    }

    // A script compiled for the tree interpreter, callable by name.
    void AddScript(const std::string& name, const std::string& text)
    {
        Code_UseVM = 0;
        m_Texts.emplace_back(new std::string(text));
        auto* code = new CCode(m_Texts.back()->c_str(), false);
        // Entered first, so that the script may call itself.
        Script_Add(name.c_str(), code);
        ASSERT_TRUE(code->Compile(("Script." + name).c_str())) << Code_Error_CompileText;
    }

    CInstance* m_Self = nullptr;
    CInstance* m_B = nullptr;
    CInstance* m_C = nullptr;
    std::vector<std::unique_ptr<std::string>> m_Texts;
};
} // namespace

// What both executors agree on: values, operators, variables and control flow.
TEST_F(TreeExec, BothExecutorsComputeTheSameValues)
{
    const Case cases[] = {
        {"var a; a = 2; return a * 3 + 1", "7", nullptr},
        {"var a, b; a = 7; b = 2; return a div b", "3", nullptr},
        {"var a; a = -7; return a mod 3", "-1", nullptr},
        {"var s; s = 'ab'; return s + 'cd'", "'abcd'", nullptr},
        {"var n; n = 3; return n * 'ab'", "'ababab'", nullptr},
        {"var a; a = 5; return a & 3 | 8", "9", nullptr},
        {"var a; a = 1; return a << 4 >> 2", "4", nullptr},
        {"var a; a = 0.25; return !a", "1", nullptr},
        {"var a; a = 5; return ~a", "-6", nullptr},
        {"var a; a[1, 2] = 5; a[2, 1] = 6; return a[1, 2] * 10 + a[2, 1]", "56", nullptr},
        {"var a; a[3] = 1; a[3] += 4; return a[3]", "5", nullptr},
        {"var a; a = 10; a -= 3; a *= 2; a /= 7; return a", "2", nullptr},
        {"var a; a = 6; a |= 1; a &= 5; a ^= 4; return a", "1", nullptr},
        {"var s; s = 'a'; s += 'b'; return s", "'ab'", nullptr},
        {"tag = 4; self.tag += 1; return tag", "5", nullptr},
        {"global.g = 2; return global.g * 3", "6", nullptr},
        {"obj_a.tag = 7; return inst_b.tag + (100003).tag", "14", nullptr},
        {"return tree_log(1, 'b', 2.5)", "3", nullptr},
        {"return tree_text() + '!'", "'txt!'", nullptr},
        {"var i, s; i = 0; s = 0; while (i < 5) { s += i; i += 1 } return s", "10", nullptr},
        {"var i; i = 0; while (1) { i += 1; if (i == 5) break } return i", "5", nullptr},
        {"var i, n; i = 0; n = 0; while (i < 6) { i += 1; if (i mod 2) continue; n += 1 } return n", "3",
         nullptr},
        {"var i, n; i = 0; n = 0; do { i += 1; if (i mod 2 == 0) continue; n += 1 } until (i >= 6) return n",
         "3", nullptr},
        {"var i, s; s = 0; for (i = 0; i < 10; i += 1) { if (i == 7) break; if (i mod 2) continue; s += i } "
         "return s",
         "12", nullptr},
        {"var n; n = 0; repeat (3) { n += 1; continue; n += 100 } return n", "3", nullptr},
        {"var n; n = 0; repeat (-1) n += 1; return n", "0", nullptr},
        // The tree leaves the value of the last assignment, the machine none.
        {"var n; n = 1; exit; n = 2", "-12345", "1"},
        {"globalvar gv; gv = 4; return global.gv", "4", nullptr},
        {"var r; r = 0; switch (2) { case 1: r += 1; case 2: r += 2; case 3: r += 3 } return r", "5",
         nullptr},
        {"var r; r = 0; switch (5) { default: r += 1; case 5: r += 2 } return r", "3", nullptr},
        {"var a, r; a = 2; r = 0; switch (a) { case 1 + 1: r = 20; break; case 2: r = 30 } return r", "20",
         nullptr},
        {"var n; n = 0; repeat (3) { switch (1) { case 1: n += 1; continue } n += 100 } return n", "3",
         nullptr},
        {"var n; n = 0; with (obj_a) n += tag; return n", "5", nullptr},
        {"var n; n = 0; with (all) n += tag; return n", "6", nullptr},
        {"var n; n = 0; with (inst_b) n = tag * 10 + other.tag; return n", "21", nullptr},
        {"var n; n = 0; with (obj_none) n = 1; with (noone) n = 2; with (12345678) n = 3; return n", "0",
         nullptr},
        {"var n; n = 0; while (n < 10) { n += 1; with (obj_a) break; } return n", "10", nullptr},
        // A break in a with over one instance leaves the loop around it on the tree.
        {"var n; n = 0; while (n < 10) { n += 1; with (other) break; } return n", "10", "1"},
        // Both operands are evaluated: no short circuit on either executor.
        {"var a; a = (1 == 1) || tree_log('r'); return a", "1", nullptr},
    };
    Check(cases);
    // One tree_log('r') per executor.
    EXPECT_EQ(g_Log, "1;'b';2.5;1;'b';2.5;'r';'r';");
}

// The rules in which the tree interpreter differs from the machine.
TEST_F(TreeExec, TheTreeInterpreterKeepsItsOwnRules)
{
    const Case cases[] = {
        // if is true above 0.5 in double precision on both; loops hold from 0.5 on the tree.
        {"var q; q = 0.5; if (q) return 1 else return 2", "2", nullptr},
        {"var q, n; q = 0.5; n = 0; while (q) { n += 1; q = 0 } return n", "0", "1"},
        {"var q, n; q = 0.5; n = 0; do { n += 1; if (n > 5) break } until (q) return n", "6", "1"},
        {"var q, n; q = 0.49999999; for (n = 0; q; q = 0) n += 1; return n", "0", "1"},
        // Repeat counts round to nearest (ties to even) on the tree.
        {"var n; n = 0; repeat (2.7) n += 1; return n", "2", "3"},
        {"var n; n = 0; repeat (2.5) n += 1; return n", nullptr, "2"},
        {"var n; n = 0; repeat (3.5) n += 1; return n", nullptr, "4"},
        // Comparisons have no tolerance on the tree.
        {"var a; a = 1.000001; return a == 1", "1", "0"},
        {"var a; a = 1.000001; return a > 1", "0", "1"},
        // A local read before any local was written fails on the tree.
        {"var t, w; w = t; return w", "0", "error: Unknown variable t"},
        {"var t, u; u = 1; return t", "0", "0"},
        // The value operators' type errors.
        {"var s; s = 'a'; return s == 1", nullptr, "error: Cannot compare arguments."},
        {"var s; s = 'a'; return s && 1", nullptr, "error: Wrong type of arguments for &&."},
        {"var z; z = 0; return 1 / z", nullptr, "error: Division by 0."},
        {"var z; z = 0; return 1 mod z", nullptr, "error: Modulo by 0."},
        {"switch ('1') { case 1: return 1 } return 2", nullptr, "2"},
    };
    Check(cases);
}

TEST_F(TreeExec, ArrayIndicesAreCheckedAtTheirBounds)
{
    const Case cases[] = {
        {"var a; a[31999] = 1; return a[31999]", nullptr, "1"},
        {"var a; a[32000] = 1", nullptr, "error: Array index >= 32000"},
        {"var a; a[-1] = 1", nullptr, "error: Negative array index"},
        {"var a; a['x'] = 1", nullptr, "error: Wrong type of array index"},
        {"var a; a[0, 31999] = 4; return a[0, 31999]", nullptr, "4"},
        {"var a; a[1] = 1; return a[5]", nullptr, "error: Unknown variable a or array index out of bounds"},
        {"var s; s = 'o'; s.tag = 1", nullptr, "error: Wrong type of variable index"},
        {"noone.tag = 1", nullptr, "error: Cannot assign to the variable"},
        {"return noone.tag", nullptr, "error: Unknown variable tag"},
    };
    Check(cases);
}

TEST_F(TreeExec, FailedAssignmentsStoreNothing)
{
    EXPECT_EQ(Tree("x2 = 'a'; x2 += 1"), "error: Wrong type of arguments to +.");
    EXPECT_EQ(GetVar(m_Self, "x2"), "'a'");
    // The target's instance and index are evaluated before the value.
    g_Log.clear();
    EXPECT_EQ(Tree("var a; a[tree_log('i')] = tree_log('v', 'v')"), "2");
    EXPECT_EQ(g_Log, "'i';'v';'v';");
    // A failing argument stops the call before anything is called.
    g_Log.clear();
    EXPECT_EQ(Tree("var z; z = 0; tree_log(1, 2 / z)"), "error: Division by 0.");
    EXPECT_EQ(g_Log, "");
}

// The option on uninitialised variables: a read the list refuses is 0 on the
// tree and an error on the machine.
TEST_F(TreeExec, TheOptionOnUninitialisedVariablesReadsZeroOnTheTree)
{
    g_GameOptions.undefinedAsZero = 1;
    const Case cases[] = {
        {"return never_set + 1", "vmerror: Push :: Execution Error - Variable Get never_set", "1"},
        {"var t, w; w = t; return w", nullptr, "0"},
        {"never_set2 += 2; return never_set2", nullptr, "2"},
        {"return noone.tag", nullptr, "0"},
    };
    Check(cases);
}

TEST_F(TreeExec, StatementsLeaveTheValueOfTheLastCallAssignmentOrReturn)
{
    const Case cases[] = {
        {"x3 = 5", nullptr, "5"},
        {"x3 = 5; if (x3 < 0) x3 = 1", nullptr, "5"},
        {"x3 = 5; tree_log()", nullptr, "0"},
        {"", nullptr, "0"},
        {"break; x3 = 1", nullptr, "-12345"},
        {"continue", nullptr, "-12345"},
    };
    Check(cases);
    // An expression code object evaluates into its result.
    EXPECT_EQ(Tree("tag * 2", true), "2");
    EXPECT_EQ(Tree("tree_text()", true), "'txt'");
}

TEST_F(TreeExec, WithChangesSelfAndOtherAndRestoresThem)
{
    EXPECT_EQ(Tree("with (other) tag2 = 1; return tree_who()"), "100001100001");
    EXPECT_EQ(GetVar(m_Self, "tag2"), "1");
    EXPECT_EQ(Tree("var r; with (inst_b) { r = tree_who(); with (other) r = r * 10 + tag } return r"),
              "1000021000011");
    // Instances made destroyed are skipped, also when an earlier body destroyed them.
    Instance_SetDestroyed(m_C, true);
    EXPECT_EQ(Tree("var n; n = 0; with (obj_a) n += tag; return n"), "2");
    m_C->destroyed = false;
    EXPECT_EQ(Tree("with (local) x4 = 1"), "error: Cannot use local in with statement.");
    EXPECT_EQ(Tree("with (global) x4 = 1"), "error: Cannot use global in with statement.");
    EXPECT_EQ(Tree("with ('a') x4 = 1"), "error: Object id expected");
}

TEST_F(TreeExec, ConditionsAndCountsMustBeNumbers)
{
    const Case cases[] = {
        {"if ('a') x5 = 1", nullptr, "error: Expression expected"},
        {"var i; for (i = 0; 'a'; i += 1) {}", nullptr, "error: Expression expected"},
        {"while ('a') {}", nullptr, "error: bool expression expected"},
        {"do {} until ('a')", nullptr, "error: bool expression expected"},
        {"repeat ('a') {}", nullptr, "error: Repeat count must be a number"},
    };
    Check(cases);
}

TEST_F(TreeExec, ErrorsAreRecordedAtTheirPlaceInTheText)
{
    EXPECT_EQ(Tree("var z;\nz = 0;\nx6 = 1 + 2 / z"), "error: Division by 0.");
    EXPECT_NE(std::string(Code_Error_CompileText).find("at line 3"), std::string::npos)
        << Code_Error_CompileText;
    EXPECT_NE(std::string(Code_Error_CompileText).find("position 14"), std::string::npos)
        << Code_Error_CompileText;
}

TEST_F(TreeExec, ScriptsRunWithTheirArgumentsAndGiveTheirResult)
{
    AddScript("scr_add", "return argument0 + argument1 * 10 + argument2 + argument_count * 1000");
    AddScript("scr_fact", "if (argument0 <= 1) return 1; return argument0 * scr_fact(argument0 - 1)");
    AddScript("scr_set", "x7 = 5");
    AddScript("scr_empty", "");
    AddScript("scr_bad", "var z; z = 0; return 1 / z");
    Code_Argument_Set(2, VALUE_REAL, 42, nullptr);
    EXPECT_EQ(Tree("return scr_add(1, 2)"), "2021");
    // The caller's argument slots and argument_count come back.
    EXPECT_EQ(Tree("return argument2"), "42");
    EXPECT_EQ(Tree("return scr_fact(10)"), "3628800");
    EXPECT_EQ(Tree("return scr_set()"), "5");
    EXPECT_EQ(Tree("var w; w = scr_empty(); return w"), "0");
    EXPECT_EQ(Tree("return scr_bad()"), "error: Division by 0.");
    EXPECT_EQ(std::string(Code_Error_CompileText).rfind("In script scr_bad:\n", 0), 0u)
        << Code_Error_CompileText;
    EXPECT_EQ(VM_ArgumentCount, 0);
}

TEST_F(TreeExec, GlobalvarDeclaresWhenItRuns)
{
    EXPECT_EQ(Tree("gv2 = 1; return global.gv2"), "0");
    EXPECT_EQ(GetVar(m_Self, "gv2"), "1");
    EXPECT_EQ(Tree("globalvar gv2; gv2 = 3; return global.gv2"), "3");
    // A later code object without the declaration reaches the global too.
    EXPECT_EQ(Tree("gv2 += 1; return global.gv2"), "4");
    EXPECT_EQ(GetVar(m_Self, "gv2"), "1");
}

TEST_F(TreeExec, CodeWithoutATreeOrInstancesIsRefused)
{
    Code_UseVM = 0;
    CCode* precompiled = CCode::CCodeIndexed(99, false);
    ScriptValue out{VALUE_REAL, nullptr, 0};
    EXPECT_FALSE(Code_Execute(m_Self, m_Self, precompiled, &out));
    EXPECT_EQ(ErrorMessage(), "This is not a program.");
    delete precompiled;

    CCode text("x8 = 1", false);
    EXPECT_FALSE(Code_Execute(m_Self, m_Self, &text, &out));
    EXPECT_EQ(ErrorMessage(), "Internal Error: Executing non-compiled code->");
    ASSERT_TRUE(text.Compile("t"));
    EXPECT_FALSE(Code_Execute(nullptr, m_Self, &text, &out));
    EXPECT_EQ(ErrorMessage(), "Internal Error: Executing code for nil instance.");
    EXPECT_TRUE(Code_Execute(m_Self, m_Self, &text, nullptr));
}

// Recursion without end runs out of the stack the tree interpreter may take:
// an error, not a crash.
TEST_F(TreeExec, EndlessRecursionIsAnError)
{
    AddScript("scr_forever", "return scr_forever() + 1");
    EXPECT_EQ(Tree("return scr_forever()").rfind("error: In script scr_forever:\n", 0), 0u);
    // The deepest expression the compiler accepts still runs, from inside scripts too.
    AddScript("scr_deep", "return " + std::string(990, '(') + "argument0" + std::string(990, ')'));
    AddScript("scr_deeper", "return scr_deep(argument0 + 1)");
    EXPECT_EQ(Tree("return " + std::string(990, '(') + "scr_deeper(tag)" + std::string(990, ')')), "2");
}
