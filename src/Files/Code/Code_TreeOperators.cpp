/*
 * Applies the unary and binary operators to script values in place. The two public operators check
 * the operand kinds, then either overwrite the real in the value or hand comparisons, string joins
 * and string repeats to helpers. A helper finishes its new string before the old one is freed.
 * Errors go through Fail, which records them and returns false, so a branch can stop with one
 * return. An operand counts as true from 0.5 upward, and tests give 1 or 0.
 */
#include "Files/Code/Code_TreeOperators.h"

#include "Files/Base/Base_Math.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Tree_Local.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// Longest string the operators build; a longer one cannot be held.
constexpr int64_t kMaxStringLength = 0x3FFFFFFF;

bool Fail(CCode* code, int32_t position, const char* message)
{
    CodeTree_Error(code, position, message);
    return false;
}

const char* Text(const ScriptValue* v)
{
    // A null string pointer reads as empty text, so the C string functions below are not handed
    // null.
    return v->string ? v->string : "";
}

void SetReal(ScriptValue* v, double real)
{
    ScriptValue_FreeString(v);
    v->kind = VALUE_REAL;
    v->string = nullptr;
    v->real = real;
}

void SetOwnedString(ScriptValue* v, char* text)
{
    // The old string goes first, so text must be a separate block; v owns it from here on.
    ScriptValue_FreeString(v);
    v->kind = VALUE_STRING;
    v->string = text;
    v->real = 0.0;
}

// Sign of the first differing byte, bytes taken as unsigned (strcmp's order).
int Compare(const ScriptValue* a, const ScriptValue* b)
{
    return strcmp(Text(a), Text(b));
}

bool Comparison(CCode* code, int32_t position, int32_t op, ScriptValue* left, const ScriptValue* right)
{
    // A string against a real is an error, even when only equality is asked.
    if (left->kind != right->kind) return Fail(code, position, "Cannot compare arguments.");
    double diff;
    if (left->kind == VALUE_STRING)
        diff = Compare(left, right);
    else
        diff = left->real - right->real;
    bool r = false;
    switch (op)
    {
        // Inside an expression the assignment token compares, just as the equality token does.
        case TOKEN_ASSIGN:
        case TOKEN_EQUAL:
            r = diff == 0;
            break;
        case TOKEN_NOT_EQUAL:
            r = !(diff == 0);
            break;
        case TOKEN_LESS:
            r = diff < 0;
            break;
        case TOKEN_LESS_EQUAL:
            r = diff <= 0;
            break;
        case TOKEN_GREATER_EQUAL:
            r = diff >= 0;
            break;
        case TOKEN_GREATER:
            r = diff > 0;
            break;
    }
    SetReal(left, r ? 1.0 : 0.0);
    return true;
}

bool Concatenate(CCode* code, int32_t position, ScriptValue* left, const ScriptValue* right)
{
    const size_t a = strlen(Text(left));
    const size_t b = strlen(Text(right));
    if (static_cast<int64_t>(a + b) > kMaxStringLength) return Fail(code, position, "String too long.");
    char* s = static_cast<char*>(VL_ALLOC(a + b + 1, false));
    memcpy(s, Text(left), a);
    memcpy(s + a, Text(right), b + 1);
    SetOwnedString(left, s);
    return true;
}

bool Repeat(CCode* code, int32_t position, ScriptValue* left, const ScriptValue* right)
{
    // The count is rounded, so 2.5 gives 2 copies; zero or a negative count gives an empty string.
    const int32_t n = Code_RoundToInt(left->real);
    const size_t length = strlen(Text(right));
    // Both factors are widened to 64 bits so the full product can be held against the limit.
    const int64_t total = n > 0 ? static_cast<int64_t>(n) * static_cast<int64_t>(length) : 0;
    if (total > kMaxStringLength) return Fail(code, position, "String too long.");
    char* s = static_cast<char*>(VL_ALLOC(static_cast<size_t>(total) + 1, false));
    // Doubling what is written keeps a long repeat of a short text to a few large copies.
    if (total > 0) memcpy(s, Text(right), length);
    // For 5 copies of "ab" total is 10: the first copy writes 2 bytes, then the loop adds 2, 4 and
    // finally min(8, 2) = 2. With an empty text done and total are both 0 and the loop does not
    // run.
    for (int64_t done = static_cast<int64_t>(length); done < total; done *= 2)
        memcpy(s + done, s, static_cast<size_t>(std::min(done, total - done)));
    s[total] = '\0';
    SetOwnedString(left, s);
    return true;
}
} // namespace

int32_t Code_RoundToInt(double v)
{
    return Math_RoundToInt(v);
}

int32_t Code_TruncToInt(double v)
{
    return Math_TruncToInt(v);
}

bool Code_UnaryOp(CCode* code, int32_t position, int32_t op, ScriptValue* value)
{
    if (value->kind != VALUE_REAL) return Fail(code, position, "Wrong type of arguments to unary operator.");
    switch (op)
    {
        case TOKEN_NOT:
            // 0.4 counts as false and becomes 1; 0.5 counts as true and becomes 0.
            value->real = value->real < 0.5 ? 1.0 : 0.0;
            return true;
        case TOKEN_PLUS:
            return true;
        case TOKEN_MINUS:
            value->real = -value->real;
            return true;
        case TOKEN_BIT_NOT:
            // The operand is rounded first: 2.5 becomes 2, and its complement is -3.
            value->real = static_cast<double>(~Code_RoundToInt(value->real));
            return true;
        default:
            return Fail(code, position, "Internal error: unknown unary operator.");
    }
}

bool Code_BinaryOp(CCode* code, int32_t position, int32_t op, ScriptValue* left, const ScriptValue* right)
{
    // The arithmetic and logic branches test this before they use l and r, which stand for the
    // operands only when both are reals.
    const bool reals = left->kind == VALUE_REAL && right->kind == VALUE_REAL;
    const double l = left->real;
    const double r = right->real;
    switch (op)
    {
        case TOKEN_ASSIGN:
        case TOKEN_EQUAL:
        case TOKEN_NOT_EQUAL:
        case TOKEN_LESS:
        case TOKEN_LESS_EQUAL:
        case TOKEN_GREATER_EQUAL:
        case TOKEN_GREATER:
            return Comparison(code, position, op, left, right);
        case TOKEN_AND:
            if (!reals) return Fail(code, position, "Wrong type of arguments for &&.");
            // Both operands are already values here, so there is no short circuit.
            left->real = (l >= 0.5 && r >= 0.5) ? 1.0 : 0.0;
            return true;
        case TOKEN_OR:
            if (!reals) return Fail(code, position, "Wrong type of arguments for ||.");
            left->real = (l >= 0.5 || r >= 0.5) ? 1.0 : 0.0;
            return true;
        case TOKEN_XOR:
            if (!reals) return Fail(code, position, "Wrong type of arguments for ^^.");
            left->real = ((l >= 0.5) != (r >= 0.5)) ? 1.0 : 0.0;
            return true;
        case TOKEN_PLUS:
            if (reals)
            {
                left->real = l + r;
                return true;
            }
            if (left->kind == VALUE_STRING && right->kind == VALUE_STRING)
                return Concatenate(code, position, left, right);
            return Fail(code, position, "Wrong type of arguments to +.");
        case TOKEN_MINUS:
            if (!reals) return Fail(code, position, "Wrong type of arguments to -.");
            left->real = l - r;
            return true;
        case TOKEN_TIMES:
            if (reals)
            {
                left->real = l * r;
                return true;
            }
            // Only a real on the left and a string on the right repeat; the other order is an
            // error.
            if (left->kind == VALUE_REAL && right->kind == VALUE_STRING)
                return Repeat(code, position, left, right);
            return Fail(code, position, "Wrong type of arguments to *.");
        case TOKEN_DIVIDE:
            if (!reals) return Fail(code, position, "Wrong type of arguments to /.");
            if (r == 0) return Fail(code, position, "Division by 0.");
            left->real = l / r;
            return true;
        case TOKEN_DIV:
        {
            if (!reals) return Fail(code, position, "Wrong type of arguments to div.");
            // Both operands are truncated before dividing, so 7.9 div 2.9 is 7 / 2 = 3. A divisor
            // such as 0.5 truncates to 0 and is reported as a division by 0.
            const int32_t b = Code_TruncToInt(r);
            if (r == 0 || b == 0) return Fail(code, position, "Division by 0.");
            // The one quotient that does not fit an int32 wraps, as the machine's does.
            const int64_t q = static_cast<int64_t>(Code_TruncToInt(l)) / b;
            // -2147483648 div -1 gives 2147483648 in 64 bits, which the casts turn into
            // -2147483648.
            left->real = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(q)));
            return true;
        }
        case TOKEN_MOD:
        {
            if (!reals) return Fail(code, position, "Wrong type of arguments to mod.");
            if (r == 0) return Fail(code, position, "Modulo by 0.");
            // The quotient is cut toward zero, so the result takes the sign of the left operand:
            // -7 mod 3 has quotient -2 and gives -7 + 6 = -1. Fractions are kept: 7.5 mod 2 is
            // 1.5.
            const double quotient = std::trunc(l / r);
            if (quotient >= -2147483648.0 && quotient <= 2147483647.0)
                left->real = l - r * static_cast<double>(static_cast<int32_t>(quotient));
            else
                left->real = std::fmod(l, r) + 0.0; // the quotient fits no int32 (-2147483648 mod -1)
            return true;
        }
        case TOKEN_BIT_OR:
            if (!reals) return Fail(code, position, "Wrong type of arguments for |.");
            // The operands are rounded, not truncated, so 5.7 | 0 is 6.
            left->real = static_cast<double>(Code_RoundToInt(l) | Code_RoundToInt(r));
            return true;
        case TOKEN_BIT_AND:
            if (!reals) return Fail(code, position, "Wrong type of arguments for &.");
            left->real = static_cast<double>(Code_RoundToInt(l) & Code_RoundToInt(r));
            return true;
        case TOKEN_BIT_XOR:
            if (!reals) return Fail(code, position, "Wrong type of arguments for ^.");
            left->real = static_cast<double>(Code_RoundToInt(l) ^ Code_RoundToInt(r));
            return true;
        case TOKEN_SHIFT_LEFT:
        {
            if (!reals) return Fail(code, position, "Wrong type of arguments for <<.");
            // The shift is done unsigned so that bits may move into or past the sign bit; 1 << 31
            // comes out as -2147483648.
            const uint32_t bits = static_cast<uint32_t>(Code_RoundToInt(l));
            // Only the low five bits of the count matter: 33 shifts by 1 and -1 by 31.
            const int32_t count = Code_RoundToInt(r) & 31;
            left->real = static_cast<double>(static_cast<int32_t>(bits << count));
            return true;
        }
        case TOKEN_SHIFT_RIGHT:
            if (!reals) return Fail(code, position, "Wrong type of arguments for >>.");
            // The left operand stays signed here, so its sign is carried along: -8 >> 1 is -4.
            left->real = static_cast<double>(Code_RoundToInt(l) >> (Code_RoundToInt(r) & 31));
            return true;
        default:
            return Fail(code, position, "Internal error: unknown binary operator.");
    }
}
