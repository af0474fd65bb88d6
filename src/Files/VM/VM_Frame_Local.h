// Internals of the machine's call frames, with statements and locals pool:
// the shared state of every run, and the script call and return that the run
// loop inlines.
#pragma once

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/VM/VM.h"
#include "Files/VM/VM_Local.h"
#include "Files/Variable/Variable.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// A frame record takes this many stack bytes in the format's sizes.
constexpr int32_t kFrameBytes = 304;

// The caller's place that a call sets aside: its self and other need no
// copy, since only a with changes them and leaving the callee's withs puts
// them back.
struct VMCaller
{
    CVariableList* locals;
    const VMCodeInfo* info;
    const VMInstr* next; // the instruction to go on with
    int32_t line;
};

struct VMFrame
{
    VMCaller at; // the caller as it was
    // The callee's locals, kept with the record for the next call at this
    // depth (null until the first): a call takes no list from a pool.
    CVariableList* locals;
    ScriptValue* callerBase; // the caller's frame base (moved with the block when it grows)
    int32_t argumentCount;   // the caller's argument_count
    int32_t specBase;        // stack bytes before the call's arguments
    int32_t envStart;        // the caller's first with-state
    int32_t savedArguments;  // argument slots set aside (those above held real 0)
    ScriptValue arguments[kArgumentSlotsSaved];
};

// With state: what pushenv keeps for its popenv.
struct VMEnv
{
    CInstance* self;   // saved self
    CInstance* other;  // saved other
    CInstance** list;  // further instances (the list of its depth in envLists), or null
    int32_t remaining; // further instances still to visit (taken from the end)
    CInstance* one;    // the one further instance when list is null
    int32_t bytes;     // stack bytes this state takes in the format's sizes
};

// The frame records of every run, newest last; plain memory, since a call
// must not pay for constructing one.
struct VMFrameStack
{
    VMFrame* items = nullptr;
    VMFrame* top = nullptr;   // one past the newest record
    VMFrame* limit = nullptr; // one past the last record of the memory
    size_t size() const { return size_t(top - items); }
    VMFrame& operator[](size_t i) { return items[i]; }
    VMFrame& back() { return top[-1]; }
    VMFrame& push()
    {
        if (top == limit) [[unlikely]]
            Grow();
        return *top++;
    }
    void pop_back() { --top; }
    void resize(size_t n) { top = n < size() ? items + n : top; }
    void clear() { top = items; }
    void Grow()
    {
        size_t count = size(), capacity = size_t(limit - items);
        size_t grown = capacity ? capacity * 2 : 64;
        auto* moved = static_cast<VMFrame*>(std::realloc(items, sizeof(VMFrame) * grown));
        if (moved == nullptr) std::abort();
        for (size_t k = capacity; k < grown; ++k) moved[k].locals = nullptr;
        items = moved;
        top = moved + count;
        limit = moved + grown;
    }
    ~VMFrameStack()
    {
        for (VMFrame* f = items; f < limit; ++f) delete f->locals;
        std::free(items);
    }
};

struct VMBreakpoint
{
    const char* name;
    int32_t line;
    bool active;
};

// What every run of the machine shares: frame records, with-states and the
// locals pool stay consistent across nested runs; "-bp" breakpoints.
struct VMRunState
{
    VMFrameStack frames;                           // frame records of every run, newest last
    std::vector<VMEnv> envs;                       // with-states of every run, newest last
    std::vector<std::vector<CInstance*>> envLists; // entry n: the instance list of the with at depth n
    std::vector<std::unique_ptr<CVariableList>> localsPool; // entry n: the n-th activation alive
    int32_t localsUsed = 0;                                 // entries of localsPool in use; 0
    VMBreakpoint breakpoints[10];                           // the "-bp" breakpoints
    int32_t breakpointCount = 0;                            // entries of breakpoints; 0
};
extern VMRunState g_VM;

// Puts the shared state back when a run is left by a caught exit.
struct VMRunGuard
{
    size_t frames, envs;
    int32_t locals, argumentCount;
    bool done = false;
    ~VMRunGuard();
};

inline void VM_ReleaseSlots(ScriptValue* from, ScriptValue* to)
{
    for (ScriptValue* s = from; s < to; ++s)
        if (s->string != nullptr) ScriptValue_FreeString(s);
}

inline void VM_ReleaseLocals()
{
    if (g_VM.localsUsed > 0) --g_VM.localsUsed;
}

// A call's locals when its record holds none or holds the last call's values.
CVariableList* VM_FrameLocals(VMFrame* f);

// pushenv: false when the body is skipped.
bool VM_PushEnv(VMContext* c);
// popenv: true when the body runs again.
bool VM_PopEnv(VMContext* c, bool breakOut);
// Ends the with statements of this run down to the one at start.
void VM_DropEnvsTo(VMContext* c, int32_t start);
// call: a built-in function, an extension function or a script.
void VM_Call(VMContext* c, const VMInstr& in);

// One slot copied field by field: a slot just written field by field reads
// back without the stall a whole-block copy of it costs.
inline void VM_CopySlot(ScriptValue* to, const ScriptValue& from)
{
    int32_t kind = from.kind;
    char* text = from.string;
    double real = from.real;
    to->kind = kind;
    to->string = text;
    to->real = real;
}

// The slots of a call, most often one: copied in place, where a library call
// would cost more than the copy.
inline void VM_CopySlots(ScriptValue* to, const ScriptValue* from, int32_t n)
{
    if (n == 1)
        to[0] = from[0];
    else if (n > 1)
        std::memcpy(to, from, sizeof(ScriptValue) * size_t(n));
}

// The callee's slots go; the caller's come back.
inline void VM_RestoreArguments(const VMFrame& f)
{
    if (Code_ArgumentsInUse == 1 && f.savedArguments == 1) // one argument in and out: the common call
    {
        if (Code_Arguments[0].string != nullptr) ScriptValue_FreeString(&Code_Arguments[0]);
        VM_CopySlot(&Code_Arguments[0], f.arguments[0]);
        return;
    }
    int32_t used = Code_ArgumentsInUse > kArgumentSlotsSaved ? kArgumentSlotsSaved : Code_ArgumentsInUse;
    for (int32_t k = 0; k < used; ++k)
        if (Code_Arguments[k].string != nullptr) ScriptValue_FreeString(&Code_Arguments[k]);
    for (int32_t k = f.savedArguments; k < used; ++k) Code_Arguments[k] = ScriptValue{VALUE_REAL, nullptr, 0};
    VM_CopySlots(Code_Arguments, f.arguments, f.savedArguments);
    Code_ArgumentsInUse = f.savedArguments;
}

// What a call of the code shows: made on its first call.
VMCodeInfo* VM_MakeCodeInfo(CCode* code);
inline const VMCodeInfo* VM_CodeInfoOf(CCode* code)
{
    VMProgram* p = code->bytecode->m_pProgram;
    if (p != nullptr && p->info.owner == code) [[likely]]
        return &p->info;
    return VM_MakeCodeInfo(code);
}

// Enters a script called with the n arguments at args (info: what the
// code's call shows, VM_CodeInfoOf(code)); top and specBase are the stack top
// and stack bytes with the arguments taken off, where its frame record goes.
// The run loop keeps the stack top, the stack bytes, the frame base and the
// locals in registers and passes them here; resume is the caller's next
// instruction.
inline __attribute__((always_inline)) void VM_Enter(VMContext* c, const VMCodeInfo* info,
                                                    const ScriptValue* args, int32_t n, ScriptValue* top,
                                                    int32_t specBase, ScriptValue*& sp, int32_t& spec,
                                                    ScriptValue*& base, CVariableList*& locals,
                                                    const VMInstr* resume)
{
    VMFrame& f = g_VM.frames.push();
    // Only the slots up to the last one in use are set aside: the rest are real 0.
    if (Code_ArgumentsInUse == 1 && n == 1)
    {
        f.savedArguments = 1;
        VM_CopySlot(&f.arguments[0], Code_Arguments[0]);
        VM_CopySlot(&Code_Arguments[0], args[0]);
    }
    else
    {
        int32_t used = Code_ArgumentsInUse > kArgumentSlotsSaved ? kArgumentSlotsSaved : Code_ArgumentsInUse;
        f.savedArguments = used;
        VM_CopySlots(f.arguments, Code_Arguments, used);
        VM_CopySlots(Code_Arguments, args, n);
        for (int32_t k = n; k < used; ++k) Code_Arguments[k] = ScriptValue{VALUE_REAL, nullptr, 0};
        Code_ArgumentsInUse = n;
    }
    f.at.locals = locals;
    f.at.info = c->info;
    f.at.next = resume;
    f.at.line = c->line;
    f.argumentCount = VM_ArgumentCount;
    f.callerBase = base;
    f.specBase = specBase;
    f.envStart = c->envStart;
    sp = top;
    base = top;
    c->base = top;
    spec = specBase + kFrameBytes;
    c->envStart = g_VM.envs.empty() ? 0 : int32_t(g_VM.envs.size()); // most calls run outside any with
    c->info = info;
    c->line = 0;
    VM_ArgumentCount = n;
    CVariableList* own = f.locals;
    if (own == nullptr || own->m_Count != 0) [[unlikely]]
        own = VM_FrameLocals(&f);
    locals = own;
    c->locals = own;
    ++c->depth;
}

// Leaves the newest frame (ret, exit, or running off the end), the hot state
// passed as to VM_Enter: the caller's stack comes back without the result,
// and resume becomes the caller's next instruction.
inline __attribute__((always_inline)) void VM_LeaveFrame(VMContext* c, ScriptValue*& sp, int32_t& spec,
                                                         ScriptValue*& base, CVariableList*& locals,
                                                         const VMInstr*& resume)
{
    VM_ReleaseSlots(sp, base); // what the script left on the stack
    if (!g_VM.envs.empty()) VM_DropEnvsTo(c, c->envStart);
    VMFrame& f = g_VM.frames.back();
    locals = f.at.locals;
    c->locals = f.at.locals;
    c->info = f.at.info;
    resume = f.at.next;
    c->line = f.at.line;
    VM_ArgumentCount = f.argumentCount;
    c->envStart = f.envStart;
    --c->depth;
    VM_RestoreArguments(f);
    sp = base;
    base = f.callerBase;
    c->base = base;
    spec = f.specBase;
    g_VM.frames.pop_back();
}

// The same with the result pushed for the caller.
inline __attribute__((always_inline)) void VM_Leave(VMContext* c, const ScriptValue& result, ScriptValue*& sp,
                                                    int32_t& spec, ScriptValue*& base, CVariableList*& locals,
                                                    const VMInstr*& resume)
{
    VM_LeaveFrame(c, sp, spec, base, locals, resume);
    spec += 16;
    VM_CopySlot(--sp, result);
}

// The same two with the state in c.
inline void VM_EnterScript(VMContext* c, CCode* code, const VMCodeInfo* info, int32_t n)
{
    if (VM_Trace) g_pConsole->Output("script call = %s\n", code->name != nullptr ? code->name : "");
    VM_Enter(c, info, c->sp, n, c->sp + n, c->spec - 16 * n, c->sp, c->spec, c->base, c->locals,
             c->info->ins + c->ip);
    c->ip = 0;
}

inline void VM_LeaveScript(VMContext* c, const ScriptValue& result)
{
    const VMInstr* next;
    VM_Leave(c, result, c->sp, c->spec, c->base, c->locals, next);
    c->ip = int32_t(next - c->info->ins);
}
