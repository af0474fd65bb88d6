// Compiler phase 1, the lexer: cuts source text into tokens with their byte
// positions. The token numbers double as the operator codes of the syntax
// tree and of the value operators.
#pragma once

#include <cstdint>

class CCode;

// Token kinds of phase 1 and the token numbers shared by every later phase.
enum TokenNumber : int32_t
{
    TOKEN_EOF = -2,
    TOKEN_ERROR = -1,
    TOKEN_NAME = 0,
    TOKEN_NUMBER = 1,
    TOKEN_STRING = 2,

    TOKEN_BEGIN = 11, // { begin
    TOKEN_END = 12,   // } end
    TOKEN_IF = 13,
    TOKEN_THEN = 14,
    TOKEN_ELSE = 15,
    TOKEN_WHILE = 16,
    TOKEN_DO = 17,
    TOKEN_FOR = 18,
    TOKEN_UNTIL = 19,
    TOKEN_REPEAT = 20,
    TOKEN_EXIT = 21,
    TOKEN_BREAK = 22,
    TOKEN_CONTINUE = 23,
    TOKEN_WITH = 24,
    TOKEN_RETURN = 25,
    TOKEN_SWITCH = 26,
    TOKEN_CASE = 27,
    TOKEN_DEFAULT = 28,
    TOKEN_VAR = 29,
    TOKEN_GLOBALVAR = 30,

    TOKEN_ASSIGN = 101,      // = :=
    TOKEN_ASSIGN_PLUS = 102, // +=
    TOKEN_ASSIGN_MINUS = 103,
    TOKEN_ASSIGN_TIMES = 104,
    TOKEN_ASSIGN_DIVIDE = 105,
    TOKEN_OPEN = 106,  // (
    TOKEN_CLOSE = 107, // )
    TOKEN_SEMICOLON = 108,
    TOKEN_COMMA = 109,
    TOKEN_OPEN_INDEX = 110,  // [
    TOKEN_CLOSE_INDEX = 111, // ]
    TOKEN_DOT = 112,
    TOKEN_COLON = 113,
    TOKEN_ASSIGN_OR = 114,  // |=
    TOKEN_ASSIGN_AND = 115, // &=
    TOKEN_ASSIGN_XOR = 116, // ^=

    TOKEN_AND = 201, // && and
    TOKEN_OR = 202,  // || or
    TOKEN_NOT = 203, // ! not
    TOKEN_LESS = 204,
    TOKEN_LESS_EQUAL = 205,
    TOKEN_EQUAL = 206,     // ==
    TOKEN_NOT_EQUAL = 207, // != <>
    TOKEN_GREATER_EQUAL = 208,
    TOKEN_GREATER = 209,
    TOKEN_PLUS = 210,
    TOKEN_MINUS = 211,
    TOKEN_TIMES = 212,
    TOKEN_DIVIDE = 213,
    TOKEN_DIV = 214,
    TOKEN_MOD = 215, // mod %
    TOKEN_XOR = 216, // ^^ xor
    TOKEN_BIT_OR = 217,
    TOKEN_BIT_AND = 218,
    TOKEN_BIT_XOR = 219,
    TOKEN_BIT_NOT = 220, // ~
    TOKEN_SHIFT_LEFT = 221,
    TOKEN_SHIFT_RIGHT = 222,
};

// Longest name the lexer accepts; a longer one is a compile error.
constexpr int32_t kCodeMaxNameLength = 499;

struct LexToken
{
    int32_t m_Kind;     // token number, or TOKEN_NAME/NUMBER/STRING/ERROR/EOF
    char* m_pText;      // managed: name, number text, string contents, spelling; null for end and error
    int32_t m_Position; // byte offset of the first character (for a string: after the quote)
};

struct LexTokenList
{
    int32_t m_Count;     // tokens in use; 0
    int32_t m_Capacity;  // tokens allocated; 0
    LexToken* m_pTokens; // managed array; null
};

// Lexes text (null counts as the empty text). Compile errors are recorded
// against code; on success the list ends with the end token. The list is
// emptied first.
bool Code_Phase1_Lex(CCode* code, const char* text, LexTokenList* list);
// Frees every token's text and the array; the list becomes empty.
void Code_Phase1_Release(LexTokenList* list);
// Frees the lexer's reusable text buffer (shutdown).
void Code_Phase1_Free();
