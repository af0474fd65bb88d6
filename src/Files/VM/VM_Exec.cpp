// The machine's run loop: stack, variables, with statements, calls, returns,
// breakpoints and the error report.
#include "Files/Base/Base.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Files/VM/VM.h"
#include "Files/VM/VM_Local.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

int32_t VM_ArgumentCount = 0;
uint8_t VM_Trace = 0;
VMBreakpointHook g_VMBreakpointHook = nullptr;

namespace
{
// Stack limits in the format's slot sizes: a run starts with 16,368 usable
// bytes and grows in steps of 16,384 up to a block of 131,072; fewer than
// 1,024 bytes of room there is an overflow.
constexpr int32_t kSpecLimit = 131072 - 16 - 1024;
constexpr int32_t kFrameBytes = 304;
constexpr int32_t kArgumentSlotsSaved = 16;
// Every slot takes at least 4 of those bytes, so this many slots always suffice
// for well-formed code; a run that needs more is an overflow too.
constexpr int32_t kMaxSlots = kSpecLimit / 4 + 64;
constexpr int32_t kFirstSlots = 512;

struct VMFrame
{
    VMResume at; // the caller as it was
    int32_t argumentCount;
    // Bytes, not slots, from the block's end (the block may move; bytes need no division):
    ptrdiff_t baseOffset;   // to the callee's frame base
    ptrdiff_t callerBase;   // to the caller's frame base
    int32_t specBase;       // stack bytes before the call's arguments
    int32_t envStart;       // the caller's first with-state
    int32_t savedArguments; // argument slots set aside (those above held real 0)
    ScriptValue arguments[kArgumentSlotsSaved];
};

// With state: what pushenv keeps for its popenv.
struct VMEnv
{
    CInstance* self;   // saved self
    CInstance* other;  // saved other
    CInstance** list;  // further instances, managed block, or null
    int32_t remaining; // further instances still to visit (taken from the end)
    CInstance* one;    // the one further instance when list is null
    int32_t bytes;     // stack bytes this state takes in the format's sizes
};

// The frame records of every run, newest last; plain memory, since a call
// must not pay for constructing one.
struct FrameStack
{
    VMFrame* items = nullptr;
    size_t count = 0, capacity = 0;
    size_t size() const { return count; }
    VMFrame& operator[](size_t i) { return items[i]; }
    VMFrame& back() { return items[count - 1]; }
    VMFrame& push()
    {
        if (count == capacity)
        {
            capacity = capacity ? capacity * 2 : 64;
            auto* grown = static_cast<VMFrame*>(std::realloc(items, sizeof(VMFrame) * capacity));
            if (grown == nullptr) std::abort();
            items = grown;
        }
        return items[count++];
    }
    void pop_back() { --count; }
    void resize(size_t n) { count = n < count ? n : count; }
    void clear() { count = 0; }
    ~FrameStack() { std::free(items); }
};
FrameStack g_Frames;
std::vector<VMEnv> g_Envs;
std::vector<std::unique_ptr<CVariableList>> g_LocalsPool;
int32_t g_LocalsUsed = 0;

struct Breakpoint
{
    const char* name;
    int32_t line;
    bool active;
};
Breakpoint g_Breakpoints[10];
int32_t g_BreakpointCount = 0;

// ---- Decoding ----

int32_t PopsOf(const VMInstr& in)
{
    uint8_t lo = in.types & 0x0F;
    switch (in.op)
    {
        case OP_CONV:
        case OP_NEG:
        case OP_NOT:
        case OP_DUP:
        case OP_POPZ:
        case OP_BT:
        case OP_BF:
        case OP_PUSHENV:
        case OP_RET:
            return 1;
        case OP_MUL:
        case OP_DIV:
        case OP_REM:
        case OP_MOD:
        case OP_ADD:
        case OP_SUB:
        case OP_AND:
        case OP_OR:
        case OP_XOR:
        case OP_SHL:
        case OP_SHR:
        case OP_SLT:
        case OP_SLE:
        case OP_SEQ:
        case OP_SNE:
        case OP_SGE:
        case OP_SGT:
            return 2;
        case OP_POP:
            if (lo != VT_VARIANT) return 0;
            return 1 + ((in.operand.u & VARREF_NO_INDEX) ? 0 : 1) +
                   ((in.operand.u & VARREF_IMMEDIATE) ? 0 : 1);
        case OP_PUSH:
            if (lo != VT_VARIANT) return 0;
            return ((in.operand.u & VARREF_NO_INDEX) ? 0 : 1) + ((in.operand.u & VARREF_IMMEDIATE) ? 0 : 1);
        case OP_CALL:
            return in.argc;
        default:
            return 0;
    }
}

// An immediate designator, no index: local, or self with a script variable.
uint8_t ScalarAccess(const VMInstr& in, bool read)
{
    uint32_t ref = in.operand.u;
    if (!(ref & VARREF_IMMEDIATE)) return H_GENERIC;
    if (!(ref & VARREF_NO_INDEX))
        return in.imm == DESIGNATOR_LOCAL ? (read ? H_PUSHV_LOCAL_INDEX : H_POPV_LOCAL_INDEX) : H_GENERIC;
    if (in.imm == DESIGNATOR_LOCAL) return read ? H_PUSHV_LOCAL : H_POPV_LOCAL;
    if (in.imm == DESIGNATOR_SELF && in.id >= kBuiltinIdLimit) return read ? H_PUSHV_SELF : H_POPV_SELF;
    if (read && (in.imm == DESIGNATOR_SELF || in.imm == DESIGNATOR_OTHER) && in.id < kBuiltinIdLimit)
        return H_PUSHV_BUILTIN;
    return H_GENERIC;
}

bool IsNumberType(uint8_t t)
{
    return t == VT_DOUBLE || t == VT_INT || t == VT_VARIANT;
}

uint8_t HandlerOf(const VMInstr& in)
{
    uint8_t lo = in.types & 0x0F, hi = in.types >> 4;
    switch (in.op)
    {
        case OP_PUSH:
            switch (lo)
            {
                case VT_INT:
                case VT_BOOL:
                    return H_PUSH_INT;
                case VT_IMMEDIATE:
                    return H_PUSH_E;
                case VT_DOUBLE:
                    return H_PUSH_D;
                case VT_VARIANT:
                    return ScalarAccess(in, true);
                default:
                    return H_GENERIC;
            }
        case OP_POP:
            if (lo == VT_VARIANT && (hi == VT_DOUBLE || hi == VT_INT || hi == VT_VARIANT))
                return ScalarAccess(in, false);
            return H_GENERIC;
        case OP_ADD:
        case OP_SUB:
        case OP_MUL:
            return IsNumberType(lo) && IsNumberType(hi) ? H_ARITH : H_GENERIC;
        case OP_SLT:
        case OP_SLE:
        case OP_SEQ:
        case OP_SNE:
        case OP_SGE:
        case OP_SGT:
            return IsNumberType(lo) && IsNumberType(hi) ? H_CMP : H_GENERIC;
        case OP_CONV:
        {
            auto ok = [](uint8_t t)
            { return t == VT_DOUBLE || t == VT_INT || t == VT_BOOL || t == VT_VARIANT; };
            return lo != hi && ok(lo) && ok(hi) ? H_CONV : H_GENERIC;
        }
        case OP_B:
            return H_B;
        case OP_BT:
            return H_BT;
        case OP_BF:
            return H_BF;
        case OP_POPZ:
            return lo == VT_VARIANT ? H_POPZ_V : H_GENERIC;
        case OP_CALL:
            return lo == VT_INT && in.operand.i >= kScriptFunctionBase &&
                           in.operand.i < kExtensionFunctionBase && in.argc <= kArgumentSlotsSaved
                       ? H_CALL_SCRIPT
                       : H_GENERIC;
        case OP_RET:
            return H_RET;
        default:
            return H_GENERIC;
    }
}

bool IsIntConstant(const VMInstr& in, int32_t* k)
{
    if (in.h == H_PUSH_E)
        *k = in.imm;
    else if (in.op == OP_PUSH && (in.types & 0x0F) == VT_INT)
        *k = in.operand.i;
    else
        return false;
    return true;
}

// Compare and branch has a handler for each comparison: no switch on the kind at run time.
VMHandler CompareBranchHandler(uint8_t op)
{
    switch (op)
    {
        case OP_SLT:
            return H_CMPBR;
        case OP_SLE:
            return H_CMPBR_LE;
        case OP_SEQ:
            return H_CMPBR_EQ;
        case OP_SNE:
            return H_CMPBR_NE;
        case OP_SGE:
            return H_CMPBR_GE;
        default:
            return H_CMPBR_GT;
    }
}

// Fused forms of the sequences loops are made of; the instructions stay in
// place, so a branch into the middle of one still runs them one by one.
void Fuse(std::vector<VMInstr>& out)
{
    for (size_t k = 0; k + 3 < out.size(); ++k)
    {
        VMInstr& a = out[k];
        const VMInstr &b = out[k + 1], &c = out[k + 2], &d = out[k + 3];
        int32_t constant;
        bool argument = a.h == H_PUSHV_BUILTIN && a.argSlot >= 0;
        if (a.h != H_PUSHV_LOCAL && a.h != H_PUSHV_SELF && !argument) continue;
        bool sameScalar =
            d.op == OP_POP && d.types == (VT_VARIANT << 4 | VT_VARIANT) && d.id == a.id &&
            ((a.h == H_PUSHV_LOCAL && d.h == H_POPV_LOCAL) || (a.h == H_PUSHV_SELF && d.h == H_POPV_SELF));
        if (b.op == OP_PUSH && (b.types & 0x0F) == VT_STRING && c.op == OP_ADD &&
            c.types == (VT_VARIANT << 4 | VT_STRING) && sameScalar)
        {
            a.hBase = a.h;
            a.h = H_APPEND;
            a.span = 4;
            a.k = b.operand.i; // the string's index
            continue;
        }
        if (!IsIntConstant(b, &constant)) continue;
        a.kd = double(constant);
        if (c.h == H_CMP && c.types == (VT_VARIANT << 4 | VT_INT) && (d.op == OP_BT || d.op == OP_BF))
        {
            a.hBase = a.h;
            a.h = CompareBranchHandler(c.op);
            a.span = 4;
            a.k = constant;
            a.cmp = c.op;
            a.sense = d.op == OP_BT;
            a.target = d.target;
        }
        else if (c.op == OP_ADD && c.types == (VT_VARIANT << 4 | VT_INT) && d.op == OP_POP &&
                 d.types == (VT_VARIANT << 4 | VT_VARIANT) && d.id == a.id &&
                 ((a.h == H_PUSHV_LOCAL && d.h == H_POPV_LOCAL) ||
                  (a.h == H_PUSHV_SELF && d.h == H_POPV_SELF)))
        {
            a.hBase = a.h;
            a.h = H_INC;
            a.span = 4;
            a.k = constant;
            // The b that closes a loop after its counter's increment.
            if (k + 4 < out.size() && out[k + 4].h == H_B)
            {
                a.sense = 1;
                a.target = out[k + 4].target;
            }
        }
        else if ((c.op == OP_ADD || c.op == OP_SUB || c.op == OP_MUL) &&
                 c.types == (VT_VARIANT << 4 | VT_INT))
        {
            a.hBase = a.h;
            a.h = H_PUSH_OPK;
            a.span = 3;
            a.k = constant;
            a.cmp = c.op;
        }
    }
    // Array elements indexed by a local, and arithmetic stored straight into a
    // variable, where no form above took the instruction.
    for (size_t k = 0; k + 1 < out.size(); ++k)
    {
        VMInstr& a = out[k];
        const VMInstr& b = out[k + 1];
        if (a.h != a.hBase) continue;
        if (a.h == H_ARITH && ((a.types & 0x0F) == VT_VARIANT || (a.types >> 4) == VT_VARIANT) &&
            (b.h == H_POPV_LOCAL || b.h == H_POPV_SELF) && b.types == (VT_VARIANT << 4 | VT_VARIANT))
        {
            a.h = H_ARITH_POP;
            a.span = 2;
            continue;
        }
        if (k + 2 >= out.size() || a.h != H_PUSHV_LOCAL || b.op != OP_CONV ||
            b.types != (VT_INT << 4 | VT_VARIANT))
            continue;
        const VMInstr& c = out[k + 2];
        if (c.h == H_PUSHV_LOCAL_INDEX)
        {
            a.h = H_PUSH_ELEM;
            a.span = 3;
        }
        else if (c.h == H_POPV_LOCAL_INDEX && c.types == (VT_VARIANT << 4 | VT_VARIANT))
        {
            a.h = H_POP_ELEM;
            a.span = 3;
        }
    }
}

VMProgram* Decode(const VMBuffer* code)
{
    auto* p = new VMProgram();
    int32_t size = code->m_Size > 0 && code->m_pBuffer != nullptr ? code->m_Size : 0;
    p->codeSize = size;
    std::vector<int32_t> indexOf(size_t(size / 4) + 1, -1);
    std::vector<VMInstr> out;
    for (int32_t pc = 0; pc + 4 <= size;)
    {
        uint32_t word;
        std::memcpy(&word, code->m_pBuffer + pc, 4);
        int32_t length = VM_InstructionSize(word);
        if (length > size - pc) break; // a cut instruction ends the code
        VMInstr in{};
        in.op = uint8_t(word >> 24);
        in.types = uint8_t(word >> 16);
        in.argc = uint16_t(word & 0xFFFF);
        in.imm = int16_t(word & 0xFFFF);
        in.pc = pc;
        if ((in.op & OPFLAG_OPERAND) && length > 4)
            std::memcpy(&in.operand, code->m_pBuffer + pc + 4, size_t(length - 4));
        if ((in.op & OPFLAG_BRANCH) && !(in.op & OPFLAG_OPERAND))
            in.target = pc + 4 * VM_BranchOffset(word); // an offset until resolved below
        if ((in.op == OP_PUSH && (in.types & 0x0F) == VT_VARIANT) || in.op == OP_POP)
        {
            in.id = int32_t(in.operand.u & VARREF_ID_MASK);
            if (in.operand.u & VARREF_IMMEDIATE)
                in.imm += (in.operand.u & VARREF_INSTANCE_ID) ? kScriptVariableBase : 0;
        }
        in.pops = PopsOf(in);
        in.popBytes = in.pops * int32_t(sizeof(ScriptValue));
        in.span = 1;
        in.h = HandlerOf(in);
        in.hBase = in.h;
        // Arithmetic and comparisons: the stack bytes of their two operands.
        if (in.h == H_ARITH || in.h == H_CMP)
            in.k = VM_SlotBytes(in.types & 0x0F) + VM_SlotBytes(in.types >> 4);
        in.argSlot = -1;
        if (in.h == H_PUSHV_BUILTIN && in.id < g_BuiltinVariableCount)
            in.argSlot = int8_t(Code_Argument_SlotOfGetter(g_BuiltinVariables[in.id].getter));
        if (in.argSlot >= 0)
        {
            in.argGetter = Code_Argument_Getter(in.argSlot);
            in.argGeneration = Variable_BuiltIn_Generation;
            in.argValue = &Code_Arguments[in.argSlot];
        }
        indexOf[size_t(pc / 4)] = int32_t(out.size());
        out.push_back(in);
        pc += length;
    }
    int32_t count = int32_t(out.size());
    for (VMInstr& in : out)
        if ((in.op & OPFLAG_BRANCH) && !(in.op & OPFLAG_OPERAND))
        {
            int32_t t = in.target;
            // A target that is no instruction ends the run.
            if (t >= 0 && t < size && t % 4 == 0 && indexOf[size_t(t / 4)] >= 0)
                in.target = indexOf[size_t(t / 4)];
            else
                in.target = count;
        }
    Fuse(out);
    // A sentinel ends every program, so the run loop needs no bound test; a
    // branch to the end of the code lands on it.
    VMInstr sentinel{};
    sentinel.h = sentinel.hBase = H_END;
    sentinel.span = 1;
    sentinel.pc = size;
    out.push_back(sentinel);
    p->count = count;
    p->ins = static_cast<VMInstr*>(VL_ALLOC(sizeof(VMInstr) * out.size(), true));
    std::memcpy(p->ins, out.data(), sizeof(VMInstr) * out.size());
    return p;
}

const VMProgram* ProgramOf(VMBuffer* code)
{
    if (code->m_pProgram == nullptr) code->m_pProgram = Decode(code);
    return code->m_pProgram;
}

// ---- Stack block ----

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
    VL_FREE(block->heap);
    block->heap = mem;
    c->begin = mem;
    c->end = mem + grown;
    c->sp = c->end - used;
    c->base = c->end - baseOffset;
    return true;
}

void ReleaseSlots(ScriptValue* from, ScriptValue* to)
{
    for (ScriptValue* s = from; s < to; ++s)
        if (s->string != nullptr) ScriptValue_FreeString(s);
}

// ---- Locals ----

void ReleaseLocals()
{
    if (g_LocalsUsed > 0) --g_LocalsUsed;
}

// A call's locals: the next list of the pool, inline while that one is empty.
inline CVariableList* AcquireLocals()
{
    if (g_LocalsUsed < int32_t(g_LocalsPool.size()))
    {
        CVariableList* list = g_LocalsPool[size_t(g_LocalsUsed)].get();
        if (list != nullptr && list->m_Count == 0)
        {
            ++g_LocalsUsed;
            return list;
        }
    }
    return VM_AcquireLocals();
}

// ---- Variables ----

const char* VarName(int32_t id)
{
    return Code_Variable_GetName(id);
}

int32_t PopInt(VMContext* c)
{
    ScriptValue* s = c->sp++;
    c->spec -= 4;
    if (s->string != nullptr) ScriptValue_FreeString(s);
    return Slot_I(s);
}

bool ReadVariable(VMContext* c, int32_t instance, int32_t id, int32_t index, ScriptValue* out)
{
    switch (instance)
    {
        case DESIGNATOR_LOCAL:
            return c->locals != nullptr && c->locals->Get(id, index, out);
        case DESIGNATOR_NOONE:
            return true;
        case DESIGNATOR_DEFAULT:
            if (Variable_GlobalVar_IsDeclared(id)) return Variable_Global_Get(id, index, out);
            return Variable_GetValue(c->self, id, index, out);
        case DESIGNATOR_SELF:
            return Variable_GetValue(c->self, id, index, out);
        case DESIGNATOR_OTHER:
            return Variable_GetValue(c->other, id, index, out);
        case DESIGNATOR_GLOBAL:
            return Variable_Global_Get(id, index, out);
        default:
            return Variable_GetQualified(instance, id, index, out);
    }
}

void ReportReadFailure(VMContext* c, int32_t id)
{
    if (Variable_IndexError)
        VMError(c, "Push :: Execution Error - Variable Index out of range %s", VarName(id));
    else
        VMError(c, "Push :: Execution Error - Variable Get %s", VarName(id));
}

void PushVariable(VMContext* c, const VMInstr& in)
{
    uint32_t ref = in.operand.u;
    int32_t index = (ref & VARREF_NO_INDEX) ? 0 : PopInt(c);
    int32_t instance = (ref & VARREF_IMMEDIATE) ? in.imm : PopInt(c);
    Push_Real(c, 0, 16);
    if (!ReadVariable(c, instance, in.id, index, c->sp)) ReportReadFailure(c, in.id);
}

void PopVariable(VMContext* c, const VMInstr& in)
{
    if ((in.types & 0x0F) != VT_VARIANT)
    {
        VMError(c, "Pop :: Execution Error - Instruction malformed");
        return;
    }
    uint32_t ref = in.operand.u;
    int32_t index = (ref & VARREF_NO_INDEX) ? 0 : PopInt(c);
    int32_t instance = (ref & VARREF_IMMEDIATE) ? in.imm : PopInt(c);
    uint8_t type = in.types >> 4;
    ScriptValue slot = Pop_Slot(c, type);
    ScriptValue value{VALUE_REAL, nullptr, 0};
    switch (type)
    {
        case VT_DOUBLE:
            value.real = slot.real;
            break;
        case VT_INT:
            value.real = double(Slot_I(&slot));
            break;
        case VT_LONG:
            value.real = double(Slot_L(&slot));
            break;
        case VT_BOOL:
            value.real = (Slot_I(&slot) & 0xFF) != 0 ? 1 : 0;
            break;
        case VT_VARIANT:
            value = slot;
            break;
        case VT_STRING:
            value = ScriptValue{VALUE_STRING, slot.string, 0};
            break;
        default:
            if (slot.string != nullptr) ScriptValue_FreeString(&slot);
            VMError(c, "Pop :: Execution Engine");
            return;
    }
    if (value.kind != VALUE_STRING && slot.string != nullptr)
        ScriptValue_FreeString(&slot); // a number slot never keeps a string
    if (value.kind != VALUE_REAL && value.kind != VALUE_STRING) value = ScriptValue{VALUE_REAL, nullptr, 0};
    Variable_IndexError = 0;
    bool ok = true, checked = true;
    int32_t id = in.id;
    switch (instance)
    {
        case DESIGNATOR_LOCAL:
            if (c->locals != nullptr) c->locals->Set(id, index, &value);
            checked = false;
            break;
        case DESIGNATOR_DEFAULT:
            if (Variable_GlobalVar_IsDeclared(id))
            {
                Variable_Global_Set(id, index, &value);
                checked = false;
            }
            else
                ok = Variable_SetValue(c->self, id, index, &value);
            break;
        case DESIGNATOR_GLOBAL:
            Variable_Global_Set(id, index, &value);
            checked = false;
            break;
        case DESIGNATOR_NOONE:
            break;
        case DESIGNATOR_SELF:
            ok = Variable_SetValue(c->self, id, index, &value);
            break;
        case DESIGNATOR_OTHER:
            ok = Variable_SetValue(c->other, id, index, &value);
            break;
        default:
            ok = Variable_SetQualified(instance, id, index, &value);
            break;
    }
    (void)checked;
    ScriptValue_FreeString(&value);
    if (Variable_IndexError)
        VMError(c, "Pop :: Execution Error - Variable index out of range %s", VarName(id));
    else if (!ok)
        VMError(c, "Pop :: Execution Error - Variable set problem %s", VarName(id));
}

// ---- With statements ----

// Collects the live instances of a walk, in list order.
std::vector<CInstance*>& Collect(CInstanceWalk* walk, bool valid)
{
    static std::vector<CInstance*> found;
    found.clear();
    if (!valid) return found;
    for (CInstance* i = InstanceWalk_Next(walk); i != nullptr; i = InstanceWalk_Next(walk))
        if (!i->destroyed) found.push_back(i);
    return found;
}

// Returns true when the body runs (false: branch to the popenv).
bool EnterWith(VMContext* c, VMEnv* env, std::vector<CInstance*>& found)
{
    size_t n = found.size();
    if (n == 0) return false;
    c->self = found[0];
    if (n == 2)
    {
        env->one = found[1];
        env->remaining = 1;
        env->bytes += 4;
    }
    else if (n >= 3)
    {
        // The last instance first, then backward to the first.
        env->list = static_cast<CInstance**>(VL_ALLOC(sizeof(CInstance*) * (n - 1), false));
        std::memcpy(env->list, found.data(), sizeof(CInstance*) * (n - 1));
        env->remaining = int32_t(n - 1);
        c->self = found[n - 1];
        env->bytes += 8;
    }
    return true;
}

// pushenv: false when the body is skipped.
bool PushEnv(VMContext* c)
{
    int32_t value = PopInt(c);
    if (value == DESIGNATOR_LOCAL || value == DESIGNATOR_GLOBAL)
    {
        VMError(c, value == DESIGNATOR_LOCAL ? "Cannot use local in with statement"
                                             : "Cannot use global in with statement");
        // A quiet error goes on as a with over no instance, so that its popenv
        // finds a record of its own and not that of an enclosing with.
        value = DESIGNATOR_NOONE;
    }
    VMEnv env{c->self, c->other, nullptr, 0, nullptr, 12};
    bool runs = true;
    switch (value)
    {
        case DESIGNATOR_SELF:
        case DESIGNATOR_DEFAULT:
            c->other = c->self;
            break;
        case DESIGNATOR_OTHER:
            std::swap(c->self, c->other);
            break;
        case DESIGNATOR_NOONE:
            runs = false;
            break;
        case DESIGNATOR_ALL:
        {
            c->other = c->self;
            CInstanceWalk walk;
            bool room = Room_WalkActive(&walk);
            runs = EnterWith(c, &env, Collect(&walk, room));
            break;
        }
        default:
            if (value >= kScriptVariableBase)
            {
                CInstance* inst = Instance_Find(value);
                if (inst != nullptr && !inst->destroyed)
                {
                    c->other = c->self;
                    c->self = inst;
                }
                else
                    runs = false;
            }
            else
            {
                c->other = c->self;
                CInstanceWalk walk;
                bool exists = value >= 0 && Object_WalkInstances(value, &walk);
                runs = EnterWith(c, &env, Collect(&walk, exists));
            }
            break;
    }
    c->spec += env.bytes;
    g_Envs.push_back(env);
    return runs;
}

void DropEnv(VMContext* c)
{
    VMEnv& env = g_Envs.back();
    VL_FREE(env.list);
    c->self = env.self;
    c->other = env.other;
    c->spec -= env.bytes;
    g_Envs.pop_back();
}

// popenv: true when the body runs again.
bool PopEnv(VMContext* c, bool breakOut)
{
    if (int32_t(g_Envs.size()) <= c->envStart) return false; // no with of this activation is open
    VMEnv& env = g_Envs.back();
    if (!breakOut && env.remaining > 0)
    {
        if (env.list != nullptr)
        {
            c->self = env.list[--env.remaining];
        }
        else
        {
            c->self = env.one;
            env.remaining = 0;
            env.bytes -= 4;
        }
        return true;
    }
    DropEnv(c);
    return false;
}

void DropEnvsTo(VMContext* c, int32_t start)
{
    while (int32_t(g_Envs.size()) > start) DropEnv(c);
}

// ---- Calls ----

void DropArguments(VMContext* c, int32_t n)
{
    for (int32_t k = 0; k < n; ++k) Pop_Release(c, VT_VARIANT);
}

void CallBuiltin(VMContext* c, ScriptFunction f, int32_t n)
{
    ScriptValue result{VALUE_REAL, nullptr, 0};
    // The function may start other runs; the stack may move only by this run's own growth.
    ScriptValue* args = c->sp;
    f(&result, c->self, c->other, n, args);
    DropArguments(c, n);
    Push_Variant(c, result);
}

// The node of the instruction's variable in a list (null for none or no list),
// remembered in the instruction while the list loses no node.
inline VariableNode* FindCached(const VMInstr* in, CVariableList* list)
{
    if (list == nullptr) return nullptr;
    auto* w = const_cast<VMInstr*>(in);
    if (w->cacheList == list && w->cacheEpoch == list->m_Epoch) return w->cacheNode;
    VariableNode* n = list->Find(in->id);
    if (n != nullptr)
    {
        w->cacheList = list;
        w->cacheEpoch = list->m_Epoch;
        w->cacheNode = n;
    }
    return n;
}

// An argument slot's variable still has the getter it had when the instruction was decoded.
inline bool ArgumentGetterHolds(const VMInstr* in)
{
    return in->id < g_BuiltinVariableCount && g_BuiltinVariables[in->id].getter == in->argGetter;
}

// A copy of a value into a slot, reading the source before writing the slot.
inline void CopyValue(ScriptValue* to, const ScriptValue& from)
{
    int32_t kind = from.kind;
    double real = from.real;
    char* text = from.string;
    to->kind = kind;
    to->real = real;
    to->string = (kind == VALUE_STRING && text != nullptr) ? VL_STRDUP(text) : nullptr;
}

// The element at a flattened index that exists (index 0: the scalar), or null.
inline ScriptValue* Element(VariableNode* n, int32_t index)
{
    if (index == 0) return &n->value;
    int32_t row = index / kArrayRowSize, column = index % kArrayRowSize;
    if (row < 0 || row >= n->rowCount || column < 0 || column >= n->rows[row].count) return nullptr;
    return &n->rows[row].elements[column];
}

// The row of an index past its row's count that the row's block has room for, or null.
inline VariableRow* RowWithRoom(VariableNode* n, int32_t index)
{
    if (index <= 0) return nullptr;
    int32_t row = index / kArrayRowSize, column = index % kArrayRowSize;
    if (row >= n->rowCount) return nullptr;
    VariableRow* r = &n->rows[row];
    return column >= r->count && column < r->capacity ? r : nullptr;
}

inline ptrdiff_t BytesBelow(const ScriptValue* end, const ScriptValue* slot)
{
    return reinterpret_cast<const char*>(end) - reinterpret_cast<const char*>(slot);
}
inline ScriptValue* SlotBelow(ScriptValue* end, ptrdiff_t bytes)
{
    return reinterpret_cast<ScriptValue*>(reinterpret_cast<char*>(end) - bytes);
}

// The slots of a call, most often one: copied in place, where a library call
// would cost more than the copy.
inline void CopySlots(ScriptValue* to, const ScriptValue* from, int32_t n)
{
    if (n == 1)
        to[0] = from[0];
    else if (n > 1)
        std::memcpy(to, from, sizeof(ScriptValue) * size_t(n));
}

// The callee's slots go; the caller's come back.
inline void RestoreArguments(const VMFrame& f)
{
    int32_t used = Code_ArgumentsInUse > kArgumentSlotsSaved ? kArgumentSlotsSaved : Code_ArgumentsInUse;
    if (used == 1 && f.savedArguments == 1) // one argument in and out: the common call
    {
        if (Code_Arguments[0].string != nullptr) ScriptValue_FreeString(&Code_Arguments[0]);
        Code_Arguments[0] = f.arguments[0];
        Code_ArgumentsInUse = 1;
        return;
    }
    for (int32_t k = 0; k < used; ++k)
        if (Code_Arguments[k].string != nullptr) ScriptValue_FreeString(&Code_Arguments[k]);
    for (int32_t k = f.savedArguments; k < used; ++k) Code_Arguments[k] = ScriptValue{VALUE_REAL, nullptr, 0};
    CopySlots(Code_Arguments, f.arguments, f.savedArguments);
    Code_ArgumentsInUse = f.savedArguments;
}

inline __attribute__((always_inline)) void EnterScript(VMContext* c, CCode* code, int32_t n)
{
    if (VM_Trace) g_pConsole->Output("script call = %s\n", code->name != nullptr ? code->name : "");
    VMFrame& f = g_Frames.push();
    // Only the slots up to the last one in use are set aside: the rest are real 0.
    int32_t used = Code_ArgumentsInUse > kArgumentSlotsSaved ? kArgumentSlotsSaved : Code_ArgumentsInUse;
    f.savedArguments = used;
    if (used == 1 && n == 1)
    {
        f.arguments[0] = Code_Arguments[0];
        Code_Arguments[0] = c->sp[0];
    }
    else
    {
        CopySlots(f.arguments, Code_Arguments, used);
        CopySlots(Code_Arguments, c->sp, n);
        for (int32_t k = n; k < used; ++k) Code_Arguments[k] = ScriptValue{VALUE_REAL, nullptr, 0};
    }
    Code_ArgumentsInUse = n;
    c->sp += n;
    f.at = *c;
    f.argumentCount = VM_ArgumentCount;
    f.callerBase = BytesBelow(c->end, c->base);
    f.baseOffset = BytesBelow(c->end, c->sp);
    f.specBase = c->spec - 16 * n;
    f.envStart = c->envStart;
    c->spec = f.specBase + kFrameBytes;
    c->base = c->sp;
    c->envStart = g_Envs.empty() ? 0 : int32_t(g_Envs.size()); // most calls run outside any with
    const VMProgram* p = ProgramOf(code->bytecode);
    c->code = code->bytecode;
    c->ins = p->ins;
    c->count = p->count;
    c->codeSize = p->codeSize;
    c->lineTable = code->lineTable;
    c->source = code->sourceCopy != nullptr ? code->sourceCopy : "";
    c->name = code->name != nullptr ? code->name : "";
    c->ip = 0;
    c->line = 0;
    VM_ArgumentCount = n;
    c->locals = AcquireLocals();
    ++c->depth;
}

// Leaves the newest frame with a result (ret, exit, or running off the end).
inline __attribute__((always_inline)) void LeaveScript(VMContext* c, const ScriptValue& result)
{
    ReleaseSlots(c->sp, c->base); // what the script left on the stack
    if (!g_Envs.empty()) DropEnvsTo(c, c->envStart);
    VMFrame& f = g_Frames.back();
    static_cast<VMResume&>(*c) = f.at;
    VM_ArgumentCount = f.argumentCount;
    c->envStart = f.envStart;
    ReleaseLocals();
    --c->depth;
    RestoreArguments(f);
    c->sp = SlotBelow(c->end, f.baseOffset);
    c->base = SlotBelow(c->end, f.callerBase);
    c->spec = f.specBase;
    g_Frames.pop_back();
    Push_Variant(c, result);
}

void Call(VMContext* c, const VMInstr& in)
{
    if ((in.types & 0x0F) != VT_INT)
    {
        VMError(c, "DoCall :: Execution Engine type error");
        return;
    }
    int32_t id = in.operand.i, n = in.argc;
    if (id >= 0 && id < kScriptFunctionBase)
    {
        if (id >= g_FunctionCount || g_FunctionTable[id].function == nullptr)
        {
            DropArguments(c, n); // an id the table does not hold calls nothing
            return Push_Real(c, 0, 16);
        }
        if (VM_Trace) g_pConsole->Output("func call = %s\n", g_FunctionTable[id].name);
        return CallBuiltin(c, g_FunctionTable[id].function, n);
    }
    if (id >= kExtensionFunctionBase)
    {
        ScriptValue result{VALUE_REAL, nullptr, 0};
        Extension_CallExternal(id - kExtensionFunctionBase, n, c->sp, &result);
        DropArguments(c, n);
        return Push_Variant(c, result);
    }
    CScript* script = id >= kScriptFunctionBase ? Script_Data(id - kScriptFunctionBase) : nullptr;
    if (script == nullptr || script->code == nullptr || script->code->bytecode == nullptr ||
        n > kArgumentSlotsSaved)
    {
        DropArguments(c, n);
        return Push_Real(c, 0, 16);
    }
    EnterScript(c, script->code, n);
}

// ---- Breakpoints ----

void CheckBreakpoints(VMContext* c, int32_t pc)
{
    c->line = DebugInfo_LineNumber(DebugInfo_FindEntry(c->lineTable, pc), c->source);
    for (int32_t i = 0; i < g_BreakpointCount; ++i)
    {
        const Breakpoint& b = g_Breakpoints[i];
        if (b.active && b.line == c->line && std::strcmp(b.name, c->name) == 0)
        {
            if (g_VMBreakpointHook != nullptr)
                g_VMBreakpointHook(c->name, c->line);
            else
                g_pConsole->Output("Breakpoint at %s (line %d)\n", c->name, c->line + 1);
        }
    }
}

// Puts the shared state back when a run is left by a caught exit.
struct RunGuard
{
    size_t frames, envs;
    int32_t locals, argumentCount;
    bool done = false;
    ~RunGuard()
    {
        if (done) return;
        // The argument slots as they were when the run began.
        if (g_Frames.size() > frames)
        {
            RestoreArguments(g_Frames[frames]);
        }
        for (size_t k = envs; k < g_Envs.size(); ++k) VL_FREE(g_Envs[k].list);
        g_Frames.resize(frames);
        g_Envs.resize(envs);
        g_LocalsUsed = locals;
        VM_ArgumentCount = argumentCount;
    }
};

int32_t CurrentPc(const VMContext* c)
{
    return c->ip < c->count ? c->ins[c->ip].pc : c->codeSize;
}
} // namespace

// ---- The error report ----

TErrStreamConsole::TErrStreamConsole() : m_Capacity(102400)
{
    m_pText = static_cast<char*>(VL_ALLOC(size_t(m_Capacity), true));
}

TErrStreamConsole::~TErrStreamConsole()
{
    VL_FREE(m_pText);
}

void TErrStreamConsole::Output(const char* fmt, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (n < 0) return;
    int32_t added = int32_t(std::strlen(buffer));
    int32_t length = int32_t(std::strlen(m_pText));
    if (length + added + 2 >= m_Capacity)
    {
        m_Capacity = added + m_Capacity + 1024;
        m_pText = static_cast<char*>(VL_REALLOC(m_pText, size_t(m_Capacity)));
    }
    std::memcpy(m_pText + length, buffer, size_t(added) + 1);
}

void VMError(VMContext* c, const char* format, ...)
{
    if (Code_Error_Quiet)
    {
        Code_Error_CompileFlag = 1;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    TErrStreamConsole out;
    std::string hashes(92, '#');
    int32_t pc = CurrentPc(c);
    const LineTableEntry* entry = DebugInfo_FindEntry(c->lineTable, pc);
    out.Output("%s\n", hashes.c_str());
    out.Output("VMError!! Occurred - ");
    out.Output("%s\n", message);
    out.Output(" at %s (line %d) - %s\n", c->name, DebugInfo_LineNumber(entry, c->source),
               DebugInfo_SourceLine(entry, c->source));
    out.Output("%s\n", hashes.c_str());
    if (c->locals != nullptr && c->locals->m_Count > 0)
    {
        out.Output("%s\n", hashes.c_str());
        out.Output("Local Variables : \n");
        c->locals->Dump(&out);
    }
    if (c->self != nullptr && c->self->variables != nullptr && c->self->variables->m_Count > 0)
    {
        out.Output("Self Variables : \n");
        c->self->variables->Dump(&out);
    }
    if (g_pGlobalVariables != nullptr && g_pGlobalVariables->m_Count > 0)
    {
        out.Output("Global Variables : \n");
        g_pGlobalVariables->Dump(&out);
    }
    if (c->depth >= 1)
    {
        out.Output("stack frame is\n%s (line %d)\n", c->name, c->line);
        for (int32_t k = c->frameStart + c->depth - 1; k >= c->frameStart; --k)
        {
            const VMResume& at = g_Frames[size_t(k)].at;
            if (at.code == nullptr) continue;
            int32_t fpc = at.ip < at.count ? at.ins[at.ip].pc : at.codeSize;
            const LineTableEntry* fe = DebugInfo_FindEntry(at.lineTable, fpc);
            out.Output("called from - %s (line %d) - %s\n", at.name, DebugInfo_LineNumber(fe, at.source),
                       DebugInfo_SourceLine(fe, at.source));
            if (at.locals != nullptr) at.locals->Dump(&out);
        }
    }
    Code_Error_Report(out.m_pText, true);
    Process_Exit(-1);
}

// ---- The run ----
namespace
{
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

inline bool CompareDiff(uint8_t op, double diff)
{
    constexpr double e = 0.00001;
    switch (op)
    {
        case OP_SLT:
            return diff < -e;
        case OP_SLE:
            return diff <= e;
        case OP_SEQ:
            return diff > -e && diff < e;
        case OP_SNE:
            return diff < -e || diff > e;
        case OP_SGE:
            return diff >= -e;
        default:
            return diff > e;
    }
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
                    const char* s = (c->code->m_pStrings != nullptr && k < uint32_t(c->code->m_StringCount))
                                        ? c->code->m_pStrings[k]
                                        : nullptr;
                    Push_String(c, s != nullptr ? VL_STRDUP(s) : nullptr);
                    break;
                }
                case VT_VARIANT:
                    PushVariable(c, in);
                    break;
                default:
                    break;
            }
            break;
        case OP_POP:
            PopVariable(c, in);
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
            if (!PushEnv(c)) c->ip = in.target;
            break;
        case OP_POPENV:
            if (PopEnv(c, in.types == POPENV_BREAKOUT)) c->ip = in.target;
            break;
        case OP_CALL:
            Call(c, in);
            break;
        case OP_RET:
        {
            ScriptValue v = Pop_Slot(c, in.types & 0x0F);
            if (c->depth == 0)
            {
                Push_Variant(c, v);
                c->ip = c->count;
                return false;
            }
            LeaveScript(c, v);
            break;
        }
        case OP_EXIT:
            if (c->depth == 0)
            {
                ReleaseSlots(c->sp, c->end);
                c->sp = c->end;
                return false;
            }
            LeaveScript(c, ScriptValue{VALUE_REAL, nullptr, 0});
            break;
        default:
            break; // unknown opcodes do nothing
    }
    return true;
}
} // namespace

ScriptValue* VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, ScriptValue* out,
                        VMBuffer* lineTable, const char* source)
{
    if (name == nullptr) name = "";
    if (VM_Trace) g_pConsole->Output("script = %s\n", name);
    if (code == nullptr) return out;
    RunGuard guard{g_Frames.size(), g_Envs.size(), g_LocalsUsed, VM_ArgumentCount};
    StackBlock block;
    const VMProgram* program = ProgramOf(code);
    VMContext ctx{};
    VMContext* c = &ctx;
    c->begin = block.first;
    c->end = block.first + kFirstSlots;
    c->sp = c->base = c->end;
    c->self = self;
    c->other = other;
    c->code = code;
    c->ins = program->ins;
    c->count = program->count;
    c->codeSize = program->codeSize;
    c->lineTable = lineTable;
    c->source = source != nullptr ? source : "";
    c->name = name;
    c->frameStart = int32_t(g_Frames.size());
    c->envStart = int32_t(g_Envs.size());
    int32_t savedArgumentCount = VM_ArgumentCount;
    c->locals = VM_AcquireLocals();
    // The hot state lives in locals; the general paths see it through the context.
    ScriptValue* sp = c->sp;
    int32_t spec = c->spec;
    const VMInstr* ins = c->ins;
    const VMInstr* pc = ins + c->ip; // the next instruction
    const VMInstr* in = pc;          // the instruction running
    ScriptValue* base = c->base;
    ScriptValue* begin = c->begin;
    CVariableList* locals = c->locals;
    CInstance* selfNow = c->self;
#define VM_SYNC() (c->sp = sp, c->spec = spec, c->ip = int32_t(pc - ins))
#define VM_RELOAD()                                                                                          \
    (sp = c->sp, spec = c->spec, ins = c->ins, pc = ins + c->ip, base = c->base, begin = c->begin,           \
     locals = c->locals, selfNow = c->self, table = g_BreakpointCount > 0 ? kStep : kHandlers)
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
    static void* const kHandlers[H_COUNT] = {&&h_generic,
                                             &&h_push_int,
                                             &&h_push_e,
                                             &&h_push_d,
                                             &&h_pushv_scalar,
                                             &&h_pushv_scalar,
                                             &&h_popv_scalar,
                                             &&h_popv_scalar,
                                             &&h_pushv_builtin,
                                             &&h_arith,
                                             &&h_cmp,
                                             &&h_conv,
                                             &&h_b,
                                             &&h_bt,
                                             &&h_bt,
                                             &&h_popz_v,
                                             &&h_cmpbr,
                                             &&h_inc,
                                             &&h_pushv_local_index,
                                             &&h_popv_local_index,
                                             &&h_append,
                                             &&h_push_opk,
                                             &&h_call_script,
                                             &&h_ret,
                                             &&h_push_elem,
                                             &&h_pop_elem,
                                             &&h_arith_pop,
                                             &&h_cmpbr_le,
                                             &&h_cmpbr_eq,
                                             &&h_cmpbr_ne,
                                             &&h_cmpbr_ge,
                                             &&h_cmpbr_gt,
                                             &&h_end};
    static_assert(H_COUNT == 33, "one label per handler");
    // With breakpoints every instruction goes one at a time through the general path.
    void* kStep[H_COUNT];
    for (void*& entry : kStep) entry = &&step_with_breakpoints;
    void* const* table = g_BreakpointCount > 0 ? kStep : kHandlers;
    VM_ROOM();
    VM_NEXT();

step_with_breakpoints:
    VM_POPS();
    // So that no fused form steps over an instruction a breakpoint must see.
    if (in->h == H_END) goto h_end;
    VM_SYNC();
    CheckBreakpoints(c, in->pc);
    goto h_generic;

underflow:
    VM_SYNC();
    if (g_BreakpointCount > 0) CheckBreakpoints(c, in->pc);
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
    CVariableList* list = in->hBase == H_PUSHV_LOCAL ? locals : (selfNow ? selfNow->variables : nullptr);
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
    if (in->id >= g_BuiltinVariableCount || g_BuiltinVariables[in->id].getter == nullptr) goto h_generic;
    --sp;
    *sp = ScriptValue{VALUE_REAL, nullptr, 0};
    spec += 16;
    CInstance* inst = in->imm == DESIGNATOR_SELF ? selfNow : c->other;
    VM_SYNC();
    if (!g_BuiltinVariables[in->id].getter(inst, 0, sp)) ReportReadFailure(c, in->id);
    VM_RELOAD();
    VM_ROOM();
    VM_NEXT();
}
h_popv_scalar:
{
    VM_POPS();
    CVariableList* list = in->hBase == H_POPV_LOCAL ? locals : (selfNow ? selfNow->variables : nullptr);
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
    int64_t w = CompareDiff(in->op, diff) ? 1 : 0;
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
        CVariableList* list =                                                                                \
            in->hBase == H_PUSHV_LOCAL ? locals : (selfNow ? selfNow->variables : nullptr);                  \
        VariableNode* n = FindCached(in, list);                                                              \
        if (n == nullptr) goto* kHandlers[in->hBase];                                                        \
        value = &n->value;                                                                                   \
        Variable_IndexError = 0;                                                                             \
    }                                                                                                        \
    if (value->kind != VALUE_REAL || spec > kSpecLimit - 20) goto* kHandlers[in->hBase]
h_push_opk:
{
    VM_FUSED_VALUE(value);
    double x = value->real, y = in->kd;
    --sp;
    sp->kind = VALUE_REAL;
    sp->string = nullptr;
    sp->real = in->cmp == OP_ADD ? x + y : in->cmp == OP_SUB ? x - y : x * y;
    spec += 16;
    pc += 2;
    VM_ROOM();
    VM_NEXT();
}
h_inc:
{
    VM_FUSED_VALUE(value);
    value->real += in->kd;
    pc = in->sense ? ins + in->target : pc + 3;
    VM_NEXT();
}
// The comparisons of CompareDiff, one a handler; NaN leaves each of them false.
#define VM_CMPBR(label, test)                                                                                \
    label:                                                                                                   \
    {                                                                                                        \
        VM_FUSED_VALUE(value);                                                                               \
        const double diff = value->real - in->kd;                                                            \
        constexpr double e = 0.00001;                                                                        \
        bool v = (test);                                                                                     \
        pc = v == (in->sense != 0) ? ins + in->target : pc + 3;                                              \
        VM_NEXT();                                                                                           \
    }
    VM_CMPBR(h_cmpbr, diff < -e)
    VM_CMPBR(h_cmpbr_le, diff <= e)
    VM_CMPBR(h_cmpbr_eq, diff > -e && diff < e)
    VM_CMPBR(h_cmpbr_ne, diff < -e || diff > e)
    VM_CMPBR(h_cmpbr_ge, diff >= -e)
    VM_CMPBR(h_cmpbr_gt, diff > e)
#undef VM_CMPBR
#undef VM_FUSED_VALUE
h_append:
{
    // The sum is built in x's own block, which grows geometrically: no copy of
    // x, of k or of their sum, as the instructions would make.
    CVariableList* list = in->hBase == H_PUSHV_LOCAL ? locals : (selfNow ? selfNow->variables : nullptr);
    VariableNode* n = FindCached(in, list);
    if (n == nullptr || n->value.kind != VALUE_STRING || spec > kSpecLimit - 20) goto* kHandlers[in->hBase];
    uint32_t k = uint32_t(in->k);
    const char* tail = (c->code->m_pStrings != nullptr && k < uint32_t(c->code->m_StringCount))
                           ? c->code->m_pStrings[k]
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
    // The script's code as looked up last, while no script came or went since.
    if (in->scriptGeneration != Script_Generation) [[unlikely]]
    {
        CScript* script = Script_Data(in->operand.i - kScriptFunctionBase);
        // (Argument counts past the slots set aside never get this handler.)
        if (script == nullptr || script->code == nullptr || script->code->bytecode == nullptr) goto h_generic;
        auto* w = const_cast<VMInstr*>(in);
        w->scriptCode = script->code;
        w->scriptGeneration = Script_Generation;
    }
    if (in->scriptCode->bytecode == nullptr || VM_Trace) goto h_generic;
    VM_SYNC();
    EnterScript(c, in->scriptCode, in->argc);
    // Self, other, the block and the breakpoints are as they were.
    sp = c->sp;
    spec = c->spec;
    ins = c->ins;
    pc = ins;
    base = c->base;
    locals = c->locals;
    VM_ROOM();
    VM_NEXT();
}
h_ret:
{
    VM_POPS();
    if (c->depth == 0) goto h_generic;
    ScriptValue v = *sp++;
    // The return puts back the caller's stack bytes and place: only the top matters here.
    c->sp = sp;
    LeaveScript(c, v);
    sp = c->sp;
    spec = c->spec;
    ins = c->ins;
    pc = ins + c->ip;
    base = c->base;
    locals = c->locals;
    selfNow = c->self;
    VM_ROOM();
    VM_NEXT();
}
h_push_elem:
{
    // a[i] for a real i and an element that exists; anything else runs as written.
    VariableNode* ni = FindCached(in, locals);
    if (ni == nullptr || ni->value.kind != VALUE_REAL || spec > kSpecLimit - 20) goto* kHandlers[in->hBase];
    VariableNode* na = FindCached(in + 2, locals);
    const ScriptValue* e = na != nullptr ? Element(na, VM_DoubleToInt(ni->value.real)) : nullptr;
    if (e == nullptr) goto* kHandlers[in->hBase];
    Variable_IndexError = 0;
    --sp;
    CopyValue(sp, *e);
    spec += 16;
    pc += 2;
    VM_ROOM();
    VM_NEXT();
}
h_pop_elem:
{
    // a[i] = the top, for a real i and a real or string top.
    VariableNode* ni = FindCached(in, locals);
    if (ni == nullptr || ni->value.kind != VALUE_REAL || sp >= base || spec > kSpecLimit - 20 ||
        (sp->kind != VALUE_REAL && sp->kind != VALUE_STRING))
        goto* kHandlers[in->hBase];
    int32_t index = VM_DoubleToInt(ni->value.real);
    VariableNode* na = FindCached(in + 2, locals);
    ScriptValue* e = na != nullptr ? Element(na, index) : nullptr;
    if (e != nullptr)
    {
        if (e->kind == VALUE_STRING && e->string != nullptr) ScriptValue_FreeString(e);
        *e = *sp; // taken over, not copied
    }
    else if (VariableRow* r = na != nullptr ? RowWithRoom(na, index) : nullptr)
    {
        // Past the row's end but inside its block: the elements between are zero already.
        r->count = index % kArrayRowSize + 1;
        r->elements[index % kArrayRowSize] = *sp;
    }
    else
    {
        // A new element: the list grows for it, as the general store would have it do.
        if (index < 0) goto* kHandlers[in->hBase];
        locals->Set(in[2].id, index, sp);
        if (sp->string != nullptr) ScriptValue_FreeString(sp);
    }
    Variable_IndexError = 0;
    ++sp;
    spec -= 16;
    pc += 2;
    VM_NEXT();
}
h_arith_pop:
{
    VM_POPS();
    // The sum, difference or product, a real variant, stored into x; the
    // store takes any other case back to the arithmetic as written.
    Num r, l;
    if (!ReadNum(sp, in->types & 0x0F, &r) || !ReadNum(sp + 1, in->types >> 4, &l)) goto h_generic;
    const VMInstr* store = in + 1;
    CVariableList* list = store->h == H_POPV_LOCAL ? locals : (selfNow ? selfNow->variables : nullptr);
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
h_end:
    pc = in; // stays on the sentinel
    if (c->depth == 0) goto finished;
    VM_SYNC();
    LeaveScript(c, ScriptValue{VALUE_REAL, nullptr, 0});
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
#undef VM_ROOM
#undef VM_NEXT
#undef VM_POPS
    DropEnvsTo(c, c->envStart);
    VM_ArgumentCount = savedArgumentCount;
    if (out != nullptr && c->sp < c->end)
    {
        *out = *c->sp;
        if (out->kind != VALUE_STRING && out->string != nullptr) ScriptValue_FreeString(out);
        ++c->sp;
    }
    ReleaseSlots(c->sp, c->end);
    ReleaseLocals();
    guard.done = true;
    return out;
}

CVariableList* VM_AcquireLocals()
{
    if (g_LocalsUsed == int32_t(g_LocalsPool.size())) g_LocalsPool.push_back(nullptr);
    std::unique_ptr<CVariableList>& entry = g_LocalsPool[size_t(g_LocalsUsed)];
    if (entry == nullptr)
        entry = std::make_unique<CVariableList>();
    else if (entry->m_Count > 0)
        entry->Clear();
    ++g_LocalsUsed;
    return entry.get();
}

int32_t VM_LocalsInUse()
{
    return g_LocalsUsed;
}

void VM_AddBreakpoint(const char* name, int32_t line)
{
    if (g_BreakpointCount >= 10) return;
    g_Breakpoints[g_BreakpointCount++] = Breakpoint{VL_STRDUP(name != nullptr ? name : ""), line - 1, true};
}

void VM_ClearBreakpoints()
{
    for (int32_t i = 0; i < g_BreakpointCount; ++i) VL_FREE(const_cast<char*>(g_Breakpoints[i].name));
    g_BreakpointCount = 0;
}

void VM_Free() {}

void VM_Reset()
{
    for (VMEnv& e : g_Envs) VL_FREE(e.list);
    g_Envs.clear();
    g_Frames.clear();
    g_LocalsUsed = 0;
    VM_ArgumentCount = 0;
}

void VM_ReleaseProgram(VMProgram* p)
{
    if (p == nullptr) return;
    VL_FREE(p->ins);
    delete p;
}
