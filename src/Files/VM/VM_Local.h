// Internals of the bytecode machine shared by its source files.
#pragma once

#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/VM/VM_Buffer.h"

#include <cstdint>
#include <cstring>

class CInstance;
class CCode;

// One decoded instruction. The machine runs the decoded form of a buffer,
// made once on first use: operands read, branch targets as instruction indices.
struct VMInstr
{
    uint8_t op;     // opcode byte
    uint8_t types;  // type byte
    uint16_t argc;  // the immediate unsigned (argument count of call)
    uint8_t h;      // the handler that runs it (VMHandler)
    uint8_t span;   // instructions a fused handler stands for; 1 otherwise
    uint8_t cmp;    // fused: the comparison opcode
    uint8_t sense;  // fused: 1 when the branch is bt, 0 for bf
    uint8_t hBase;  // the handler of the instruction itself, when a fused one cannot run
    int8_t argSlot; // push.v of argument0 ... argument15: the slot; -1 otherwise
    int32_t k;      // fused: the constant operand; arithmetic, comparisons: stack bytes of their operands
    // push.v of an argument slot: the getter the slot's variable has while nothing replaced it.
    BuiltinGetter argGetter;
    // ... and the built-in table's generation in which that getter was seen there.
    uint32_t argGeneration;
    ScriptValue* argValue; // ... and the slot itself
    double kd;             // fused: k as a double
    // call.i of a script: its code as found in the script generation scriptGeneration.
    uint32_t scriptGeneration;
    CCode* scriptCode;
    // The variable a scalar access found last, valid while its list keeps its epoch.
    CVariableList* cacheList;
    VariableNode* cacheNode;
    uint32_t cacheEpoch;
    int32_t imm;      // the immediate sign-extended
    int32_t pc;       // code offset of the instruction
    int32_t target;   // branch forms: index of the target instruction (count: the end)
    int32_t pops;     // slots the instruction takes from the stack
    int32_t popBytes; // the same in bytes of the machine's slots
    int32_t id;       // variable id (push.v, pop) or instance for an immediate instance
    union
    {
        double d;
        float f;
        int32_t i;
        int64_t l;
        uint32_t u;
    } operand;
};

// Handlers chosen when a buffer is decoded: fast paths for the common forms;
// each falls back to the general instruction when its conditions do not hold.
enum VMHandler : uint8_t
{
    H_GENERIC,
    H_PUSH_INT,      // push.i, push.b
    H_PUSH_E,        // push.e
    H_PUSH_D,        // push.d
    H_PUSHV_LOCAL,   // push.v local.x (no index)
    H_PUSHV_SELF,    // push.v self.x (a script variable, no index)
    H_POPV_LOCAL,    // pop.v.(d|i|v) local.x (no index)
    H_POPV_SELF,     // pop.v.(d|i|v) self.x (a script variable, no index)
    H_PUSHV_BUILTIN, // push.v self.x or other.x of a built-in variable (no index)
    H_ARITH,         // add, sub, mul over d, i and real variants
    H_CMP,           // the comparisons over d, i and real variants
    H_CONV,          // conv between i, d, b and real variants
    H_B,
    H_BT,
    H_BF,
    H_POPZ_V,
    H_CMPBR, // push.v x; push.(i|e) k; slt.i.v; b(t|f): compare and branch (one handler a comparison)
    H_INC,   // push.v x; push.(i|e) k; add.i.v; pop.v.v x: x += k (and a b after it)
    H_PUSHV_LOCAL_INDEX, // push.v local.x[] (the index on the stack)
    H_POPV_LOCAL_INDEX,  // pop.v.(d|i|v) local.x[] (the index on the stack)
    H_APPEND,            // push.v x; push.s k; add.s.v; pop.v.v x: x = x + k for a string x
    H_PUSH_OPK,          // push.v x; push.(i|e) k; (add|sub|mul).i.v: push x op k
    H_CALL_SCRIPT,       // call.i of a script
    H_RET,               // ret
    H_PUSH_ELEM,         // push.v local.i; conv.v.i; push.v local.a[]: push a[i]
    H_POP_ELEM,          // push.v local.i; conv.v.i; pop.v.v local.a[]: a[i] = the top
    H_ARITH_POP,         // (add|sub|mul) with a variant operand; pop.v.v x: x = the result
    H_CMPBR_LE,          // the same with sle.i.v
    H_CMPBR_EQ,          // seq.i.v
    H_CMPBR_NE,          // sne.i.v
    H_CMPBR_GE,          // sge.i.v
    H_CMPBR_GT,          // sgt.i.v
    H_END,               // the sentinel after the last instruction
    H_COUNT
};

struct VMProgram
{
    VMInstr* ins = nullptr; // count instructions
    int32_t count = 0;
    int32_t codeSize = 0;
};

void VM_ReleaseProgram(VMProgram* p);

// Stack slots are ScriptValue-shaped whatever their type: a slot's string is
// null or owned, so a slot read with the wrong type can never free or follow
// a pointer that is not a string. Numbers sit in the real field (integers in
// its low bytes, sign-extended to 64 bits).
// What a script call sets aside of its caller and a return puts back: one
// block, so that both are a plain copy.
struct VMResume
{
    CInstance* self;
    CInstance* other;
    CVariableList* locals;
    VMBuffer* code;
    const VMInstr* ins;
    VMBuffer* lineTable;
    const char* source;
    const char* name;
    int32_t ip;    // index of the next instruction
    int32_t count; // instructions of the code
    int32_t codeSize;
    int32_t line;
};

struct VMContext : VMResume
{
    ScriptValue* sp;    // top slot (the stack grows down)
    ScriptValue* base;  // one past the deepest slot of the current frame
    ScriptValue* begin; // lowest slot of the block
    ScriptValue* end;   // one past the deepest slot of the block
    int32_t spec;       // stack bytes in the slot sizes of the format (double 8, variant 16, ...)
    int32_t depth;      // script frames of this run
    int32_t frameStart; // first frame of this run in the frame stack
    int32_t envStart;   // first with-state of the current activation
};

void VMError(VMContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Spec sizes of the slot types.
inline int32_t VM_SlotBytes(uint8_t type)
{
    switch (type)
    {
        case VT_DOUBLE:
        case VT_LONG:
            return 8;
        case VT_VARIANT:
            return 16;
        default:
            return 4;
    }
}

inline int32_t Slot_I(const ScriptValue* s)
{
    int32_t v;
    std::memcpy(&v, &s->real, 4);
    return v;
}
inline int64_t Slot_L(const ScriptValue* s)
{
    int64_t v;
    std::memcpy(&v, &s->real, 8);
    return v;
}
inline float Slot_F(const ScriptValue* s)
{
    float v;
    std::memcpy(&v, &s->real, 4);
    return v;
}

inline void Push_Real(VMContext* c, double d, int32_t bytes = 8)
{
    ScriptValue* s = --c->sp;
    s->kind = VALUE_REAL;
    s->string = nullptr;
    s->real = d;
    c->spec += bytes;
}
inline void Push_Long(VMContext* c, int64_t v, int32_t bytes)
{
    ScriptValue* s = --c->sp;
    s->kind = VALUE_REAL;
    s->string = nullptr;
    std::memcpy(&s->real, &v, 8);
    c->spec += bytes;
}
inline void Push_Int(VMContext* c, int32_t v)
{
    Push_Long(c, v, 4);
}
inline void Push_Bool(VMContext* c, bool b)
{
    Push_Long(c, b ? 1 : 0, 4);
}
inline void Push_Float(VMContext* c, float f)
{
    ScriptValue* s = --c->sp;
    s->kind = VALUE_REAL;
    s->string = nullptr;
    s->real = 0;
    std::memcpy(&s->real, &f, 4);
    c->spec += 4;
}
inline void Push_String(VMContext* c, char* str)
{
    ScriptValue* s = --c->sp;
    s->kind = VALUE_STRING;
    s->string = str;
    s->real = 0;
    c->spec += 4;
}
// Pushes a variant taking over v's string.
inline void Push_Variant(VMContext* c, const ScriptValue& v)
{
    *--c->sp = v;
    c->spec += 16;
}
// Drops the top slot of a type, releasing a string it holds.
inline void Pop_Release(VMContext* c, uint8_t type)
{
    ScriptValue* s = c->sp++;
    if (s->string != nullptr) ScriptValue_FreeString(s);
    c->spec -= VM_SlotBytes(type);
}
inline ScriptValue Pop_Slot(VMContext* c, uint8_t type)
{
    c->spec -= VM_SlotBytes(type);
    return *c->sp++;
}

// The value instructions.
void DoConv(VMContext* c, uint8_t types);
void DoAdd(VMContext* c, uint8_t types);
void DoSub(VMContext* c, uint8_t types);
void DoMul(VMContext* c, uint8_t types);
void DoDiv(VMContext* c, uint8_t types);
void DoRem(VMContext* c, uint8_t types);
void DoMod(VMContext* c, uint8_t types);
void DoAnd(VMContext* c, uint8_t types);
void DoOr(VMContext* c, uint8_t types);
void DoXor(VMContext* c, uint8_t types);
void DoShl(VMContext* c, uint8_t types);
void DoShr(VMContext* c, uint8_t types);
void DoNeg(VMContext* c, uint8_t types);
void DoNot(VMContext* c, uint8_t types);
void DoSet(VMContext* c, uint8_t op, uint8_t types);

// Double to integer as the processor does: truncation, and the smallest value
// for NaN and values out of range.
inline int32_t VM_DoubleToInt(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return int32_t(d);
}
inline int64_t VM_DoubleToLong(double d)
{
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return int64_t(d);
}
