// The value instructions: arithmetic, bitwise, shifts, comparisons, negation,
// not and conversion, for every pair of slot types.
#include "Files/Base/Base.h"
#include "Files/VM/VM_Local.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// One operand read as a plain type (a variant becomes .d or .s).
struct Operand
{
    // The type after reading: a variant that was read has become .d or .s here, so handlers test
    // plain types only. After a failed read of a variant it stays .v.
    uint8_t type = VT_DOUBLE;
    // Kept apart from type so that the result can be pushed as a variant when either operand was
    // one.
    bool variant = false;
    // Of the value fields only the one that type selects is filled; a bool shares i with .i, and
    // the others stay 0.
    double d = 0;
    float f = 0;
    int32_t i = 0;
    int64_t l = 0;
    char* s = nullptr; // owned when type is .s
};

// What a handler accepts of a string variant, and its texts.
struct Rules
{
    bool stringVariants;   // a string variant reads as .s
    const char* noStrings; // the message for a string variant otherwise
    const char* malformed; // the message for a variant of another kind
};

// A bool slot's truth is its low byte; the rest of the word is not part of it.
inline bool BoolOf(int32_t word)
{
    // A word of 0x100 is false, since its low byte is 0, and 0x1FF is true.
    return (word & 0xFF) != 0;
}

// Pops one operand of the given type. False when it cannot be read (the
// message raised, its string released).
bool PopOperand(VMContext* c, uint8_t type, Operand* o, const Rules& rules)
{
    // The slot is gone from the stack from here on, so any string in s must be moved into the
    // operand or freed before the return.
    ScriptValue s = Pop_Slot(c, type);
    o->type = type;
    switch (type)
    {
        case VT_DOUBLE:
            o->d = s.real;
            break;
        case VT_FLOAT:
            o->f = Slot_F(&s);
            break;
        case VT_INT:
        case VT_BOOL:
            o->i = Slot_I(&s);
            break;
        case VT_LONG:
            o->l = Slot_L(&s);
            break;
        case VT_STRING:
            // The operand takes the string over, and the early return skips the free at the end of
            // the function.
            o->s = s.string;
            return true;
        case VT_VARIANT:
            o->variant = true;
            // The variant's kind picks the plain type. A real variant beside an .i slot therefore
            // makes a d,i pair, never an i,i one.
            if (s.kind == VALUE_REAL)
            {
                o->type = VT_DOUBLE;
                o->d = s.real;
            }
            else if (s.kind == VALUE_STRING)
            {
                if (!rules.stringVariants)
                {
                    // Freed here because type is still .v and s is still null, so the Release in
                    // PopPair would not find this string.
                    VL_FREE(s.string);
                    VMError(c, "%s", rules.noStrings);
                    return false;
                }
                o->type = VT_STRING;
                o->s = s.string;
                return true;
            }
            else
            {
                VMError(c, "%s", rules.malformed);
                return false;
            }
            break;
        // A type without a case passes with its value fields unset; the handlers' own type tests
        // turn it away.
        default:
            break;
    }
    // A slot read as a number never keeps a string.
    if (s.string != nullptr) VL_FREE(s.string);
    return true;
}

// Frees the text once and clears the pointer, so a second call does nothing. The type and variant
// fields stay, and PushString still reads variant after a release.
void Release(Operand& o)
{
    if (o.type == VT_STRING && o.s != nullptr) VL_FREE(o.s);
    o.s = nullptr;
}

// Pops right then left; false when either failed (both are gone then).
bool PopPair(VMContext* c, uint8_t types, Operand* l, Operand* r, const Rules& rules)
{
    // The right operand is on top, so it comes off first; its type is the low four bits and the
    // left's the high four. The left is popped even when the right failed, so two slots are gone
    // in each outcome and a single result balances the stack.
    bool okR = PopOperand(c, types & 0x0F, r, rules);
    bool okL = PopOperand(c, types >> 4, l, rules);
    if (okL && okR) return true;
    Release(*l);
    Release(*r);
    return false;
}

// A number result: a variant when an operand was one, else of the given type.
void PushNumber(VMContext* c, const Operand& l, const Operand& r, uint8_t type, double d, int64_t n)
{
    // The caller passes a real result in d and a whole one in n, with 0 for the other; type says
    // which one counts. A variant holds a double, so n is widened for it.
    if (l.variant || r.variant)
    {
        Push_Variant(c, ScriptValue{VALUE_REAL, nullptr, type == VT_DOUBLE ? d : double(n)});
        return;
    }
    switch (type)
    {
        case VT_DOUBLE:
            Push_Real(c, d);
            break;
        case VT_INT:
            Push_Int(c, int32_t(n));
            break;
        case VT_BOOL:
            Push_Bool(c, n != 0);
            break;
        default:
            Push_Long(c, n, 8);
            break;
    }
}

// Gives s to the pushed value. The operands serve only for their variant flags, so they may
// already be released.
void PushString(VMContext* c, const Operand& l, const Operand& r, char* s)
{
    if (l.variant || r.variant)
        Push_Variant(c, ScriptValue{VALUE_STRING, s, 0});
    else
        Push_String(c, s);
}

// The failure result keeps the stack balanced for a quiet error.
void PushFailure(VMContext* c)
{
    Push_Real(c, 0, 16);
}

bool IsNumber(uint8_t t)
{
    return t == VT_DOUBLE || t == VT_INT;
}
// Both readers expect an operand that passed IsNumber: whatever is not .i is taken from d.
double AsDouble(const Operand& o)
{
    return o.type == VT_INT ? double(o.i) : o.d;
}
int64_t AsLong(const Operand& o)
{
    return o.type == VT_INT ? int64_t(o.i) : VM_DoubleToLong(o.d);
}

// Joins into a new block the caller owns and leaves both inputs to be released by the caller. A
// null text counts as empty, and the length tests keep null away from memcpy. For "ab" and "c" the
// block is 4 bytes, with the terminator at 3.
char* Concat(const char* a, const char* b)
{
    size_t na = a ? std::strlen(a) : 0, nb = b ? std::strlen(b) : 0;
    auto* out = static_cast<char*>(VL_ALLOC(na + nb + 1, false));
    if (na) std::memcpy(out, a, na);
    if (nb) std::memcpy(out + na, b, nb);
    out[na + nb] = '\0';
    return out;
}

// These three let string variants through, so PopOperand never raises their middle text; the
// handler decides which pairs of types it can use.
const Rules kAddRules{true, "DoAdd :: Execution Error", "Malformed variable"};
const Rules kMulRules{true, "DoMul :: Execution Error", "Variable is malformed"};
const Rules kSetRules{true, "DoSet :: Invalid comparison type", "Malformed variable"};

// Refuses strings held in variants while popping. A plain .s slot still pops and is refused later
// by the handler's number test, which is why the two cases raise different messages. The Rules
// keep only the pointer, so the text must live until the pop is done.
Rules NumbersOnly(const char* noStrings)
{
    return Rules{false, noStrings, "Malformed variable"};
}

// The four plain arithmetic pairs: d,d / d,i / i,d give a double, i,i an int.
enum class Arith
{
    Add,
    Sub,
    Mul
};
// Returns false without touching the operands when either is no number, so that the caller can
// still release their strings through Fail.
bool Arithmetic(VMContext* c, Operand& l, Operand& r, Arith a)
{
    if (!IsNumber(l.type) || !IsNumber(r.type)) return false;
    if (l.type == VT_INT && r.type == VT_INT)
    {
        // Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 + 1
        // becomes -2147483648.
        uint32_t x = uint32_t(l.i), y = uint32_t(r.i);
        uint32_t v = a == Arith::Add ? x + y : a == Arith::Sub ? x - y : x * y;
        // The cast back to int32_t comes before the widening to 64 bits, so 4294967295 is pushed
        // as -1.
        PushNumber(c, l, r, VT_INT, 0, int32_t(v));
        return true;
    }
    double x = AsDouble(l), y = AsDouble(r);
    PushNumber(c, l, r, VT_DOUBLE, a == Arith::Add ? x + y : a == Arith::Sub ? x - y : x * y, 0);
    return true;
}

// Ends a handler whose two operands are already popped: frees their texts, raises the message and
// pushes one result in their place.
void Fail(VMContext* c, Operand& l, Operand& r, const char* message)
{
    Release(l);
    Release(r);
    VMError(c, "%s", message);
    PushFailure(c);
}
} // namespace

void DoAdd(VMContext* c, uint8_t types)
{
    Operand l, r;
    // PopPair has already raised the error and released both operands, so only the result is still
    // owed.
    if (!PopPair(c, types, &l, &r, kAddRules)) return PushFailure(c);
    if (l.type == VT_STRING && r.type == VT_STRING)
    {
        // The joined copy must exist before the releases, which free the two texts it is made
        // from.
        char* s = Concat(l.s, r.s);
        Release(l);
        Release(r);
        return PushString(c, l, r, s);
    }
    // A text with a number also lands here: Arithmetic refuses the pair and Fail frees the text.
    if (!Arithmetic(c, l, r, Arith::Add)) Fail(c, l, r, "DoAdd :: Execution Error");
}

void DoSub(VMContext* c, uint8_t types)
{
    Operand l, r;
    if (!PopPair(c, types, &l, &r, NumbersOnly("DoSub :: Execution Engine - Cannot operate on string type")))
        return PushFailure(c);
    if (!Arithmetic(c, l, r, Arith::Sub)) Fail(c, l, r, "DoSub:: Execution Error");
}

void DoMul(VMContext* c, uint8_t types)
{
    Operand l, r;
    if (!PopPair(c, types, &l, &r, kMulRules)) return PushFailure(c);
    // Only a number on the left repeats a text; a text on the left falls through to the error
    // below.
    if (IsNumber(l.type) && r.type == VT_STRING)
    {
        int64_t count = l.type == VT_INT ? l.i : VM_DoubleToLong(l.d);
        size_t n = r.s ? std::strlen(r.s) : 0;
        // A negative count gives an empty text, not an error.
        if (count < 0) count = 0;
        // A repeat that cannot be held is refused rather than exhausting memory.
        if (n > 0 && uint64_t(count) > (uint64_t(1) << 28) / n)
            return Fail(c, l, r, "DoMul :: Execution Error");
        // For a text of length 3 the limit above is 268435456 / 3 = 89478485 copies. With length 2
        // and count 3 the block is 7 bytes: copies start at 0, 2 and 4 and the terminator goes to
        // 6.
        auto* out = static_cast<char*>(VL_ALLOC(n * size_t(count) + 1, false));
        for (int64_t k = 0; k < count; ++k) std::memcpy(out + k * n, r.s, n);
        out[n * size_t(count)] = '\0';
        Release(r);
        return PushString(c, l, r, out);
    }
    if (!Arithmetic(c, l, r, Arith::Mul)) Fail(c, l, r, "DoMul :: Execution Error");
}

namespace
{
// Div and Rem share their zero tests; quotient true gives the truncated quotient.
void Divide(VMContext* c, uint8_t types, bool quotient)
{
    const char* name = quotient ? "DoRem" : "DoDiv";
    char strings[80], error[40], zero[40];
    // The messages are built before the pop because PopPair may need the first one; the buffers
    // live on this frame until the function returns.
    std::snprintf(strings, sizeof(strings), "%s :: Execution Engine - Cannot operate on string type", name);
    std::snprintf(error, sizeof(error), "%s :: Execution Error", name);
    std::snprintf(zero, sizeof(zero), "%s :: Divide by zero", name);
    Operand l, r;
    if (!PopPair(c, types, &l, &r, NumbersOnly(strings))) return PushFailure(c);
    if (!IsNumber(l.type) || !IsNumber(r.type)) return Fail(c, l, r, error);
    if (l.type == VT_INT && r.type == VT_INT)
    {
        // Tested before dividing, since an integer division by 0 is undefined in C++.
        if (r.i == 0) return Fail(c, l, r, zero);
        // INT_MIN / -1 wraps, as the rest of the integer arithmetic does.
        int32_t q = (l.i == INT32_MIN && r.i == -1) ? INT32_MIN : l.i / r.i;
        // Two ints give the same result for both instructions, as int division already truncates:
        // 7 / 2 is 3 and -7 / 2 is -3.
        return PushNumber(c, l, r, VT_INT, 0, q);
    }
    // A real divisor closer to 0 than 1e-10 counts as 0, so dividing by 1e-11 raises the error; an
    // int divisor is tested exactly.
    if (r.type == VT_INT ? r.i == 0 : std::fabs(r.d) < 1e-10) return Fail(c, l, r, zero);
    // For 7.5 and 2 the quotient is 3.75: div pushes that, rem pushes 3. Truncation goes toward
    // zero, so -3.5 becomes -3.
    double q = AsDouble(l) / AsDouble(r);
    PushNumber(c, l, r, VT_DOUBLE, quotient ? std::trunc(q) : q, 0);
}
} // namespace

void DoDiv(VMContext* c, uint8_t types)
{
    Divide(c, types, false);
}

void DoRem(VMContext* c, uint8_t types)
{
    Divide(c, types, true);
}

void DoMod(VMContext* c, uint8_t types)
{
    Operand l, r;
    if (!PopPair(c, types, &l, &r, NumbersOnly("DoMod :: Execution Engine - Cannot operate on string type")))
        return PushFailure(c);
    if (!IsNumber(l.type) || !IsNumber(r.type)) return Fail(c, l, r, "DoMod :: Execution Error");
    if (l.type == VT_INT && r.type == VT_INT)
    {
        // An integer remainder by 0 has no value: reported like a division by 0.
        if (r.i == 0) return Fail(c, l, r, "DoMod :: Divide by zero");
        // INT32_MIN % -1 overflows in C++, and each remainder by -1 is 0, so that divisor never
        // reaches the operator. Otherwise the sign follows the left operand: -7 mod 3 is -1.
        int32_t m = r.i == -1 ? 0 : l.i % r.i;
        return PushNumber(c, l, r, VT_INT, 0, m);
    }
    // fmod also takes the sign of the left operand: -7.5 mod 2 is -1.5.
    PushNumber(c, l, r, VT_DOUBLE, std::fmod(AsDouble(l), AsDouble(r)), 0);
}

namespace
{
enum class Bits
{
    And,
    Or,
    Xor
};
// Shared by and, or and xor. Two bools give a bool, two ints an int, and a pair with a real goes
// through 64-bit integers and comes back as a real. A bool with a number is an error.
void Bitwise(VMContext* c, uint8_t types, Bits b, const char* name)
{
    char strings[80], error[40];
    std::snprintf(strings, sizeof(strings), "%s :: Execution Engine - Cannot operate on string type", name);
    std::snprintf(error, sizeof(error), "%s :: Execution Error", name);
    Operand l, r;
    if (!PopPair(c, types, &l, &r, NumbersOnly(strings))) return PushFailure(c);
    // Works on 64 bits for both widths. Ints arrive sign-extended, so cutting the result to 32
    // bits gives what a 32-bit operation would.
    auto apply = [b](int64_t x, int64_t y) { return b == Bits::And ? x & y : b == Bits::Or ? x | y : x ^ y; };
    if (l.type == VT_BOOL && r.type == VT_BOOL)
    {
        // Reduced to truth values first: the words 1 and 2 are both true, though their bits have
        // nothing in common.
        bool x = BoolOf(l.i), y = BoolOf(r.i);
        return PushNumber(c, l, r, VT_BOOL, 0,
                          b == Bits::And  ? (x && y)
                          : b == Bits::Or ? (x || y)
                                          : (x != y));
    }
    if (!IsNumber(l.type) || !IsNumber(r.type)) return Fail(c, l, r, error);
    if (l.type == VT_INT && r.type == VT_INT) return PushNumber(c, l, r, VT_INT, 0, int32_t(apply(l.i, r.i)));
    // The reals become whole numbers first, so 6.0 and 3.0 give 2.0. A result beyond 2^53 may be
    // rounded on its way back to a double.
    PushNumber(c, l, r, VT_DOUBLE, double(apply(AsLong(l), AsLong(r))), 0);
}

int64_t Shift64(int64_t v, int64_t count, bool left)
{
    // C++ leaves shifts by a negative count or by 64 and more undefined, so these get the result
    // of shifting every bit out: 0, or -1 for a negative value shifted right.
    if (count < 0 || count >= 64) return left ? 0 : (v < 0 ? -1 : 0);
    // The left shift is done unsigned so that bits may pass through the sign position.
    return left ? int64_t(uint64_t(v) << count) : v >> count;
}

void Shift(VMContext* c, uint8_t types, bool left)
{
    const char* name = left ? "DoShl" : "DoShr";
    char strings[80], error[40];
    std::snprintf(strings, sizeof(strings), "%s :: Execution Engine - Cannot operate on string type", name);
    std::snprintf(error, sizeof(error), "%s :: Execution Error", name);
    Operand l, r;
    if (!PopPair(c, types, &l, &r, NumbersOnly(strings))) return PushFailure(c);
    if (!IsNumber(l.type) || !IsNumber(r.type)) return Fail(c, l, r, error);
    // The left operand's type sets the width and the treatment of the count; the right one only
    // decides whether an int is pushed as an int or as a real.
    if (l.type == VT_INT)
    {
        // Only the low five bits of the count are used here: 1 << 33 shifts by 1 and gives 2, and
        // a count of -1 shifts by 31.
        int32_t count = (r.type == VT_INT ? r.i : VM_DoubleToInt(r.d)) & 31;
        int32_t v = left ? int32_t(uint32_t(l.i) << count) : l.i >> count;
        if (r.type == VT_INT) return PushNumber(c, l, r, VT_INT, 0, v);
        return PushNumber(c, l, r, VT_DOUBLE, double(v), 0);
    }
    // A real on the left shifts in 64 bits with the count unmasked, so 1.0 << 33 is 8589934592.
    int64_t count = r.type == VT_INT ? r.i : VM_DoubleToLong(r.d);
    PushNumber(c, l, r, VT_DOUBLE, double(Shift64(VM_DoubleToLong(l.d), count, left)), 0);
}
} // namespace

void DoAnd(VMContext* c, uint8_t types)
{
    Bitwise(c, types, Bits::And, "DoAnd");
}
void DoOr(VMContext* c, uint8_t types)
{
    Bitwise(c, types, Bits::Or, "DoOr");
}
void DoXor(VMContext* c, uint8_t types)
{
    Bitwise(c, types, Bits::Xor, "DoXor");
}
void DoShl(VMContext* c, uint8_t types)
{
    Shift(c, types, true);
}
void DoShr(VMContext* c, uint8_t types)
{
    Shift(c, types, false);
}

void DoSet(VMContext* c, uint8_t op, uint8_t types)
{
    Operand l, r;
    // Failures here push a bool, not the real 0 of the arithmetic handlers, so a comparison leaves
    // a bool slot in every case.
    if (!PopPair(c, types, &l, &r, kSetRules)) return Push_Bool(c, false);
    uint8_t lt = l.type, rt = r.type;
    if (lt == VT_STRING && rt == VT_STRING)
    {
        int order = VM_CompareStrings(l.s, r.s);
        // The order is already a plain number, so both texts can go before the result is pushed.
        Release(l);
        Release(r);
        return Push_Bool(c, VM_Compare(op, double(order)));
    }
    // Each accepted pair is reduced to left minus right, and VM_Compare turns that difference into
    // the answer for op. The pairs are not symmetric: a .l is accepted on the right of a .d but
    // not on the left.
    double diff;
    // Widens before subtracting: -2147483648 minus 2147483647 is -4294967295, where 32 bits would
    // wrap to 1 and reverse the order.
    auto word = [](const Operand& o) { return int64_t(o.i); };
    if ((lt == VT_DOUBLE || lt == VT_INT) && rt == VT_DOUBLE)
        diff = AsDouble(l) - r.d;
    else if (lt == VT_DOUBLE && rt == VT_INT)
        diff = l.d - double(r.i);
    else if (lt == VT_DOUBLE && rt == VT_LONG)
        diff = l.d - double(r.l);
    else if ((lt == VT_INT || lt == VT_BOOL) && (rt == VT_INT || rt == VT_BOOL))
        // Integers compare by their exact difference, never a wrapped one.
        diff = double(word(l) - word(r));
    else
    {
        // A text compared with a number arrives here, so whichever side holds the text must be
        // freed.
        Release(l);
        Release(r);
        VMError(c, "DoSet :: Invalid comparison type");
        return Push_Bool(c, false);
    }
    Push_Bool(c, VM_Compare(op, diff));
}

void DoNeg(VMContext* c, uint8_t types)
{
    // With a single operand only the low four bits name a type.
    uint8_t t = types & 0x0F;
    ScriptValue s = Pop_Slot(c, t);
    const char* strings = "DoNeg :: Execution Engine - Cannot operate on string type";
    switch (t)
    {
        // The successful cases return at once; only the failing ones break out to the cleanup at
        // the end.
        case VT_DOUBLE:
            return Push_Real(c, -s.real);
        case VT_FLOAT:
            return Push_Float(c, -Slot_F(&s));
        case VT_INT:
            // Subtracting from an unsigned 0 wraps, so negating -2147483648 gives the same value
            // back without signed overflow.
            return Push_Int(c, int32_t(0u - uint32_t(Slot_I(&s))));
        case VT_LONG:
            return Push_Long(c, int64_t(0ull - uint64_t(Slot_L(&s))), 8);
        case VT_VARIANT:
            if (s.kind == VALUE_REAL) return Push_Variant(c, ScriptValue{VALUE_REAL, nullptr, -s.real});
            VMError(c, "%s", s.kind == VALUE_STRING ? strings : "Malformed variable");
            break;
        // Bools and unknown types share the string message with .s.
        default:
            VMError(c, "%s", strings);
            break;
    }
    // The popped value belongs to this function, so a refused text is freed before the result
    // takes its place.
    if (s.string != nullptr) VL_FREE(s.string);
    PushFailure(c);
}

void DoNot(VMContext* c, uint8_t types)
{
    uint8_t t = types & 0x0F;
    ScriptValue s = Pop_Slot(c, t);
    switch (t)
    {
        case VT_BOOL:
            // A bool is inverted as a truth value; flipping all the bits of 1 would leave a
            // nonzero low byte, which still reads as true.
            return Push_Bool(c, !BoolOf(Slot_I(&s)));
        case VT_INT:
            return Push_Int(c, ~Slot_I(&s));
        case VT_LONG:
            return Push_Long(c, ~Slot_L(&s), 8);
        case VT_DOUBLE:
            // A real is inverted as a 64-bit integer: 2.0 becomes -3.0. A float goes through 32
            // bits instead.
            return Push_Real(c, double(~VM_DoubleToLong(s.real)));
        case VT_FLOAT:
            return Push_Float(c, float(~VM_DoubleToInt(Slot_F(&s))));
        case VT_VARIANT:
            if (s.kind == VALUE_REAL)
                return Push_Variant(c, ScriptValue{VALUE_REAL, nullptr, double(~VM_DoubleToLong(s.real))});
            VMError(c, "%s",
                    s.kind == VALUE_STRING ? "DoNot :: Execution Engine - Cannot operate on string type"
                                           : "Malformed variable");
            break;
        default:
            VMError(c, "DoNot :: Execution Engine - Cannot operate on string type");
            break;
    }
    if (s.string != nullptr) VL_FREE(s.string);
    PushFailure(c);
}

namespace
{
// The attribute lets the compiler check the arguments against the format text.
char* Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* Format(const char* format, ...)
{
    // Ample for the callers' formats: the longest, a 64-bit integer, takes 20 characters.
    // vsnprintf would cut anything longer.
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The buffer dies with this call, so the result is a heap copy that the caller hands on to the
    // stack.
    return VL_STRDUP(text);
}
} // namespace

void DoConv(VMContext* c, uint8_t types)
{
    // The source type is in the low four bits and the target in the high four.
    uint8_t from = types & 0x0F, to = types >> 4;
    // Refused before anything is popped: the value stays on the stack, so no failure result is
    // pushed either.
    if (from == to || from > VT_STRING || to > VT_STRING)
    {
        VMError(c, "DoConv :: Execution Error");
        return;
    }
    ScriptValue s = Pop_Slot(c, from);
    bool fromVariant = from == VT_VARIANT;
    // A variant is replaced by the type of what it holds, and the switch below then treats it like
    // a plain slot. That is how .d to .d can still occur there after equal types were refused
    // above.
    if (fromVariant)
    {
        if (s.kind == VALUE_REAL)
            from = VT_DOUBLE;
        else if (s.kind == VALUE_STRING)
            from = VT_STRING;
        else
        {
            VMError(c, "Malformed variable");
            return PushFailure(c);
        }
        if (to == VT_VARIANT) return Push_Variant(c, s); // already a value of the target form
        // Without this return a text bound for .s would reach the default of the last switch and
        // come out as a bool.
        if (from == VT_STRING && to == VT_STRING) return Push_String(c, s.string); // handed over unchanged
    }
    switch (from)
    {
        case VT_DOUBLE:
        case VT_FLOAT:
        {
            double d = from == VT_DOUBLE ? s.real : double(Slot_F(&s));
            switch (to)
            {
                case VT_DOUBLE:
                    return Push_Real(c, d);
                case VT_FLOAT:
                    return Push_Float(c, float(d));
                case VT_INT:
                    return Push_Int(c, VM_DoubleToInt(d));
                case VT_LONG:
                    return Push_Long(c, VM_DoubleToLong(d), 8);
                case VT_BOOL:
                    // The threshold is strict and ignores magnitude: 0.5 and -1 are both false.
                    return Push_Bool(c, d > 0.5);
                case VT_VARIANT:
                    return Push_Variant(c, ScriptValue{VALUE_REAL, nullptr, d});
                default:
                    // %g keeps six significant digits, so 1234567 becomes "1.23457e+06".
                    return Push_String(c, Format("%g", d));
            }
        }
        case VT_INT:
        case VT_BOOL:
        {
            int32_t i = Slot_I(&s);
            bool isBool = from == VT_BOOL;
            // Brings the word to exactly 1 or 0 first, so stray high bits do not show up in a
            // number made from a bool.
            if (isBool) i = BoolOf(i) ? 1 : 0;
            switch (to)
            {
                case VT_DOUBLE:
                    return Push_Real(c, double(i));
                case VT_FLOAT:
                    return Push_Float(c, float(i));
                case VT_INT:
                    return Push_Int(c, i);
                case VT_LONG:
                    return Push_Long(c, i, 8);
                case VT_BOOL:
                    // An int is true when nonzero, so -1 is true here but false when it comes as a
                    // real.
                    return Push_Bool(c, i != 0);
                case VT_VARIANT:
                    return Push_Variant(c, ScriptValue{VALUE_REAL, nullptr, double(i)});
                default:
                    return Push_String(c, isBool ? VL_STRDUP(i ? "true" : "false") : Format("%d", i));
            }
        }
        case VT_LONG:
        {
            int64_t l = Slot_L(&s);
            switch (to)
            {
                case VT_DOUBLE:
                    // A double is exact for whole numbers only up to 2^53: 9007199254740993
                    // becomes 9007199254740992.
                    return Push_Real(c, double(l));
                case VT_FLOAT:
                    return Push_Float(c, float(l));
                case VT_INT:
                    // Keeps the low 32 bits: 4294967297 becomes 1.
                    return Push_Int(c, int32_t(uint32_t(uint64_t(l))));
                case VT_BOOL:
                    return Push_Bool(c, l != 0);
                case VT_VARIANT:
                    return Push_Variant(c, ScriptValue{VALUE_REAL, nullptr, double(l)});
                default:
                    return Push_String(c, Format("%lld", static_cast<long long>(l)));
            }
        }
        default: // a string
        {
            const char* text = s.string != nullptr ? s.string : "";
            // The variant takes the original pointer, null included, so this must return before
            // the free below.
            if (to == VT_VARIANT) return Push_Variant(c, ScriptValue{VALUE_STRING, s.string, 0});
            switch (to)
            {
                case VT_DOUBLE:
                    // atof reads a leading number and ignores the rest: "12abc" gives 12 and "abc"
                    // gives 0.
                    Push_Real(c, std::atof(text));
                    break;
                case VT_FLOAT:
                    Push_Float(c, float(std::atof(text)));
                    break;
                case VT_INT:
                    // Parsing stops at the first character that is no decimal digit, so "12.9"
                    // gives 12.
                    Push_Int(c, int32_t(std::strtol(text, nullptr, 10)));
                    break;
                case VT_LONG:
                    // The number passes through 32 bits before it is widened, so .l receives the
                    // same value .i would.
                    Push_Long(c, int64_t(int32_t(std::strtol(text, nullptr, 10))), 8);
                    break;
                default:
                    // Only the exact text "true" counts; "True" and "1" are false.
                    Push_Bool(c, std::strcmp(text, "true") == 0);
                    break;
            }
            // text may point into this string, so it is freed only after the conversion has read
            // it.
            VL_FREE(s.string);
            return;
        }
    }
}
