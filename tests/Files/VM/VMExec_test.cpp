#include "VMFixture.h"

#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Value.h"
#include "Files/Run/Instance.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using vl_test::VMTest;

namespace
{
// A fake room: instances in the active list and in their objects' lists.
struct World
{
    std::vector<std::unique_ptr<CInstance>> all;
    CInstance* Add(int32_t id, int32_t object, bool destroyed = false)
    {
        all.emplace_back(new CInstance(0, 0, id, object, true));
        CInstance* i = all.back().get();
        i->destroyed = destroyed;
        World_AddActive(i);
        World_AddObjectInstance(object, i);
        return i;
    }
};

double Var(CInstance* i, const char* name, int32_t index = 0)
{
    ScriptValue v{VALUE_REAL, nullptr, -1};
    i->variables->Get(Code_Variable_Find(name), index, &v);
    return v.real;
}

// A built-in function that records its arguments.
std::vector<std::string> g_Seen;
void Record(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args)
{
    std::string line = std::to_string(self ? self->id : 0) + ":";
    for (int32_t k = 0; k < argc; ++k)
        line +=
            (args[k].kind == VALUE_STRING ? std::string(args[k].string) : std::to_string(int(args[k].real))) +
            ",";
    g_Seen.push_back(line);
    result->real = argc;
}

// A built-in function whose result is a text: its arguments joined, first to last.
void Join(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    std::string text;
    for (int32_t k = 0; k < argc; ++k)
        text +=
            args[k].kind == VALUE_STRING ? std::string(args[k].string) : std::to_string(int(args[k].real));
    ScriptValue_SetString(result, text.c_str());
}

// A built-in function of one real: half its argument.
void Half(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    result->real = argc > 0 ? args[0].real / 2 : 0;
}
} // namespace

TEST_F(VMTest, VariablesThroughEveryDesignator)
{
    World w;
    CInstance* self = w.Add(100001, 0);
    CInstance* other = w.Add(100002, 1);
    CInstance* dead = w.Add(100003, 1, true);
    CInstance* third = w.Add(100004, 1);
    ScriptValue v = Run(R"(
        push.e 1
        pop.v.i self.a
        push.e 2
        pop.v.i other.a
        push.e 3
        pop.v.i global.a
        push.e 4
        pop.v.i local.a
        push.e 5
        pop.v.i noone.a
        push.e 6
        pop.v.i 100004.b        ; an instance id
        push.e 7
        pop.v.i 1.c             ; object 1: every live instance
        push.e 8
        push.e -3
        pop.v.i stack.d         ; all, from the stack
        push.v self.a
        push.v other.a
        add.v.v
        push.v global.a
        add.v.v
        push.v local.a
        add.v.v
        push.v noone.a
        add.v.v
        push.v 1.c              ; the first live instance of object 1
        add.v.v
        push.i 100004
        push.v stack.b
        add.v.v
        push.v all.d
        add.v.v
        ret.v
    )",
                        self, other);
    EXPECT_EQ(v.real, 1 + 2 + 3 + 4 + 0 + 7 + 6 + 8);
    EXPECT_EQ(Var(self, "a"), 1);
    EXPECT_EQ(Var(other, "a"), 2);
    EXPECT_EQ(Var(third, "b"), 6);
    EXPECT_EQ(Var(third, "c"), 7);
    EXPECT_EQ(Var(other, "c"), 7);
    EXPECT_EQ(dead->variables->m_Count, 0);
    EXPECT_EQ(Var(self, "d"), 8);
    EXPECT_EQ(self->variables->Find(Code_Variable_Find("local")), nullptr);
}

TEST_F(VMTest, DefaultDesignatorFollowsGlobalvar)
{
    World w;
    CInstance* self = w.Add(100001, 0);
    Variable_GlobalVar_Declare(Code_Variable_Find("points"));
    Run("push.e 9\npop.v.i default.points\npush.e 4\npop.v.i default.tries", self);
    ScriptValue g{VALUE_REAL, nullptr, 0};
    EXPECT_TRUE(Variable_Global_Get(Code_Variable_Find("points"), 0, &g));
    EXPECT_EQ(g.real, 9);
    EXPECT_EQ(self->variables->Find(Code_Variable_Find("points")), nullptr);
    EXPECT_EQ(Var(self, "tries"), 4);
    EXPECT_EQ(Run("push.v default.points\npush.v default.tries\nadd.v.v", self).real, 13);
}

TEST_F(VMTest, ArraysWithOneAndTwoIndices)
{
    World w;
    CInstance* self = w.Add(100001, 0);
    ScriptValue v = Run(R"(
        push.e 5
        push.e -1
        push.e 3
        pop.v.i stack.arr[]     ; arr[3] = 5
        push.e 7
        push.e -1
        push.i 64005            ; arr[2, 5] = 7
        pop.v.i stack.arr[]
        push.e -1
        push.e 3
        push.v stack.arr[]
        push.e -1
        push.i 64005
        push.v stack.arr[]
        add.v.v
        push.v self.arr         ; index 0 is the scalar: never set
        add.v.v
        ret.v
    )",
                        self);
    EXPECT_EQ(v.real, 12);
    EXPECT_EQ(RunError("push.e -1\npush.e 9\npush.v stack.arr[]", self),
              "Push :: Execution Error - Variable Index out of range arr");
    EXPECT_EQ(RunError("push.e 1\npush.e -1\npush.e -4\npop.v.i stack.arr[]", self),
              "Pop :: Execution Error - Variable index out of range arr");
}

TEST_F(VMTest, ReadsThatFail)
{
    World w;
    CInstance* self = w.Add(100001, 0);
    // An unset local reads 0 unless the option on uninitialised variables is set.
    EXPECT_EQ(Run("push.v local.never\nret.v").real, 0);
    g_GameOptions.undefinedAsZero = 1;
    EXPECT_EQ(RunError("push.v local.never"), "Push :: Execution Error - Variable Get never");
    g_GameOptions.undefinedAsZero = 0;
    EXPECT_EQ(RunError("push.v 100077.x"), "Push :: Execution Error - Variable Get x");
    EXPECT_EQ(RunError("push.v 55.x"), "Push :: Execution Error - Variable Get x");
    // argument_count is writable without a setter.
    EXPECT_EQ(RunError("push.e 1\npop.v.i self.argument_count", self),
              "Pop :: Execution Error - Variable set problem argument_count");
    EXPECT_EQ(RunError("push.e 1\nword 0x41020000 0x80000000"),
              "Pop :: Execution Error - Instruction malformed");
    EXPECT_EQ(RunError("push.f 1\npop.v.f local.x"), "Pop :: Execution Engine");
}

// Code run without an instance (no self, or an other never given) fails to
// read or store the variables of one, by the fast and the general path alike;
// the game-wide values among them still read.
TEST_F(VMTest, InstanceVariablesOfNoInstanceFail)
{
    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {"push.v self.x\npopz.v", "Push :: Execution Error - Variable Get x"},
        {"push.v other.image_index\npopz.v", "Push :: Execution Error - Variable Get image_index"},
        {"push.e 1\nconv.i.v\npop.v.v self.x", "Pop :: Execution Error - Variable set problem x"},
        {"push.v self.x\npush.e 1\nadd.i.v\npop.v.v self.x", "Push :: Execution Error - Variable Get x"},
        {"push.e 1\npop.v.i local.i\npush.v local.i\npop.v.v self.y",
         "Pop :: Execution Error - Variable set problem y"},
        {"push.v self.delta_time\npopz.v", ""},
    };
    for (bool general : {false, true})
        for (const auto& c : cases)
        {
            if (general) VM_AddBreakpoint("nowhere", 1);
            EXPECT_EQ(RunError(c.source, nullptr), c.error) << c.source << (general ? " (general)" : "");
            VM_ClearBreakpoints();
        }
}

TEST_F(VMTest, WithVisitsInstancesInItsOrder)
{
    World w;
    CInstance* self = w.Add(100001, 5);
    w.Add(100002, 1);
    w.Add(100003, 1, true);
    w.Add(100004, 1);
    w.Add(100005, 1);
    w.Add(100006, 2);
    w.Add(100007, 2);
    Code_Function_Add("record", &Record, -1);
    const char* body = R"(
        pushenv end
    body:
        call.i record 0
        popz.v
        push.v other.visits     ; other is the instance that ran the with
        push.e 1
        add.i.v
        pop.v.v other.visits
        popenv body
    end:
        push.v self.visits
        ret.v
    )";
    struct
    {
        int32_t target;
        std::vector<std::string> order;
    } cases[] = {
        {1, {"100005:", "100004:", "100002:"}}, // three or more: last first, then backward
        {2, {"100006:", "100007:"}},            // two: in list order
        {100004, {"100004:"}},
        {100003, {}}, // destroyed
        {9, {}},      // no such object
        {-4, {}},     // noone
        {-1, {"100001:"}},
        {-3, {"100007:", "100006:", "100005:", "100004:", "100002:", "100001:"}},
    };
    for (bool general : {false, true})
        for (auto& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.target) + (general ? " (general)" : ""));
            g_Seen.clear();
            self->variables->Clear();
            std::string code = "push.i " + std::to_string(c.target) + "\n" + body;
            if (general) VM_AddBreakpoint("nowhere", 1);
            ScriptValue v = Run(code, self, nullptr);
            VM_ClearBreakpoints();
            EXPECT_EQ(g_Seen, c.order);
            // other was the instance that ran the with, and self is back afterwards.
            EXPECT_EQ(v.real, double(c.order.size()));
        }
    EXPECT_EQ(RunError("push.e -7\npushenv e\ne:\npopenv e"), "Cannot use local in with statement");
    EXPECT_EQ(RunError("push.e -5\npushenv e\ne:\npopenv e"), "Cannot use global in with statement");
}

// A script left from inside a with (return, exit, or running off its end)
// gives its caller back the self and other it had, on both paths.
TEST_F(VMTest, LeavingAScriptInsideAWithRestoresTheCallersSelfAndOther)
{
    World w;
    CInstance* self = w.Add(100001, 5);
    CInstance* other = w.Add(100009, 6);
    for (int32_t id = 100002; id < 100006; ++id) w.Add(id, 1);
    AddScript("in_ret", "push.e 1\npushenv end\nbody:\npush.e 7\nconv.i.v\nret.v\npopenv body\nend:");
    AddScript("in_exit", "push.e 1\npushenv end\nbody:\nexit.i\npopenv body\nend:");
    AddScript("in_end", "push.e 1\npushenv end\nbody:\nb out\npopenv body\nend:\nout:");
    for (const char* name : {"in_ret", "in_exit", "in_end"})
        for (bool general : {false, true})
        {
            if (general) VM_AddBreakpoint("nowhere", 1);
            std::string code =
                std::string("push.e 5\npop.v.i self.tag\npush.e 6\npop.v.i other.tag\ncall.i ") + name +
                " 0\npopz.v\npush.v self.tag\npush.v other.tag\npush.e 10\nmul.i.v\n"
                "add.v.v\nret.v";
            EXPECT_EQ(Run(code, self, other).real, 65) << name << (general ? " (general)" : "");
            VM_ClearBreakpoints();
        }
}

TEST_F(VMTest, BreakingOutOfWithRestoresSelfAndOther)
{
    World w;
    CInstance* self = w.Add(100001, 5);
    CInstance* other = w.Add(100009, 6);
    for (int32_t id = 100002; id < 100006; ++id) w.Add(id, 1);
    ScriptValue v = Run(R"(
        push.e 1
        pushenv end
    body:
        push.e 1
        pop.v.i self.hit
        b out
        popenv body
    end:
    out:
        popenv.break
        push.v other.id2
        ret.v
    )",
                        self, other);
    (void)v;
    ScriptValue seen = Run("push.e 4\npop.v.i other.id2\npush.e 1\npushenv e\nb o\nb:\npopenv b\ne:\no:\n"
                           "popenv.break\npush.v other.id2\nret.v",
                           self, other);
    EXPECT_EQ(seen.real, 4);                  // other was restored
    EXPECT_EQ(Var(w.all[5].get(), "hit"), 1); // the last instance ran first, and only it
    for (int k : {2, 3, 4}) EXPECT_EQ(w.all[k]->variables->Find(Code_Variable_Find("hit")), nullptr);
}

TEST_F(VMTest, ScriptCallsFramesAndArguments)
{
    Code_Function_Add("record", &Record, -1);
    AddScript("add3", R"(
        push.v self.argument0
        push.v self.argument1
        add.v.v
        push.v self.argument2
        add.v.v
        push.v self.argument3       ; beyond the count: real 0
        add.v.v
        push.v self.argument_count
        add.v.v
        ret.v
    )");
    AddScript("empty", "");
    Code_Argument_Set(0, VALUE_STRING, 0, "outer");
    Code_Argument_Set(5, VALUE_REAL, 55, nullptr);
    VM_ArgumentCount = 9;
    ScriptValue v = Run(R"(
        push.d 30
        conv.d.v
        push.d 20
        conv.d.v
        push.d 10
        conv.d.v
        call.i add3 3
        push.s "x"
        conv.s.v
        call.i empty 1
        add.v.v
        ret.v
    )");
    EXPECT_EQ(v.real, 63);
    EXPECT_STREQ(Code_Arguments[0].string, "outer");
    EXPECT_EQ(Code_Arguments[5].real, 55);
    EXPECT_EQ(VM_ArgumentCount, 9);
    EXPECT_EQ(VM_LocalsInUse(), 0);
    VM_ArgumentCount = 0;
    // Built-in functions get their arguments first to last.
    g_Seen.clear();
    Run("push.e 2\nconv.i.v\npush.s \"a\"\nconv.s.v\ncall.i record 2\nret.v");
    EXPECT_EQ(g_Seen, std::vector<std::string>{"0:a,2,"});
}

TEST_F(VMTest, RecursionGrowsTheStackUntilItOverflows)
{
    // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
    AddScript("fib", R"(
        push.v self.argument0
        push.e 2
        slt.i.v
        bf recurse
        push.v self.argument0
        ret.v
    recurse:
        push.v self.argument0
        push.e 1
        sub.i.v
        call.i fib 1
        push.v self.argument0
        push.e 2
        sub.i.v
        call.i fib 1
        add.v.v
        ret.v
    )");
    EXPECT_EQ(Run("push.e 15\nconv.i.v\ncall.i fib 1\nret.v").real, 610);
    // Each level keeps locals and a frame; depth 400 fits, endless recursion does not.
    AddScript("deep", R"(
        push.v self.argument0
        push.e 0
        sle.i.v
        bt stop
        push.v self.argument0
        push.e 1
        sub.i.v
        call.i deep 1
        ret.v
    stop:
        push.e 7
        conv.i.v
        ret.v
    )");
    EXPECT_EQ(Run("push.i 400\nconv.i.v\ncall.i deep 1\nret.v").real, 7);
    AddScript("forever", "push.e 1\nconv.i.v\ncall.i forever 1\nret.v");
    EXPECT_EQ(RunError("push.e 1\nconv.i.v\ncall.i forever 1"), "Stack overflow...");
    EXPECT_EQ(RunError("loop:\npush.e 1\nb loop"), "Stack overflow...");
    // A recursion through f(x + 1) of an argument stops at the same depth on
    // the fast and the general path.
    AddScript("climb", "push.v self.argument0\npop.v.v self.d\npush.v self.argument0\npush.e 1\nadd.i.v\n"
                       "call.i climb 1\nret.v");
    double depth[2] = {};
    for (bool general : {false, true})
    {
        CInstance self(0, 0, 100001, 0, true);
        if (general) VM_AddBreakpoint("nowhere", 1);
        EXPECT_EQ(RunError("push.e 0\nconv.i.v\ncall.i climb 1", &self), "Stack overflow...") << general;
        VM_ClearBreakpoints();
        ScriptValue d{};
        ASSERT_TRUE(self.variables->Get(Code_Variable_Find("d"), 0, &d));
        depth[general] = d.real;
    }
    EXPECT_GT(depth[0], 100);
    EXPECT_EQ(depth[0], depth[1]);
}

TEST_F(VMTest, ExitRetAndTheRunsResult)
{
    ScriptValue v = Run("");
    EXPECT_EQ(v.real, -12345); // empty code: out untouched
    v = Run("push.e 3\npush.e 4\nexit.i");
    EXPECT_EQ(v.real, -12345);
    AddScript("quits", "push.e 3\nexit.i");
    v = Run("call.i quits 0\nret.v");
    EXPECT_EQ(v.real, 0);
    v = Run("push.e 1\npush.e 2\nret.d");
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(vl_test::Text(Run("push.s \"kept\"\nconv.s.v")), "kept");
    // A stack popped below its frame is refused, not read.
    EXPECT_EQ(RunError("popz.v"), "Stack underflow in popz");
}

TEST_F(VMTest, TracesAndBreakpoints)
{
    vl_test::ConsoleCapture cap;
    Code_Function_Add("record", &Record, -1);
    AddScript("s", "push.e 1\nconv.i.v\nret.v");
    VM_Trace = 1;
    Run("call.i record 0\npopz.v\ncall.i s 0\npopz.v");
    VM_Trace = 0;
    EXPECT_TRUE(cap.Has("script = test\nfunc call = record\nscript call = script\n"));
    // Line 0 stores -1: without a line table every instruction stops.
    static int hits;
    hits = 0;
    g_VMBreakpointHook = [](const char*, int32_t) { ++hits; };
    VM_AddBreakpoint("test", 0);
    Run("push.e 1\npopz.i");
    VM_ClearBreakpoints();
    g_VMBreakpointHook = nullptr;
    EXPECT_EQ(hits, 2);
}

// Loops run through fused forms; whatever those cannot take runs as written.
TEST_F(VMTest, FusedLoopsBehaveAsTheirInstructions)
{
    const char* loop = R"(
        push.e 0
        pop.v.i local.i
        push.e 0
        pop.v.i local.s
    top:
        push.v local.i
        push.i 1000
        slt.i.v
        bf done
        push.v local.s
        push.v local.i
        add.v.v
        pop.v.v local.s
        push.v local.i
        push.e 1
        add.i.v
        pop.v.v local.i
        b top
    done:
        push.v local.s
        ret.v
    )";
    EXPECT_EQ(Run(loop).real, 499500);
    // The same with a breakpoint on every instruction: the fused forms step aside.
    static int hits;
    hits = 0;
    g_VMBreakpointHook = [](const char*, int32_t) { ++hits; };
    VM_AddBreakpoint("test", 0);
    EXPECT_EQ(Run(loop).real, 499500);
    VM_ClearBreakpoints();
    g_VMBreakpointHook = nullptr;
    EXPECT_EQ(hits, 4 + 1000 * 13 + 4 + 2); // every instruction stopped at
    // A string counter: the increment falls back to add, which refuses it.
    EXPECT_EQ(RunError("push.s \"a\"\npop.v.s local.x\npush.v local.x\npush.e 1\nadd.i.v\npop.v.v local.x"),
              "DoAdd :: Execution Error");
    // A string times a constant: the one-step push falls back to mul, which refuses it.
    EXPECT_EQ(RunError("push.s \"a\"\npop.v.s local.x\npush.v local.x\npush.e 3\nmul.i.v"),
              "DoMul :: Execution Error");
    EXPECT_EQ(Run("push.e 4\npop.v.i local.x\npush.v local.x\npush.e 3\nsub.i.v\nret.v").real, 1);
    // An unset counter with the option on: the read fails as written.
    g_GameOptions.undefinedAsZero = 1;
    EXPECT_EQ(RunError("push.v local.n\npush.e 3\nslt.i.v\nbf e\ne:"),
              "Push :: Execution Error - Variable Get n");
    g_GameOptions.undefinedAsZero = 0;
    // A branch into the middle of a fused sequence runs the rest of it.
    EXPECT_EQ(Run("push.e 5\npop.v.i local.x\npush.e 1\nb mid\npush.v local.x\nmid:\npush.e 2\nadd.i.i\n"
                  "conv.i.v\nret.v")
                  .real,
              3);
    // Self variables take the same paths.
    CInstance self(0, 0, 100001, 0, true);
    EXPECT_EQ(Run("push.e 1\npop.v.i self.n\npush.v self.n\npush.e 4\nadd.i.v\npop.v.v self.n\npush.v "
                  "self.n\nret.v",
                  &self)
                  .real,
              5);
}

TEST_F(VMTest, LocalArraysAndAppendsOnTheirFastPaths)
{
    const char* fill = R"(
        push.e 0
        pop.v.i local.i
    top:
        push.v local.i
        push.e 10
        slt.i.v
        bf done
        push.v local.i
        push.v local.i
        conv.v.i
        pop.v.v local.a[]
        push.v local.i
        push.e 1
        add.i.v
        pop.v.v local.i
        b top
    done:
        push.s "s"
        push.e 3
        pop.v.s local.a[]      ; replaces an element that exists
        push.e 3
        push.v local.a[]
        push.e 9
        push.v local.a[]
        conv.v.s
        add.s.v
        ret.v
    )";
    EXPECT_EQ(vl_test::Text(Run(fill)), "s9");
    EXPECT_EQ(RunError("push.e 1\npush.e 5\npop.v.i local.a[]\npush.e 6\npush.v local.a[]"),
              "Push :: Execution Error - Variable Index out of range a");
    // x = x + "k" for a string x, local or self; a real x runs the add, which refuses it.
    const char* append = R"(
        push.s "ab"
        pop.v.s local.x
        push.v local.x
        push.s "c"
        add.s.v
        pop.v.v local.x
        push.v local.x
        push.s "d"
        add.s.v
        pop.v.v local.x
        push.v local.x
        ret.v
    )";
    EXPECT_EQ(vl_test::Text(Run(append)), "abcd");
    CInstance self(0, 0, 100001, 0, true);
    EXPECT_EQ(vl_test::Text(
                  Run("push.s \"\"\npop.v.s self.t\npush.v self.t\npush.s \"z\"\nadd.s.v\npop.v.v self.t\n"
                      "push.v self.t\nret.v",
                      &self)),
              "z");
    EXPECT_EQ(RunError("push.d 1\npop.v.d local.x\npush.v local.x\npush.s \"a\"\nadd.s.v\npop.v.v local.x"),
              "DoAdd :: Execution Error");
}

// A call remembers the script code it found and an argument read the getter
// it checked: scripts replaced or added, or the built-in table registered
// anew, between two runs of the same code are seen by the second run.
TEST_F(VMTest, RememberedScriptsFollowTheirTables)
{
    // The plain call, and the call fused with its argument's arithmetic (4 + 1).
    struct Case
    {
        const char* source;
        double doubled, decremented;
    };
    const Case cases[] = {
        {"push.e 4\nconv.i.v\ncall.i f 1\nret.v", 8, 3},
        {"push.e 4\npop.v.i local.n\npush.v local.n\npush.e 1\nadd.i.v\ncall.i f 1\nret.v", 10, 4},
    };
    for (const Case& c : cases)
    {
        Script_Free();
        AddScript("f", "push.v self.argument0\npush.v self.argument0\nadd.v.v\nret.v");
        vl_test::AsmLinked linked;
        ASSERT_TRUE(vl_test::AsmLink(c.source, &linked));
        VMBuffer code(linked.bytes.data(), int32_t(linked.bytes.size()), false);
        CInstance self(0, 0, 100001, 0, true);
        auto run = [&]
        {
            ScriptValue out{VALUE_REAL, nullptr, -1};
            VM_Execute("calls", &self, &self, &code, &out, nullptr, "");
            return out.real;
        };
        EXPECT_EQ(run(), c.doubled) << c.source;
        EXPECT_EQ(run(), c.doubled) << c.source;
        Script_Free();
        AddScript("f", "push.v self.argument0\npush.e 1\nsub.i.v\nret.v");
        EXPECT_EQ(run(), c.decremented) << c.source;
        AddScript("g", "push.e 0\nconv.i.v\nret.v");
        EXPECT_EQ(run(), c.decremented) << c.source;
        Variable_Init();
        EXPECT_EQ(run(), c.decremented) << c.source;
        Script_Free();
        EXPECT_EQ(run(), 0) << c.source; // no script of that index: the call gives real 0
    }
}

// Scalar accesses remember the variable they found; each activation and each
// instance must still see its own.
TEST_F(VMTest, RememberedVariablesStayWithTheirLists)
{
    // depth(n): local.mine = n; if n > 0, depth(n - 1) runs; then local.mine is still n.
    AddScript("depth", R"(
        push.v self.argument0
        pop.v.v local.mine
        push.v self.argument0
        push.e 0
        sgt.i.v
        bf leaf
        push.v self.argument0
        push.e 1
        sub.i.v
        call.i depth 1
        popz.v
    leaf:
        push.v local.mine
        ret.v
    )");
    EXPECT_EQ(Run("push.e 5\nconv.i.v\ncall.i depth 1\nret.v").real, 5);
    const char* bump = "push.v self.n\npush.e 1\nadd.i.v\npop.v.v self.n\npush.v self.n\nret.v";
    vl_test::AsmLinked linked;
    ASSERT_TRUE(vl_test::AsmLink(bump, &linked));
    VMBuffer code(linked.bytes.data(), int32_t(linked.bytes.size()), false);
    CInstance a(0, 0, 100001, 0, true), b(0, 0, 100002, 0, true);
    ScriptValue ten{VALUE_REAL, nullptr, 10};
    a.variables->Set(Code_Variable_Find("n"), 0, &ten);
    b.variables->Set(Code_Variable_Find("n"), 0, &ten);
    ScriptValue out{};
    VM_Execute("bump", &a, &a, &code, &out, nullptr, "");
    VM_Execute("bump", &b, &b, &code, &out, nullptr, "");
    VM_Execute("bump", &a, &a, &code, &out, nullptr, "");
    EXPECT_EQ(out.real, 12);
    // A list that loses its nodes: the next run finds the variable anew.
    a.variables->Clear();
    a.variables->Set(Code_Variable_Find("n"), 0, &ten);
    VM_Execute("bump", &a, &a, &code, &out, nullptr, "");
    EXPECT_EQ(out.real, 11);
}

// Unqualified instance variables (the default designator) run on the fast
// paths only while their name is no globalvar: code decoded before a
// declaration reads and writes the global after it, in each form.
TEST_F(VMTest, DefaultVariablesFollowAGlobalvarDeclaredLater)
{
    const char* bump = "push.v default.g\npush.e 1\nadd.i.v\npop.v.v default.g\n"
                       "push.v default.g\npush.e 10\nmul.i.v\npop.v.v default.g\npush.v default.g\nret.v";
    const char* mixed = "push.v self.g\npush.e 1\nadd.i.v\npop.v.v default.g\npush.v default.g\nret.v";
    vl_test::AsmLinked a, m;
    ASSERT_TRUE(vl_test::AsmLink(bump, &a));
    ASSERT_TRUE(vl_test::AsmLink(mixed, &m));
    VMBuffer bumpCode(a.bytes.data(), int32_t(a.bytes.size()), false);
    VMBuffer mixedCode(m.bytes.data(), int32_t(m.bytes.size()), false);
    for (bool general : {false, true})
    {
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        if (general) VM_AddBreakpoint("nowhere", 1);
        CInstance self(0, 0, 100001, 0, true);
        const int32_t g = Code_Variable_Find("g");
        ScriptValue two{VALUE_REAL, nullptr, 2};
        self.variables->Set(g, 0, &two);
        ScriptValue out{};
        VM_Execute("bump", &self, &self, &bumpCode, &out, nullptr, "");
        EXPECT_EQ(out.real, 30) << general;
        Variable_GlobalVar_Declare(g);
        Variable_Global_Set(g, 0, &two);
        VM_Execute("bump", &self, &self, &bumpCode, &out, nullptr, "");
        EXPECT_EQ(out.real, 30) << general;
        ScriptValue mine{};
        ASSERT_TRUE(self.variables->Get(g, 0, &mine));
        EXPECT_EQ(mine.real, 30) << "the instance's own g stays as the first run left it";
        VM_Execute("mixed", &self, &self, &mixedCode, &out, nullptr, "");
        EXPECT_EQ(out.real, 31) << "self.g + 1 goes into the global g";
        ASSERT_TRUE(self.variables->Get(g, 0, &mine));
        EXPECT_EQ(mine.real, 30) << general;
        VM_ClearBreakpoints();
    }
}

namespace
{
// What a run gave: "r:<number>", "s:<text>" or "e:<first line of the error report>".
std::string Outcome(const std::string& source, bool error,
                    const std::function<ScriptValue(const std::string&)>& run,
                    const std::function<std::string(const std::string&)>& runError)
{
    if (error) return "e:" + runError(source);
    ScriptValue v = run(source);
    if (v.kind == VALUE_STRING) return "s:" + vl_test::Text(v);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "r:%.17g", v.real);
    return buffer;
}
} // namespace

// The fused element, store, call and return forms against the same programs
// run one instruction at a time (a breakpoint anywhere takes every
// instruction through the general path).
TEST_F(VMTest, FastPathsAgreeWithTheGeneralPath)
{
    AddScript("twice", "push.v self.argument0\npush.v self.argument0\nadd.v.v\nret.v");
    AddScript("quit", "push.e 1\npop.v.i local.z\nexit.i");
    AddScript("nothing", "push.e 1\npop.v.i local.z");
    AddScript("self_n", "push.v self.n\nret.v");
    AddScript("leftover", "push.s \"left\"\npush.e 7\nconv.i.v\nret.v"); // leaves a string behind
    // A call inside a script: the caller's argument slots come back after it.
    AddScript("keep", "push.e 3\nconv.i.v\ncall.i twice 1\npopz.v\npush.v self.argument0\nret.v");
    AddScript("keep2", "push.e 3\nconv.i.v\ncall.i twice 1\npopz.v\npush.v self.argument1\nret.v");
    // Returns of an argument slot: at the bottom of a recursion, after one, and of a slot not passed.
    AddScript("echo0", "push.v self.argument0\nret.v");
    AddScript("echo1", "push.v self.argument1\nret.v");
    AddScript("down", "push.v self.argument0\npush.e 0\nsle.i.v\nbf more\npush.v self.argument0\nret.v\n"
                      "more:\npush.v self.argument0\npush.e 1\nsub.i.v\ncall.i down 1\npopz.v\n"
                      "push.v self.argument0\nret.v");
    AddScript("count", "push.v self.argument_count\nret.v");
    // f(x op k): the argument's arithmetic and the call in one step.
    AddScript("dec", "push.v self.argument0\npush.e 1\nsub.i.v\ncall.i echo0 1\nret.v");
    AddScript("triple", "push.v self.argument0\npush.e 3\nmul.i.v\ncall.i echo0 1\nret.v");
    AddScript("small", "push.v self.argument0\npush.e 2\nslt.i.v\nbf big\npush.e 1\nconv.i.v\nret.v\nbig:\n"
                       "push.e 0\nconv.i.v\nret.v");
    // return x op y of two variants, and one with a single slot of its own below it.
    AddScript("diff", "push.v self.argument0\npush.v self.argument1\nsub.v.v\nret.v");
    AddScript("prod", "push.v self.argument0\npush.v self.argument1\nmul.v.v\nret.v");
    AddScript("short", "push.e 1\nconv.i.v\nadd.v.v\nret.v");
    // 3n + f(n - 1), three slots kept under each call: the block grows under live frames.
    AddScript("stack3",
              "push.v self.argument0\npush.e 0\nsle.i.v\nbf more\npush.e 0\nconv.i.v\nret.v\nmore:\n"
              "push.v self.argument0\npush.v self.argument0\npush.v self.argument0\n"
              "push.v self.argument0\npush.e 1\nsub.i.v\ncall.i stack3 1\nadd.v.v\nadd.v.v\nadd.v.v\n"
              "ret.v");
    // f(x op k) from a caller with two slots in use: the callee sees one, the caller gets both back.
    AddScript("inner1", "push.v self.argument1\npush.e 1\nadd.i.v\ncall.i echo1 1\nret.v");
    AddScript("after1", "push.v self.argument1\npush.e 1\nadd.i.v\ncall.i echo0 1\npopz.v\n"
                        "push.v self.argument1\nret.v");
    // return f(x - 1) + f(x - 2), and k op f(x) of each operator and kind: a
    // return into a caller's return x op y goes on to that caller's caller.
    AddScript("fib", "push.v self.argument0\npush.e 2\nslt.i.v\nbf rec\npush.v self.argument0\nret.v\n"
                     "rec:\npush.v self.argument0\npush.e 1\nsub.i.v\ncall.i fib 1\npush.v self.argument0\n"
                     "push.e 2\nsub.i.v\ncall.i fib 1\nadd.v.v\nret.v");
    AddScript("minus", "push.e 10\nconv.i.v\npush.v self.argument0\ncall.i echo0 1\nsub.v.v\nret.v");
    AddScript("times", "push.d 2.5\nconv.d.v\npush.v self.argument0\ncall.i minus 1\nmul.v.v\nret.v");
    AddScript("cat", "push.s \"a\"\nconv.s.v\npush.v self.argument0\ncall.i echo0 1\nadd.v.v\nret.v");
    AddScript("catdown", "push.v self.argument1\npush.v self.argument0\ncall.i minus 1\nadd.v.v\nret.v");
    std::string many;
    for (int k = 0; k < 17; ++k) many += "push.e 1\nconv.i.v\n";
    // x = x op y, a[i] = v and a[i] with every kind of operand the fused forms refuse.
    const char* fill = "push.e 0\npop.v.i local.i\ntop:\npush.v local.i\npush.e 40\nslt.i.v\nbf done\n"
                       "push.v local.i\npush.v local.i\nconv.v.i\npop.v.v local.a[]\n"
                       "push.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i\nb top\ndone:\n";
    // The same fill with the element stores the compiler writes.
    const char* stackFill = "push.e 0\npop.v.i local.i\ntop:\npush.v local.i\npush.e 40\nslt.i.v\nbf done\n"
                            "push.v local.i\npush.e -7\npush.v local.i\nconv.v.i\npop.v.v stack.a[]\n"
                            "push.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i\nb top\ndone:\n";
    // a[i, j] as the compiler writes it (rows of 32000), and a[i, j] = i + j for i, j < 3.
    auto elem2 = [](const char* i, const char* j)
    {
        return std::string("push.e -7\npush.v local.") + i +
               "\nconv.v.i\npush.i 32000\nmul.i.i\npush.v local." + j + "\nconv.v.i\nadd.i.i\n";
    };
    const std::string fill2 =
        "push.e 0\npop.v.i local.i\nrows:\npush.v local.i\npush.e 3\nslt.i.v\nbf rowsdone\n"
        "push.e 0\npop.v.i local.j\ncols:\npush.v local.j\npush.e 3\nslt.i.v\nbf colsdone\n"
        "push.v local.i\npush.v local.j\nadd.v.v\n" +
        elem2("i", "j") +
        "pop.v.v stack.a[]\npush.v local.j\npush.e 1\nadd.i.v\npop.v.v local.j\nb cols\n"
        "colsdone:\npush.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i\nb rows\nrowsdone:\n";
    // s op= a[k] after the 40-element fill, with s and k set up first.
    auto sumOne = [&](const std::string& setup, const char* op)
    {
        return std::string(stackFill) + setup +
               "push.v local.s\npush.e -7\npush.v local.k\nconv.v.i\npush.v stack.a[]\n" + op +
               ".v.v\npop.v.v local.s\npush.v local.s\nret.v";
    };
    const std::string s25k3 = "push.d 2.5\npop.v.d local.s\npush.e 3\npop.v.i local.k\n";
    // a[k] = v, the value from a variable.
    auto setOne = [&](const std::string& setup)
    {
        return setup + "push.v local.v\npush.e -7\npush.v local.k\nconv.v.i\npop.v.v stack.a[]\n"
                       "push.e -7\npush.v local.k\nconv.v.i\npush.v stack.a[]\nret.v";
    };
    struct Case
    {
        std::string source;
        std::string expected;
    };
    std::vector<Case> cases = {
        // x op= a[k] and x op= a[i, j].
        {sumOne(s25k3, "add"), "r:5.5"},
        {sumOne(s25k3, "sub"), "r:-0.5"},
        {sumOne(s25k3, "mul"), "r:7.5"},
        {sumOne("push.d 2.5\npop.v.d local.s\npush.d 2.7\npop.v.d local.k\n", "add"), "r:4.5"},
        {sumOne("push.d 2.5\npop.v.d local.s\npush.e 40\npop.v.i local.k\n", "add"),
         "e:Push :: Execution Error - Variable Index out of range a"},
        {sumOne("push.d 2.5\npop.v.d local.s\npush.s \"3\"\npop.v.s local.k\n", "add"),
         "e:" + RunError("push.s \"3\"\nconv.s.v\nconv.v.i\npopz.i")},
        {sumOne("push.e 3\npop.v.i local.k\n", "add"), "e:Push :: Execution Error - Variable Get s"},
        {sumOne("push.s \"t\"\npop.v.s local.s\npush.e 3\npop.v.i local.k\n", "add"),
         "e:DoAdd :: Execution Error"},
        {sumOne(s25k3 + "push.s \"x\"\nconv.s.v\npush.e -7\npush.e 3\npop.v.v stack.a[]\n", "add"),
         "e:DoAdd :: Execution Error"},
        {std::string(stackFill) + "push.e 2\npop.v.i self.u\npush.e 3\npop.v.i local.k\npush.v self.u\n"
                                  "push.e -7\npush.v local.k\nconv.v.i\npush.v stack.a[]\nadd.v.v\npop.v.v "
                                  "self.u\npush.v self.u\nret.v",
         "r:5"},
        {fill2 +
             "push.e 0\npop.v.i local.s\npush.e 0\npop.v.i local.i\nrows2:\npush.v local.i\npush.e 3\n"
             "slt.i.v\nbf rows2done\npush.e 0\npop.v.i local.j\ncols2:\npush.v local.j\npush.e 3\nslt.i.v\n"
             "bf cols2done\npush.v local.s\n" +
             elem2("i", "j") +
             "push.v stack.a[]\nadd.v.v\npop.v.v local.s\npush.v local.j\npush.e 1\nadd.i.v\npop.v.v "
             "local.j\nb cols2\ncols2done:\npush.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i\nb rows2\n"
             "rows2done:\npush.v local.s\nret.v",
         "r:18"},
        {fill2 + "push.e 1\npop.v.i local.s\npush.s \"1\"\npop.v.s local.j\npush.v local.s\n" +
             elem2("s", "j") + "push.v stack.a[]\nadd.v.v\npop.v.v local.s\npush.v local.s\nret.v",
         "e:" + RunError("push.s \"3\"\nconv.s.v\nconv.v.i\npopz.i")},
        {fill2 + "push.e 2\npop.v.i local.s\npush.e 1\npop.v.i local.j\npush.v local.s\n" + elem2("s", "j") +
             "push.v stack.a[]\nmul.v.v\npop.v.v local.s\npush.v local.s\nret.v",
         "r:6"},
        // a[k] = v and a[i, j] = x op y.
        {setOne("push.s \"v\"\npop.v.s local.v\npush.e 3\npop.v.i local.k\n"), "s:v"},
        {setOne("push.d 1.5\npop.v.d local.v\npush.d 32001\npop.v.d local.k\n"), "r:1.5"},
        {setOne("push.d 1.5\npop.v.d local.v\npush.e -2\npop.v.i local.k\n"),
         "e:Pop :: Execution Error - Variable index out of range a"},
        {setOne("push.d 1.5\npop.v.d local.v\n"), "e:Push :: Execution Error - Variable Get k"},
        {"push.e 2\npop.v.i local.i\npush.e 3\npop.v.i local.j\npush.v local.i\npush.v local.j\nmul.v.v\n" +
             elem2("i", "j") + "pop.v.v stack.a[]\n" + elem2("i", "j") + "push.v stack.a[]\nret.v",
         "r:6"},
        {"push.e 2\npop.v.i local.i\npush.e 3\npop.v.i local.j\npush.v local.i\npush.v local.j\nsub.v.v\n" +
             elem2("i", "j") + "pop.v.v stack.a[]\n" + elem2("i", "j") + "push.v stack.a[]\nret.v",
         "r:-1"},
        {"push.e 1\npop.v.i local.i\npush.s \"x\"\npop.v.s local.j\npush.v local.i\npush.v local.j\n"
         "add.v.v\n" +
             elem2("i", "i") + "pop.v.v stack.a[]",
         "e:DoAdd :: Execution Error"},
        // A counter's increment and the loop's test in one step.
        {"push.d 0.5\npop.v.d local.i\npush.e 0\npop.v.i local.n\ntop:\npush.v local.i\npush.e 3\nsle.i.v\n"
         "bf done\npush.v local.n\npush.e 1\nadd.i.v\npop.v.v local.n\npush.v local.i\npush.e 1\nadd.i.v\n"
         "pop.v.v local.i\nb top\ndone:\npush.v local.i\npush.v local.n\nadd.v.v\nret.v",
         "r:6.5"},
        {"push.e 0\npop.v.i self.c\ntop:\npush.v self.c\npush.e 4\nsne.i.v\nbf done\npush.v self.c\n"
         "push.e 1\nadd.i.v\npop.v.v self.c\nb top\ndone:\npush.v self.c\nret.v",
         "r:4"},
        {"push.e 0\npop.v.i local.i\ntop:\npush.v local.i\npush.e 3\nslt.i.v\nbf done\npush.s \"x\"\n"
         "pop.v.s local.i\npush.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i\nb top\ndone:",
         "e:" +
             RunError("push.s \"x\"\npop.v.s local.i\npush.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i")},
        // Arithmetic into a variable.
        {"push.d 1.5\npop.v.d local.s\npush.v local.s\npush.d 2\nconv.d.v\nadd.v.v\npop.v.v local.s\n"
         "push.v local.s\nret.v",
         "r:3.5"},
        {"push.d 7\npop.v.d local.s\npush.v local.s\npush.e 3\nsub.i.v\npop.v.v local.s\npush.v "
         "local.s\nret.v",
         "r:4"},
        {"push.d 7\nconv.d.v\npush.e 3\nmul.i.v\npop.v.v local.new\npush.v local.new\nret.v", "r:21"},
        {"push.s \"t\"\npop.v.s local.s\npush.d 2\nconv.d.v\npush.d 3\nconv.d.v\nmul.v.v\npop.v.v local.s\n"
         "push.v local.s\nret.v",
         "r:6"},
        {"push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\nadd.v.v\npop.v.v local.s\npush.v local.s\nret.v",
         "s:ab"},
        {"push.s \"a\"\nconv.s.v\npush.e 1\nsub.i.v\npop.v.v local.s",
         "e:DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.e 5\npop.v.i self.n\npush.v self.n\npush.d 0.5\nconv.d.v\nmul.v.v\npop.v.v self.n\n"
         "call.i self_n 0\nret.v",
         "r:2.5"},
        {"add.v.v\npop.v.v local.s", "e:Stack underflow in add"},
        // A bool's truth is its low byte, in conversions as in branches.
        {"word 0xC0040000 512\nconv.b.d\nconv.d.v\nret.v", "r:0"},
        {"word 0xC0040000 257\nconv.b.d\nconv.d.v\nret.v", "r:1"},
        // Elements indexed by a local.
        {std::string(fill) + "push.e 33\npop.v.i local.k\npush.v local.k\nconv.v.i\npush.v local.a[]\nret.v",
         "r:33"},
        {std::string(fill) + "push.d 2.7\npop.v.d local.k\npush.v local.k\nconv.v.i\npush.v local.a[]\nret.v",
         "r:2"},
        {std::string(fill) + "push.e 40\npop.v.i local.k\npush.v local.k\nconv.v.i\npush.v local.a[]\nret.v",
         "e:Push :: Execution Error - Variable Index out of range a"},
        {std::string(fill) + "push.e -1\npop.v.i local.k\npush.v local.k\nconv.v.i\npush.v local.a[]\nret.v",
         "e:Push :: Execution Error - Variable Index out of range a"},
        {std::string(fill) +
             "push.s \"3\"\npop.v.s local.k\npush.v local.k\nconv.v.i\npush.v local.a[]\nret.v",
         "e:" + RunError("push.s \"3\"\nconv.s.v\nconv.v.i\npopz.i")},
        {"push.e 0\npop.v.i local.k\npush.v local.k\nconv.v.i\npush.v local.none[]\nret.v",
         "e:Push :: Execution Error - Variable Get none"},
        {"push.d 32001\npop.v.d local.k\npush.s \"far\"\nconv.s.v\npush.v local.k\nconv.v.i\npop.v.v "
         "local.a[]\n"
         "push.v local.k\nconv.v.i\npush.v local.a[]\nret.v",
         "s:far"},
        {std::string(fill) + "push.e 3\npop.v.i local.k\npush.s \"x\"\nconv.s.v\npush.v local.k\nconv.v.i\n"
                             "pop.v.v local.a[]\npush.s \"y\"\nconv.s.v\npush.v local.k\nconv.v.i\npop.v.v "
                             "local.a[]\npush.v local.k\nconv.v.i\npush.v local.a[]\nret.v",
         "s:y"},
        {std::string(fill) +
             "push.e 45\npop.v.i local.k\npush.s \"g\"\nconv.s.v\npush.v local.k\nconv.v.i\n"
             "pop.v.v local.a[]\npush.e 42\npop.v.i local.k\npush.v local.k\nconv.v.i\npush.v "
             "local.a[]\npush.e 45\npop.v.i local.k\npush.v local.k\nconv.v.i\npush.v local.a[]\n"
             "add.v.v\nret.v",
         "e:DoAdd :: Execution Error"}, // real 0 + "g"
        {std::string(fill) +
             "push.e 41\npop.v.i local.k\npush.d 5\nconv.d.v\npush.v local.k\nconv.v.i\n"
             "pop.v.v local.a[]\npush.e 40\npop.v.i local.k\npush.v local.k\nconv.v.i\npush.v "
             "local.a[]\npush.e 41\npop.v.i local.k\npush.v local.k\nconv.v.i\npush.v local.a[]\n"
             "add.v.v\nret.v",
         "r:5"},
        {"push.e -2\npop.v.i local.k\npush.e 1\nconv.i.v\npush.v local.k\nconv.v.i\npop.v.v local.a[]",
         "e:Pop :: Execution Error - Variable index out of range a"},
        {"push.e 1\npop.v.i local.k\npush.v local.k\nconv.v.i\npop.v.v local.a[]",
         "e:Stack underflow in pop"},
        {"push.e 0\npop.v.i local.k\npush.e 9\nconv.i.v\npush.v local.k\nconv.v.i\npop.v.v local.a[]\n"
         "push.v local.a\nret.v",
         "r:9"},
        // Elements as the compiler writes them: the instance under the index on the stack.
        {std::string(stackFill) + "push.e -7\npush.e 33\npush.v stack.a[]\nret.v", "r:33"},
        {std::string(stackFill) + "push.e -7\npush.e 40\npush.v stack.a[]\nret.v",
         "e:Push :: Execution Error - Variable Index out of range a"},
        {std::string(stackFill) + "push.e -7\npush.e -1\npush.v stack.a[]\nret.v",
         "e:Push :: Execution Error - Variable Index out of range a"},
        {"push.e -7\npush.e 0\npush.v stack.none[]\nret.v", "e:Push :: Execution Error - Variable Get none"},
        {std::string(stackFill) + "push.s \"x\"\nconv.s.v\npush.e -7\npush.e 3\npop.v.v stack.a[]\n"
                                  "push.s \"y\"\nconv.s.v\npush.e -7\npush.e 3\npop.v.v stack.a[]\n"
                                  "push.e -7\npush.e 3\npush.v stack.a[]\nret.v",
         "s:y"},
        {"push.d 2.5\npush.e -7\npush.e 32001\npop.v.d stack.a[]\npush.e -7\npush.e 32001\n"
         "push.v stack.a[]\nret.v",
         "r:2.5"},
        {"push.e 4\npush.e -7\npush.e 0\npop.v.i stack.a[]\npush.v local.a\nret.v", "r:4"},
        {"push.e 1\nconv.i.v\npush.e -7\npush.e -2\npop.v.v stack.a[]",
         "e:Pop :: Execution Error - Variable index out of range a"},
        {"push.e -7\npush.e 1\npop.v.v stack.a[]", "e:Stack underflow in pop"},
        {"push.e 1\npush.v stack.a[]", "e:Stack underflow in push"},
        // Another instance on the stack: self's array, by the general path either way.
        {"push.e 6\nconv.i.v\npush.e -1\npush.e 2\npop.v.v stack.sa[]\npush.e -1\npush.e 2\n"
         "push.v stack.sa[]\nret.v",
         "r:6"},
        // An index slot that holds a string is the general path's to read.
        {std::string(stackFill) + "push.e -7\npush.s \"3\"\npush.v stack.a[]\nret.v", "r:0"},
        // x = x op (y op k), the body of x += y * 2.
        {"push.d 1.5\npop.v.d local.s\npush.e 3\npop.v.i local.i\npush.v local.s\npush.v local.i\npush.e 2\n"
         "mul.i.v\nadd.v.v\npop.v.v local.s\npush.v local.s\nret.v",
         "r:7.5"},
        {"push.d 1.5\npop.v.d local.s\npush.e 3\npop.v.i local.i\npush.v local.s\npush.v local.i\npush.e 2\n"
         "sub.i.v\nsub.v.v\npop.v.v local.s\npush.v local.s\nret.v",
         "r:0.5"},
        {"push.d 1.5\npop.v.d local.s\npush.v local.s\npush.v local.s\npush.e 2\nmul.i.v\nmul.v.v\n"
         "pop.v.v local.s\npush.v local.s\nret.v",
         "r:4.5"},
        {"push.e 2\npop.v.i self.u\npush.v self.u\npush.v self.u\npush.e 3\nmul.i.v\nsub.v.v\npop.v.v "
         "self.u\n"
         "push.v self.u\nret.v",
         "r:-4"},
        {"push.d 1\npop.v.d local.s\npush.s \"a\"\npop.v.s local.i\npush.v local.s\npush.v local.i\n"
         "push.e 2\nmul.i.v\nadd.v.v\npop.v.v local.s",
         "e:" + RunError("push.s \"a\"\npop.v.s local.x\npush.v local.x\npush.e 3\nmul.i.v")},
        {"push.s \"t\"\npop.v.s local.s\npush.e 3\npop.v.i local.i\npush.v local.s\npush.v local.i\n"
         "push.e 2\nmul.i.v\nadd.v.v\npop.v.v local.s",
         "e:DoAdd :: Execution Error"},
        // A text variable against a constant text, and branch.
        {"push.s \"abc\"\npop.v.s local.t\npush.v local.t\npush.s \"abc\"\nseq.s.v\nbt yes\npush.e 0\n"
         "conv.i.v\nret.v\nyes:\npush.e 1\nconv.i.v\nret.v",
         "r:1"},
        {"push.s \"abc\"\npop.v.s local.t\npush.v local.t\npush.s \"abc\"\nsne.s.v\nbt yes\npush.e 0\n"
         "conv.i.v\nret.v\nyes:\npush.e 1\nconv.i.v\nret.v",
         "r:0"},
        {"push.s \"b\"\npop.v.s local.t\npush.v local.t\npush.s \"c\"\nslt.s.v\nbf no\npush.e 1\n"
         "conv.i.v\nret.v\nno:\npush.e 0\nconv.i.v\nret.v",
         "r:1"},
        {"push.s \"d\"\npop.v.s local.t\npush.v local.t\npush.s \"c\"\nsge.s.v\nbt yes\npush.e 0\n"
         "conv.i.v\nret.v\nyes:\npush.e 1\nconv.i.v\nret.v",
         "r:1"},
        {"push.s \"\"\npop.v.s local.t\npush.v local.t\npush.s \"\"\nseq.s.v\nbt yes\npush.e 0\n"
         "conv.i.v\nret.v\nyes:\npush.e 1\nconv.i.v\nret.v",
         "r:1"},
        {"push.s \"q\"\npop.v.s self.t2\npush.v self.t2\npush.s \"q\"\nsle.s.v\nbt yes\npush.e 0\n"
         "conv.i.v\nret.v\nyes:\npush.e 1\nconv.i.v\nret.v",
         "r:1"},
        {"push.e 5\npop.v.i local.t\npush.v local.t\npush.s \"x\"\nseq.s.v\nbt yes\npush.e 0\n"
         "conv.i.v\nret.v\nyes:\npush.e 1\nconv.i.v\nret.v",
         "e:DoSet :: Invalid comparison type"},
        // Built-in variables written and read through every designator the compiler uses.
        {"push.e 5\nconv.i.v\npop.v.v default.x\npush.v default.x\nret.v", "r:5"},
        {"push.d 2.5\npop.v.d self.y\npush.v self.y\nret.v", "r:2.5"},
        {"push.e 3\npop.v.i other.x\npush.v other.x\nret.v", "r:3"},
        {"push.e 1\nconv.i.v\npop.v.v default.bbox_left",
         "e:Pop :: Execution Error - Variable set problem bbox_left"},
        {"pop.v.v default.x", "e:Stack underflow in pop"},
        // Built-in variables updated from themselves or from another variable.
        {"push.e 5\npop.v.i self.x\npush.v self.x\npush.e 1\nadd.i.v\npop.v.v self.x\npush.v self.x\nret.v",
         "r:6"},
        {"push.e 3\npop.v.i self.x\npush.v default.x\npush.e 2\nmul.i.v\npop.v.v self.y\npush.v self.y\n"
         "ret.v",
         "r:6"},
        {"push.e 3\npop.v.i self.x\npush.v other.x\npush.i 70000\nsub.i.v\npop.v.v default.image_index\n"
         "push.v self.image_index\nret.v",
         "r:-69997"},
        // x keeps single precision: the sum is rounded where it is stored.
        {"push.d 0.1\npop.v.d self.x\npush.v self.x\npush.e 1\nadd.i.v\npop.v.v self.y\npush.v self.y\n"
         "ret.v",
         "r:1.1000000238418579"},
        {"push.v self.x\npush.e 1\nadd.i.v\npop.v.v self.bbox_left",
         "e:Pop :: Execution Error - Variable set problem bbox_left"},
        {"push.v default.game_guid\npush.e 1\nadd.i.v\npop.v.v self.x", "e:DoAdd :: Execution Error"},
        {"push.e 4\npop.v.i local.i\npush.v local.i\npop.v.v self.image_index\npush.v self.image_index\n"
         "ret.v",
         "r:4"},
        {"push.d 2.5\npop.v.d self.u\npush.v self.u\npop.v.v other.y\npush.v self.y\nret.v", "r:2.5"},
        {"push.e 3\npop.v.i self.x\npush.s \"a\"\npop.v.s local.t\npush.v local.t\npop.v.v self.x\n"
         "push.v self.x\nret.v",
         "r:0"},
        {"push.v local.none\npop.v.v self.x", "e:Push :: Execution Error - Variable Get none"},
        {"push.e 1\npop.v.i local.i\npush.v local.i\npop.v.v self.bbox_top",
         "e:Pop :: Execution Error - Variable set problem bbox_top"},
        // Built-in functions: arguments first to last, texts in and out.
        {"push.e 2\nconv.i.v\npush.s \"b\"\nconv.s.v\npush.s \"a\"\nconv.s.v\ncall.i t_join 3\nret.v",
         "s:ab2"},
        {"call.i t_join 0\nret.v", "s:"},
        {"push.s \"x\"\nconv.s.v\ncall.i t_join 1\npush.s \"y\"\nconv.s.v\ncall.i t_join 1\nadd.v.v\n"
         "ret.v",
         "s:xy"},
        {"push.e 1\nconv.i.v\ncall.i t_join 2", "e:Stack underflow in call"},
        // f(y op k) and x = x op f(...) in one step each, and every operand they refuse.
        {"push.e 1\npop.v.i local.s\npush.e 7\npop.v.i local.y\npush.v local.s\npush.v local.y\npush.e 1\n"
         "sub.i.v\ncall.i t_half 1\nadd.v.v\npop.v.v local.s\npush.v local.s\nret.v",
         "r:4"},
        {"push.e 2\npop.v.i self.s\npush.e 7\npop.v.i local.y\npush.v self.s\npush.v local.y\npush.e 1\n"
         "sub.i.v\ncall.i t_half 1\nsub.v.v\npop.v.v self.s\npush.v self.s\nret.v",
         "r:-1"},
        {"push.s \"a\"\npop.v.s local.s\npush.e 7\npop.v.i local.y\npush.v local.s\npush.v local.y\n"
         "push.e 1\nsub.i.v\ncall.i t_join 1\nadd.v.v\npop.v.v local.s\npush.v local.s\nret.v",
         "s:a6"},
        {"push.s \"a\"\npop.v.s local.s\npush.e 7\npop.v.i local.y\npush.v local.s\npush.v local.y\n"
         "push.e 1\nsub.i.v\ncall.i t_half 1\nadd.v.v\npop.v.v local.s\npush.v local.s\nret.v",
         "e:" + RunError("push.s \"a\"\nconv.s.v\npush.e 3\nconv.i.v\nadd.v.v\npopz.v")},
        {"push.e 1\npop.v.i local.s\npush.s \"q\"\npop.v.s local.y\npush.v local.s\npush.v local.y\n"
         "push.e 1\nsub.i.v\ncall.i t_half 1\nadd.v.v\npop.v.v local.s\npush.v local.s\nret.v",
         "e:" + RunError("push.s \"q\"\nconv.s.v\npush.e 1\nsub.i.v\npopz.v")},
        {"push.e 2\npop.v.i local.a\npush.v local.a\npush.e 9\nconv.i.v\ncall.i t_half 1\nmul.v.v\n"
         "pop.v.v local.b\npush.v local.b\nret.v",
         "r:9"},
        {"push.e 5\npop.v.i local.y\npush.v local.y\npush.e 1\nadd.i.v\ncall.i t_half 1\nret.v", "r:3"},
        // Calls and returns.
        {"push.s \"ab\"\nconv.s.v\ncall.i twice 1\nret.v", "s:abab"},
        {"push.e 4\nconv.i.v\ncall.i twice 1\ncall.i twice 1\nret.v", "r:16"},
        {"push.e 4\nconv.i.v\ncall.i quit 1\npush.e 2\nconv.i.v\nadd.v.v\nret.v", "r:2"},
        {"call.i nothing 0\npush.v local.z\nret.v", "e:Push :: Execution Error - Variable Get z"},
        {"call.i leftover 0\nret.v", "r:7"},
        {"push.s \"ab\"\nconv.s.v\ncall.i keep 1\nret.v", "s:ab"},
        {"push.s \"b\"\nconv.s.v\npush.s \"a\"\nconv.s.v\ncall.i keep2 2\nret.v", "s:b"},
        {"push.e 1\nconv.i.v\npush.e 1\nconv.i.v\ncall.i count 2\nret.v", "r:2"},
        {"push.s \"q\"\nconv.s.v\ncall.i echo0 1\nret.v", "s:q"},
        {"push.e 5\nconv.i.v\ncall.i echo1 1\nret.v", "r:0"},
        {"push.e 5\nconv.i.v\npush.s \"p\"\nconv.s.v\ncall.i echo1 2\nret.v", "r:5"},
        {"push.i 400\nconv.i.v\ncall.i down 1\nret.v", "r:400"},
        {"push.e -2\nconv.i.v\ncall.i down 1\nret.v", "r:-2"},
        {"push.e 5\nconv.i.v\ncall.i dec 1\nret.v", "r:4"},
        {"push.d 2.5\nconv.d.v\ncall.i triple 1\nret.v", "r:7.5"},
        {"push.s \"s\"\nconv.s.v\ncall.i dec 1\nret.v",
         "e:DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.e 4\npop.v.i local.n\npush.v local.n\npush.e 1\nadd.i.v\ncall.i echo0 1\nret.v", "r:5"},
        {"push.v local.n\npush.e 1\nadd.i.v\ncall.i echo0 1\nret.v",
         "e:Push :: Execution Error - Variable Get n"},
        {"push.v self.argument0\nret.v", "r:0"},  // the run's own code: a return that ends the run
        {many + "call.i twice 17\nret.v", "r:0"}, // more arguments than slots: no call
        {"push.d 1\nconv.d.v\ncall.i small 1\nret.v", "r:1"},
        {"push.d 2\nconv.d.v\ncall.i small 1\nret.v", "r:0"},
        {"push.d nan\nconv.d.v\ncall.i small 1\nret.v", "r:0"},
        {"push.e 3\nconv.i.v\npush.e 10\nconv.i.v\ncall.i diff 2\nret.v", "r:7"},
        {"push.d 0.5\nconv.d.v\npush.e 3\nconv.i.v\ncall.i prod 2\nret.v", "r:1.5"},
        {"push.s \"ab\"\nconv.s.v\npush.e 3\nconv.i.v\ncall.i prod 2\nret.v", "s:ababab"},
        {"push.s \"x\"\nconv.s.v\npush.e 3\nconv.i.v\ncall.i diff 2\nret.v",
         "e:DoSub :: Execution Engine - Cannot operate on string type"},
        {"call.i short 0\nret.v", "e:Stack underflow in add"},
        {"push.i 300\nconv.i.v\ncall.i stack3 1\nret.v", "r:135450"},
        {"push.e 2\nconv.i.v\npush.e 3\nconv.i.v\nsub.v.v\nret.v", "r:-1"}, // the run's own code
        {"push.e 6\nconv.i.v\npush.s \"a\"\nconv.s.v\ncall.i inner1 2\nret.v", "r:0"},
        {"push.e 6\nconv.i.v\npush.s \"a\"\nconv.s.v\ncall.i after1 2\nret.v", "r:6"},
        {"push.e 15\nconv.i.v\ncall.i fib 1\nret.v", "r:610"},
        {"push.d 2.5\nconv.d.v\ncall.i fib 1\nret.v", "r:2"}, // 1.5 + 0.5
        {"push.e 3\nconv.i.v\ncall.i times 1\nret.v", "r:17.5"},
        {"push.s \"b\"\nconv.s.v\ncall.i cat 1\nret.v", "s:ab"},
        {"push.e 1\nconv.i.v\ncall.i cat 1\nret.v", "e:DoAdd :: Execution Error"},
        {"push.s \"b\"\nconv.s.v\ncall.i times 1\nret.v",
         "e:DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.s \"x\"\nconv.s.v\npush.e 1\nconv.i.v\ncall.i catdown 2\nret.v", "e:DoAdd :: Execution Error"},
        {"push.e 4\nconv.i.v\npush.e 1\nconv.i.v\ncall.i catdown 2\nret.v", "r:13"},
        {"push.e 1\nconv.i.v\npush.e 2\nconv.i.v\ncall.i echo0 1\nadd.v.v\nret.v", "r:3"}, // the run's own
    };
    // Counted loops whose body is one fused form, run whole: the counter, the
    // variable written and the array in each relation the whole loop must tell
    // apart, and iterations it leaves to the body (a new block, a bad index, a text).
    int labels = 0; // each loop its own labels, so that loops can follow one another
    auto loop = [&labels](const std::string& init, const char* counter, const char* cmp, const char* limit,
                          const char* step, const std::string& body, const std::string& after)
    {
        std::string n = std::to_string(labels++), top = "lt" + n, done = "ld" + n;
        return init + top + ":\npush.v " + counter + "\npush.e " + limit + "\n" + cmp + ".i.v\nbf " + done +
               "\n" + body + "push.v " + counter + "\npush.e " + step + "\nadd.i.v\npop.v.v " + counter +
               "\nb " + top + "\n" + done + ":\n" + after;
    };
    // x = x op (y op k)
    auto update = [](const char* x, const char* y, const char* k, const char* op2, const char* op)
    {
        return std::string("push.v ") + x + "\npush.v " + y + "\npush.e " + k + "\n" + op2 + ".i.v\n" + op +
               ".v.v\npop.v.v " + x + "\n";
    };
    const std::string sumA =
        "push.v local.s\npush.e -7\npush.v local.i\nconv.v.i\npush.v stack.a[]\nadd.v.v\n"
        "pop.v.v local.s\n";
    const std::string setA = "push.v local.i\npush.e -7\npush.v local.i\nconv.v.i\npop.v.v stack.a[]\n";
    const std::string i0 = "push.e 0\npop.v.i local.i\n", s0 = "push.e 0\npop.v.i local.s\n";
    const std::string retS = "push.v local.s\nret.v";
    std::vector<Case> loops = {
        {loop("push.d 1.5\npop.v.d local.s\n" + i0, "local.i", "slt", "5", "1",
              update("local.s", "local.i", "2", "mul", "add"), retS),
         "r:21.5"},
        {loop(s0 + "push.e 5\npop.v.i local.i\n", "local.i", "sgt", "0", "-1",
              update("local.s", "local.i", "3", "mul", "sub"),
              "push.v local.s\npush.v local.i\nadd.v.v\nret.v"),
         "r:-45"},
        {loop("push.e 1\npop.v.i local.s\n" + i0, "local.i", "slt", "3", "1",
              update("local.s", "local.s", "2", "mul", "add"), retS),
         "r:27"},
        {loop(s0 + "push.d 2.5\npop.v.d local.n\n" + i0, "local.i", "sle", "3", "1",
              update("local.s", "local.n", "2", "mul", "add"), retS),
         "r:20"},
        {loop(s0 + i0, "local.i", "sne", "4", "1", update("local.s", "local.i", "1", "mul", "add"), retS),
         "r:6"},
        {loop(s0 + "push.d 0.5\npop.v.d local.i\n", "local.i", "sle", "3", "1",
              update("local.s", "local.i", "2", "mul", "add"),
              "push.v local.s\npush.v local.i\nadd.v.v\nret.v"),
         "r:12.5"},
        {loop("push.e 0\npop.v.i self.u\n" + i0, "local.i", "slt", "4", "1",
              update("self.u", "local.i", "2", "mul", "add"), "push.v self.u\nret.v"),
         "r:12"},
        {loop(s0 + "push.e 0\npop.v.i self.c\n", "self.c", "slt", "3", "1",
              update("local.s", "self.c", "2", "mul", "add"), retS),
         "r:6"},
        // x += k, and x the counter.
        {loop("push.e 0\npop.v.i self.hp\n" + i0, "local.i", "slt", "5", "1",
              "push.v self.hp\npush.e 3\nadd.i.v\npop.v.v self.hp\n", "push.v self.hp\nret.v"),
         "r:15"},
        {loop(i0, "local.i", "slt", "10", "1", "push.v local.i\npush.e 2\nadd.i.v\npop.v.v local.i\n",
              "push.v local.i\nret.v"),
         "r:12"},
        {loop("push.s \"t\"\npop.v.s local.s\n" + i0, "local.i", "slt", "3", "1",
              "push.v local.s\npush.e 1\nadd.i.v\npop.v.v local.s\n", retS),
         "e:DoAdd :: Execution Error"},
        // The written variable is the counter: the loop runs as written.
        {loop(i0, "local.i", "slt", "10", "1", update("local.i", "local.i", "2", "mul", "add"),
              "push.v local.i\nret.v"),
         "r:13"},
        {loop("push.s \"t\"\npop.v.s local.s\n" + i0, "local.i", "slt", "3", "1",
              update("local.s", "local.i", "2", "mul", "add"), retS),
         "e:DoAdd :: Execution Error"},
        // Fill, then sum; the sum reading past the end, or a text.
        {loop(i0, "local.i", "slt", "40", "1", setA, loop(s0 + i0, "local.i", "slt", "40", "1", sumA, retS)),
         "r:780"},
        {loop(i0, "local.i", "slt", "40", "1", setA, loop(s0 + i0, "local.i", "slt", "41", "1", sumA, retS)),
         "e:Push :: Execution Error - Variable Index out of range a"},
        {loop(i0, "local.i", "slt", "40", "1", setA,
              "push.s \"x\"\nconv.s.v\npush.e -7\npush.e 2\npop.v.v stack.a[]\n" +
                  loop(s0 + i0, "local.i", "slt", "5", "1", sumA, retS)),
         "e:DoAdd :: Execution Error"},
        // x as the index of its own sum: s += a[s].
        {loop(i0, "local.i", "slt", "40", "1", setA,
              loop("push.e 1\npop.v.i local.s\n" + i0, "local.i", "slt", "4", "1",
                   "push.v local.s\npush.e -7\npush.v local.s\nconv.v.i\npush.v stack.a[]\nadd.v.v\n"
                   "pop.v.v local.s\n",
                   retS)),
         "r:16"},
        // A counter that goes below 0 as it indexes.
        {loop("push.e 3\npop.v.i local.i\n", "local.i", "sgt", "-3", "-1", setA, ""),
         "e:Pop :: Execution Error - Variable index out of range a"},
        // The array is the value's variable too, or x: a[0] is its scalar.
        {loop("push.e 10\npop.v.i local.a\npush.e 0\npop.v.i local.k\n" + i0, "local.i", "slt", "4", "1",
              "push.v local.a\npush.v local.i\nadd.v.v\npush.e -7\npush.v local.k\nconv.v.i\npop.v.v "
              "stack.a[]\n",
              "push.v local.a\nret.v"),
         "r:16"},
        {loop("push.e 1\npop.v.i local.s\npush.e 0\npop.v.i local.k\n" + i0, "local.i", "slt", "4", "1",
              "push.v local.s\npush.e -7\npush.v local.k\nconv.v.i\npush.v stack.s[]\nadd.v.v\npop.v.v "
              "local.s\n",
              retS),
         "r:16"},
        // A text value, and texts overwritten by numbers.
        {loop("push.s \"q\"\npop.v.s local.v\n" + i0, "local.i", "slt", "4", "1",
              "push.v local.v\npush.e -7\npush.v local.i\nconv.v.i\npop.v.v stack.a[]\n",
              "push.e -7\npush.e 2\npush.v stack.a[]\nret.v"),
         "s:q"},
        {loop("push.s \"x\"\nconv.s.v\npush.e -7\npush.e 1\npop.v.v stack.a[]\npush.s \"y\"\nconv.s.v\n"
              "push.e -7\npush.e 2\npop.v.v stack.a[]\n" +
                  i0,
              "local.i", "slt", "3", "1", setA, "push.e -7\npush.e 2\npush.v stack.a[]\nret.v"),
         "r:2"},
    };
    // Rows the whole loop grows itself: across a row's end, and from past a
    // fresh row's count (the elements before it real 0).
    const std::string read2 = "push.e -7\npush.i 31999\npush.v stack.a[]\npush.e -7\npush.i 32005\n"
                              "push.v stack.a[]\nadd.v.v\nret.v";
    const std::string setK = "push.v local.j\n" + elem2("k", "j") + "pop.v.v stack.a[]\n";
    loops.push_back(
        {loop("push.i 31990\npop.v.i local.i\n", "local.i", "slt", "32010", "1", setA, read2), "r:64004"});
    loops.push_back(
        {loop("push.i 31990\npop.v.i local.i\n", "local.i", "slt", "32010", "1", setA,
              s0 + "push.i 31990\npop.v.i local.i\n" + loop("", "local.i", "slt", "32010", "1", sumA, retS)),
         "r:639990"});
    loops.push_back(
        {loop("push.e 2\npop.v.i local.k\npush.e 5\npop.v.i local.j\n", "local.j", "slt", "50", "1", setK,
              "push.e 3\npop.v.i local.j\n" + elem2("k", "j") + "push.v stack.a[]\nret.v"),
         "r:0"});
    loops.push_back(
        {loop("push.e 2\npop.v.i local.k\npush.e 5\npop.v.i local.j\n", "local.j", "slt", "50", "1", setK,
              "push.e 49\npop.v.i local.j\n" + elem2("k", "j") + "push.v stack.a[]\nret.v"),
         "r:49"});
    cases.insert(cases.end(), loops.begin(), loops.end());
    // Compare and branch, each comparison on both sides of 2, within the
    // tolerance of equality and on NaN (for which every comparison is false).
    const char* values[] = {"1", "2", "2.000001", "3", "nan"};
    const struct
    {
        const char* op;
        const char* truth; // per value
    } comparisons[] = {{"slt", "10000"}, {"sle", "11100"}, {"seq", "01100"},
                       {"sne", "10010"}, {"sge", "01110"}, {"sgt", "00010"}};
    // The same with an argument slot as the variable, in a script of each
    // comparison and branch; a text argument runs as written.
    for (const auto& cmp : comparisons)
        for (const char* branch : {"bt", "bf"})
        {
            std::string tail = std::string("push.e 2\n") + cmp.op + ".i.v\n" + branch +
                               " yes\npush.e 0\nconv.i.v\nret.v\nyes:\npush.e 1\nconv.i.v\nret.v";
            std::string script = std::string("arg_") + cmp.op + "_" + branch;
            AddScript(script.c_str(), ("push.v self.argument0\n" + tail).c_str());
            for (int v = 0; v < 5; ++v)
            {
                bool taken = (cmp.truth[v] == '1') == (branch[1] == 't');
                cases.push_back(
                    {std::string("push.d ") + values[v] + "\npop.v.d local.x\npush.v local.x\n" + tail,
                     taken ? "r:1" : "r:0"});
                cases.push_back(
                    {std::string("push.d ") + values[v] + "\nconv.d.v\ncall.i " + script + " 1\nret.v",
                     taken ? "r:1" : "r:0"});
            }
            cases.push_back({"push.s \"2\"\nconv.s.v\ncall.i " + script + " 1\nret.v",
                             "e:DoSet :: Invalid comparison type"});
        }
    g_GameOptions.undefinedAsZero = 1;
    Code_Function_Add("t_join", Join, -1);
    Code_Function_Add("t_half", Half, 1);
    CInstance self(0, 0, 100001, 0, true);
    auto run = [&](const std::string& s) { return Run(s, &self, &self); };
    auto runError = [&](const std::string& s) { return RunError(s, &self); };
    for (const Case& c : cases)
    {
        bool error = c.expected.rfind("e:", 0) == 0;
        std::string fast = Outcome(c.source, error, run, runError);
        VM_AddBreakpoint("nowhere", 1);
        std::string general = Outcome(c.source, error, run, runError);
        VM_ClearBreakpoints();
        EXPECT_EQ(fast, c.expected) << c.source;
        EXPECT_EQ(general, c.expected) << c.source;
    }
}

// The plain float built-ins the machine reads and stores in place leave both
// instances exactly as their getters and setters do: single precision, the
// box marked only when x or y changes or the other coordinate is NaN, and
// every handler that reaches them (push.v, pop.v, x op k, x = local).
TEST_F(VMTest, BuiltInFieldsStoreAsTheirSetters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* source;
        float x, y; // self's before the run
    } cases[] = {
        {"push.d 0.1\npop.v.d self.x", 0, 0},
        {"push.e 0\nconv.i.v\npop.v.v self.x", 0, 0},
        {"push.e 0\nconv.i.v\npop.v.v self.x", 0, nan},
        {"push.e 4\npop.v.i self.y", 3, 4},
        {"push.v self.x\npush.e 0\nadd.i.v\npop.v.v self.x", 3, 4},
        {"push.v self.y\npush.e 1\nadd.i.v\npop.v.v self.x", 3, 4},
        {"push.v self.x\npush.e 1\nmul.i.v\npop.v.v self.x", 3, nan},
        {"push.v self.y\npush.e 1\nmul.i.v\npop.v.v self.y", nan, 2},
        {"push.d 5\npop.v.d local.t\npush.v local.t\npop.v.v self.y", 1, 5},
        {"push.d 5.3\npop.v.d local.t\npush.v local.t\npop.v.v self.x", 1, 5},
        {"push.d 1e300\npop.v.d local.t\npush.v local.t\npop.v.v self.image_index", 1, 5},
        {"push.v self.image_index\npush.e 3\nsub.i.v\npop.v.v self.xstart", 1, 5},
        {"push.v self.x\npop.v.v self.image_speed", 0.25f, 5},
        {"push.v other.x\npush.e 2\nmul.i.v\npop.v.v other.y", 1, 1},
        {"push.v self.x\npush.e 1\nadd.i.v\npop.v.v other.x", 7, 1},
        {"push.v self.x\npush.e 1\nadd.i.v\npop.v.v self.hspeed", 7, 1},
        {"push.v self.speed\npush.e 1\nadd.i.v\npop.v.v self.x", 7, 1},
    };
    auto state = [](const CInstance& i)
    {
        char buffer[160];
        std::snprintf(buffer, sizeof(buffer), "%a %a %a %a %a %a %d", double(i.x), double(i.y),
                      double(i.image_index), double(i.xstart), double(i.image_speed), double(i.hspeed),
                      int(i.bbox_dirty));
        return std::string(buffer);
    };
    for (const auto& c : cases)
    {
        std::string after[2];
        for (bool general : {false, true})
        {
            CInstance self(c.x, c.y, 100001, 0, true), other(2, 3, 100002, 0, true);
            self.image_index = 2;
            self.bbox_dirty = other.bbox_dirty = false;
            if (general) VM_AddBreakpoint("nowhere", 1);
            Run(c.source, &self, &other);
            VM_ClearBreakpoints();
            after[general] = state(self) + " / " + state(other);
        }
        EXPECT_EQ(after[0], after[1]) << c.source;
    }
    // Against the setter itself: x = 0.1 is the float nearest, the box marked.
    CInstance self(0, 0, 100001, 0, true);
    self.bbox_dirty = false;
    Run("push.d 0.1\npop.v.d self.x", &self);
    EXPECT_EQ(self.x, 0.1f);
    EXPECT_TRUE(self.bbox_dirty);
}

// Texts stored into the elements of a local array, by every store the machine
// has, are freed with the array when its locals go.
TEST_F(VMTest, TextsInLocalArraysAreFreedWithThem)
{
    // Numbers first, so that each row exists and has room before the text comes.
    const std::string numbers =
        "push.e 0\npop.v.i local.i\ntop:\npush.v local.i\npush.e 5\nslt.i.v\nbf done\n"
        "push.v local.i\npush.e -7\npush.v local.i\nconv.v.i\npop.v.v stack.a[]\n"
        "push.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i\nb top\ndone:\n"
        "push.e 3\npop.v.i local.k\npush.s \"t\"\npop.v.s local.t\n";
    const char* stores[] = {
        "push.v local.t\npush.e -7\npush.v local.k\nconv.v.i\npop.v.v stack.a[]", // fused
        "push.s \"u\"\nconv.s.v\npush.e -7\npush.e 2\npop.v.v stack.a[]",         // the instance on the stack
        "push.s \"v\"\nconv.s.v\npush.v local.k\nconv.v.i\npop.v.v local.a[]",    // the index on the stack
        "push.s \"w\"\nconv.s.v\npush.e 7\nconv.i.v\npop.v.v local.a[]",          // a new element
        // a text overwritten by a whole loop's numbers
        "push.v local.t\npush.e -7\npush.v local.k\nconv.v.i\npop.v.v stack.a[]\npush.e 0\npop.v.i local.i\n"
        "lt:\npush.v local.i\npush.e 5\nslt.i.v\nbf ld\npush.v local.i\npush.e -7\npush.v local.i\nconv.v.i\n"
        "pop.v.v stack.a[]\npush.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i\nb lt\nld:",
    };
    for (const char* store : stores)
    {
        int32_t blocks = 0;
        for (int round = 0; round < 2; ++round) // the first names the variables
        {
            blocks = MemoryManager::g_LiveBlocks;
            Run(numbers + store);
            Run("push.e 0\npop.v.i local.z"); // takes the same locals, clearing them
        }
        EXPECT_EQ(MemoryManager::g_LiveBlocks, blocks) << store;
    }
}

// A with over local or global that fails quietly skips its body and leaves an
// enclosing with as it was.
TEST_F(VMTest, QuietWithErrorsKeepTheEnclosingWith)
{
    CInstance a(0, 0, 100001, 0, true), b(0, 0, 100002, 0, true);
    Run("push.e 1\npop.v.i self.tag", &a, &a);
    Run("push.e 2\npop.v.i self.tag", &b, &b);
    for (const char* designator : {"-7", "-5"})
    {
        SCOPED_TRACE(designator);
        Code_Error_Quiet = 1;
        ScriptValue v = Run(
            std::string("push.e 0\npop.v.i global.body\npush.e -2\npushenv e1\nb1:\npush.e ") + designator +
                "\npushenv e2\nb2:\npush.e 10\npop.v.i global.body\npopenv b2\ne2:\n"
                "push.v self.tag\npop.v.v global.seen\npopenv b1\ne1:\n"
                "push.v global.seen\npush.v global.body\nadd.v.v\nret.v",
            &a, &b);
        EXPECT_EQ(Code_Error_CompileFlag, 1);
        Code_Error_Quiet = 0;
        EXPECT_EQ(v.real, 2); // self was still b after the failed with, whose body did not run
    }
}
