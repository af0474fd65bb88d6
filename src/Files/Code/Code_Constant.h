// Named constants of the script language and the lookup that turns a
// resource or constant name into a value while code is compiled.
#pragma once

#include "Files/Support/Support_Value.h"

#include <cstdint>

// Appends a constant (copies of the name and of the value, string included).
// There is no removal and no duplicate check: a later constant hides an
// earlier one of the same name.
void Code_Constant_Add(const char* name, const ScriptValue* value);
void Code_Constant_AddReal(const char* name, double value);

// The value of a resource name (its index) or of a constant. out's old string
// block is reused or freed; on false out is a real and untouched otherwise.
bool Code_Constant_Find(const char* name, ScriptValue* out);
// The stored value of the newest constant of that name ignoring ASCII case, or null.
const ScriptValue* Code_Constant_FindNoCase(const char* name);
// The stored value of the newest constant of exactly that name, or null (no resources).
const ScriptValue* Code_Constant_FindExact(const char* name);

// True for a non-empty text of ASCII letters, digits and underscores not
// starting with a digit.
bool Code_IsIdentifier(const char* text);

// Compiles text as an expression (under "Constant.<n>", n counting every
// evaluation) and gives its value; false when it does not compile or cannot
// be evaluated.
bool Code_Constant_Evaluate(const char* text, ScriptValue* out);
// Checks a name (blanks around it trimmed) and evaluates its value text, then
// adds the constant; a bad name or value shows its message and gives false.
bool Code_Constant_Define(const char* name, const char* valueText);
// Defines the constants of the game options in their order; false at the first failure.
bool Code_Constant_Prepare();
// Evaluations made so far (the n of the next "Constant.<n>").
int32_t Code_Constant_EvaluatedCount();

// Number of constants in the table.
int32_t Code_Constant_Count();

// Registers the built-in constants (and installs the compiler's lookup);
// Free releases every name and string.
void Code_Constant_Init();
void Code_Constant_Free();
