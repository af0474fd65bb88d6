/*
 * Turns the lexer's tokens into classified tokens, one for one and in the same order, until the
 * first error. Code_Phase2_Classify walks the input with one token of lookahead and appends each
 * result through Code_TokenList_Add, which grows the array and copies values. The list must start
 * zeroed or come from an earlier run, because it is released before use. After a failure it keeps
 * what was appended so far, so it still needs Code_Phase2_Release.
 */
#include "Files/Code/Code_Phase2.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Tree_Local.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"

#include <cstdio>

namespace
{
CodeConstantLookup s_ConstantLookup = nullptr;

// Digit by digit in double precision, as the language has always read its
// numbers (0.3 is 3 * 0.1, not the nearest double to 0.3).
double NumberValue(const char* text)
{
    double value = 0.0;
    double scale = 1.0;
    bool hex = false;
    bool fraction = false;
    for (const char* p = text; *p; ++p)
    {
        const int ch = static_cast<unsigned char>(*p);
        if (ch == '$')
            hex = true;
        else if (hex)
        {
            int d = ch - 48;
            if (ch >= 'A' && ch <= 'F') d = 10 + ch - 65;
            if (ch >= 'a' && ch <= 'f') d = 10 + ch - 97;
            value = value * 16 + d;
        }
        else if (ch == '.')
            fraction = true;
        else if (!fraction)
            value = (value * 10 + ch) - 48;
        else
        {
            // The scale shrinks before the digit is added: 2.25 goes from 2 to 2 + 2 * 0.1, then
            // adds 5 * 0.01.
            scale /= 10;
            value = (ch - 48) * scale + value;
        }
    }
    return value;
}
} // namespace

void Code_Phase2_SetConstantLookup(CodeConstantLookup lookup)
{
    s_ConstantLookup = lookup;
}

void Code_TokenList_Add(CodeTokenList* list, int32_t kind, int32_t id, const ScriptValue* value,
                        int32_t position)
{
    // Capacity goes 16, 32, 64 and so on. Growth may move the array, so a token pointer taken
    // before an append must not be used after it.
    if (list->m_Count == list->m_Capacity)
    {
        const int32_t capacity = list->m_Capacity < 16 ? 16 : list->m_Capacity * 2;
        list->m_pTokens = static_cast<CodeToken*>(
            VL_REALLOC(list->m_pTokens, static_cast<size_t>(capacity) * sizeof(CodeToken)));
        list->m_Capacity = capacity;
    }
    CodeToken& t = list->m_pTokens[list->m_Count++];
    t.m_Kind = kind;
    t.m_Id = id;
    t.m_Position = position;
    // The slot is raw memory, so it gets a valid value without a string first; Code_Phase2_Release
    // may then visit it even when no value was given.
    t.m_Value = ScriptValue{VALUE_REAL, nullptr, 0.0};
    if (value) ScriptValue_Copy(&t.m_Value, value);
}

void Code_Phase2_Release(CodeTokenList* list)
{
    for (int32_t i = 0; i < list->m_Count; ++i) ScriptValue_FreeString(&list->m_pTokens[i].m_Value);
    if (list->m_pTokens) VL_FREE(list->m_pTokens);
    list->m_pTokens = nullptr;
    list->m_Count = 0;
    list->m_Capacity = 0;
}

bool Code_Phase2_Classify(CCode* code, const LexTokenList* tokens, CodeTokenList* list)
{
    // The loop below tests the shared error state after each token, so an error left from an
    // earlier compile would stop it at once.
    CodeTree_ClearError();
    Code_Phase2_Release(list);
    for (int32_t i = 0; i < tokens->m_Count; ++i)
    {
        const LexToken& t = tokens->m_pTokens[i];
        switch (t.m_Kind)
        {
            case TOKEN_NAME:
            {
                // Only a "(" right after the name makes it a call. Otherwise the constant lookup
                // goes first, so a constant hides a variable of the same name.
                const bool call = i + 1 < tokens->m_Count && tokens->m_pTokens[i + 1].m_Kind == TOKEN_OPEN;
                ScriptValue value = {VALUE_REAL, nullptr, 0.0};
                int32_t id = -1;
                if (call)
                {
                    if (Code_Function_Find(t.m_pText, &id))
                        Code_TokenList_Add(list, TOKEN_FUNCTION, id, nullptr, t.m_Position);
                    else
                    {
                        char message[kCodeMaxNameLength + 64];
                        snprintf(message, sizeof(message), "Unknown function or script: %s", t.m_pText);
                        CodeTree_Error(code, t.m_Position, message);
                        Code_TokenList_Add(list, TOKEN_ERROR, 0, nullptr, t.m_Position);
                    }
                }
                else if (s_ConstantLookup && s_ConstantLookup(t.m_pText, &value))
                    Code_TokenList_Add(list, TOKEN_CONSTANT, 0, &value, t.m_Position);
                else
                    Code_TokenList_Add(list, TOKEN_VARIABLE, Code_Variable_Find(t.m_pText), nullptr,
                                       t.m_Position);
                break;
            }
            case TOKEN_NUMBER:
            {
                const ScriptValue value = {VALUE_REAL, nullptr, NumberValue(t.m_pText)};
                Code_TokenList_Add(list, TOKEN_CONSTANT, 0, &value, t.m_Position);
                break;
            }
            case TOKEN_STRING:
            {
                // This value only borrows the lexer's text; the append makes the copy that the
                // list owns.
                const ScriptValue value = {VALUE_STRING, t.m_pText, 0.0};
                Code_TokenList_Add(list, TOKEN_CONSTANT, 0, &value, t.m_Position);
                break;
            }
            default:
                Code_TokenList_Add(list, t.m_Kind, 0, nullptr, t.m_Position);
                break;
        }
        if (CodeTree_HasError()) return false;
    }
    return true;
}
