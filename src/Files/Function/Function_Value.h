// How script functions read their arguments and set their results.
#pragma once

#include "Files/Support/Support_Value.h"

#include <cstdint>

class CInstance;

// A real standing for an integer: to nearest, ties to even; outside int32 -2,147,483,648.
int32_t ScriptValue_RoundToInt(double v);
// A real standing for a choice: true from 0.5.
inline bool ScriptValue_IsTrue(double v)
{
    return v >= 0.5;
}
// Makes the value a string holding a copy of text (null leaves the empty string),
// reusing the value's own block when it holds the text.
void ScriptValue_SetString(ScriptValue* v, const char* text);
// The argument's text, "" for a real or a string without one.
const char* ScriptValue_Text(const ScriptValue* v);

// The script functions registered by the library files (calling form of the function table).
void F_ShowDebugMessage(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);
void F_String(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void F_RoomGoto(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void F_RoomGotoPrevious(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);
void F_RoomGotoNext(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void F_RoomRestart(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void F_GameEnd(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void F_GameRestart(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
