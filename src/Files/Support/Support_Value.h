// The script value: every datum of game code, and what the data structures,
// the variable lists and the saved games hold.
#pragma once

#include <cstdint>

class CStream;

// Kinds a ScriptValue holds.
constexpr int32_t VALUE_REAL = 0;
constexpr int32_t VALUE_STRING = 1;
// Marks a real in a data-structure value as the handle of a nested list or map
// (decoded JSON): the kind is the mark alone, the real is the handle. Readers
// that know no marks see a real.
constexpr int32_t VALUE_LIST_MARK = 0x40000000;
constexpr int32_t VALUE_MAP_MARK = static_cast<int32_t>(0x80000000u);
inline bool ScriptValue_IsReference(int32_t kind)
{
    return kind == VALUE_LIST_MARK || kind == VALUE_MAP_MARK;
}

// One value, passed by address; no constructor so that arrays of them are plain memory.
struct ScriptValue
{
    int32_t kind; // VALUE_REAL or VALUE_STRING
    char*
        string;  // managed NUL-terminated UTF-8 text owned by the value, or null; only meaningful for strings
    double real; // the number of a real value
};

// Frees the string of a string value (a real value is left alone).
void ScriptValue_FreeString(ScriptValue* v);
// dest gets kind, real and its own copy of source's string. dest's old string is not freed.
void ScriptValue_Copy(ScriptValue* dest, const ScriptValue* source);
// Stream form: int32 kind, double real, string (length 0 for none).
void ScriptValue_Save(const ScriptValue* v, CStream* s);
void ScriptValue_Load(ScriptValue* v, CStream* s); // frees v's old string first
