/*
 * Tests the first two stages of compilation by printing their token lists as short strings and
 * comparing those with expected ones. Source text goes through Code_Phase1_Lex into a list of raw
 * tokens with positions, and Code_Phase2_Classify turns that list into constants, functions and
 * variables. A failing stage returns false and leaves its message and position in an error record
 * that CodeTree_LastError reads. Lists start zeroed, may be filled again, and are given back with
 * the release call of their own stage.
 */
#include "CompileFixture.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Tree_Local.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Tokens as "kind@position", with the text for names, numbers and strings
// ("n:x@0", "1:12@2", "s:abc@5"); keywords and operators by number only.
std::string Lex(const std::string& text, bool* ok = nullptr)
{
    LexTokenList list = {};
    const bool result = Code_Phase1_Lex(nullptr, text.c_str(), &list);
    if (ok) *ok = result;
    std::string out;
    for (int32_t i = 0; i < list.m_Count; ++i)
    {
        const LexToken& t = list.m_pTokens[i];
        if (!out.empty()) out += " ";
        switch (t.m_Kind)
        {
            case TOKEN_NAME:
                out += std::string("n:") + t.m_pText;
                break;
            case TOKEN_NUMBER:
                out += std::string("1:") + t.m_pText;
                break;
            case TOKEN_STRING:
                out += std::string("s:") + t.m_pText;
                break;
            case TOKEN_EOF:
                out += "eof";
                break;
            default:
                out += std::to_string(t.m_Kind);
        }
        out += "@" + std::to_string(t.m_Position);
    }
    Code_Phase1_Release(&list);
    return out;
}

struct LexCase
{
    const char* text;
    const char* tokens;
};

class LexerTable : public testing::TestWithParam<LexCase>
{
};

TEST_P(LexerTable, GivesTheTokensWithTheirPositions)
{
    bool ok = false;
    EXPECT_EQ(Lex(GetParam().text, &ok), GetParam().tokens) << "text: " << GetParam().text;
    EXPECT_TRUE(ok);
    // Success must also leave the shared error record empty, whatever an earlier run put there.
    EXPECT_FALSE(CodeTree_HasError());
}

const LexCase kLexCases[] = {
    // Separators and comments.
    {"", "eof@3"},
    {"x=1//comment\ny=2", "n:x@0 101@1 1:1@2 n:y@13 101@14 1:2@15 eof@19"},
    // The end token sits where reading stopped: past the blank that ends the comment.
    {"x=1//comment", "n:x@0 101@1 1:1@2 eof@16"},
    {"x//c\r\ny", "n:x@0 n:y@6 eof@10"},
    {"/*/x = 1", "n:x@3 101@5 1:1@7 eof@11"},
    {"a/**/b", "n:a@0 n:b@5 eof@9"},
    {"a /* never closed\n b = 2", "n:a@0 eof@27"},
    {"a\t\x01\xC3\xA9z", "n:a@0 n:z@5 eof@9"},
    // Names and keywords: lower case only, 2 to 9 characters.
    {"IF x then", "n:IF@0 n:x@3 14@5 eof@12"},
    {"Begin begin end", "n:Begin@0 11@6 12@12 eof@18"},
    {"continue continuex globalvar", "23@0 n:continuex@9 30@19 eof@31"},
    {"var if else while do for then with until repeat exit return break",
     "29@0 13@4 15@7 16@12 17@18 18@21 14@25 24@30 19@35 20@41 21@48 25@53 22@60 eof@68"},
    {"switch case default and or not div mod xor",
     "26@0 27@7 28@12 201@20 202@24 203@27 214@31 215@35 216@39 eof@45"},
    {"_a1 a_2 i", "n:_a1@0 n:a_2@4 n:i@8 eof@12"},
    // Numbers: digits and one point; no exponent; hexadecimal after "$".
    {"12 1.5 .5 3.", "1:12@0 1:1.5@3 1:.5@7 1:3.@10 eof@15"},
    {"1.2.3", "1:1.2@0 1:.3@3 eof@8"},
    {"1e5", "1:1@0 n:e5@1 eof@6"},
    {"x=$FF", "n:x@0 101@1 1:$FF@2 eof@8"},
    {"$", "1:$@0 eof@4"},
    {"$1g", "1:$1@0 n:g@2 eof@6"},
    {"a.b", "n:a@0 112@1 n:b@2 eof@6"},
    // Strings: no escapes; the position is after the opening quote.
    {"'it''s'", "s:it@1 s:s@5 eof@10"},
    {"\"a'b\"", "s:a'b@1 eof@8"},
    {"'a\nb'", "s:a\nb@1 eof@8"},
    {"''", "s:@1 eof@5"},
    {"'\xC3\xA9'", "s:\xC3\xA9@1 eof@7"},
    // An unclosed string keeps two of the three padding blanks.
    {"x='abc", "n:x@0 101@1 s:abc  @3 eof@9"},
    // Operators: two characters before one.
    {"a<>b a< >b", "n:a@0 207@1 n:b@3 n:a@5 204@6 209@8 n:b@9 eof@13"},
    {":= += -= *= /= && &= || |= <= << == != >= >> ^= ^^",
     "101@0 102@3 103@6 104@9 105@12 201@15 115@18 202@21 114@24 205@27 221@30 206@33 207@36 208@39 222@42 "
     "116@45 216@48 eof@53"},
    {"! % & ( ) * + , - . / : ; < = > [ ] ^ { | } ~",
     "203@0 215@2 218@4 106@6 107@8 212@10 210@12 109@14 211@16 112@18 213@20 113@22 108@24 204@26 101@28 "
     "209@30 110@32 111@34 219@36 11@38 217@40 12@42 220@44 eof@48"},
    {"x<=>y", "n:x@0 205@1 209@3 n:y@4 eof@8"},
    {"a/b", "n:a@0 213@1 n:b@2 eof@6"},
    {"a===b", "n:a@0 206@1 101@3 n:b@4 eof@8"},
};

INSTANTIATE_TEST_SUITE_P(Lexer, LexerTable, testing::ValuesIn(kLexCases));

TEST(Lexer, ACharacterThatStartsNoTokenIsUnexpected)
{
    for (const char* c : {"#", "?", "@", "`", "\\"})
    {
        // The bad character stands at offset 6, after "x = 1" and a blank, and the reported
        // position has to point at it.
        const std::string text = std::string("x = 1 ") + c + " y";
        bool ok = true;
        Lex(text, &ok);
        EXPECT_FALSE(ok) << c;
        const CodeCompileError& e = CodeTree_LastError();
        EXPECT_TRUE(e.m_Set);
        EXPECT_STREQ(e.m_Message, "Unexpected symbol.");
        EXPECT_EQ(e.m_Position, 6) << c;
    }
    // A good run clears the error of the previous one.
    bool ok = false;
    Lex("x", &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(CodeTree_HasError());
}

TEST(Lexer, NamesFitTheNameBuffer)
{
    // The name starts at 2 and three added blanks follow it, so an end token at 504 means a length
    // of 499. The literal therefore also holds kCodeMaxNameLength to that value.
    const std::string longest(kCodeMaxNameLength, 'a');
    bool ok = false;
    EXPECT_EQ(Lex("x " + longest, &ok), "n:x@0 n:" + longest + "@2 eof@" + std::to_string(504));
    EXPECT_TRUE(ok);

    // One character more fails, and the position is where the name starts, not where it grew too
    // long.
    Lex("x " + longest + "b", &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(CodeTree_LastError().m_Message, "Name is too long.");
    EXPECT_EQ(CodeTree_LastError().m_Position, 2);
}

TEST(Lexer, NullTextIsTheEmptyText)
{
    LexTokenList list = {};
    ASSERT_TRUE(Code_Phase1_Lex(nullptr, nullptr, &list));
    ASSERT_EQ(list.m_Count, 1);
    EXPECT_EQ(list.m_pTokens[0].m_Kind, TOKEN_EOF);
    EXPECT_EQ(list.m_pTokens[0].m_pText, nullptr);
    Code_Phase1_Release(&list);
}

TEST(Lexer, LongTextAfterShortReusesNothingStale)
{
    // The padded buffer grows for a longer text and is reused for a shorter one.
    std::string big;
    // Each statement gives four tokens: name, assignment, number and semicolon. With the end token
    // that makes 8001, and the last name is token 4 * 1999 = 7996.
    for (int i = 0; i < 2000; ++i) big += "a" + std::to_string(i) + "=" + std::to_string(i) + ";";
    LexTokenList list = {};
    ASSERT_TRUE(Code_Phase1_Lex(nullptr, big.c_str(), &list));
    EXPECT_EQ(list.m_Count, 2000 * 4 + 1);
    EXPECT_STREQ(list.m_pTokens[4 * 1999].m_pText, "a1999");
    // Lexing again empties the list first.
    ASSERT_TRUE(Code_Phase1_Lex(nullptr, "b", &list));
    EXPECT_EQ(list.m_Count, 2);
    EXPECT_STREQ(list.m_pTokens[0].m_pText, "b");
    Code_Phase1_Release(&list);
    // Remains of the long text behind the comment would show up here as extra tokens.
    EXPECT_EQ(Lex("c//x"), "n:c@0 eof@8");
    // Lexing has to work again after the free, with no separate call to set it up.
    Code_Phase1_Free();
    EXPECT_EQ(Lex("d"), "n:d@0 eof@4");
}
} // namespace

namespace
{
using vl_test::CompileTest;
using ClassifierTest = CompileTest;

// Classified tokens as "kind:id", "k:value" for constants, by number otherwise.
std::string Classify(const std::string& text, bool* ok = nullptr)
{
    LexTokenList lexed = {};
    CodeTokenList tokens = {};
    // The classifier runs only if lexing worked. Otherwise tokens stays zeroed, the loop does
    // nothing and the returned string is empty.
    bool result =
        Code_Phase1_Lex(nullptr, text.c_str(), &lexed) && Code_Phase2_Classify(nullptr, &lexed, &tokens);
    if (ok) *ok = result;
    std::string out;
    for (int32_t i = 0; i < tokens.m_Count; ++i)
    {
        const CodeToken& t = tokens.m_pTokens[i];
        if (!out.empty()) out += " ";
        // Strings get quotes so that a text like 12 cannot pass for the number. A function's id is
        // used straight as an index into g_FunctionTable, so the texts here may call functions
        // from that table but no scripts, whose ids start far higher. Variables with ids from
        // kScriptVariableBase up are the script's own; lower ids are built-in.
        if (t.m_Kind == TOKEN_CONSTANT)
            out += t.m_Value.kind == VALUE_STRING ? "k:'" + std::string(t.m_Value.string) + "'"
                                                  : "k:" + vl_test::Number(t.m_Value.real);
        else if (t.m_Kind == TOKEN_FUNCTION)
            out += std::string("fn:") + g_FunctionTable[t.m_Id].name;
        else if (t.m_Kind == TOKEN_VARIABLE)
            out += std::string(t.m_Id < kScriptVariableBase ? "builtin:" : "var:") +
                   Code_Variable_GetName(t.m_Id);
        else
            out += std::to_string(t.m_Kind);
        out += "@" + std::to_string(t.m_Position);
    }
    Code_Phase1_Release(&lexed);
    Code_Phase2_Release(&tokens);
    return out;
}

TEST_F(ClassifierTest, NamesNumbersAndStringsBecomeWhatTheyStandFor)
{
    // A name is a function where a parenthesis follows, even after a blank, so f is fn:f in one
    // row and var:f in the next. Hexadecimal $1A1 is 256 + 160 + 1 = 417, and a lone $ is 0. The
    // text 0.3 gives the double of 3 * 0.1, not the one nearest to 0.3, so a correctly rounding
    // library parser would fail this row.
    const struct
    {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"f(x) + f0 (1)", "fn:f@0 106@1 builtin:x@2 107@3 210@5 fn:f0@7 106@10 k:1@11 107@12 -2@16"},
        {"f + self.obj", "var:f@0 210@2 k:-1@4 112@8 k:3@9 -2@15"},
        {"greeting = 'hi' + \"\"", "k:'text'@0 101@9 k:'hi'@12 210@16 k:''@19 -2@23"},
        {"$FF $ff $ .5 3. 12 0.3",
         "k:255@0 k:255@4 k:0@8 k:0.5@10 k:3@13 k:12@16 k:0.30000000000000004@19 -2@25"},
        {"$1A1 12.25", "k:417@0 k:12.25@5 -2@13"},
        {"{ var a; }", "11@0 29@2 var:a@6 108@7 12@9 -2@13"},
    };
    for (const auto& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(Classify(c.text, &ok), c.tokens) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
}

TEST_F(ClassifierTest, TheSameNameHasTheSameIdInEveryCompile)
{
    LexTokenList lexed = {};
    CodeTokenList first = {};
    CodeTokenList second = {};
    ASSERT_TRUE(Code_Phase1_Lex(nullptr, "shared_name", &lexed));
    ASSERT_TRUE(Code_Phase2_Classify(nullptr, &lexed, &first));
    // The first classified list stays alive while the lexer's list is filled again, so the ids of
    // both compiles can be compared. In the second text shared_name is token 2, after the other
    // name and the plus.
    ASSERT_TRUE(Code_Phase1_Lex(nullptr, "other_name + shared_name", &lexed));
    ASSERT_TRUE(Code_Phase2_Classify(nullptr, &lexed, &second));
    EXPECT_GE(first.m_pTokens[0].m_Id, kScriptVariableBase);
    EXPECT_EQ(second.m_pTokens[2].m_Id, first.m_pTokens[0].m_Id);
    EXPECT_NE(second.m_pTokens[0].m_Id, first.m_pTokens[0].m_Id);
    EXPECT_EQ(Code_Variable_Find("shared_name"), first.m_pTokens[0].m_Id);
    Code_Phase1_Release(&lexed);
    Code_Phase2_Release(&first);
    Code_Phase2_Release(&second);
}

TEST_F(ClassifierTest, AnUnknownFunctionStopsTheClassifier)
{
    bool ok = true;
    // The list ends at the unknown name, marked -1 at offset 7; the tokens before it are kept, and
    // b = 3 is not classified.
    EXPECT_EQ(Classify("a = 1; nosuch(2); b = 3", &ok), "var:a@0 101@2 k:1@4 108@5 -1@7");
    EXPECT_FALSE(ok);
    EXPECT_STREQ(CodeTree_LastError().m_Message, "Unknown function or script: nosuch");
    EXPECT_EQ(CodeTree_LastError().m_Position, 7);
    // Names are exact: F is not f.
    Classify("F(1)", &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(CodeTree_LastError().m_Message, "Unknown function or script: F");
    // Without the parenthesis the name is a new script variable.
    EXPECT_EQ(Classify("nosuch", &ok), "var:nosuch@0 -2@9");
    EXPECT_TRUE(ok);
}
} // namespace
