// The machine's run loop: threaded dispatch over the decoded instructions,
// with the fast paths and fused forms inlined, the stack block and its growth,
// and the general path of every instruction.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Run/Instance.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM.h"
#include "Files/VM/VM_Access_Local.h"
#include "Files/VM/VM_Frame_Local.h"
#include "Files/VM/VM_Local.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstring>

// Every handler keeps its own fetch and jump to the next: merged into one
// shared tail they would cost a jump each and predict worse. The registers
// are given out over the whole run loop at once: by regions, the loop's hot
// state (the handler table among it) went to memory in most handlers, a load
// or more in each step.
#if defined(__GNUC__) && !defined(__clang__)
#define VM_DISPATCH_TAILS __attribute__((optimize("no-crossjumping", "ira-region=one")))
#else
#define VM_DISPATCH_TAILS
#endif

int32_t VM_ArgumentCount = 0;
uint8_t VM_Trace = 0;
VMRunState g_VM;

namespace
{
// Stack limits in the format's slot sizes: a run starts with 16,368 usable
// bytes and grows in steps of 16,384 up to a block of 131,072; fewer than
// 1,024 bytes of room there is an overflow.
constexpr int32_t kSpecLimit = 131072 - 16 - 1024;
// Every slot takes at least 4 of those bytes, so this many slots always suffice
// for well-formed code; a run that needs more is an overflow too.
constexpr int32_t kMaxSlots = kSpecLimit / 4 + 64;
constexpr int32_t kFirstSlots = 512;

struct StackBlock
{
    ScriptValue first[kFirstSlots];
    ScriptValue* heap = nullptr;
    ~StackBlock() { VL_FREE(heap); }
};

// Grows the block so that the top has room again, keeping every slot's distance from the end.
bool GrowStack(VMContext* c, StackBlock* block)
{
    int32_t slots = int32_t(c->end - c->begin);
    if (slots >= kMaxSlots) return false;
    int32_t grown = slots * 2 > kMaxSlots ? kMaxSlots : slots * 2;
    auto* mem = static_cast<ScriptValue*>(VL_ALLOC(sizeof(ScriptValue) * size_t(grown), false));
    int32_t used = int32_t(c->end - c->sp);
    int32_t baseOffset = int32_t(c->end - c->base);
    std::memcpy(mem + grown - used, c->sp, sizeof(ScriptValue) * size_t(used));
    // The frame bases this run's calls keep move with the block.
    for (VMFrame* f = g_VM.frames.items + c->frameStart; f < g_VM.frames.top; ++f)
        f->callerBase = mem + grown - (c->end - f->callerBase);
    VL_FREE(block->heap);
    block->heap = mem;
    c->begin = mem;
    c->end = mem + grown;
    c->sp = c->end - used;
    c->base = c->end - baseOffset;
    return true;
}

// An argument slot's variable still has the getter it had when the instruction was decoded.
inline bool ArgumentGetterHolds(const VMInstr* in)
{
    return in->id < g_BuiltinVariableCount && g_BuiltinVariables[in->id].getter == in->argGetter;
}

// The flattened index of a fused local element form at e (push.e -7 and its
// index from one or two locals) and the instruction that reads or stores the
// element; false when an index variable is unset or no real.
inline bool ElementIndex(const VMInstr* e, CVariableList* locals, int32_t* index, const VMInstr** access)
{
    VariableNode* ni = FindCached(e + 1, locals);
    if (ni == nullptr || ni->value.kind != VALUE_REAL) return false;
    int32_t i = VM_DoubleToInt(ni->value.real);
    if (e->h == H_PUSH_ELEM_S || e->h == H_POP_ELEM_S)
    {
        *index = i;
        *access = e + 3;
        return true;
    }
    VariableNode* nj = FindCached(e + 5, locals);
    if (nj == nullptr || nj->value.kind != VALUE_REAL) return false;
    *index = int32_t(uint32_t(i) * uint32_t(e[3].operand.i) + uint32_t(VM_DoubleToInt(nj->value.real)));
    *access = e + 8;
    return true;
}

// A number stored into a built-in variable through its setter, with the
// general store's messages.
inline void StoreBuiltin(VMContext* c, CInstance* inst, int32_t id, const ScriptValue* value)
{
    Variable_IndexError = 0;
    bool ok = Variable_SetValue(inst, id, 0, value);
    if (Variable_IndexError)
        VMError(c, "Pop :: Execution Error - Variable index out of range %s", Code_Variable_GetName(id));
    else if (!ok)
        VMError(c, "Pop :: Execution Error - Variable set problem %s", Code_Variable_GetName(id));
}

// The row of a plain float built-in variable of inst, which the machine reads
// and stores in place; null where the getter and setter must run (another
// row, no instance).
inline const BuiltinVariableEntry* FieldRow(int32_t id, const CInstance* inst)
{
    if (id >= g_BuiltinVariableCount || inst == nullptr) return nullptr;
    const BuiltinVariableEntry* e = &g_BuiltinVariables[id];
    return e->field != nullptr ? e : nullptr;
}

// The store of a FieldRow with its setter's effects: single precision, and
// for x and y the box marked as the position's store marks it.
inline void StoreField(CInstance* inst, const BuiltinVariableEntry* e, double v)
{
    float f = static_cast<float>(v);
    if (e->partner != nullptr && (f != inst->*e->field || inst->*e->partner != inst->*e->partner))
        inst->bbox_dirty = true;
    inst->*e->field = f;
    Variable_IndexError = 0;
}

inline double ArithOp(uint8_t op, double x, double y)
{
    return op == OP_ADD ? x + y : op == OP_SUB ? x - y : x * y;
}

// The stack has too little room: grow the block, or stop with an overflow.
// False when the run cannot go on. At the end of the code no instruction
// starts, so only the block is grown there.
bool Room(VMContext* c, StackBlock* block, ScriptValue*& sp, int32_t spec, const VMInstr* pc,
          const VMInstr* ins)
{
    c->sp = sp;
    c->spec = spec;
    c->ip = int32_t(pc - ins);
    bool atEnd = pc->h == H_END;
    if ((spec > kSpecLimit && !atEnd) || (sp - c->begin < 2 && !GrowStack(c, block)))
    {
        VMError(c, "Stack overflow...");
        return false; // a quiet error cannot go on without room
    }
    return true;
}

inline void PushLong(ScriptValue*& sp, int32_t& spec, int64_t v, int32_t bytes)
{
    --sp;
    sp->kind = VALUE_REAL;
    sp->string = nullptr;
    std::memcpy(&sp->real, &v, 8);
    spec += bytes;
}

// A number operand of the fast paths: a double, an int, or a real variant.
struct Num
{
    double d;
    int32_t i;
    bool isInt;
    bool variant;
};

inline bool ReadNum(const ScriptValue* s, uint8_t type, Num* n)
{
    n->variant = type == VT_VARIANT;
    if (type == VT_INT)
    {
        n->i = Slot_I(s);
        n->d = double(n->i);
        n->isInt = true;
        return true;
    }
    n->isInt = false;
    if (type == VT_VARIANT && s->kind != VALUE_REAL) return false;
    n->d = s->real;
    return true;
}

// One instruction by its opcode; false when the run ends.
bool ExecGeneric(VMContext* c, const VMInstr& in)
{
    switch (in.op)
    {
        case OP_CONV:
            DoConv(c, in.types);
            break;
        case OP_MUL:
            DoMul(c, in.types);
            break;
        case OP_DIV:
            DoDiv(c, in.types);
            break;
        case OP_REM:
            DoRem(c, in.types);
            break;
        case OP_MOD:
            DoMod(c, in.types);
            break;
        case OP_ADD:
            DoAdd(c, in.types);
            break;
        case OP_SUB:
            DoSub(c, in.types);
            break;
        case OP_AND:
            DoAnd(c, in.types);
            break;
        case OP_OR:
            DoOr(c, in.types);
            break;
        case OP_XOR:
            DoXor(c, in.types);
            break;
        case OP_NEG:
            DoNeg(c, in.types);
            break;
        case OP_NOT:
            DoNot(c, in.types);
            break;
        case OP_SHL:
            DoShl(c, in.types);
            break;
        case OP_SHR:
            DoShr(c, in.types);
            break;
        case OP_SLT:
        case OP_SLE:
        case OP_SEQ:
        case OP_SNE:
        case OP_SGE:
        case OP_SGT:
            DoSet(c, in.op, in.types);
            break;
        case OP_PUSH:
            switch (in.types & 0x0F)
            {
                case VT_DOUBLE:
                    Push_Real(c, in.operand.d);
                    break;
                case VT_LONG:
                    Push_Long(c, in.operand.l, 8);
                    break;
                case VT_FLOAT:
                    Push_Float(c, in.operand.f);
                    break;
                case VT_INT:
                    Push_Int(c, in.operand.i);
                    break;
                case VT_BOOL:
                    Push_Int(c, in.operand.i);
                    break;
                case VT_IMMEDIATE:
                    Push_Int(c, in.imm);
                    break;
                case VT_STRING:
                {
                    uint32_t k = in.operand.u;
                    const char* s =
                        (c->info->code->m_pStrings != nullptr && k < uint32_t(c->info->code->m_StringCount))
                            ? c->info->code->m_pStrings[k]
                            : nullptr;
                    Push_String(c, s != nullptr ? VL_STRDUP(s) : nullptr);
                    break;
                }
                case VT_VARIANT:
                    VM_PushVariable(c, in);
                    break;
                default:
                    break;
            }
            break;
        case OP_POP:
            VM_PopVariable(c, in);
            break;
        case OP_DUP:
        {
            uint8_t t = in.types & 0x0F;
            ScriptValue copy;
            ScriptValue_Copy(&copy, c->sp);
            if (copy.kind != VALUE_STRING) copy.string = nullptr;
            *--c->sp = copy;
            c->spec += VM_SlotBytes(t);
            break;
        }
        case OP_POPZ:
            Pop_Release(c, in.types & 0x0F);
            break;
        case OP_B:
            c->ip = in.target;
            break;
        case OP_BT:
        case OP_BF:
        {
            bool v = (Slot_I(c->sp) & 0xFF) != 0;
            Pop_Release(c, VT_BOOL);
            if (v == (in.op == OP_BT)) c->ip = in.target;
            break;
        }
        case OP_PUSHENV:
            if (!VM_PushEnv(c)) c->ip = in.target;
            break;
        case OP_POPENV:
            if (VM_PopEnv(c, in.types == POPENV_BREAKOUT)) c->ip = in.target;
            break;
        case OP_CALL:
            VM_Call(c, in);
            break;
        case OP_RET:
        {
            ScriptValue v = Pop_Slot(c, in.types & 0x0F);
            if (c->depth == 0)
            {
                Push_Variant(c, v);
                c->ip = c->info->count;
                return false;
            }
            VM_LeaveScript(c, v);
            break;
        }
        case OP_EXIT:
            if (c->depth == 0)
            {
                VM_ReleaseSlots(c->sp, c->end);
                c->sp = c->end;
                return false;
            }
            VM_LeaveScript(c, ScriptValue{VALUE_REAL, nullptr, 0});
            break;
        default:
            break; // unknown opcodes do nothing
    }
    return true;
}
} // namespace

VM_DISPATCH_TAILS
ScriptValue* VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, ScriptValue* out,
                        VMBuffer* lineTable, const char* source)
{
    if (name == nullptr) name = "";
    if (VM_Trace) g_pConsole->Output("script = %s\n", name);
    if (code == nullptr) return out;
    VMRunGuard guard{g_VM.frames.size(), g_VM.envs.size(), g_VM.localsUsed, VM_ArgumentCount};
    StackBlock block;
    const VMProgram* program = VM_ProgramOf(code);
    VMContext ctx{};
    VMContext* c = &ctx;
    c->begin = block.first;
    c->end = block.first + kFirstSlots;
    c->sp = c->base = c->end;
    c->self = self;
    c->other = other;
    const VMCodeInfo runInfo{
        code, program->ins, program->count, program->codeSize, lineTable, source != nullptr ? source : "",
        name, nullptr};
    c->info = &runInfo;
    c->frameStart = int32_t(g_VM.frames.size());
    c->envStart = int32_t(g_VM.envs.size());
    int32_t savedArgumentCount = VM_ArgumentCount;
    c->locals = VM_AcquireLocals();
    // The hot state lives in locals; the general paths see it through the context.
    ScriptValue* sp = c->sp;
    int32_t spec = c->spec;
    const VMInstr* ins = c->info->ins;
    const VMInstr* pc = ins + c->ip;  // the next instruction
    const VMInstr* in = pc;           // the instruction running
    int32_t elemIndex = 0;            // the fused element forms: the flattened index
    const VMInstr* elemAccess = pc;   // ... the instruction that reads or stores the element
    bool elemStore = false;           // ... and whether it stores
    double builtinValue = 0;          // the fused built-in stores: the number
    const VMInstr* builtinStore = pc; // ... and the pop that stores it
    ScriptValue* base = c->base;
    ScriptValue* begin = c->begin;
    CVariableList* locals = c->locals;
    CInstance* selfNow = c->self;
#define VM_SYNC() (c->sp = sp, c->spec = spec, c->ip = int32_t(pc - ins))
#define VM_RELOAD()                                                                                          \
    (sp = c->sp, spec = c->spec, ins = c->info->ins, pc = ins + c->ip, base = c->base, begin = c->begin,     \
     locals = c->locals, selfNow = c->self, table = g_VM.breakpointCount > 0 ? kStep : kHandlers)
    // The room test of each instruction start, made after the instructions that
    // can make the stack grow (the start of the next one sees the same state).
#define VM_ROOM()                                                                                            \
    if (spec > kSpecLimit || sp - begin < 2) [[unlikely]]                                                    \
    {                                                                                                        \
        if (!Room(c, &block, sp, spec, pc, ins)) goto finished;                                              \
        VM_RELOAD();                                                                                         \
    }
    // Threaded dispatch: every handler ends by fetching and jumping to the next.
#define VM_NEXT()                                                                                            \
    do                                                                                                       \
    {                                                                                                        \
        in = pc++;                                                                                           \
        goto* table[in->h];                                                                                  \
    } while (0)
    // The underflow test, first in every handler of an instruction that pops.
#define VM_POPS()                                                                                            \
    if (reinterpret_cast<const char*>(base) - reinterpret_cast<const char*>(sp) < in->popBytes) [[unlikely]] \
    goto underflow
    // A script's return with its result v: the caller's stack bytes and place
    // come back (block and breakpoints are as they were). A real result into
    // the caller's return x op y of two reals (its ARITH_RET) goes on to that
    // caller's caller in the same step, as that handler would: a recursion's
    // returns take no jump of their own until one lands elsewhere.
#define VM_RETURN_REAL(d)                                                                                    \
    {                                                                                                        \
        double result = d;                                                                                   \
        VM_LeaveFrame(c, sp, spec, base, locals, pc);                                                        \
        while (pc->h == H_ARITH_RET && c->depth != 0 && table == kHandlers && base - sp >= 1 &&              \
               sp->kind == VALUE_REAL)                                                                       \
        {                                                                                                    \
            result = ArithOp(pc->op, sp->real, result);                                                      \
            ++sp;                                                                                            \
            VM_LeaveFrame(c, sp, spec, base, locals, pc);                                                    \
        }                                                                                                    \
        --sp;                                                                                                \
        sp->kind = VALUE_REAL;                                                                               \
        sp->string = nullptr;                                                                                \
        sp->real = result;                                                                                   \
        spec += 16;                                                                                          \
        ins = c->info->ins;                                                                                  \
        selfNow = c->self;                                                                                   \
    }                                                                                                        \
    VM_ROOM();                                                                                               \
    VM_NEXT()
#define VM_RETURN(v)                                                                                         \
    if (v.kind == VALUE_REAL && v.string == nullptr)                                                         \
    {                                                                                                        \
        VM_RETURN_REAL(v.real);                                                                              \
    }                                                                                                        \
    {                                                                                                        \
        VM_Leave(c, v, sp, spec, base, locals, pc);                                                          \
        ins = c->info->ins;                                                                                  \
        selfNow = c->self;                                                                                   \
    }                                                                                                        \
    VM_ROOM();                                                                                               \
    VM_NEXT()
#define VM_HANDLER_LABEL(name, label) &&h_##label,
    static void* const kHandlers[H_COUNT] = {VM_HANDLERS(VM_HANDLER_LABEL)};
#undef VM_HANDLER_LABEL
    // With breakpoints every instruction goes one at a time through the general path.
    void* kStep[H_COUNT];
    for (void*& entry : kStep) entry = &&step_with_breakpoints;
    void* const* table = g_VM.breakpointCount > 0 ? kStep : kHandlers;
    VM_ROOM();
    VM_NEXT();

step_with_breakpoints:
    VM_POPS();
    // So that no fused form steps over an instruction a breakpoint must see.
    if (in->h == H_END) goto h_end;
    VM_SYNC();
    VM_CheckBreakpoints(c, in->pc);
    goto h_generic;

underflow:
    VM_SYNC();
    if (g_VM.breakpointCount > 0) VM_CheckBreakpoints(c, in->pc);
    VMError(c, "Stack underflow in %s", VM_OpcodeName(in->op));
    VM_NEXT(); // a quiet error skips the instruction

h_push_int:
    PushLong(sp, spec, in->operand.i, 4);
    VM_ROOM();
    VM_NEXT();
h_push_e:
    PushLong(sp, spec, in->imm, 4);
    VM_ROOM();
    VM_NEXT();
h_push_d:
    --sp;
    sp->kind = VALUE_REAL;
    sp->string = nullptr;
    sp->real = in->operand.d;
    spec += 8;
    VM_ROOM();
    VM_NEXT();
h_pushv_scalar:
{
    CVariableList* list = ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, selfNow);
    VariableNode* n = FindCached(in, list);
    if (n == nullptr) goto h_generic; // unset, or no list: the general read decides
    Variable_IndexError = 0;
    --sp;
    CopyValue(sp, n->value);
    spec += 16;
    VM_ROOM();
    VM_NEXT();
}
h_pushv_local_index:
{
    VM_POPS();
    // An element that exists; anything else takes the general read.
    VariableNode* n = FindCached(in, locals);
    const ScriptValue* e = n != nullptr ? Element(n, Slot_I(sp)) : nullptr;
    if (e == nullptr) goto h_generic;
    Variable_IndexError = 0;
    if (sp->string != nullptr) ScriptValue_FreeString(sp);
    CopyValue(sp, *e); // the index slot becomes the value
    spec += 12;
    VM_ROOM();
    VM_NEXT();
}
h_popv_local_index:
{
    VM_POPS();
    VariableNode* n = FindCached(in, locals);
    ScriptValue* e = n != nullptr ? Element(n, Slot_I(sp)) : nullptr;
    uint8_t type = in->types >> 4;
    ScriptValue* v = sp + 1;
    if (type == VT_VARIANT && v->kind != VALUE_REAL && v->kind != VALUE_STRING) goto h_generic;
    if (e == nullptr)
    {
        // A new element: the list grows for it, as the general store would have it do.
        int32_t index = Slot_I(sp);
        if (locals == nullptr || index < 0) goto h_generic;
        ScriptValue value = type == VT_VARIANT ? *v
                                               : ScriptValue{VALUE_REAL, nullptr,
                                                             type == VT_INT ? double(Slot_I(v)) : v->real};
        Variable_IndexError = 0;
        locals->Set(in->id, index, &value);
        if (sp->string != nullptr) ScriptValue_FreeString(sp);
        if (v->string != nullptr) ScriptValue_FreeString(v);
        spec -= 4 + VM_SlotBytes(type);
        sp += 2;
        VM_NEXT();
    }
    if (sp->string != nullptr) ScriptValue_FreeString(sp);
    if (e->kind == VALUE_STRING && e->string != nullptr) ScriptValue_FreeString(e);
    if (v->kind == VALUE_STRING && type == VT_VARIANT) MarkText(n, Slot_I(sp));
    if (type == VT_VARIANT)
        *e = *v; // taken over, not copied
    else
    {
        double r = type == VT_INT ? double(Slot_I(v)) : v->real;
        if (v->string != nullptr) ScriptValue_FreeString(v);
        *e = ScriptValue{VALUE_REAL, nullptr, r};
    }
    spec -= 4 + VM_SlotBytes(type);
    sp += 2;
    Variable_IndexError = 0;
    VM_NEXT();
}
h_pushv_builtin:
{
    if (in->argSlot >= 0 && (in->argGeneration == Variable_BuiltIn_Generation || ArgumentGetterHolds(in)))
    {
        // argument0 ... argument15: the slot itself, as its getter would give it.
        --sp;
        CopyValue(sp, *in->argValue);
        spec += 16;
        VM_ROOM();
        VM_NEXT();
    }
    CInstance* inst = in->imm == DESIGNATOR_OTHER ? c->other : selfNow;
    if (const BuiltinVariableEntry* e = FieldRow(in->id, inst))
    {
        --sp;
        *sp = ScriptValue{VALUE_REAL, nullptr, double(inst->*e->field)};
        spec += 16;
        VM_ROOM();
        VM_NEXT();
    }
    if (in->id >= g_BuiltinVariableCount || g_BuiltinVariables[in->id].getter == nullptr) goto h_generic;
    --sp;
    *sp = ScriptValue{VALUE_REAL, nullptr, 0};
    spec += 16;
    VM_SYNC();
    if (!g_BuiltinVariables[in->id].getter(inst, 0, sp)) VM_ReportReadFailure(c, in->id);
    VM_RELOAD();
    VM_ROOM();
    VM_NEXT();
}
h_popv_scalar:
{
    VM_POPS();
    CVariableList* list = ScalarList(in, in->hBase == H_POPV_LOCAL, locals, selfNow);
    VariableNode* n = FindCached(in, list);
    uint8_t type = in->types >> 4;
    if (n == nullptr || (type == VT_VARIANT && sp->kind != VALUE_REAL && sp->kind != VALUE_STRING))
        goto h_generic;
    // The store takes the popped value over instead of copying it.
    if (n->value.kind == VALUE_STRING && n->value.string != nullptr) ScriptValue_FreeString(&n->value);
    if (type == VT_VARIANT)
    {
        n->value = *sp;
        spec -= 16;
    }
    else
    {
        double r = type == VT_INT ? double(Slot_I(sp)) : sp->real;
        if (sp->string != nullptr) ScriptValue_FreeString(sp);
        n->value = ScriptValue{VALUE_REAL, nullptr, r};
        spec -= VM_SlotBytes(type);
    }
    ++sp;
    Variable_IndexError = 0;
    VM_NEXT();
}
h_update:
{
    // Both variables real, or the instructions run as written: the same
    // doubles in the same order as push, arithmetic and store would make.
    const VMInstr* y = in + 1;
    VariableNode* nx = FindCached(in, ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, selfNow));
    VariableNode* ny = FindCached(y, ScalarList(y, y->hBase == H_PUSHV_LOCAL, locals, selfNow));
    if (nx == nullptr || ny == nullptr || nx->value.kind != VALUE_REAL || ny->value.kind != VALUE_REAL ||
        spec > kSpecLimit - 40)
        goto* kHandlers[in->hBase];
    double t = ny->value.real, kd = y->kd;
    t = y->cmp == OP_ADD ? t + kd : y->cmp == OP_SUB ? t - kd : t * kd;
    double x = nx->value.real;
    if (nx->value.string != nullptr) ScriptValue_FreeString(&nx->value);
    nx->value = ScriptValue{VALUE_REAL, nullptr,
                            in->cmp == OP_ADD   ? x + t
                            : in->cmp == OP_SUB ? x - t
                                                : x * t};
    Variable_IndexError = 0;
    pc = in + 6;
    VM_NEXT();
}
h_popv_builtin:
{
    VM_POPS();
    // A number into a built-in variable through its setter, as the general
    // store does it; a text or a malformed slot takes the general store.
    uint8_t type = in->types >> 4;
    if (type == VT_VARIANT && (sp->kind != VALUE_REAL || sp->string != nullptr)) goto h_generic;
    ScriptValue value{VALUE_REAL, nullptr, type == VT_INT ? double(Slot_I(sp)) : sp->real};
    if (sp->string != nullptr) ScriptValue_FreeString(sp);
    spec -= VM_SlotBytes(type);
    ++sp;
    CInstance* inst = in->imm == DESIGNATOR_OTHER ? c->other : selfNow;
    if (const BuiltinVariableEntry* e = FieldRow(in->id, inst))
    {
        StoreField(inst, e, value.real);
        VM_NEXT();
    }
    VM_SYNC();
    StoreBuiltin(c, inst, in->id, &value);
    VM_RELOAD();
    VM_NEXT();
}
h_builtin_opk:
{
    // The read as push.v makes it; a real then goes through the arithmetic
    // and the store in one step, anything else on as written from the push.e.
    if (spec > kSpecLimit - 20) goto h_generic;
    CInstance* inst = in->imm == DESIGNATOR_OTHER ? c->other : selfNow;
    if (const BuiltinVariableEntry* e = FieldRow(in->id, inst))
    {
        builtinValue = ArithOp(in->cmp, double(inst->*e->field), in->kd);
        builtinStore = in + 3;
        goto builtin_store;
    }
    if (in->id >= g_BuiltinVariableCount || g_BuiltinVariables[in->id].getter == nullptr) goto h_generic;
    --sp;
    *sp = ScriptValue{VALUE_REAL, nullptr, 0};
    spec += 16;
    VM_SYNC();
    bool got = g_BuiltinVariables[in->id].getter(inst, 0, sp);
    if (!got) VM_ReportReadFailure(c, in->id);
    VM_RELOAD();
    if (!got || sp->kind != VALUE_REAL || sp->string != nullptr)
    {
        VM_ROOM();
        VM_NEXT();
    }
    builtinValue = ArithOp(in->cmp, sp->real, in->kd);
    ++sp;
    spec -= 16;
    builtinStore = in + 3;
    goto builtin_store;
}
h_set_builtin:
{
    // A real variable into a built-in one; anything else runs as written.
    VariableNode* n = FindCached(in, ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, selfNow));
    if (n == nullptr || n->value.kind != VALUE_REAL || spec > kSpecLimit - 16) goto* kHandlers[in->hBase];
    builtinValue = n->value.real;
    builtinStore = in + 1;
    goto builtin_store;
}
builtin_store:
{
    // The number of the fused built-in forms into the variable of their pop.
    pc = builtinStore + 1;
    CInstance* inst = builtinStore->imm == DESIGNATOR_OTHER ? c->other : selfNow;
    if (const BuiltinVariableEntry* e = FieldRow(builtinStore->id, inst))
    {
        StoreField(inst, e, builtinValue);
        VM_NEXT();
    }
    ScriptValue value{VALUE_REAL, nullptr, builtinValue};
    VM_SYNC();
    StoreBuiltin(c, inst, builtinStore->id, &value);
    VM_RELOAD();
    VM_NEXT();
}
h_call_builtin:
    VM_POPS();
    goto builtin_call;
builtin_call:
{
    // A function of the table called in place, as the general call does it:
    // in is the call, its n arguments on the top.
    int32_t id = in->operand.i, n = in->argc;
    if (id >= g_FunctionCount || VM_Trace) goto h_generic;
    ScriptFunction f = g_FunctionTable[id].function;
    if (f == nullptr) goto h_generic;
    ScriptValue result{VALUE_REAL, nullptr, 0};
    // A function never sees this run's context, and the runs it may start keep
    // their own stacks and frames: sp, spec and the rest stay as they are
    // (breakpoints are set before any run).
    f(&result, selfNow, c->other, n, sp);
    if (n == 1)
    {
        if (sp->string != nullptr) ScriptValue_FreeString(sp);
    }
    else
        for (int32_t k = 0; k < n; ++k)
            if (sp[k].string != nullptr) ScriptValue_FreeString(&sp[k]);
    sp += n;
    if (in->sense && result.kind == VALUE_REAL && sp < base && sp->kind == VALUE_REAL)
    {
        // x = x op f(...): a real result with the real under it goes straight
        // into x, as the arithmetic fused with the store would put it.
        const VMInstr* store = in + 2;
        VariableNode* x = FindCached(store, ScalarList(store, store->h == H_POPV_LOCAL, locals, selfNow));
        if (x != nullptr)
        {
            double r = ArithOp(in[1].op, sp->real, result.real);
            if (x->value.kind == VALUE_STRING && x->value.string != nullptr)
                ScriptValue_FreeString(&x->value);
            x->value = ScriptValue{VALUE_REAL, nullptr, r};
            Variable_IndexError = 0;
            ++sp;
            spec -= 16 * n + 16;
            pc = in + 3;
            VM_NEXT();
        }
    }
    --sp;
    VM_CopySlot(sp, result);
    spec += 16 - 16 * n;
    VM_ROOM();
    VM_NEXT();
}
h_arith:
{
    VM_POPS();
    Num r, l;
    if (!ReadNum(sp, in->types & 0x0F, &r) || !ReadNum(sp + 1, in->types >> 4, &l)) goto h_generic;
    ++sp;
    spec -= in->k;
    if (l.isInt && r.isInt)
    {
        uint32_t x = uint32_t(l.i), y = uint32_t(r.i);
        int32_t v = int32_t(in->op == OP_ADD ? x + y : in->op == OP_SUB ? x - y : x * y);
        sp->kind = VALUE_REAL;
        sp->string = nullptr;
        if (l.variant || r.variant)
        {
            sp->real = double(v);
            spec += 16;
        }
        else
        {
            int64_t w = v;
            std::memcpy(&sp->real, &w, 8);
            spec += 4;
        }
        VM_NEXT();
    }
    double x = l.d, y = r.d;
    sp->kind = VALUE_REAL;
    sp->string = nullptr;
    sp->real = in->op == OP_ADD ? x + y : in->op == OP_SUB ? x - y : x * y;
    spec += (l.variant || r.variant) ? 16 : 8;
    VM_ROOM();
    VM_NEXT();
}
h_cmp:
{
    VM_POPS();
    Num r, l;
    if (!ReadNum(sp, in->types & 0x0F, &r) || !ReadNum(sp + 1, in->types >> 4, &l)) goto h_generic;
    double diff = (l.isInt && r.isInt) ? double(int64_t(l.i) - int64_t(r.i)) : l.d - r.d;
    ++sp;
    spec -= in->k;
    int64_t w = VM_Compare(in->op, diff) ? 1 : 0;
    sp->kind = VALUE_REAL;
    sp->string = nullptr;
    std::memcpy(&sp->real, &w, 8);
    spec += 4;
    VM_NEXT();
}
h_conv:
{
    VM_POPS();
    uint8_t from = in->types & 0x0F, to = in->types >> 4;
    double d;
    if (from == VT_VARIANT)
    {
        if (sp->kind != VALUE_REAL) goto h_generic;
        d = sp->real;
    }
    else if (from == VT_DOUBLE)
        d = sp->real;
    else if (from == VT_BOOL)
        d = (Slot_I(sp) & 0xFF) != 0 ? 1 : 0; // a bool's truth is its low byte
    else
        d = double(Slot_I(sp));
    spec -= VM_SlotBytes(from);
    switch (to)
    {
        case VT_DOUBLE:
        case VT_VARIANT:
            sp->real = d;
            break;
        case VT_INT:
        {
            int64_t w = (from == VT_INT || from == VT_BOOL) ? int64_t(int32_t(d)) : VM_DoubleToInt(d);
            std::memcpy(&sp->real, &w, 8);
            break;
        }
        default:
        {
            int64_t w = (from == VT_INT || from == VT_BOOL) ? (d != 0) : (d > 0.5);
            std::memcpy(&sp->real, &w, 8);
            break;
        }
    }
    sp->kind = VALUE_REAL;
    spec += VM_SlotBytes(to);
    VM_ROOM();
    VM_NEXT();
}
h_b:
    pc = ins + in->target;
    VM_NEXT();
h_bt:
{
    VM_POPS();
    bool v = (Slot_I(sp) & 0xFF) != 0;
    if (sp->string != nullptr) ScriptValue_FreeString(sp);
    ++sp;
    spec -= 4;
    if (v == (in->h == H_BT)) pc = ins + in->target;
    VM_NEXT();
}
h_popenv:
{
    // The next instance of a with that has further ones in its list goes on
    // with the body; the with's end and its single instance by the general path.
    if (int32_t(g_VM.envs.size()) <= c->envStart) goto h_generic;
    VMEnv& env = g_VM.envs.back();
    if (env.remaining <= 0 || env.list == nullptr) goto h_generic;
    selfNow = c->self = env.list[--env.remaining];
    pc = ins + in->target;
    VM_NEXT();
}
h_popz_v:
    VM_POPS();
    if (sp->string != nullptr) ScriptValue_FreeString(sp);
    ++sp;
    spec -= 16;
    VM_NEXT();
    // The fused forms start from a variable read: an argument slot, read as its
    // getter reads it, or a local or self variable; a real that leaves room for
    // the 20 bytes pushed in between, or the instructions run as written.
#define VM_FUSED_VALUE(value)                                                                                \
    ScriptValue* value;                                                                                      \
    if (in->hBase == H_PUSHV_BUILTIN)                                                                        \
    {                                                                                                        \
        if (in->argGeneration != Variable_BuiltIn_Generation && !ArgumentGetterHolds(in))                    \
            goto* kHandlers[in->hBase];                                                                      \
        value = in->argValue;                                                                                \
    }                                                                                                        \
    else                                                                                                     \
    {                                                                                                        \
        CVariableList* list = ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, selfNow);                   \
        VariableNode* n = FindCached(in, list);                                                              \
        if (n == nullptr) goto* kHandlers[in->hBase];                                                        \
        value = &n->value;                                                                                   \
        Variable_IndexError = 0;                                                                             \
    }                                                                                                        \
    if (value->kind != VALUE_REAL || spec > kSpecLimit - 20) goto* kHandlers[in->hBase]
    // The same for the forms decoded with an argument slot as their variable.
#define VM_ARG_VALUE(value)                                                                                  \
    if (in->argGeneration != Variable_BuiltIn_Generation && !ArgumentGetterHolds(in)) [[unlikely]]           \
        goto* kHandlers[in->hBase];                                                                          \
    ScriptValue* value = in->argValue;                                                                       \
    if (value->kind != VALUE_REAL || spec > kSpecLimit - 20) [[unlikely]]                                    \
    goto* kHandlers[in->hBase]
    // push x op k, x from the variable the fused form reads.
#define VM_PUSH_OPK()                                                                                        \
    VM_FUSED_VALUE(value);                                                                                   \
    double x = value->real, y = in->kd;                                                                      \
    --sp;                                                                                                    \
    sp->kind = VALUE_REAL;                                                                                   \
    sp->string = nullptr;                                                                                    \
    sp->real = in->cmp == OP_ADD ? x + y : in->cmp == OP_SUB ? x - y : x * y;                                \
    spec += 16
h_push_opk:
{
    VM_PUSH_OPK();
    pc += 2;
    VM_ROOM();
    VM_NEXT();
}
// A script call with the n arguments at args, top and specBase the stack
// top and bytes without them, its underflow test made.
#define VM_CALL_SCRIPT(args, n, top, specBase, fail)                                                         \
    /* The script's code as looked up last, while no script came or went since. */                           \
    if (in->scriptGeneration != Script_Generation) [[unlikely]]                                              \
    {                                                                                                        \
        /* (Argument counts past the slots set aside never get this handler.) */                             \
        CScript* script = Script_Data(in->operand.i - kScriptFunctionBase);                                  \
        if (script == nullptr || script->code == nullptr || script->code->bytecode == nullptr) goto fail;    \
        auto* w = const_cast<VMInstr*>(in);                                                                  \
        w->scriptCode = script->code;                                                                        \
        w->scriptInfo = VM_CodeInfoOf(script->code);                                                         \
        w->scriptGeneration = Script_Generation;                                                             \
    }                                                                                                        \
    /* ... and what its call shows, while the code keeps the instructions it was made for. */                \
    if (in->scriptInfo->code != in->scriptCode->bytecode) [[unlikely]]                                       \
    {                                                                                                        \
        if (in->scriptCode->bytecode == nullptr) goto fail;                                                  \
        const_cast<VMInstr*>(in)->scriptInfo = VM_CodeInfoOf(in->scriptCode);                                \
    }                                                                                                        \
    if (VM_Trace) goto fail;                                                                                 \
    {                                                                                                        \
        const VMCodeInfo* callee = in->scriptInfo;                                                           \
        VM_Enter(c, callee, args, n, top, specBase, sp, spec, base, locals, pc);                             \
        /* Self, other, the block and the breakpoints are as they were. */                                   \
        ins = callee->ins;                                                                                   \
        pc = ins;                                                                                            \
    }                                                                                                        \
    /* The top is where the caller's was or above it, so only the stack bytes can lack room. */              \
    if (spec > kSpecLimit) [[unlikely]]                                                                      \
    {                                                                                                        \
        if (!Room(c, &block, sp, spec, pc, ins)) goto finished;                                              \
        VM_RELOAD();                                                                                         \
    }                                                                                                        \
    VM_NEXT()
// The argument x op k goes straight into its slot; when the call cannot
// be made here, it is pushed as push_opk leaves it and the call runs as
// written.
#define VM_CALL_OPK(read, general)                                                                           \
    {                                                                                                        \
        read(value);                                                                                         \
        double x = value->real, y = in->kd;                                                                  \
        ScriptValue arg{VALUE_REAL, nullptr, in->cmp == OP_MUL ? x * y : x + y};                             \
        in = pc + 2;                                                                                         \
        pc += 3;                                                                                             \
        VM_CALL_SCRIPT(&arg, 1, sp, spec, general);                                                          \
    general:                                                                                                 \
        /* The argument pushed as push_opk leaves it (its test saw room for it), then the call as written.   \
         */                                                                                                  \
        VM_CopySlot(--sp, arg);                                                                              \
        spec += 16;                                                                                          \
        goto h_generic;                                                                                      \
    }
h_call_opk:
    VM_CALL_OPK(VM_FUSED_VALUE, call_opk_general)
h_call_opk_arg:
    VM_CALL_OPK(VM_ARG_VALUE, call_opk_arg_general)
#undef VM_CALL_OPK
h_builtin_update:
{
    // x pushed as push.v pushes a real, then the call with its argument in the
    // same step, which stores into x; anything else runs as written.
    VariableNode* nx = FindCached(in, ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, selfNow));
    if (nx == nullptr || nx->value.kind != VALUE_REAL || spec > kSpecLimit - 40) goto* kHandlers[in->hBase];
    Variable_IndexError = 0;
    --sp;
    *sp = ScriptValue{VALUE_REAL, nullptr, nx->value.real};
    spec += 16;
    in += 1;
    pc = in + 1;
    goto h_call_builtin_opk;
}
h_call_builtin_opk:
{
    // The argument x op k pushed as push_opk leaves it, then the call of the
    // built-in function in the same step.
    VM_PUSH_OPK();
    in = pc + 2;
    pc += 3;
    goto builtin_call;
}
h_inc:
{
    VM_FUSED_VALUE(value);
    value->real += in->kd;
    pc = in->sense ? ins + in->target : pc + 3;
    VM_NEXT();
}
// The increment, then the loop's test at the target on the same variable,
// which finds it real and the stack as the increment left it; a handler
// for each comparison.
#define VM_INC_LOOP(label, op)                                                                               \
    label:                                                                                                   \
    {                                                                                                        \
        VM_FUSED_VALUE(value);                                                                               \
        value->real += in->kd;                                                                               \
        const VMInstr* t = ins + in->target;                                                                 \
        bool v = VM_CompareOp<op>(value->real - t->kd);                                                      \
        pc = v == (t->sense != 0) ? ins + t->target : t + 4;                                                 \
        VM_NEXT();                                                                                           \
    }
    VM_INC_LOOP(h_inc_loop, OP_SLT)
    VM_INC_LOOP(h_inc_loop_le, OP_SLE)
    VM_INC_LOOP(h_inc_loop_eq, OP_SEQ)
    VM_INC_LOOP(h_inc_loop_ne, OP_SNE)
    VM_INC_LOOP(h_inc_loop_ge, OP_SGE)
    VM_INC_LOOP(h_inc_loop_gt, OP_SGT)
#undef VM_INC_LOOP
h_loop:
{
    // The increment and test as INC_LOOP makes them, then, where the body's
    // variables allow it, the rest of the loop: out of line, so that the
    // other handlers keep their registers.
    if (spec > kSpecLimit - 20) goto* kHandlers[in->hBase];
    const VMInstr* next = VM_RunLoop(in, ins, locals, selfNow, spec <= kSpecLimit - 48);
    if (next == nullptr) goto* kHandlers[in->hBase];
    pc = next;
    VM_NEXT();
}
// The comparisons, one a handler; NaN leaves each of them false.
#define VM_CMPBR(label, op, read)                                                                            \
    label:                                                                                                   \
    {                                                                                                        \
        read(value);                                                                                         \
        /* Each way dispatches on its own, so each jump learns the handlers of its way. */                   \
        if (VM_CompareOp<op>(value->real - in->kd) == (in->sense != 0))                                      \
        {                                                                                                    \
            pc = ins + in->target;                                                                           \
            VM_NEXT();                                                                                       \
        }                                                                                                    \
        pc += 3;                                                                                             \
        VM_NEXT();                                                                                           \
    }
    VM_CMPBR(h_cmpbr, OP_SLT, VM_FUSED_VALUE)
    VM_CMPBR(h_cmpbr_le, OP_SLE, VM_FUSED_VALUE)
    VM_CMPBR(h_cmpbr_eq, OP_SEQ, VM_FUSED_VALUE)
    VM_CMPBR(h_cmpbr_ne, OP_SNE, VM_FUSED_VALUE)
    VM_CMPBR(h_cmpbr_ge, OP_SGE, VM_FUSED_VALUE)
    VM_CMPBR(h_cmpbr_gt, OP_SGT, VM_FUSED_VALUE)
    VM_CMPBR(h_cmpbr_arg, OP_SLT, VM_ARG_VALUE)
    VM_CMPBR(h_cmpbr_arg_le, OP_SLE, VM_ARG_VALUE)
    VM_CMPBR(h_cmpbr_arg_eq, OP_SEQ, VM_ARG_VALUE)
    VM_CMPBR(h_cmpbr_arg_ne, OP_SNE, VM_ARG_VALUE)
    VM_CMPBR(h_cmpbr_arg_ge, OP_SGE, VM_ARG_VALUE)
    VM_CMPBR(h_cmpbr_arg_gt, OP_SGT, VM_ARG_VALUE)
#undef VM_CMPBR
#undef VM_PUSH_OPK
#undef VM_FUSED_VALUE
#undef VM_ARG_VALUE
h_cmpbr_s:
{
    // A text variable against a constant text, compared where they lie: no
    // copy of either, as the instructions would make.
    CVariableList* list = ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, selfNow);
    VariableNode* n = FindCached(in, list);
    if (n == nullptr || n->value.kind != VALUE_STRING || spec > kSpecLimit - 20) goto* kHandlers[in->hBase];
    uint32_t k = uint32_t(in->k);
    const char* text = (c->info->code->m_pStrings != nullptr && k < uint32_t(c->info->code->m_StringCount))
                           ? c->info->code->m_pStrings[k]
                           : nullptr;
    Variable_IndexError = 0;
    bool v = VM_Compare(in->cmp, double(VM_CompareStrings(n->value.string, text)));
    pc = v == (in->sense != 0) ? ins + in->target : pc + 3;
    VM_NEXT();
}
h_append:
{
    // The sum is built in x's own block, which grows geometrically: no copy of
    // x, of k or of their sum, as the instructions would make.
    CVariableList* list = ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, selfNow);
    VariableNode* n = FindCached(in, list);
    if (n == nullptr || n->value.kind != VALUE_STRING || spec > kSpecLimit - 20) goto* kHandlers[in->hBase];
    uint32_t k = uint32_t(in->k);
    const char* tail = (c->info->code->m_pStrings != nullptr && k < uint32_t(c->info->code->m_StringCount))
                           ? c->info->code->m_pStrings[k]
                           : nullptr;
    char* head = n->value.string;
    size_t na = head != nullptr ? std::strlen(head) : 0, nb = tail ? std::strlen(tail) : 0;
    size_t need = na + nb + 1;
    if (head == nullptr || size_t(MemoryManager::GetSize(head)) < need)
    {
        size_t capacity = need < 32 ? 32 : (need < (size_t(1) << 29) ? need * 2 : need);
        auto* grown = static_cast<char*>(VL_ALLOC(capacity, false));
        if (na) std::memcpy(grown, head, na);
        VL_FREE(head);
        head = grown;
        n->value.string = head;
    }
    if (nb) std::memcpy(head + na, tail, nb);
    head[na + nb] = '\0';
    Variable_IndexError = 0;
    pc += 3;
    VM_NEXT();
}
h_call_script:
{
    VM_POPS();
    VM_CALL_SCRIPT(sp, in->argc, sp + in->argc, spec - 16 * in->argc, h_generic);
}
h_ret:
{
    VM_POPS();
    if (c->depth == 0) goto h_generic;
    ScriptValue v;
    VM_CopySlot(&v, *sp++);
    VM_RETURN(v);
}
h_ret_arg:
{
    // return argumentN from a script: the slot goes straight to the caller;
    // anything else (the run's own code, a replaced getter, no room) runs as written.
    if (c->depth == 0 || spec > kSpecLimit - 16 || sp - begin < 3 ||
        (in->argGeneration != Variable_BuiltIn_Generation && !ArgumentGetterHolds(in)))
        goto* kHandlers[in->hBase];
    const ScriptValue* a = in->argValue;
    if (a->kind == VALUE_REAL)
    {
        VM_RETURN_REAL(a->real);
    }
    ScriptValue v;
    CopyValue(&v, *a);
    VM_RETURN(v);
}
h_arith_ret:
{
    // Two real variants from a script: the result goes straight to the
    // caller; anything else runs as written.
    if (c->depth == 0 || base - sp < 2 || sp[0].kind != VALUE_REAL || sp[1].kind != VALUE_REAL)
        goto* kHandlers[in->hBase];
    double r = ArithOp(in->op, sp[1].real, sp[0].real);
    sp += 2;
    VM_RETURN_REAL(r);
}
h_push_elem:
{
    // a[i] for a real i and an element that exists; anything else runs as written.
    VariableNode* ni = FindCached(in, locals);
    if (ni == nullptr || ni->value.kind != VALUE_REAL || spec > kSpecLimit - 32) goto* kHandlers[in->hBase];
    elemIndex = VM_DoubleToInt(ni->value.real);
    elemAccess = in + 2;
    goto elem_read;
}
h_pop_elem:
{
    // a[i] = the top, for a real i and a real or string top.
    VariableNode* ni = FindCached(in, locals);
    if (ni == nullptr || ni->value.kind != VALUE_REAL || spec > kSpecLimit - 32) goto* kHandlers[in->hBase];
    elemIndex = VM_DoubleToInt(ni->value.real);
    elemAccess = in + 2;
    goto elem_write;
}
    // Local elements as the compiler writes them: the index from one or two
    // real locals, then the element read or stored as for a[i] above;
    // anything else runs as written from the push.e.
h_push_elem_s:
    elemStore = false;
    goto elem_index;
h_pop_elem_s:
    elemStore = true;
    goto elem_index;
h_push_elem2:
    elemStore = false;
    goto elem_index2;
h_pop_elem2:
    elemStore = true;
    goto elem_index2;
elem_index:
{
    VariableNode* ni = FindCached(in + 1, locals);
    if (ni == nullptr || ni->value.kind != VALUE_REAL || spec > kSpecLimit - 32) goto* kHandlers[in->hBase];
    elemIndex = VM_DoubleToInt(ni->value.real);
    elemAccess = in + 3;
    if (elemStore) goto elem_write;
    goto elem_read;
}
elem_index2:
{
    VariableNode* ni = FindCached(in + 1, locals);
    VariableNode* nj = FindCached(in + 5, locals);
    if (ni == nullptr || nj == nullptr || ni->value.kind != VALUE_REAL || nj->value.kind != VALUE_REAL ||
        spec > kSpecLimit - 32)
        goto* kHandlers[in->hBase];
    elemIndex = int32_t(uint32_t(VM_DoubleToInt(ni->value.real)) * uint32_t(in[3].operand.i) +
                        uint32_t(VM_DoubleToInt(nj->value.real)));
    elemAccess = in + 8;
    if (elemStore) goto elem_write;
    goto elem_read;
}
elem_read:
{
    VariableNode* na = FindCached(elemAccess, locals);
    const ScriptValue* e = na != nullptr ? Element(na, elemIndex) : nullptr;
    if (e == nullptr) goto* kHandlers[in->hBase];
    Variable_IndexError = 0;
    --sp;
    CopyValue(sp, *e);
    spec += 16;
    pc = elemAccess + 1;
    VM_ROOM();
    VM_NEXT();
}
elem_write:
{
    // The value stored is the top as the sequence starts.
    if (sp >= base || (sp->kind != VALUE_REAL && sp->kind != VALUE_STRING) || locals == nullptr)
        goto* kHandlers[in->hBase];
    VariableNode* na = FindCached(elemAccess, locals);
    ScriptValue* e = na != nullptr ? ElementToStore(na, elemIndex) : nullptr;
    if (e != nullptr)
    {
        if (e->kind == VALUE_STRING && e->string != nullptr) ScriptValue_FreeString(e);
        if (sp->kind == VALUE_STRING) MarkText(na, elemIndex);
        *e = *sp; // taken over, not copied
    }
    else
    {
        // A new element: the list grows for it, as the general store would have it do.
        if (elemIndex < 0) goto* kHandlers[in->hBase];
        locals->Set(elemAccess->id, elemIndex, sp);
        if (sp->string != nullptr) ScriptValue_FreeString(sp);
    }
    Variable_IndexError = 0;
    ++sp;
    spec -= 16;
    pc = elemAccess + 1;
    VM_NEXT();
}
h_elem_update:
{
    // x = x op a[...] for a real x, real indices and a real element that
    // exists: the doubles the instructions would make, in one step.
    VariableNode* nx = FindCached(in, ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, selfNow));
    int32_t index;
    const VMInstr* access;
    if (nx == nullptr || nx->value.kind != VALUE_REAL || spec > kSpecLimit - 48 ||
        !ElementIndex(in + 1, locals, &index, &access))
        goto* kHandlers[in->hBase];
    VariableNode* na = FindCached(access, locals);
    const ScriptValue* e = na != nullptr ? Element(na, index) : nullptr;
    if (e == nullptr || e->kind != VALUE_REAL) goto* kHandlers[in->hBase];
    double r = ArithOp(in->cmp, nx->value.real, e->real);
    if (nx->value.string != nullptr) ScriptValue_FreeString(&nx->value);
    nx->value = ScriptValue{VALUE_REAL, nullptr, r};
    Variable_IndexError = 0;
    pc = in + in->span;
    VM_NEXT();
}
h_elem_set:
{
    // a[...] = x or x op y, real variables and real indices: the value goes
    // on the stack as the instructions would leave it, and the fused store
    // takes it. Whatever that store would refuse runs as written from here.
    VariableNode* nx = FindCached(in, ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, selfNow));
    if (nx == nullptr || nx->value.kind != VALUE_REAL || spec > kSpecLimit - 48 || locals == nullptr)
        goto* kHandlers[in->hBase];
    double v = nx->value.real;
    if (in->k == 3)
    {
        const VMInstr* y = in + 1;
        VariableNode* ny = FindCached(y, ScalarList(y, y->hBase == H_PUSHV_LOCAL, locals, selfNow));
        if (ny == nullptr || ny->value.kind != VALUE_REAL) goto* kHandlers[in->hBase];
        v = ArithOp(in->cmp, v, ny->value.real);
    }
    if (!ElementIndex(in + in->k, locals, &elemIndex, &elemAccess) || elemIndex < 0)
        goto* kHandlers[in->hBase];
    Variable_IndexError = 0;
    // Where the array has room the value goes straight in; else by the stack
    // and the store that grows the array.
    VariableNode* na = FindCached(elemAccess, locals);
    if (ScriptValue* e = na != nullptr ? ElementToStore(na, elemIndex) : nullptr)
    {
        if (e->kind == VALUE_STRING && e->string != nullptr) ScriptValue_FreeString(e);
        *e = ScriptValue{VALUE_REAL, nullptr, v};
        pc = elemAccess + 1;
        VM_NEXT();
    }
    --sp;
    *sp = ScriptValue{VALUE_REAL, nullptr, v};
    spec += 16;
    goto elem_write;
}
h_arith_pop:
{
    VM_POPS();
    // The sum, difference or product, a real variant, stored into x; the
    // store takes any other case back to the arithmetic as written.
    Num r, l;
    if (!ReadNum(sp, in->types & 0x0F, &r) || !ReadNum(sp + 1, in->types >> 4, &l)) goto h_generic;
    const VMInstr* store = in + 1;
    CVariableList* list = ScalarList(store, store->h == H_POPV_LOCAL, locals, selfNow);
    VariableNode* n = FindCached(store, list);
    if (n == nullptr) goto h_arith;
    double x = l.d, y = r.d;
    if (n->value.kind == VALUE_STRING && n->value.string != nullptr) ScriptValue_FreeString(&n->value);
    n->value = ScriptValue{VALUE_REAL, nullptr, in->op == OP_ADD ? x + y : in->op == OP_SUB ? x - y : x * y};
    sp += 2;
    spec -= in->k;
    Variable_IndexError = 0;
    pc += 1;
    VM_NEXT();
}
// Element accesses as the compiler writes them, the instance on the stack
// under the index: local arrays take the fast path, any other instance
// (and a slot holding a string) the general one.
#define VM_LOCAL_ELEMENT_ON_STACK()                                                                          \
    (sp->string == nullptr && sp[1].string == nullptr && Slot_I(sp + 1) == DESIGNATOR_LOCAL)
h_pushv_stack_index:
{
    VM_POPS();
    if (!VM_LOCAL_ELEMENT_ON_STACK()) goto h_generic;
    VariableNode* n = FindCached(in, locals);
    const ScriptValue* e = n != nullptr ? Element(n, Slot_I(sp)) : nullptr;
    if (e == nullptr) goto h_generic;
    Variable_IndexError = 0;
    ++sp;
    CopyValue(sp, *e); // the instance slot becomes the value
    spec += 8;
    VM_NEXT();
}
h_popv_stack_index:
{
    VM_POPS();
    if (!VM_LOCAL_ELEMENT_ON_STACK() || locals == nullptr) goto h_generic;
    VariableNode* n = FindCached(in, locals);
    int32_t index = Slot_I(sp);
    ScriptValue* e = n != nullptr ? Element(n, index) : nullptr;
    uint8_t type = in->types >> 4;
    ScriptValue* v = sp + 2;
    if (type == VT_VARIANT && v->kind != VALUE_REAL && v->kind != VALUE_STRING) goto h_generic;
    if (e == nullptr)
    {
        // A new element: the list grows for it, as the general store would have it do.
        if (index < 0) goto h_generic;
        ScriptValue value = type == VT_VARIANT ? *v
                                               : ScriptValue{VALUE_REAL, nullptr,
                                                             type == VT_INT ? double(Slot_I(v)) : v->real};
        Variable_IndexError = 0;
        locals->Set(in->id, index, &value);
        if (v->string != nullptr) ScriptValue_FreeString(v);
    }
    else
    {
        if (e->kind == VALUE_STRING && e->string != nullptr) ScriptValue_FreeString(e);
        if (v->kind == VALUE_STRING && type == VT_VARIANT) MarkText(n, index);
        if (type == VT_VARIANT)
            *e = *v; // taken over, not copied
        else
        {
            double r = type == VT_INT ? double(Slot_I(v)) : v->real;
            if (v->string != nullptr) ScriptValue_FreeString(v);
            *e = ScriptValue{VALUE_REAL, nullptr, r};
        }
        Variable_IndexError = 0;
    }
    spec -= 8 + VM_SlotBytes(type);
    sp += 3;
    VM_NEXT();
}
#undef VM_LOCAL_ELEMENT_ON_STACK
h_end:
    pc = in; // stays on the sentinel
    if (c->depth == 0) goto finished;
    VM_SYNC();
    VM_LeaveScript(c, ScriptValue{VALUE_REAL, nullptr, 0});
    VM_RELOAD();
    VM_ROOM();
    VM_NEXT();
h_generic:
{
    VM_POPS();
    // The general path of this instruction.
    VM_SYNC();
    bool going = ExecGeneric(c, *in);
    VM_RELOAD();
    if (!going) goto finished;
    VM_ROOM();
    VM_NEXT();
}
finished:
    VM_SYNC();
#undef VM_SYNC
#undef VM_RELOAD
#undef VM_RETURN
#undef VM_RETURN_REAL
#undef VM_CALL_SCRIPT
#undef VM_ROOM
#undef VM_NEXT
#undef VM_POPS
    VM_DropEnvsTo(c, c->envStart);
    VM_ArgumentCount = savedArgumentCount;
    if (out != nullptr && c->sp < c->end)
    {
        *out = *c->sp;
        if (out->kind != VALUE_STRING && out->string != nullptr) ScriptValue_FreeString(out);
        ++c->sp;
    }
    VM_ReleaseSlots(c->sp, c->end);
    VM_ReleaseLocals();
    guard.done = true;
    return out;
}

void VM_Free() {}
