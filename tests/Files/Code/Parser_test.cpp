/*
 * Checks how source text becomes a syntax tree, by comparing a printed form of the tree, or the
 * error with its position, against expected strings. Two tables feed one parameterised test each,
 * one for whole programs and one for single expressions. The remaining tests look at what the
 * printed form leaves out: node positions, the state after a failure, the nesting limit and the
 * recorded error text. Most go through the fixture's Compile, which leaves its tree in m_Root; the
 * last two tests call the phases directly and release what those produce.
 */
#include "CompileFixture.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using vl_test::CompileTest;

// One row of either table. A single string covers both outcomes, so one comparison checks success
// and failure alike.
struct ParseCase
{
    const char* text;
    // A variable prints as name<instance>, so a.b.c becomes c<b<a<-6>>>, with the last name
    // outermost. Error positions are zero-based offsets into the text.
    const char* tree; // the printed tree, or "error@position: message"
};

// The two classes are empty but must stay separate: GoogleTest ties a table to a suite by class
// name, so a shared class would run each row through both grammars.
class ProgramTable : public CompileTest, public testing::WithParamInterface<ParseCase>
{
};
class ExpressionTable : public CompileTest, public testing::WithParamInterface<ParseCase>
{
};

TEST_P(ProgramTable, ParsesOrFailsWithItsMessage)
{
    EXPECT_EQ(Compile(GetParam().text, PARSE), GetParam().tree) << "text: " << GetParam().text;
}

// The third argument of Compile selects the expression grammar. The same text can then give
// another result: an empty text is EMPTY as a program but 0 as an expression.
TEST_P(ExpressionTable, ParsesOrFailsWithItsMessage)
{
    EXPECT_EQ(Compile(GetParam().text, PARSE, true), GetParam().tree) << "text: " << GetParam().text;
}

// Errors caused by a missing token at the end of the text lie past its last character: "if a" has
// 4 characters and fails at 7. A wrong argument count is reported at the closing parenthesis,
// hence 43 for the call with 17 arguments, while an unknown function is reported at its name. A
// semicolon after a statement is swallowed, but a leading one yields a nop. An else belongs to the
// nearest if.
const ParseCase kPrograms[] = {
    {"", "EMPTY"},
    {"{ a = 1 }", "{a<-6> = 1}"},
    {"begin a := 1 end", "{a<-6> = 1}"},
    {"{}", "{}"},
    {"a = 1;;; b = 2", "{a<-6> = 1; b<-6> = 2}"},
    {"; a = 1", "{nop; a<-6> = 1}"},
    {"if c ;", "{if(c<-6>, nop)}"},
    {"if a then b = 1 else b = 2", "{if(a<-6>, b<-6> = 1, b<-6> = 2)}"},
    {"if a if b c = 1 else c = 2", "{if(a<-6>, if(b<-6>, c<-6> = 1, c<-6> = 2))}"},
    {"while a do b += 1", "{while(a<-6>, b<-6> += 1)}"},
    {"do a -= 1 until a < 0", "{do(a<-6> -= 1, (a<-6> < 0))}"},
    {"for (i = 0; i < 3; i += 1) f(i)", "{for(i<-6> = 0, (i<-6> < 3), i<-6> += 1, f(i<-6>))}"},
    {"for (i = 0 i < 3 i += 1) {}", "{for(i<-6> = 0, (i<-6> < 3), i<-6> += 1, {})}"},
    {"repeat 3 a *= 2", "{repeat(3, a<-6> *= 2)}"},
    {"exit; break; continue", "{exit; break; continue}"},
    {"with (a) b = 1; with a do b = 2", "{with(a<-6>, b<-6> = 1); with(a<-6>, b<-6> = 2)}"},
    {"return a + 1", "{return((a<-6> + 1))}"},
    {"switch (a) { case 1: b = 1; break; default: b = 2 }",
     "{switch(a<-6>, case(1), b<-6> = 1, break, default, b<-6> = 2)}"},
    {"case 1: default:", "{case(1); default}"},
    {"var a, b c; globalvar g", "{var(a, b, c); globalvar(g)}"},
    {"var; a = 1", "{var(); a<-6> = 1}"},
    {"a.b.c = 1", "{c<b<a<-6>>> = 1}"},
    {"(a).b |= 1; c &= 2; d ^= 3; e /= 4", "{b<a<-6>> |= 1; c<-6> &= 2; d<-6> ^= 3; e<-6> /= 4}"},
    {"a[1] = a[1, 2] + a[] + a[1,]", "{a<-6>[1] = ((a<-6>[1,2] + a<-6>) + a<-6>[1])}"},
    {"'abc'.q[1] = 2", "{q<'abc'>[1] = 2}"},
    {"f(1,2,); f2(1, 2); f0()", "{f(1, 2); f2(1, 2); f0()}"},
    {"x = y", "{x<-6> = y<-6>}"},
    // Errors, each at its token.
    {"{ a = 1 };", "error@9: Program ends before end of the code."},
    {"{ a = 1 } b = 2", "error@10: Program ends before end of the code."},
    {"{ a = 1", "error@10: Symbol  } expected."},
    {"if a", "error@7: Unexpected end of code reached."},
    {"a", "error@4: Assignment operator expected."},
    {"a == 1", "error@2: Assignment operator expected."},
    {"1 = 2", "error@2: Variable name expected."},
    {"-a = 2", "error@3: Variable name expected."},
    {"a.f(1) = 2", "error@2: Variable name expected."},
    {"100001.x = 1", "error@7: Variable name expected."},
    {"f(1) = 2", "error@5: Unexpected symbol in expression."},
    {"do a = 1 b = 2", "error@9: Keyword until expected."},
    {"for a = 1", "error@4: Symbol ( expected."},
    {"for (a = 0; a < 1; a += 1 b = 1", "error@26: Symbol ) expected."},
    {"a = (1 + 2", "error@13: Symbol ) expected."},
    {"f(1 2)", "error@4: Symbol , or ) expected."},
    {"f(1,", "error@7: Symbol ) expected."},
    {"f(1", "error@6: Symbol ) expected."},
    {"f0(1)", "error@4: Wrong number of arguments to function or script."},
    {"f2(1)", "error@4: Wrong number of arguments to function or script."},
    {"f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)",
     "error@43: Wrong number of arguments to function or script."},
    {"a[1 2] = 0", "error@4: Symbol , or ] expected."},
    {"a[1", "error@6: Symbol ] expected."},
    {"a[1,2,3] = 0", "error@9: Only 1- and 2-dimensional arrays are supported."},
    {"var x", "error@4: Cannot redeclare a builtin variable."},
    {"globalvar a, y", "error@13: Cannot redeclare a builtin variable."},
    {"var a = 3", "error@6: Unexpected symbol in expression."},
    {"switch a b = 1", "error@9: Symbol {  expected."},
    {"switch a { case 1: b = 1", "error@27: Symbol  } expected."},
    {"case 1 a = 1", "error@7: Symbol : expected."},
    {"default a = 1", "error@8: Symbol : expected."},
    {"a = ;", "error@4: Unexpected symbol in expression."},
    {"a = 1 +", "error@10: Unexpected symbol in expression."},
    {"a = 1 + // no operand", "error@25: Unexpected symbol in expression."},
    {"foo(1)", "error@0: Unknown function or script: foo"},
};
INSTANTIATE_TEST_SUITE_P(Parser, ProgramTable, testing::ValuesIn(kPrograms));

// These rows pin down precedence. Operators of one level group from the left, and &&, || and ^^
// share a level, as do |, & and ^. Bit operators bind tighter than comparisons, so a | b == c is
// (a | b) == c, and + binds tighter than the shifts. Here = compares instead of assigning. Tokens
// after a complete expression are ignored: "1 2" gives 1.
const ParseCase kExpressions[] = {
    {"", "0"},
    {"1 2", "1"},
    {"a < b < c", "((a<-6> < b<-6>) < c<-6>)"},
    {"a = b", "(a<-6> = b<-6>)"},
    {"1 + 2 * 3", "(1 + (2 * 3))"},
    {"(a + b) * c", "((a<-6> + b<-6>) * c<-6>)"},
    {"-a.b", "(-b<a<-6>>)"},
    {"!a == b", "((!a<-6>) == b<-6>)"},
    {"not a and b or c xor d", "((((!a<-6>) && b<-6>) || c<-6>) ^^ d<-6>)"},
    {"a && b || c ^^ d", "(((a<-6> && b<-6>) || c<-6>) ^^ d<-6>)"},
    {"1 | 2 & 3 ^ 4", "(((1 | 2) & 3) ^ 4)"},
    {"1 << 2 + 3 >> 4", "((1 << (2 + 3)) >> 4)"},
    {"a div b mod c % d / e", "((((a<-6> div b<-6>) mod c<-6>) mod d<-6>) / e<-6>)"},
    {"a <> b != c == d", "(((a<-6> != b<-6>) != c<-6>) == d<-6>)"},
    {"a >= b <= c > d", "(((a<-6> >= b<-6>) <= c<-6>) > d<-6>)"},
    {"a | b == c", "((a<-6> | b<-6>) == c<-6>)"},
    {"- - ~+a", "(-(-(~(+a<-6>))))"},
    {"$10 + .5", "(16 + 0.5)"},
    {"0.3", "0.30000000000000004"},
    {"'a' + \"b\"", "('a' + 'b')"},
    {"f(a, f0())", "f(a<-6>, f0())"},
    {"(a).b.c[1]", "c<b<a<-6>>>[1]"},
    {"a +", "error@6: Unexpected symbol in expression."},
    {")", "error@0: Unexpected symbol in expression."},
};
// The prefix Parser can be used twice because the suite names differ. Rows are numbered by their
// index, so inserting one renames the tests after it.
INSTANTIATE_TEST_SUITE_P(Parser, ExpressionTable, testing::ValuesIn(kExpressions));

using ParserTest = CompileTest;

TEST_F(ParserTest, NodesCarryTheirTextPositions)
{
    // Statements other than assignments, calls and exit/break/continue take the
    // token after their keyword or brace.
    ASSERT_EQ(Compile("if a b = 1; exit", PARSE), "{if(a<-6>, b<-6> = 1); exit}");
    // Without an opening brace the root takes the first token of the text.
    EXPECT_EQ(m_Root.m_Position, 0);
    // This refers into the tree held by m_Root, so it must not be used after the next Compile.
    const CodeNode& ifNode = m_Root.m_pChildren[0];
    EXPECT_EQ(ifNode.m_Position, 3);
    EXPECT_EQ(ifNode.m_pChildren[1].m_Position, 5);  // the assignment
    EXPECT_EQ(m_Root.m_pChildren[1].m_Position, 12); // exit

    ASSERT_EQ(Compile("{ var a; f(a) }", PARSE), "{var(a); f(a<-6>)}");
    // With a brace the root takes the token behind it, here var at offset 2.
    EXPECT_EQ(m_Root.m_Position, 2);
    EXPECT_EQ(m_Root.m_pChildren[0].m_Position, 6);                // var: the token after the keyword
    EXPECT_EQ(m_Root.m_pChildren[0].m_pChildren[0].m_Position, 6); // its entry
    EXPECT_EQ(m_Root.m_pChildren[1].m_Position, 9);                // the call statement

    // Expressions: a binary node at its left operand's first token, a dotted
    // variable at its last name, the default instance at the token after a name.
    ASSERT_EQ(Compile("(a).b + -c", PARSE, true), "(b<a<-6>> + (-c<-6>))");
    // The left operand (a).b begins with its parenthesis, so the sum starts at 0 although the b
    // node itself is at 4.
    EXPECT_EQ(m_Root.m_Position, 0);
    const CodeNode& b = m_Root.m_pChildren[0];
    EXPECT_EQ(b.m_Position, 4);
    EXPECT_EQ(b.m_pChildren[0].m_Position, 1);
    // The default instance of a has no token of its own and takes the closing parenthesis at
    // offset 2.
    EXPECT_EQ(b.m_pChildren[0].m_pChildren[0].m_Position, 2);
    const CodeNode& neg = m_Root.m_pChildren[1];
    // A unary node sits at its operator and its operand one further on, at 9.
    EXPECT_EQ(neg.m_Position, 8);
    EXPECT_EQ(neg.m_pChildren[0].m_Position, 9);

    ASSERT_EQ(Compile("( 1 + 2)", PARSE, true), "(1 + 2)");
    // This parenthesis encloses the whole sum and is not part of the left operand, so the node
    // starts at the 1, at offset 2, and not at 0.
    EXPECT_EQ(m_Root.m_Position, 2);
    EXPECT_EQ(m_Root.m_pChildren[1].m_Position, 6);
}

TEST_F(ParserTest, AFailedParseLeavesNoTree)
{
    // The text fails late on purpose: the first argument and the bracketed sum have been parsed by
    // the time the operand of * is missing. The 18 characters put the end token at 21.
    EXPECT_EQ(Compile("a = f(1, (2 + 3) *", PARSE), "error@21: Unexpected symbol in expression.");
    // A failure leaves NODE_EMPTY, which differs from the NODE_EMPTY_PROGRAM of a successful parse
    // without statements.
    EXPECT_EQ(m_Root.m_Kind, NODE_EMPTY);
    EXPECT_EQ(m_Root.m_ChildCount, 0);
    EXPECT_EQ(m_Root.m_pChildren, nullptr);
}

// Joins n copies of the piece; zero or a negative n gives an empty string.
std::string Repeated(const std::string& piece, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

TEST_F(ParserTest, DeepNestingIsACompileErrorNotAStackOverflow)
{
    const std::string tooDeep = "error@";
    // The margin of 20 leaves room for the levels around the repeated part, such as the program,
    // the assignment and the literal.
    const int ok = kCodeMaxNesting - 20;
    const int deep = kCodeMaxNesting * 20;
    struct Case
    {
        std::string text;
        bool expectOk;
    };
    // Nesting counts in the tree, not just in the brackets. A chain such as 1 + 1 + 1 groups from
    // the left and gains a level per operator, and b.b.b gains one per dot, so both hit the limit
    // without a parenthesis. Where the text opens one call or index before the repeated part, deep
    // + 1 closers balance it.
    const Case cases[] = {
        {"a = " + Repeated("(", ok) + "1" + Repeated(")", ok), true},
        {"a = " + Repeated("(", deep) + "1" + Repeated(")", deep), false},
        {"a = 1" + Repeated(" + 1", ok), true},
        {"a = 1" + Repeated(" + 1", deep), false},
        {"a = 1" + Repeated(" * (1", deep) + Repeated(")", deep), false},
        {Repeated("if a ", ok) + "b = 1", true},
        {Repeated("if a ", deep) + "b = 1", false},
        {Repeated("{", deep) + Repeated("}", deep), false},
        {"a = " + Repeated("-", deep) + "1", false},
        {"a = b" + Repeated(".b", deep), false},
        {"a = f(" + Repeated("f(", deep) + Repeated(")", deep + 1), false},
        {"a = b[" + Repeated("b[", deep) + "1" + Repeated("]", deep + 1), false},
    };
    for (const Case& c : cases)
    {
        const std::string result = Compile(c.text, PARSE);
        // Accepted cases are only checked for not starting with an error, since their printed
        // trees are very long. The texts are cut to 40 characters in messages for the same reason.
        if (c.expectOk)
            EXPECT_EQ(result.rfind("error@", 0), std::string::npos) << c.text.substr(0, 40) << ": " << result;
        else
            EXPECT_NE(result.find("Code is nested too deeply."), std::string::npos) << c.text.substr(0, 40);
    }
}
} // namespace

namespace
{
using vl_test::CompileTest;
using ParserErrorTest = CompileTest;

TEST_F(ParserErrorTest, TheFirstErrorReachesTheRecorderWithLineAndColumn)
{
    CCode code("a = 1\nb = ", false);
    LexTokenList lexed = {};
    CodeTokenList tokens = {};
    CodeNode root = {};
    // Each phase consumes the output of the one before, so an assertion stops the test when one
    // fails.
    ASSERT_TRUE(Code_Phase1_Lex(&code, code.text, &lexed));
    ASSERT_TRUE(Code_Phase2_Classify(&code, &lexed, &tokens));
    EXPECT_FALSE(Code_Phase3_ParseProgram(&code, &tokens, &root));
    ASSERT_EQ(Code_Error_CompileFlag, 1);
    // The end token lies in the padding; the recorder clamps it to the text.
    EXPECT_STREQ(Code_Error_CompileText,
                 "Error in code at line 2:\n   b = \n\nat position 5: Unexpected symbol in expression.");

    // Each phase starts with the flag cleared.
    ASSERT_TRUE(Code_Phase3_ParseExpression(&code, &tokens, &root));
    // The same tokens pass as an expression: a = 1 is read as a comparison, and parsing stops
    // before b.
    EXPECT_EQ(Code_Error_CompileFlag, 0);
    Code_Node_Release(&root);
    Code_Phase1_Release(&lexed);
    Code_Phase2_Release(&tokens);
}
} // namespace

namespace
{
using HandMadeTokens = vl_test::CompileTest;

// The lists are built by hand because lexed text ends in an end token. The parser must then stop
// by the token count, and it gets no code object.
TEST_F(HandMadeTokens, AListWithoutItsEndTokenEndsWhereTheListEnds)
{
    CodeTokenList tokens = {};
    CodeNode root = {};
    EXPECT_TRUE(Code_Phase3_ParseProgram(nullptr, &tokens, &root));
    EXPECT_EQ(root.m_Kind, NODE_EMPTY_PROGRAM);
    EXPECT_TRUE(Code_Phase3_ParseExpression(nullptr, &tokens, &root));
    EXPECT_EQ(vl_test::Dump(root), "0");

    Code_TokenList_Add(&tokens, TOKEN_SEMICOLON, 0, nullptr, 0);
    Code_TokenList_Add(&tokens, TOKEN_SEMICOLON, 0, nullptr, 1);
    EXPECT_TRUE(Code_Phase3_ParseProgram(nullptr, &tokens, &root));
    // The first semicolon becomes the nop and the second is swallowed as its separator, so two
    // tokens give one statement.
    EXPECT_EQ(vl_test::Dump(root), "{nop}");

    // Releasing empties the list, so the same variable can be filled again.
    Code_Phase2_Release(&tokens);
    Code_TokenList_Add(&tokens, TOKEN_VARIABLE, Code_Variable_Find("a"), nullptr, 0);
    Code_TokenList_Add(&tokens, TOKEN_ASSIGN, 0, nullptr, 2);
    EXPECT_FALSE(Code_Phase3_ParseProgram(nullptr, &tokens, &root));
    EXPECT_STREQ(CodeTree_LastError().m_Message, "Unexpected symbol in expression.");
    // With no end token to point at, the error falls on the last token, the assignment at offset
    // 2.
    EXPECT_EQ(CodeTree_LastError().m_Position, 2);
    Code_Phase2_Release(&tokens);
    Code_Node_Release(&root);
}
} // namespace
