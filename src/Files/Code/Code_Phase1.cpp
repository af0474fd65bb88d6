/*
 * Cuts source text into a token list for the later compiler phases. The text is first copied into
 * a padded buffer shared by the whole module, then a loop skips blanks and comments, reads one
 * token at the shared read position and appends it, until the end token is stored or an error
 * stops it. Because buffer and position are file-wide state, only one text can be lexed at a time.
 * Token texts are separate copies owned by the list, so they outlive the buffer's next use.
 */
#include "Files/Code/Code_Phase1.h"

#include "Files/Code/Code_Tree_Local.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
// The text plus three blanks, kept between compiles and replaced only when too small.
char* s_pBuffer = nullptr;
int32_t s_BufferSize = 0;
int32_t s_Length = 0;   // text length + 3
int32_t s_Position = 0; // read position

struct Spelling
{
    const char* text;
    int32_t number;
};

// Keywords match exactly and only in lower case.
const Spelling kKeywords[] = {
    {"var", TOKEN_VAR},         {"if", TOKEN_IF},
    {"end", TOKEN_END},         {"else", TOKEN_ELSE},
    {"while", TOKEN_WHILE},     {"do", TOKEN_DO},
    {"for", TOKEN_FOR},         {"begin", TOKEN_BEGIN},
    {"then", TOKEN_THEN},       {"with", TOKEN_WITH},
    {"until", TOKEN_UNTIL},     {"repeat", TOKEN_REPEAT},
    {"exit", TOKEN_EXIT},       {"return", TOKEN_RETURN},
    {"break", TOKEN_BREAK},     {"continue", TOKEN_CONTINUE},
    {"switch", TOKEN_SWITCH},   {"case", TOKEN_CASE},
    {"default", TOKEN_DEFAULT}, {"and", TOKEN_AND},
    {"or", TOKEN_OR},           {"not", TOKEN_NOT},
    {"div", TOKEN_DIV},         {"mod", TOKEN_MOD},
    {"xor", TOKEN_XOR},         {"globalvar", TOKEN_GLOBALVAR},
};

// Tried before the one-character table, so "<=" becomes one token rather than "<" followed by "=".
const Spelling kTwoCharOperators[] = {
    {":=", TOKEN_ASSIGN},        {"+=", TOKEN_ASSIGN_PLUS},
    {"-=", TOKEN_ASSIGN_MINUS},  {"*=", TOKEN_ASSIGN_TIMES},
    {"/=", TOKEN_ASSIGN_DIVIDE}, {"&&", TOKEN_AND},
    {"&=", TOKEN_ASSIGN_AND},    {"||", TOKEN_OR},
    {"|=", TOKEN_ASSIGN_OR},     {"<=", TOKEN_LESS_EQUAL},
    {"<>", TOKEN_NOT_EQUAL},     {"<<", TOKEN_SHIFT_LEFT},
    {"==", TOKEN_EQUAL},         {"!=", TOKEN_NOT_EQUAL},
    {">=", TOKEN_GREATER_EQUAL}, {">>", TOKEN_SHIFT_RIGHT},
    {"^=", TOKEN_ASSIGN_XOR},    {"^^", TOKEN_XOR},
};

// A single "=" is always the assign token here, even inside a condition; only "==" gives
// TOKEN_EQUAL. Braces share their numbers with the words begin and end.
const Spelling kOneCharOperators[] = {
    {"!", TOKEN_NOT},        {"%", TOKEN_MOD},         {"&", TOKEN_BIT_AND}, {"(", TOKEN_OPEN},
    {")", TOKEN_CLOSE},      {"*", TOKEN_TIMES},       {"+", TOKEN_PLUS},    {",", TOKEN_COMMA},
    {"-", TOKEN_MINUS},      {".", TOKEN_DOT},         {"/", TOKEN_DIVIDE},  {":", TOKEN_COLON},
    {";", TOKEN_SEMICOLON},  {"<", TOKEN_LESS},        {"=", TOKEN_ASSIGN},  {">", TOKEN_GREATER},
    {"[", TOKEN_OPEN_INDEX}, {"]", TOKEN_CLOSE_INDEX}, {"^", TOKEN_BIT_XOR}, {"{", TOKEN_BEGIN},
    {"|", TOKEN_BIT_OR},     {"}", TOKEN_END},         {"~", TOKEN_BIT_NOT},
};

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Blanks, control characters and every byte from 128 up separate tokens.
bool IsSeparator(char c)
{
    // The signed cast makes the result independent of whether plain char is signed: byte 0xE9
    // becomes -23 and so counts as a separator.
    return static_cast<signed char>(c) <= 32;
}

// Lookahead past the end reads as NUL, which matches no operator, digit or comment mark, so
// callers need no bounds check of their own.
char At(int32_t pos)
{
    return pos < s_Length ? s_pBuffer[pos] : '\0';
}

char* CopyText(const char* start, int32_t length)
{
    char* s = static_cast<char*>(VL_ALLOC(static_cast<size_t>(length) + 1, false));
    memcpy(s, start, static_cast<size_t>(length));
    s[length] = '\0';
    return s;
}

void LoadBuffer(const char* text)
{
    const size_t textLength = text ? strlen(text) : 0;
    // Positions are int32 throughout the compiler.
    const int32_t length = textLength > 0x7FFFFF00u ? 0x7FFFFF00 : static_cast<int32_t>(textLength);
    // Four extra bytes hold three blanks and the terminator. The old contents are not needed, so
    // the buffer is freed and allocated anew instead of being resized.
    if (s_pBuffer == nullptr || s_BufferSize < length + 4)
    {
        if (s_pBuffer) VL_FREE(s_pBuffer);
        s_BufferSize = length + 4;
        s_pBuffer = static_cast<char*>(VL_ALLOC(static_cast<size_t>(s_BufferSize), false));
    }
    // The guard also keeps a null text, whose length is 0, away from memcpy.
    if (length > 0) memcpy(s_pBuffer, text, static_cast<size_t>(length));
    // Copying 4 bytes takes the literal's own NUL along. For "x=1" the length is 3, s_Length
    // becomes 6 and the NUL sits at index 6.
    memcpy(s_pBuffer + length, "   ", 4);
    s_Length = length + 3;
    s_Position = 0;
}

void SkipSeparatorsAndComments()
{
    for (;;)
    {
        if (s_Position >= s_Length) return;
        const char c = s_pBuffer[s_Position];
        if (IsSeparator(c))
        {
            ++s_Position;
        }
        else if (c == '/' && At(s_Position + 1) == '/')
        {
            while (s_Position < s_Length && s_pBuffer[s_Position] != '\r' && s_pBuffer[s_Position] != '\n')
                ++s_Position;
            ++s_Position; // the line end itself
        }
        else if (c == '/' && At(s_Position + 1) == '*')
        {
            // The search starts at the opening slash, so "/*/" is already a whole comment.
            int32_t p = s_Position;
            while (p < s_Length && !(s_pBuffer[p] == '*' && At(p + 1) == '/')) ++p;
            // A comment that is never closed swallows the rest of the text without an error.
            s_Position = p < s_Length ? p + 2 : s_Length;
        }
        else
        {
            return;
        }
    }
}

// Reads one token; false only on a name too long for the name buffer.
bool NextToken(CCode* code, LexToken* token)
{
    SkipSeparatorsAndComments();
    token->m_pText = nullptr;
    if (s_Position >= s_Length)
    {
        // Where reading stopped: a line comment at the end steps one past the padding.
        token->m_Kind = TOKEN_EOF;
        token->m_Position = s_Position;
        return true;
    }
    const int32_t start = s_Position;
    token->m_Position = start;
    const char c = s_pBuffer[start];
    const char next = At(start + 1);

    if (IsLetter(c))
    {
        int32_t p = start;
        while (p < s_Length && (IsLetter(s_pBuffer[p]) || IsDigit(s_pBuffer[p]))) ++p;
        const int32_t length = p - start;
        s_Position = p;
        if (length > kCodeMaxNameLength)
        {
            CodeTree_Error(code, start, "Name is too long.");
            token->m_Kind = TOKEN_ERROR;
            return false;
        }
        token->m_Kind = TOKEN_NAME;
        token->m_pText = CopyText(s_pBuffer + start, length);
        // These bounds are the shortest and longest keyword, "if" and "globalvar"; a keyword
        // outside them would never be recognised unless they change too. A match alters only the
        // kind, so the token still carries its text.
        if (length >= 2 && length <= 9)
        {
            for (const Spelling& k : kKeywords)
            {
                if (strcmp(k.text, token->m_pText) == 0)
                {
                    token->m_Kind = k.number;
                    break;
                }
            }
        }
        return true;
    }
    if (IsDigit(c) || (c == '.' && IsDigit(next)))
    {
        int32_t p = start;
        bool point = false;
        // A second point ends the number: "1.2.3" gives "1.2" and then ".3" as another number
        // token. A trailing point is kept, as in "5.".
        while (p < s_Length && (IsDigit(s_pBuffer[p]) || (s_pBuffer[p] == '.' && !point)))
        {
            if (s_pBuffer[p] == '.') point = true;
            ++p;
        }
        s_Position = p;
        token->m_Kind = TOKEN_NUMBER;
        token->m_pText = CopyText(s_pBuffer + start, p - start);
        return true;
    }
    if (c == '$')
    {
        int32_t p = start + 1;
        while (p < s_Length && IsHexDigit(s_pBuffer[p])) ++p;
        s_Position = p;
        token->m_Kind = TOKEN_NUMBER;
        // The text keeps its "$", which is how a hexadecimal number can be told from a decimal
        // one. A "$" with no digits after it still yields a number token with the text "$".
        token->m_pText = CopyText(s_pBuffer + start, p - start);
        return true;
    }
    if (c == '"' || c == '\'')
    {
        // No escapes; an unclosed string runs to the end, less the last padding blank.
        const int32_t first = start + 1;
        int32_t p = first;
        while (p < s_Length - 1 && s_pBuffer[p] != c) ++p;
        token->m_Kind = TOKEN_STRING;
        token->m_Position = first;
        token->m_pText = CopyText(s_pBuffer + first, p - first);
        // Steps over the closing quote. With an unclosed string p stopped at s_Length - 1, so this
        // lands on s_Length and the next token is the end. A text of a quote and ab thus gives
        // "ab" plus two blanks.
        s_Position = p + 1;
        return true;
    }
    for (const Spelling& op : kTwoCharOperators)
    {
        if (op.text[0] == c && op.text[1] == next)
        {
            token->m_Kind = op.number;
            token->m_pText = CopyText(op.text, 2);
            s_Position = start + 2;
            return true;
        }
    }
    for (const Spelling& op : kOneCharOperators)
    {
        if (op.text[0] == c)
        {
            token->m_Kind = op.number;
            token->m_pText = CopyText(op.text, 1);
            s_Position = start + 1;
            return true;
        }
    }
    // No error is recorded here; the calling loop sees the kind and reports "Unexpected symbol."
    // at this position. The text is still null, so dropping the token leaks nothing.
    token->m_Kind = TOKEN_ERROR;
    s_Position = start + 1;
    return true;
}

void Append(LexTokenList* list, const LexToken& token)
{
    if (list->m_Count == list->m_Capacity)
    {
        // Geometric growth keeps long scripts linear.
        const int32_t capacity = list->m_Capacity < 16 ? 16 : list->m_Capacity * 2;
        list->m_pTokens = static_cast<LexToken*>(
            VL_REALLOC(list->m_pTokens, static_cast<size_t>(capacity) * sizeof(LexToken)));
        list->m_Capacity = capacity;
    }
    // The struct is copied but its text is not, so from here on the list owns that memory and
    // Code_Phase1_Release frees it.
    list->m_pTokens[list->m_Count++] = token;
}
} // namespace

bool Code_Phase1_Lex(CCode* code, const char* text, LexTokenList* list)
{
    CodeTree_ClearError();
    // Releasing reads the count and pointer, so a list must be zeroed before its first use.
    Code_Phase1_Release(list);
    LoadBuffer(text);
    for (;;)
    {
        LexToken token;
        // On either failure the tokens read so far stay in the list, without an end token, until
        // it is released or lexed into again.
        if (!NextToken(code, &token)) return false;
        if (token.m_Kind == TOKEN_ERROR)
        {
            CodeTree_Error(code, token.m_Position, "Unexpected symbol.");
            return false;
        }
        Append(list, token);
        if (token.m_Kind == TOKEN_EOF) return true;
    }
}

void Code_Phase1_Release(LexTokenList* list)
{
    for (int32_t i = 0; i < list->m_Count; ++i)
        if (list->m_pTokens[i].m_pText) VL_FREE(list->m_pTokens[i].m_pText);
    if (list->m_pTokens) VL_FREE(list->m_pTokens);
    list->m_pTokens = nullptr;
    list->m_Count = 0;
    list->m_Capacity = 0;
}

void Code_Phase1_Free()
{
    // Clearing the pointer and size afterwards lets a later lex simply allocate a new buffer.
    if (s_pBuffer) VL_FREE(s_pBuffer);
    s_pBuffer = nullptr;
    s_BufferSize = 0;
    s_Length = 0;
    s_Position = 0;
}
