// Compiler phase 2, the classifier: names become calls, constants or
// variables; numbers and strings become constant values.
#pragma once

#include "Files/Code/Code_Phase1.h"
#include "Files/Support/Support_Value.h"

#include <cstdint>

class CCode;

// Kinds a classified token adds to the token numbers of phase 1.
constexpr int32_t TOKEN_CONSTANT = 5;
constexpr int32_t TOKEN_FUNCTION = 6;
constexpr int32_t TOKEN_VARIABLE = 7;

struct CodeToken
{
    int32_t m_Kind;      // TOKEN_CONSTANT/FUNCTION/VARIABLE/ERROR, else the phase-1 kind
    int32_t m_Id;        // function index of a call, variable id of a variable; 0
    ScriptValue m_Value; // a constant's value, its string owned by the token; real 0
    int32_t m_Position;  // byte offset of the phase-1 token
};

struct CodeTokenList
{
    int32_t m_Count;      // tokens in use; 0
    int32_t m_Capacity;   // tokens allocated; 0
    CodeToken* m_pTokens; // managed array; null
};

// Appends a token (kind, id, a copy of value or real 0, position).
void Code_TokenList_Add(CodeTokenList* list, int32_t kind, int32_t id, const ScriptValue* value,
                        int32_t position);
// Frees every token's string and the array; the list becomes empty.
void Code_Phase2_Release(CodeTokenList* list);

// Classifies the tokens of phase 1 into list (emptied first). Compile errors
// are recorded against code; false stops at the first one.
bool Code_Phase2_Classify(CCode* code, const LexTokenList* tokens, CodeTokenList* list);

// The lookup of resource names and constants, until the constants module
// provides it: fills out with the value (its string still the table's; the
// classifier copies it) and returns true, or false for an unknown name. With
// no lookup installed every name is unknown.
using CodeConstantLookup = bool (*)(const char* name, ScriptValue* out);
void Code_Phase2_SetConstantLookup(CodeConstantLookup lookup);
