/*
 * Runs short assembler programs on the virtual machine and checks the value, the error text or the
 * stack state they leave. A table drives the main test: a row goes through the fixture's Run when
 * it should finish, or through RunError when it should stop with a report. Two more tests call Run
 * directly, one to read the full report from the console and one to see execution carry on after
 * errors. The fixture makes process exit catchable, so a fatal error arrives as an exception.
 */
#include "VMFixture.h"

#include <cmath>

using vl_test::VMTest;

namespace
{
// One table row. Error is looked at first, then text, and real counts when both are null, which is
// why numeric rows spell out two nullptr values before the number. An empty but non-null text
// still means a string result: "ab" times 0 expects empty text, not the number 0.
struct Case
{
    std::string code;
    const char* error = nullptr; // the report's message, when the code must fail
    const char* text = nullptr;  // a string result
    double real = 0;             // a real result otherwise
};

// A null string: a push.s whose index names no string.
const char* kNull = "word 0xC0060000 99";

std::string Join(std::initializer_list<std::string> lines)
{
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
}
} // namespace

// Operands are pushed left to right, but the two type suffixes name the top of the stack first.
// Pushing int 5 and then double 0.5 therefore needs sub.d.i and gives 5 - 0.5 = 4.5. Rows that
// expect a result of type int, bool or string convert it to a variable as their last step; a
// double or a variable is left as it is.
TEST_F(VMTest, ValueInstructionsOverTheirTypePairs)
{
    const std::string null = kNull;
    // Many rows sit on a limit. Reals compare with a tolerance: 1 and 1.000005 count as equal,
    // 1.00002 is greater than 1, and 0.00001 against 0 makes both seq and sne false. Int shift
    // counts wrap, so 1 shifted left by 33 gives 2, while a real shifted left by 64 gives 0. The
    // lowest int divided by -1 stays the lowest int, a case that plain C++ division leaves
    // undefined. A null string equals an empty one, yet sgt holds against "a" whichever side the
    // null is on.
    const Case cases[] = {
        // add
        {"push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nconv.s.v", nullptr, "abcd"},
        {null + "\npush.s \"x\"\nadd.s.s\nconv.s.v", nullptr, "x"},
        {"push.d 1\nconv.d.v\npush.s \"a\"\nadd.s.v", "DoAdd :: Execution Error"},
        {"push.i 2147483647\npush.i 1\nadd.i.i\nconv.i.v", nullptr, nullptr, -2147483648.0},
        {"push.d 1.5\npush.i 2\nadd.i.d", nullptr, nullptr, 3.5},
        {"push.d 1\nconv.d.v\npush.i 2\nadd.i.v", nullptr, nullptr, 3},
        {"push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\nadd.v.v", nullptr, "ab"},
        {"push.l 1\npush.l 2\nadd.l.l", "DoAdd :: Execution Error"},
        {"push.b 1\npush.b 1\nadd.b.b", "DoAdd :: Execution Error"},
        // sub
        {"push.s \"a\"\nconv.s.v\npush.i 1\nsub.i.v",
         "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.s \"a\"\npush.s \"b\"\nsub.s.s", "DoSub:: Execution Error"},
        {"push.i 5\npush.i 7\nsub.i.i\nconv.i.v", nullptr, nullptr, -2},
        {"push.i 5\npush.d 0.5\nsub.d.i", nullptr, nullptr, 4.5},
        // mul
        {"push.i 3\npush.s \"ab\"\nmul.s.i\nconv.s.v", nullptr, "ababab"},
        {"push.i 0\npush.s \"ab\"\nconv.s.v\nmul.v.i", nullptr, ""},
        {"push.d -2\npush.s \"ab\"\nmul.s.d\nconv.s.v", nullptr, ""},
        {"push.s \"ab\"\npush.i 3\nmul.i.s", "DoMul :: Execution Error"},
        {"push.d 1e12\npush.s \"ab\"\nmul.s.d", "DoMul :: Execution Error"},
        {"push.d 2.5\npush.d 2\nmul.d.d", nullptr, nullptr, 5},
        {"push.i 65536\npush.i 65536\nmul.i.i\nconv.i.v", nullptr, nullptr, 0},
        // div
        {"push.i 7\npush.i 2\ndiv.i.i\nconv.i.v", nullptr, nullptr, 3},
        {"push.i -7\npush.i 2\ndiv.i.i\nconv.i.v", nullptr, nullptr, -3},
        {"push.d 7\npush.d 2\ndiv.d.d", nullptr, nullptr, 3.5},
        {"push.d 7\npush.d 1e-11\ndiv.d.d", "DoDiv :: Divide by zero"},
        {"push.d 7\npush.i 0\ndiv.i.d", "DoDiv :: Divide by zero"},
        {"push.i 7\npush.i 0\ndiv.i.i", "DoDiv :: Divide by zero"},
        {"push.i -2147483648\npush.i -1\ndiv.i.i\nconv.i.v", nullptr, nullptr, -2147483648.0},
        {"push.s \"a\"\nconv.s.v\npush.i 1\ndiv.i.v",
         "DoDiv :: Execution Engine - Cannot operate on string type"},
        {"push.l 7\npush.i 1\ndiv.i.l", "DoDiv :: Execution Error"},
        // rem (the keyword div)
        {"push.d 7.9\npush.d 2\nrem.d.d", nullptr, nullptr, 3},
        {"push.d -7.9\npush.i 2\nrem.i.d", nullptr, nullptr, -3},
        {"push.i 7\npush.i 0\nrem.i.i", "DoRem :: Divide by zero"},
        {"push.i -2147483648\npush.i -1\nrem.i.i\nconv.i.v", nullptr, nullptr, -2147483648.0},
        // mod
        {"push.i -7\npush.i 3\nmod.i.i\nconv.i.v", nullptr, nullptr, -1},
        {"push.d -7.5\npush.d 2\nmod.d.d", nullptr, nullptr, -1.5},
        {"push.i 7\npush.i 0\nmod.i.i", "DoMod :: Divide by zero"},
        {"push.i -2147483648\npush.i -1\nmod.i.i\nconv.i.v", nullptr, nullptr, 0},
        {"push.s \"a\"\nconv.s.v\npush.i 1\nmod.i.v",
         "DoMod :: Execution Engine - Cannot operate on string type"},
        // and, or, xor
        {"push.i 6\npush.i 3\nand.i.i\nconv.i.v", nullptr, nullptr, 2},
        {"push.d 6.9\npush.d 3\nand.d.d", nullptr, nullptr, 2},
        {"push.d 4\npush.i 3\nor.i.d", nullptr, nullptr, 7},
        {"push.b 1\npush.b 0\nand.b.b\nconv.b.v", nullptr, nullptr, 0},
        {"push.b 1\npush.b 1\nxor.b.b\nconv.b.v", nullptr, nullptr, 0},
        {"push.b 0\npush.b 1\nor.b.b\nconv.b.v", nullptr, nullptr, 1},
        {"push.s \"a\"\npush.s \"b\"\nand.s.s", "DoAnd :: Execution Error"},
        {"push.s \"a\"\nconv.s.v\npush.i 1\nor.i.v",
         "DoOr :: Execution Engine - Cannot operate on string type"},
        {"push.b 1\npush.i 1\nxor.i.b", "DoXor :: Execution Error"},
        // a bool is its low byte
        {"word 0xC0040000 256\npush.b 1\nand.b.b\nconv.b.v", nullptr, nullptr, 0},
        {"word 0xC0040000 256\npush.b 1\nxor.b.b\nconv.b.v", nullptr, nullptr, 1},
        {"word 0xC0040000 256\nnot.b\nconv.b.v", nullptr, nullptr, 1},
        {"word 0xC0040000 257\nnot.b\nconv.b.v", nullptr, nullptr, 0},
        {"word 0xC0040000 512\nconv.b.s\nconv.s.v", nullptr, "false"},
        // shifts
        {"push.i 1\npush.i 33\nshl.i.i\nconv.i.v", nullptr, nullptr, 2},
        {"push.i -8\npush.i 1\nshr.i.i\nconv.i.v", nullptr, nullptr, -4},
        {"push.d 1\npush.d 64\nshl.d.d", nullptr, nullptr, 0},
        {"push.d -8\npush.d 70\nshr.d.d", nullptr, nullptr, -1},
        {"push.d 1\npush.i 40\nshl.i.d", nullptr, nullptr, 1099511627776.0},
        {"push.i -8\npush.d 1\nshr.d.i", nullptr, nullptr, -4},
        {"push.s \"a\"\nconv.s.v\npush.i 1\nshl.i.v",
         "DoShl :: Execution Engine - Cannot operate on string type"},
        {"push.l 1\npush.i 1\nshr.i.l", "DoShr :: Execution Error"},
        // comparisons
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nseq.d.d\nconv.b.v", nullptr, nullptr, 1},
        {"push.d 1\npush.d 1.000005\nseq.d.d\nconv.b.v", nullptr, nullptr, 1},
        {"push.d 1\npush.d 1.000005\nslt.d.d\nconv.b.v", nullptr, nullptr, 0},
        {"push.d 1\npush.d 1.00002\nslt.d.d\nconv.b.v", nullptr, nullptr, 1},
        {"push.d 0.00001\npush.d 0\nseq.d.d\nconv.b.v", nullptr, nullptr, 0},
        {"push.d 0.00001\npush.d 0\nsne.d.d\nconv.b.v", nullptr, nullptr, 0},
        {"push.i -2147483648\npush.i 1\nslt.i.i\nconv.b.v", nullptr, nullptr, 1},
        {"push.i 2147483647\npush.i -2147483648\nsgt.i.i\nconv.b.v", nullptr, nullptr, 1},
        {"push.i 3\npush.b 1\nsge.b.i\nconv.b.v", nullptr, nullptr, 1},
        {"push.d 2\npush.l 2\nsle.l.d\nconv.b.v", nullptr, nullptr, 1},
        {"push.s \"abc\"\npush.s \"abd\"\nslt.s.s\nconv.b.v", nullptr, nullptr, 1},
        {null + "\npush.s \"\"\nseq.s.s\nconv.b.v", nullptr, nullptr, 1},
        {null + "\npush.s \"a\"\nsgt.s.s\nconv.b.v", nullptr, nullptr, 1},
        {"push.s \"a\"\n" + null + "\nsgt.s.s\nconv.b.v", nullptr, nullptr, 1},
        {"push.s \"a\"\n" + null + "\nslt.s.s\nconv.b.v", nullptr, nullptr, 0},
        {"push.s \"\"\n" + null + "\nseq.s.s\nconv.b.v", nullptr, nullptr, 1},
        {"push.s \"b\"\nconv.s.v\npush.s \"b\"\nsne.s.v\nconv.b.v", nullptr, nullptr, 0},
        {"push.s \"a\"\npush.d 1\nseq.d.s", "DoSet :: Invalid comparison type"},
        {"push.l 1\npush.d 1\nseq.d.l", "DoSet :: Invalid comparison type"},
        // neg and not
        {"push.b 1\nneg.b", "DoNeg :: Execution Engine - Cannot operate on string type"},
        {"push.s \"a\"\nconv.s.v\nneg.v", "DoNeg :: Execution Engine - Cannot operate on string type"},
        {"push.i -2147483648\nneg.i\nconv.i.v", nullptr, nullptr, -2147483648.0},
        {"push.d 2\nconv.d.v\nneg.v", nullptr, nullptr, -2},
        {"push.b 0\nnot.b\nconv.b.v", nullptr, nullptr, 1},
        {"push.i 0\nnot.i\nconv.i.v", nullptr, nullptr, -1},
        {"push.d 5.7\nnot.d", nullptr, nullptr, -6},
        {"push.s \"a\"\nnot.s", "DoNot :: Execution Engine - Cannot operate on string type"},
        // conv
        {"push.d 0.5\nconv.d.b\nconv.b.v", nullptr, nullptr, 0},
        {"push.d 0.6\nconv.d.b\nconv.b.v", nullptr, nullptr, 1},
        {"push.d -1\nconv.d.b\nconv.b.v", nullptr, nullptr, 0},
        {"push.s \"true\"\nconv.s.b\nconv.b.v", nullptr, nullptr, 1},
        {"push.s \"TRUE\"\nconv.s.b\nconv.b.v", nullptr, nullptr, 0},
        {"push.d 1\nconv.d.s\nconv.s.v", nullptr, "1"},
        {"push.d 0.1\nconv.d.s\nconv.s.v", nullptr, "0.1"},
        {"push.d 1234567\nconv.d.s\nconv.s.v", nullptr, "1.23457e+06"},
        {"push.i -3\nconv.i.s\nconv.s.v", nullptr, "-3"},
        {"push.b 1\nconv.b.s\nconv.s.v", nullptr, "true"},
        {"push.l 5000000000\nconv.l.s\nconv.s.v", nullptr, "5000000000"},
        {"push.l 4294967301\nconv.l.i\nconv.i.v", nullptr, nullptr, 5},
        {"push.i 5\nconv.i.v", nullptr, nullptr, 5},
        {"push.s \"x\"\nconv.s.v", nullptr, "x"},
        {"push.s \"12abc\"\nconv.s.i\nconv.i.v", nullptr, nullptr, 12},
        {"push.s \"2.5e1\"\nconv.s.d", nullptr, nullptr, 25},
        {"push.d -3.9\nconv.d.i\nconv.i.v", nullptr, nullptr, -3},
        {"push.d 1e20\nconv.d.i\nconv.i.v", nullptr, nullptr, -2147483648.0},
        {"push.s \"7\"\nconv.s.v\nconv.v.d", nullptr, nullptr, 7},
        {"push.d 2\nconv.d.v\nconv.v.s\nconv.s.v", nullptr, "2"},
        {"push.i 1\nconv.i.i", "DoConv :: Execution Error"},
        // push.e and skipped opcodes
        {"push.e -1\nconv.i.v", nullptr, nullptr, -1},
        {"word 0x45020000 7\npush.e 3\nconv.i.v", nullptr, nullptr, 3},
        {"word 0x470F0000\npush.e 4\nconv.i.v", nullptr, nullptr, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        if (c.error != nullptr)
        {
            // RunError hands back an empty string when the program finishes normally, so a missing
            // error fails this comparison too. It also resets the machine and the error state
            // after the exit, which keeps one failing row from affecting the next.
            EXPECT_EQ(RunError(c.code), c.error);
            continue;
        }
        ScriptValue v = Run(c.code);
        // Text frees the string it is given, so v must not be used after this check. It returns a
        // marker for a real or for a null string, so neither can pass as expected empty text.
        if (c.text != nullptr)
            EXPECT_EQ(vl_test::Text(v), c.text);
        else
        {
            // Run starts its result as real -12345, so a program that leaves no value passes this
            // kind check and is caught by the value check after it.
            EXPECT_EQ(v.kind, VALUE_REAL);
            EXPECT_EQ(v.real, c.real);
        }
    }
}

TEST_F(VMTest, AValueErrorReportNamesItsPlace)
{
    vl_test::ConsoleCapture cap;
    EXPECT_THROW(Run("push.i 1\npush.i 0\ndiv.i.i"), ProcessExit);
    // The frame, the message and the place are matched as one piece. The name "test" is what Run
    // passes to VM_Execute, and Run supplies bytecode and strings but no source text, hence line
    // -1 and the unknown source marker.
    EXPECT_TRUE(cap.Has(std::string(92, '#') +
                        "\nVMError!! Occurred - DoDiv :: Divide by zero\n at test (line -1) - "
                        "<unknown source line>\n"));
    EXPECT_TRUE(cap.Has("FATAL ERROR in\naction number 1\n"));
}

TEST_F(VMTest, QuietErrorsKeepTheStackBalanced)
{
    // In quiet mode an error lets the program continue instead of ending in a ProcessExit, so Run
    // needs no catch here.
    Code_Error_Quiet = 1;
    // Each failing instruction must use up its operands and still leave a result for the popz
    // after it: div.i.i leaves a variable, although both operands are ints, and seq.d.s leaves a
    // bool. With both removed, 9 is the only value left. A result of another size would put the
    // stack out of step with its popz.
    ScriptValue v = Run(Join({"push.i 1", "push.i 0", "div.i.i", "popz.v", "push.s \"a\"", "push.d 1",
                              "seq.d.s", "popz.b", "push.d 9"}));
    EXPECT_EQ(v.real, 9);
    // Two errors happened and the value is still 1, so this tells that an error occurred, not how
    // many.
    EXPECT_EQ(Code_Error_CompileFlag, 1);
}
