/*
 * Calls the operator routines directly on pairs of script values, without source text or a tree.
 * Operands go in by pointer and the result comes back in the left one, or in the only one for a
 * unary operator. A failure returns false and leaves its message in Code_Error_CompileText, which
 * stays until a reset, so each operator case starts with one. The last test covers the compile
 * state of CCode objects.
 */
#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Variable/Variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
ScriptValue R(double v)
{
    return ScriptValue{VALUE_REAL, nullptr, v};
}
// Duplicates the text so that ScriptValue_FreeString has a heap string to free. A null argument
// gives a value of kind string that holds no text, which the operators have to treat like an empty
// one.
ScriptValue S(const char* s)
{
    return ScriptValue{VALUE_STRING, s ? VL_STRDUP(s) : nullptr, 0};
}

struct OpCase
{
    const char* what;
    int32_t op;
    ScriptValue left, right; // strings made by S are freed by the test
    bool ok;
    double real;      // expected real result
    const char* text; // expected string result, or the error text when !ok
};

class CodeOps : public ::testing::Test
{
protected:
    void SetUp() override { Code_Error_Reset(); }
    void TearDown() override { Code_Error_Reset(); }
};

TEST_F(CodeOps, BinaryOperators)
{
    // The rows show how reals are narrowed. div truncates both operands first: 7.9 div 2.9 is 7 /
    // 2 = 3, and 7 div 0.5 divides by 0. Bit operators round to nearest even, so 2.5 | 0 is 2 and
    // 3.5 | 0 is 4, and 2.5 * 'x' likewise gives two copies. A shift by 33 acts as a shift by 1. A
    // real counts as true from 0.5 up. Equality is exact, so 0.1 + 0.2 differs from 0.3. div and
    // mod go toward zero, hence -3 and -1 for -7.
    const OpCase cases[] = {
        {"'abc' < 'abd'", TOKEN_LESS, S("abc"), S("abd"), true, 1, nullptr},
        {"'b' < 'abc'", TOKEN_LESS, S("b"), S("abc"), true, 0, nullptr},
        {"'' == null", TOKEN_EQUAL, S(""), S(nullptr), true, 1, nullptr},
        {"1 == '1'", TOKEN_EQUAL, R(1), S("1"), false, 0, "Cannot compare arguments."},
        {"2 >= 2", TOKEN_GREATER_EQUAL, R(2), R(2), true, 1, nullptr},
        {"= in an expression", TOKEN_ASSIGN, R(0.1 + 0.2), R(0.3), true, 0, nullptr},
        {"3 * 'ab'", TOKEN_TIMES, R(3), S("ab"), true, 0, "ababab"},
        {"2.5 * 'x'", TOKEN_TIMES, R(2.5), S("x"), true, 0, "xx"},
        {"-1 * 'x'", TOKEN_TIMES, R(-1), S("x"), true, 0, ""},
        {"'x' * 3", TOKEN_TIMES, S("x"), R(3), false, 0, "Wrong type of arguments to *."},
        {"'a' + 'b'", TOKEN_PLUS, S("a"), S("b"), true, 0, "ab"},
        {"'a' + 1", TOKEN_PLUS, S("a"), R(1), false, 0, "Wrong type of arguments to +."},
        {"7 div 2", TOKEN_DIV, R(7), R(2), true, 3, nullptr},
        {"-7 div 2", TOKEN_DIV, R(-7), R(2), true, -3, nullptr},
        {"7.9 div 2.9", TOKEN_DIV, R(7.9), R(2.9), true, 3, nullptr},
        {"7 div 0.5", TOKEN_DIV, R(7), R(0.5), false, 0, "Division by 0."},
        {"1 / 0", TOKEN_DIVIDE, R(1), R(0), false, 0, "Division by 0."},
        {"7 mod 3", TOKEN_MOD, R(7), R(3), true, 1, nullptr},
        {"-7 mod 3", TOKEN_MOD, R(-7), R(3), true, -1, nullptr},
        {"7.5 mod 2", TOKEN_MOD, R(7.5), R(2), true, 1.5, nullptr},
        {"1 mod 0", TOKEN_MOD, R(1), R(0), false, 0, "Modulo by 0."},
        {"1 << 33", TOKEN_SHIFT_LEFT, R(1), R(33), true, 2, nullptr},
        {"-8 >> 1", TOKEN_SHIFT_RIGHT, R(-8), R(1), true, -4, nullptr},
        {"2.5 | 0", TOKEN_BIT_OR, R(2.5), R(0), true, 2, nullptr},
        {"3.5 | 0", TOKEN_BIT_OR, R(3.5), R(0), true, 4, nullptr},
        {"6 & 3", TOKEN_BIT_AND, R(6), R(3), true, 2, nullptr},
        {"'a' ^ 1", TOKEN_BIT_XOR, S("a"), R(1), false, 0, "Wrong type of arguments for ^."},
        {"'a' - 1", TOKEN_MINUS, S("a"), R(1), false, 0, "Wrong type of arguments to -."},
        {"0.5 && 0.5", TOKEN_AND, R(0.5), R(0.5), true, 1, nullptr},
        {"0.49 || 0", TOKEN_OR, R(0.49), R(0), true, 0, nullptr},
        {"1 ^^ 1", TOKEN_XOR, R(1), R(1), true, 0, nullptr},
        {"'a' ^^ 1", TOKEN_XOR, S("a"), R(1), false, 0, "Wrong type of arguments for ^^."},
        {"unknown", TOKEN_NOT, R(1), R(1), false, 0, "Internal error: unknown binary operator."},
    };
    for (const OpCase& c : cases)
    {
        Code_Error_Reset();
        // The copies share their string pointers with the table. Only the copies are freed at the
        // end of the round, so each row can be used just once.
        ScriptValue left = c.left, right = c.right;
        bool ok = Code_BinaryOp(nullptr, 0, c.op, &left, &right);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (!c.ok)
        {
            // Stops the test here when there is no message, since building a std::string from null
            // is undefined.
            ASSERT_NE(Code_Error_CompileText, nullptr) << c.what;
            EXPECT_NE(std::string(Code_Error_CompileText).find(c.text), std::string::npos)
                << c.what << ": " << Code_Error_CompileText;
            EXPECT_EQ(left.kind, c.left.kind) << c.what; // left untouched
        }
        else if (c.text != nullptr)
        {
            ASSERT_EQ(left.kind, VALUE_STRING) << c.what;
            // An empty result may come back as a null string, as repeating 'x' -1 times is allowed
            // to do, so null is read as empty text.
            EXPECT_STREQ(left.string ? left.string : "", c.text) << c.what;
        }
        else
        {
            EXPECT_EQ(left.kind, VALUE_REAL) << c.what;
            EXPECT_DOUBLE_EQ(left.real, c.real) << c.what;
        }
        ScriptValue_FreeString(&left);
        ScriptValue_FreeString(&right);
    }
}

TEST_F(CodeOps, UnaryOperators)
{
    ScriptValue v = R(0.4);
    EXPECT_TRUE(Code_UnaryOp(nullptr, 0, TOKEN_NOT, &v));
    // 0.4 is below 0.5 and counts as false, so its negation is 1.
    EXPECT_EQ(v.real, 1);
    v = R(0);
    EXPECT_TRUE(Code_UnaryOp(nullptr, 0, TOKEN_MINUS, &v));
    // Negating 0 has to give -0. Comparing with 0 would not show it, since the two are equal, so
    // the sign bit is tested.
    EXPECT_TRUE(std::signbit(v.real));
    v = R(2.5);
    EXPECT_TRUE(Code_UnaryOp(nullptr, 0, TOKEN_BIT_NOT, &v));
    // 2.5 becomes the integer 2, whose complement is -3.
    EXPECT_EQ(v.real, -3);
    ScriptValue s = S("x");
    EXPECT_FALSE(Code_UnaryOp(nullptr, 0, TOKEN_MINUS, &s));
    EXPECT_NE(std::string(Code_Error_CompileText).find("Wrong type of arguments to unary operator."),
              std::string::npos);
    ScriptValue_FreeString(&s);
    Code_Error_Reset();
    v = R(1);
    // TOKEN_TIMES is a binary operator only, so the unary routine has to refuse it even with a
    // real operand.
    EXPECT_FALSE(Code_UnaryOp(nullptr, 0, TOKEN_TIMES, &v));
    EXPECT_NE(std::string(Code_Error_CompileText).find("Internal error: unknown unary operator."),
              std::string::npos);
}

TEST_F(CodeOps, CompileKeepsItsNameAndRefusesToRecompile)
{
    CCode text("x = 1;", false);
    EXPECT_FALSE(text.Compile("Object.my obj.step"));
    EXPECT_STREQ(text.name, "Object.my_obj.step");
    EXPECT_EQ(text.compiled, 0);
    EXPECT_EQ(Code_Error_CompileFlag, 1);

    Code_Error_Reset();
    CCode* pre = CCode::CCodeIndexed(99, false); // no such entry: compiled, nothing to run
    EXPECT_FALSE(pre->Compile("again"));
    EXPECT_NE(std::string(Code_Error_CompileText).find("Internal Error: Recompiling compiled code."),
              std::string::npos);
    // The refusal reports an error but leaves the object compiled, so it can still be run below.
    EXPECT_EQ(pre->compiled, 1);
    // Preset to 7 to show that running an entry without code does not write a result.
    ScriptValue out = R(7);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, pre, &out));
    EXPECT_EQ(out.real, 7);
    delete pre;
}
} // namespace
