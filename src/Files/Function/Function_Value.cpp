/*
 * Keeps a script value's string in a block the value owns: setting text copies it there, replacing
 * the block only when it is missing or too small, while Function_SetOwnedString takes over the
 * caller's block without a copy.
 */
#include "Files/Function/Function_Value.h"

#include "Files/Function/Function_Local.h"

#include "Files/Code/Code_TreeOperators.h"
#include "Platform/MemoryManager.h"

#include <cstring>

int32_t ScriptValue_RoundToInt(double v)
{
    return Code_RoundToInt(v);
}

void ScriptValue_SetString(ScriptValue* v, const char* text)
{
    v->kind = VALUE_STRING;
    if (!text)
    {
        MemoryManager::Free(v->string);
        v->string = nullptr;
        return;
    }
    size_t size = std::strlen(text) + 1;
    // The text may be the value's own block; leaving here avoids copying it onto itself. The size
    // counts the closing zero, so "abc" needs 4 bytes.
    if (v->string == text) return;
    if (!v->string || static_cast<size_t>(MemoryManager::GetSize(v->string)) < size)
    {
        MemoryManager::Free(v->string);
        v->string = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    }
    std::memcpy(v->string, text, size);
}

const char* ScriptValue_Text(const ScriptValue* v)
{
    return v->kind == VALUE_STRING && v->string ? v->string : "";
}

void Function_SetCopy(ScriptValue* result, const ScriptValue* value)
{
    if (value->kind == VALUE_STRING)
    {
        ScriptValue_SetString(result, value->string);
        result->real = value->real;
        return;
    }
    Function_SetReal(result, value->real);
}

void Function_SetOwnedString(ScriptValue* result, char* block)
{
    ScriptValue_FreeString(result);
    result->kind = VALUE_STRING;
    result->string = block;
}
