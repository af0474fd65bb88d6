/*
 * Compiles short script texts through the fixture up to the FOLD stage and compares the printed
 * tree, or the printed error, with the expected text. One table holds whole programs and the other
 * single expressions; each feeds a parameterised suite whose test body is a single comparison.
 * Further tests read the node tree that Compile leaves in m_Root, for the things a printed tree
 * cannot show: positions, ownership and what remains after a failure. The last tests call the
 * integer conversions and operator functions directly, where the shared first-error record has to
 * be cleared by hand.
 */
#include "CompileFixture.h"

#include "Files/Code/Code_TreeOperators.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using vl_test::CompileTest;

struct FoldCase
{
    const char* text;
    const char* tree; // after the tree pass, or "error@position: message"
};

class FoldProgram : public CompileTest, public testing::WithParamInterface<FoldCase>
{
};
class FoldExpression : public CompileTest, public testing::WithParamInterface<FoldCase>
{
};

TEST_P(FoldProgram, MarksFixesAndFolds)
{
    EXPECT_EQ(Compile(GetParam().text, FOLD), GetParam().tree) << "text: " << GetParam().text;
}

TEST_P(FoldExpression, FoldsOrFailsWithTheOperatorsMessage)
{
    // The third argument compiles the text as a lone expression, so the result is a bare value
    // such as 14 instead of a braced statement list.
    EXPECT_EQ(Compile(GetParam().text, FOLD, true), GetParam().tree) << "text: " << GetParam().text;
}

// In the printed trees name#n is a variable whose instance is fixed as n, while name<expr> keeps
// the instance as a child. Names covered by a var print as -7, other plain names as -6, and global
// as -5. A real instance is rounded with ties to even: 2.5 gives a#2, 3.5 gives b#4 and -0.5 gives
// c#0. An indexed variable keeps its instance as a child even when that is constant, hence
// a<-7>[1]. An operator's error carries the position of its right operand: in the last row the 0
// of 1 / 0 stands at 15.
const FoldCase kPrograms[] = {
    // Locals cover the uses written after the declaration.
    {"var a, b; a = 1", "{var(a, b); a#-7 = 1}"},
    {"a = 1; var a", "{a#-6 = 1; var(a)}"},
    {"var a; a[1] = a; with (b) a += 1", "{var(a); a<-7>[1] = a#-7; with(b#-6, a#-7 += 1)}"},
    {"globalvar g; g = 1", "{globalvar(g); g#-6 = 1}"},
    // Constant instances, folded ones included; indexed or computed ones stay.
    {"global.x[2,3] = global.x", "{x<-5>[2,3] = x#-5}"},
    {"self.a = other.b + all.c + noone.d", "{a#-1 = ((b#-2 + c#-3) + d#-4)}"},
    {"obj.a = 1; (2 - 8).b = 1", "{a#3 = 1; b#-6 = 1}"},
    {"(2.5).a = (3.5).b + (-0.5).c", "{a#2 = (b#4 + c#0)}"},
    {"(a).b = 1", "{b<a#-6> = 1}"},
    {"'abc'.q[1] = 2", "{q<'abc'>[1] = 2}"},
    {"greeting.q = 1", "error@0: Left hand side must be a real value."},
    {"'abc'.q = 1", "error@1: Left hand side must be a real value."},
    {"a = greeting + '!'", "{a#-6 = 'text!'}"},
    // Case labels.
    {"switch (a) { case 1+1: b = 2; case b: default: }",
     "{switch(a#-6, caseK(2), b#-6 = 2, case(b#-6), default)}"},
    // Folding inside statements; a failure stops the pass.
    {"if 1 < 2 a = -(3 - 1)", "{if(1, a#-6 = -2)}"},
    {"a = 1; b = 1 / 0; c = 'x' - 1", "error@15: Division by 0."},
};
// Each row becomes a test of its own, so one wrong row does not hide the others.
INSTANTIATE_TEST_SUITE_P(TreePass, FoldProgram, testing::ValuesIn(kPrograms));

// Values are traced from the operand conversions. ~2.5 rounds to 2 and gives -3; ~2147483648 does
// not fit an int32, becomes -2147483648 and so gives 2147483647. div truncates both operands
// first: 7.9 div 2.9 is 7 / 2 = 3, and a divisor of 0.5 becomes 0 and fails. A shift by 33 counts
// as 1. a + 1 + 2 stays whole because it groups as (a + 1) + 2, where neither addition has two
// constant sides. String operands report the position after their opening quote.
const FoldCase kExpressions[] = {
    {"", "0"},
    {"2 + 3 * 4", "14"},
    {"-2 * 3", "-6"},
    {"1 + 2 * a", "(1 + (2 * a#-6))"},
    {"a + 1 + 2", "((a#-6 + 1) + 2)"},
    {"!0 + !0.5 + not 0.49", "2"},
    {"~0", "-1"},
    {"~2.5", "-3"},
    {"~2147483648", "2147483647"},
    {"-0", "-0"},
    {"+'a'", "error@2: Wrong type of arguments to unary operator."},
    {"-'a'", "error@2: Wrong type of arguments to unary operator."},
    // Comparisons: exact for reals, byte order for strings, no mixing.
    {"'abc' < 'abd'", "1"},
    {"'b' < 'abc'", "0"},
    {"'' == ''", "1"},
    {"'a' = 'a'", "1"},
    {"'\xC3\xA9' > 'z'", "1"},
    {"0.1 + 0.2 == 0.3", "1"},
    {"1 != 2", "1"},
    {"1 <> 1", "0"},
    {"2 >= 2", "1"},
    {"2 <= 1", "0"},
    {"3 > 2", "1"},
    {"1 == '1'", "error@6: Cannot compare arguments."},
    // Logic from 0.5, both sides always evaluated.
    {"0.5 && 0.5", "1"},
    {"0.49 || 0", "0"},
    {"1 ^^ 1", "0"},
    {"1 ^^ 0", "1"},
    {"'a' ^^ 1", "error@7: Wrong type of arguments for ^^."},
    {"1 && 'a'", "error@6: Wrong type of arguments for &&."},
    {"1 || 'a'", "error@6: Wrong type of arguments for ||."},
    // Arithmetic and strings.
    {"'a' + 'b'", "'ab'"},
    {"'' + ''", "''"},
    {"'a' + 1", "error@6: Wrong type of arguments to +."},
    {"5 - 7", "-2"},
    {"'a' - 1", "error@6: Wrong type of arguments to -."},
    {"3 * 'ab'", "'ababab'"},
    {"2.5 * 'x'", "'xx'"},
    {"0 * 'x' + -1 * 'y'", "''"},
    {"5 * 'abc'", "'abcabcabcabcabc'"},
    {"7 * 'ab'", "'ababababababab'"},
    {"1 * 'xyz'", "'xyz'"},
    {"4 * ''", "''"},
    {"(1 << 30) * 'x'", "error@13: String too long."},
    // A long repeat is left to the run time.
    {"300000000 * 'ab'", "(300000000 * 'ab')"},
    {"1048577 * 'x'", "(1048577 * 'x')"},
    {"'x' * 3", "error@6: Wrong type of arguments to *."},
    {"1 / 4", "0.25"},
    {"1 / 0", "error@4: Division by 0."},
    {"'a' / 1", "error@6: Wrong type of arguments to /."},
    {"7 div 2", "3"},
    {"-7 div 2", "-3"},
    {"7.9 div 2.9", "3"},
    {"7 div 0.5", "error@6: Division by 0."},
    {"7 div 0", "error@6: Division by 0."},
    {"'a' div 1", "error@8: Wrong type of arguments to div."},
    {"7 mod 3", "1"},
    {"-7 mod 3", "-1"},
    {"7.5 mod 2", "1.5"},
    {"7 % -3", "1"},
    {"1 mod 0", "error@6: Modulo by 0."},
    {"'a' mod 1", "error@8: Wrong type of arguments to mod."},
    // The quotients that fit no int32: no trap, and a true remainder.
    {"-2147483648 div -1", "-2147483648"},
    {"-2147483648 mod -1", "0"},
    {"10000000000 mod 3", "1"},
    // Bitwise operators round their operands; shifts count modulo 32.
    {"2.5 | 0", "2"},
    {"3.5 | 0", "4"},
    {"6 & 3", "2"},
    {"6 ^ 3", "5"},
    {"1 << 33", "2"},
    {"1 << 31", "-2147483648"},
    {"-8 >> 1", "-4"},
    {"'a' | 1", "error@6: Wrong type of arguments for |."},
    {"'a' & 1", "error@6: Wrong type of arguments for &."},
    {"'a' ^ 1", "error@6: Wrong type of arguments for ^."},
    {"'a' << 1", "error@7: Wrong type of arguments for <<."},
    {"'a' >> 1", "error@7: Wrong type of arguments for >>."},
};
INSTANTIATE_TEST_SUITE_P(TreePass, FoldExpression, testing::ValuesIn(kExpressions));

using TreePassTest = CompileTest;

TEST_F(TreePassTest, FoldedNodesKeepTheirPositionAndOwnTheirStrings)
{
    ASSERT_EQ(Compile("a = 1 + (2 * 3)", FOLD), "{a#-6 = 7}");
    // The root is the statement list, its first child the assignment, and that one's second child
    // the assigned value.
    const CodeNode& value = m_Root.m_pChildren[0].m_pChildren[1];
    // The folded node takes the position of the leftmost operand, the 1 at offset 4, and not that
    // of the + at offset 6.
    EXPECT_EQ(value.m_Position, 4);
    EXPECT_EQ(value.m_ChildCount, 0);
    // A folded node has become a plain constant, so its former operands must be gone from it.
    EXPECT_EQ(value.m_pChildren, nullptr);

    // The next Compile fills m_Root anew, so the reference value must not be used from here on.
    ASSERT_EQ(Compile("'ab' + 'cd'", FOLD, true), "'abcd'");
    CodeNode copy = {};
    Code_Node_Copy(&copy, &m_Root);
    // The copy needs a string of its own: both nodes are released separately, and a shared pointer
    // would be freed twice.
    EXPECT_NE(copy.m_Value.string, m_Root.m_Value.string);
    EXPECT_STREQ(copy.m_Value.string, "abcd");
    Code_Node_Release(&copy);
}

// The failure comes from a product nested in a sum and an assignment, so the parts around it have
// to be dropped as well.
TEST_F(TreePassTest, AFailedPassLeavesNoTree)
{
    ASSERT_EQ(Compile("a = b + 'x' * 'y'", FOLD), "error@15: Wrong type of arguments to *.");
    EXPECT_EQ(m_Root.m_Kind, NODE_EMPTY);
    EXPECT_EQ(m_Root.m_pChildren, nullptr);
}

TEST_F(TreePassTest, TheLocalTableIsBoundedButRepeatsCostNothing)
{
    std::string names;
    // Builds "l0, l1, ..." with exactly kCodeMaxLocals different names, which fills the table to
    // its last entry.
    for (int i = 0; i < kCodeMaxLocals; ++i) names += (i ? ", l" : "l") + std::to_string(i);
    // With the table full, declaring l0 and l1 again still works because known names take no new
    // entry. Searching backwards from position 0 can match only at the start of the text, so npos
    // means that the result is no error.
    EXPECT_EQ(Compile("var " + names + "; l0 = 1; var l0, l1", FOLD).rfind("error@", 0), std::string::npos);
    const std::string tooMany = "var " + names + ", extra";
    // "extra" has five letters and ends the text, so size() - 5 is the offset of its first letter.
    EXPECT_EQ(Compile(tooMany, FOLD),
              "error@" + std::to_string(tooMany.size() - 5) + ": Too many local variables.");
    // The table is emptied for every pass.
    EXPECT_EQ(Compile("var a; a = 1", FOLD), "{var(a); a#-7 = 1}");
    // The compile just before declared a as a local; -6 here instead of -7 shows that the
    // declaration was not carried over.
    EXPECT_EQ(Compile("a = 1", FOLD), "{a#-6 = 1}");
}

// Values that do not fit an int32, NaN included, become INT32_MIN. The range is judged after
// rounding or truncating: 2147483647.4 rounds down and still fits, while 2147483647.5 rounds to
// 2147483648 and does not.
TEST(TreeOperators, ConversionsToInt32)
{
    EXPECT_EQ(Code_RoundToInt(2.5), 2);
    EXPECT_EQ(Code_RoundToInt(-2.5), -2);
    EXPECT_EQ(Code_RoundToInt(2147483647.4), 2147483647);
    EXPECT_EQ(Code_RoundToInt(2147483647.5), INT32_MIN);
    EXPECT_EQ(Code_RoundToInt(__builtin_nan("")), INT32_MIN);
    EXPECT_EQ(Code_TruncToInt(-7.9), -7);
    // Dropping the fraction leaves -2147483648, which is in range, so this INT32_MIN is a true
    // result.
    EXPECT_EQ(Code_TruncToInt(-2147483648.9), INT32_MIN);
    EXPECT_EQ(Code_TruncToInt(1e300), INT32_MIN);
}

TEST(TreeOperators, AFailureLeavesTheLeftValueAndAnUnknownOperatorIsInternal)
{
    // The error record is shared and keeps the first error until it is cleared, so one left by an
    // earlier test would hide the messages checked here.
    CodeTree_ClearError();
    ScriptValue left = {VALUE_REAL, nullptr, 4};
    const ScriptValue zero = {VALUE_REAL, nullptr, 0};
    EXPECT_FALSE(Code_BinaryOp(nullptr, 0, TOKEN_DIVIDE, &left, &zero));
    EXPECT_EQ(left.real, 4);
    // This call fails too, but the division's message stays in place until the record is cleared.
    EXPECT_FALSE(Code_BinaryOp(nullptr, 0, TOKEN_COMMA, &left, &zero));
    EXPECT_STREQ(CodeTree_LastError().m_Message, "Division by 0."); // only the first error is kept
    CodeTree_ClearError();
    EXPECT_FALSE(Code_BinaryOp(nullptr, 0, TOKEN_COMMA, &left, &zero));
    EXPECT_STREQ(CodeTree_LastError().m_Message, "Internal error: unknown binary operator.");
    CodeTree_ClearError();
    EXPECT_FALSE(Code_UnaryOp(nullptr, 0, TOKEN_TIMES, &left));
    EXPECT_STREQ(CodeTree_LastError().m_Message, "Internal error: unknown unary operator.");
    EXPECT_EQ(left.real, 4);
    // Leaves the record empty for whichever test runs next.
    CodeTree_ClearError();
}
} // namespace
