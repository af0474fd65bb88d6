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
    EXPECT_FALSE(CodeTree_HasError());
}

const LexCase kLexCases[] = {
    // Separators and comments.
    {"", "eof@3"},
    {"x=1//comment\ny=2", "n:x@0 101@1 1:1@2 n:y@13 101@14 1:2@15 eof@19"},
    {"x=1//comment", "n:x@0 101@1 1:1@2 eof@15"},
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
    const std::string longest(kCodeMaxNameLength, 'a');
    bool ok = false;
    EXPECT_EQ(Lex("x " + longest, &ok), "n:x@0 n:" + longest + "@2 eof@" + std::to_string(504));
    EXPECT_TRUE(ok);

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
    EXPECT_EQ(Lex("c//x"), "n:c@0 eof@7");
    Code_Phase1_Free();
    EXPECT_EQ(Lex("d"), "n:d@0 eof@4");
}
} // namespace
