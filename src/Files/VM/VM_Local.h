// Internals of the bytecode machine shared by its source files.
#pragma once

#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/VM/VM_Buffer.h"

#include <cstdint>
#include <cstring>

class CInstance;
class CCode;
struct VMCodeInfo;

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
    uint8_t sense;  // fused: 1 when the branch is bt, 0 for bf; a built-in call: 1 when x = x op the result
                    // follows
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
    const VMCodeInfo* scriptInfo; // ... and what its call shows, made for the code's instructions then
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
// A fused handler (the sequences with ";") stands for the instructions after
// its own too (span): compare and branch, x += k, x = x + k for a text x,
// push x op k, push a[i], a[i] = the top, x = the arithmetic's result. Those
// stay in place, so a branch into the middle of one runs them one by one.
// X(NAME, label): the handler id H_NAME and the run loop's label h_label that
// runs it (ids whose code is the same share a label).
// clang-format off
#define VM_HANDLERS(X)                                                                               \
    X(GENERIC, generic)                     /* any instruction, by its opcode */                     \
    X(PUSH_INT, push_int)                   /* push.i, push.b */                                     \
    X(PUSH_E, push_e)                       /* push.e */                                             \
    X(PUSH_D, push_d)                       /* push.d */                                             \
    X(PUSHV_LOCAL, pushv_scalar)            /* push.v local.x (no index) */                          \
    X(PUSHV_SELF, pushv_scalar)             /* push.v (self|default).x (a script variable, no index) */ \
    X(POPV_LOCAL, popv_scalar)              /* pop.v.(d|i|v) local.x (no index) */                   \
    X(POPV_SELF, popv_scalar)               /* pop.v.(d|i|v) (self|default).x (script variable) */   \
    X(PUSHV_BUILTIN, pushv_builtin)         /* push.v (self|other|default).x, x built in (no index) */ \
    X(ARITH, arith)                         /* add, sub, mul over d, i and real variants */          \
    X(CMP, cmp)                             /* the comparisons over d, i and real variants */        \
    X(CONV, conv)                           /* conv between i, d, b and real variants */             \
    X(B, b)                                 /* b */                                                  \
    X(BT, bt)                               /* bt */                                                 \
    X(BF, bt)                               /* bf */                                                 \
    X(POPZ_V, popz_v)                       /* popz.v */                                             \
    X(CMPBR, cmpbr)                         /* push.v x; push.(i|e) k; slt.i.v; b(t|f) */            \
    X(INC, inc)                             /* push.v x; push.(i|e) k; add.i.v; pop.v.v x (; b) */   \
    X(PUSHV_LOCAL_INDEX, pushv_local_index) /* push.v local.x[] (the index on the stack) */          \
    X(POPV_LOCAL_INDEX, popv_local_index)   /* pop.v.(d|i|v) local.x[] (the index on the stack) */   \
    X(APPEND, append)                       /* push.v x; push.s k; add.s.v; pop.v.v x */             \
    X(PUSH_OPK, push_opk)                   /* push.v x; push.(i|e) k; (add|sub|mul).i.v */          \
    X(CALL_SCRIPT, call_script)             /* call.i of a script */                                 \
    X(CALL_OPK, call_opk)                   /* PUSH_OPK; call.i of a script with that one argument */ \
    X(RET, ret)                             /* ret */                                                \
    X(RET_ARG, ret_arg)                     /* push.v argumentN; ret.v */                            \
    X(ARITH_RET, arith_ret)                 /* (add|sub|mul).v.v; ret.v */                           \
    X(CALL_OPK_ARG, call_opk_arg)           /* CALL_OPK whose x is an argument slot */               \
    X(CMPBR_ARG, cmpbr_arg)                 /* CMPBR (slt) whose x is an argument slot */             \
    X(CMPBR_ARG_LE, cmpbr_arg_le)           /* ... sle */                                            \
    X(CMPBR_ARG_EQ, cmpbr_arg_eq)           /* ... seq */                                            \
    X(CMPBR_ARG_NE, cmpbr_arg_ne)           /* ... sne */                                            \
    X(CMPBR_ARG_GE, cmpbr_arg_ge)           /* ... sge */                                            \
    X(CMPBR_ARG_GT, cmpbr_arg_gt)           /* ... sgt */                                            \
    X(PUSH_ELEM, push_elem)                 /* push.v local.i; conv.v.i; push.v local.a[] */         \
    X(POP_ELEM, pop_elem)                   /* push.v local.i; conv.v.i; pop.v.v local.a[] */        \
    X(ARITH_POP, arith_pop)                 /* (add|sub|mul) with a variant operand; pop.v.v x */    \
    X(CMPBR_LE, cmpbr_le)                   /* as CMPBR with sle.i.v */                              \
    X(CMPBR_EQ, cmpbr_eq)                   /* as CMPBR with seq.i.v */                              \
    X(CMPBR_NE, cmpbr_ne)                   /* as CMPBR with sne.i.v */                              \
    X(CMPBR_GE, cmpbr_ge)                   /* as CMPBR with sge.i.v */                              \
    X(CMPBR_GT, cmpbr_gt)                   /* as CMPBR with sgt.i.v */                              \
    X(PUSHV_STACK_INDEX, pushv_stack_index) /* push.v x[] (instance and index on the stack) */         \
    X(POPV_STACK_INDEX, popv_stack_index)   /* pop.v.(d|i|v) x[] (instance and index on the stack) */  \
    X(PUSH_ELEM_S, push_elem_s)             /* push.e -7; push.v local.i; conv.v.i; push.v stack.a[] */ \
    X(POP_ELEM_S, pop_elem_s)               /* the same ending pop.v.v stack.a[] */                 \
    X(PUSH_ELEM2, push_elem2)               /* push.e -7; (local.i) * k + (local.j); push.v stack.a[] */ \
    X(POP_ELEM2, pop_elem2)                 /* the same ending pop.v.v stack.a[] */                 \
    X(CMPBR_S, cmpbr_s)                     /* push.v x; push.s k; s??.s.v; b(t|f) */                \
    X(POPV_BUILTIN, popv_builtin)           /* pop.v.(d|i|v) (self|other|default).x, x built in */  \
    X(UPDATE, update)                       /* push.v x; (push y op k); (add|sub|mul).v.v; pop.v.v x */ \
    X(ELEM_UPDATE, elem_update)             /* push.v x; (push a[i] or a[i, j]); (add|sub|mul).v.v; pop.v.v x */ \
    X(ELEM_SET, elem_set)                   /* push.v x (; push.v y; (add|sub|mul).v.v); a[i] or a[i, j] = that */ \
    X(INC_LOOP, inc_loop)                   /* INC whose b goes back to a CMPBR on the same variable */ \
    X(INC_LOOP_LE, inc_loop_le)             /* as INC_LOOP, the test CMPBR_LE */                     \
    X(INC_LOOP_EQ, inc_loop_eq)             /* as INC_LOOP, the test CMPBR_EQ */                     \
    X(INC_LOOP_NE, inc_loop_ne)             /* as INC_LOOP, the test CMPBR_NE */                     \
    X(INC_LOOP_GE, inc_loop_ge)             /* as INC_LOOP, the test CMPBR_GE */                     \
    X(INC_LOOP_GT, inc_loop_gt)             /* as INC_LOOP, the test CMPBR_GT */                     \
    X(LOOP, loop)                           /* INC_LOOP whose loop body is one INC, UPDATE, ELEM_SET or ELEM_UPDATE */ \
    X(CALL_BUILTIN, call_builtin)           /* call.i of a built-in function (; (add|sub|mul).v.v; pop.v.v x) */ \
    X(POPENV, popenv)                       /* popenv, not the break-out one */                      \
    X(CALL_BUILTIN_OPK, call_builtin_opk)   /* PUSH_OPK; call.i of a built-in function with that one argument */ \
    X(BUILTIN_UPDATE, builtin_update)       /* push.v x; CALL_BUILTIN_OPK; (add|sub|mul).v.v; pop.v.v x */ \
    X(BUILTIN_OPK, builtin_opk)             /* push.v b; push.(i|e) k; (add|sub|mul).i.v; pop.v.v c, b and c built in */ \
    X(SET_BUILTIN, set_builtin)             /* push.v x; pop.v.v b, b built in */                    \
    X(END, end)                             /* the sentinel after the last instruction */
// clang-format on

enum VMHandler : uint8_t
{
#define VM_HANDLER_ENUM(name, label) H_##name,
    VM_HANDLERS(VM_HANDLER_ENUM)
#undef VM_HANDLER_ENUM
        H_COUNT
};

// Argument slots a script call sets aside (argument0 ... argument15).
constexpr int32_t kArgumentSlotsSaved = 16;

// What a run shows of the code it runs: made once per code object (a script's
// lives in its decoded program), so that a call points at it instead of copying it.
struct VMCodeInfo
{
    VMBuffer* code;
    const VMInstr* ins;
    int32_t count; // instructions of the code
    int32_t codeSize;
    VMBuffer* lineTable;
    const char* source;
    const char* name;
    const CCode* owner; // the code object it was made from (null for a run's own code)
};

struct VMProgram
{
    VMInstr* ins = nullptr; // count instructions
    int32_t count = 0;
    int32_t codeSize = 0;
    VMCodeInfo info{}; // what a script call of the code shows, made on its first call; zeroed
};

VMProgram* VM_Decode(const VMBuffer* code);
void VM_ReleaseProgram(VMProgram* p);
// The decoded form of a buffer, made on first use.
inline const VMProgram* VM_ProgramOf(VMBuffer* code)
{
    if (code->m_pProgram == nullptr) code->m_pProgram = VM_Decode(code);
    return code->m_pProgram;
}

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
    const VMCodeInfo* info;
    int32_t ip; // index of the next instruction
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

// The comparisons of the machine, on diff = left - right: numbers closer than
// the tolerance are equal, so a difference of exactly the tolerance is neither
// equal nor unequal; NaN makes every one of them false. The order of two texts
// (-1, 0 or 1) goes through the same test.
constexpr double kVMCompareTolerance = 0.00001;
template <uint8_t Op> inline bool VM_CompareOp(double diff)
{
    constexpr double e = kVMCompareTolerance;
    if constexpr (Op == OP_SLT)
        return diff < -e;
    else if constexpr (Op == OP_SLE)
        return diff <= e;
    else if constexpr (Op == OP_SEQ)
        return diff > -e && diff < e;
    else if constexpr (Op == OP_SNE)
        return diff < -e || diff > e;
    else if constexpr (Op == OP_SGE)
        return diff >= -e;
    else
        return diff > e;
}
// Any other opcode tests as sgt.
inline bool VM_Compare(uint8_t op, double diff)
{
    switch (op)
    {
        case OP_SLT:
            return VM_CompareOp<OP_SLT>(diff);
        case OP_SLE:
            return VM_CompareOp<OP_SLE>(diff);
        case OP_SEQ:
            return VM_CompareOp<OP_SEQ>(diff);
        case OP_SNE:
            return VM_CompareOp<OP_SNE>(diff);
        case OP_SGE:
            return VM_CompareOp<OP_SGE>(diff);
        default:
            return VM_CompareOp<OP_SGT>(diff);
    }
}

// The order of two texts for the comparisons: -1, 0 or 1. A null string
// equals the empty string; against any other text the comparison gives 1
// whichever side the null is on.
inline int VM_CompareStrings(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
    {
        const char* other = a == nullptr ? b : a;
        if (other == nullptr || other[0] == '\0') return 0;
        return 1;
    }
    int c = std::strcmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Format sizes of the slot types.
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

inline int32_t VM_PopInt(VMContext* c)
{
    ScriptValue* s = c->sp++;
    c->spec -= 4;
    if (s->string != nullptr) ScriptValue_FreeString(s);
    return Slot_I(s);
}

// The general variable instructions: push.v and pop.
void VM_PushVariable(VMContext* c, const VMInstr& in);
void VM_PopVariable(VMContext* c, const VMInstr& in);
// The message of a variable read that failed.
void VM_ReportReadFailure(VMContext* c, int32_t id);
// The increment that closes a counted loop whose body is one fused form
// (INC, UPDATE, ELEM_SET or ELEM_UPDATE) between its test and the increment:
// the increment and test as INC_LOOP makes them, then, with room for what the
// body's fast paths push, the whole loop while its iterations allow it. The
// next instruction: the loop's exit, or its body to run as written; null when
// the increment itself is to run as written.
const VMInstr* VM_RunLoop(const VMInstr* inc, const VMInstr* ins, CVariableList* locals, CInstance* self,
                          bool room);
// The line of pc for the breakpoints, and a stop at each that names it.
void VM_CheckBreakpoints(VMContext* c, int32_t pc);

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
