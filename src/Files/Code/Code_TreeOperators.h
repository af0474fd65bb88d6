// The value operators of the compiler: constant folding applies them, and so
// does the tree interpreter. The bytecode machine has rules of its own.
#pragma once

#include <cstdint>

struct ScriptValue;
class CCode;

// A failure records a compile error at position and leaves the value as it was.
bool Code_UnaryOp(CCode* code, int32_t position, int32_t op, ScriptValue* value);
// The result replaces left.
bool Code_BinaryOp(CCode* code, int32_t position, int32_t op, ScriptValue* left, const ScriptValue* right);

// To int32 rounding to nearest (ties to even) or truncating toward zero; a
// value outside the int32 range (or not a number) gives -2147483648.
int32_t Code_RoundToInt(double v);
int32_t Code_TruncToInt(double v);
