// Script values for the data-structure tests: owned reals and strings, a readable
// form of a slot, and texts taken from the containers' managed blocks.
#pragma once

#include "Files/Base/Base.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <string>

namespace ds_test
{
// A value the test owns; converts to the pointer the containers take.
struct Val
{
    ScriptValue v;
    Val(double r) : v{VALUE_REAL, nullptr, r} {}
    Val(const char* s) : v{VALUE_STRING, VL_STRDUP(s), 0} {}
    static Val NoText()
    {
        Val x(0.0);
        x.v.kind = VALUE_STRING;
        return x;
    }
    Val(const Val& o) : v{o.v.kind, o.v.string ? VL_STRDUP(o.v.string) : nullptr, o.v.real} {}
    Val& operator=(const Val&) = delete;
    ~Val() { ScriptValue_FreeString(&v); }
    operator const ScriptValue*() const { return &v; }
};

// "r:1.5", "s:abc", "s:<none>" for a string without text, "null" for no slot.
inline std::string Show(const ScriptValue* v)
{
    if (!v) return "null";
    if (v->kind == VALUE_STRING) return v->string ? "s:" + std::string(v->string) : "s:<none>";
    char buf[64];
    std::snprintf(buf, sizeof buf, "r:%.17g", v->real);
    return buf;
}

// Takes a managed text and frees it.
inline std::string Take(char* text)
{
    std::string s = text ? text : "<null>";
    VL_FREE(text);
    return s;
}
} // namespace ds_test
