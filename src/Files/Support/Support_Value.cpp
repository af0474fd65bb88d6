/*
 * Manages by hand the string that a plain ScriptValue owns, and moves values through a CStream in
 * one fixed order of kind, real and string, so saving and loading must change together.
 */
#include "Files/Support/Support_Value.h"

#include "Files/Base/Base.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

void ScriptValue_FreeString(ScriptValue* v)
{
    if (v->kind == VALUE_STRING && v->string != nullptr)
    {
        VL_FREE(v->string);
        v->string = nullptr;
    }
}

void ScriptValue_Copy(ScriptValue* dest, const ScriptValue* source)
{
    dest->kind = source->kind;
    dest->real = source->real;
    dest->string =
        (source->kind == VALUE_STRING && source->string != nullptr) ? VL_STRDUP(source->string) : nullptr;
}

void ScriptValue_Save(const ScriptValue* v, CStream* s)
{
    s->WriteInteger(v->kind);
    s->WriteReal(v->real);
    s->WriteString(v->kind == VALUE_STRING ? v->string : nullptr);
}

void ScriptValue_Load(ScriptValue* v, CStream* s)
{
    ScriptValue_FreeString(v);
    v->kind = s->ReadInteger();
    v->real = s->ReadReal();
    // Any text is read whatever the kind, which keeps the stream position right for the next
    // value; a real then drops it below.
    v->string = s->ReadString();
    // Only the two kinds exist; anything else from a file becomes a real.
    if (v->kind != VALUE_STRING)
    {
        VL_FREE(v->string);
        v->string = nullptr;
        v->kind = VALUE_REAL;
    }
}
