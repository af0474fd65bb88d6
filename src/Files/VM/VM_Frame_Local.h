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
    ~VMFrameStack() { std::free(items); }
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

// A call's locals: the next list of the pool, inline while that one is empty.
inline CVariableList* VM_NextLocals()
{
    if (g_VM.localsUsed < int32_t(g_VM.localsPool.size()))
    {
        CVariableList* list = g_VM.localsPool[size_t(g_VM.localsUsed)].get();
        if (list != nullptr && list->m_Count == 0)
        {
            ++g_VM.localsUsed;
            return list;
        }
    }
    return VM_AcquireLocals();
}

// pushenv: false when the body is skipped.
bool VM_PushEnv(VMContext* c);
// popenv: true when the body runs again.
bool VM_PopEnv(VMContext* c, bool breakOut);
// Ends the with statements of this run down to the one at start.
void VM_DropEnvsTo(VMContext* c, int32_t start);
// call: a built-in function, an extension function or a script.
void VM_Call(VMContext* c, const VMInstr& in);

inline ptrdiff_t VM_BytesBelow(const ScriptValue* end, const ScriptValue* slot)
{
    return reinterpret_cast<const char*>(end) - reinterpret_cast<const char*>(slot);
}
inline ScriptValue* VM_SlotBelow(ScriptValue* end, ptrdiff_t bytes)
{
    return reinterpret_cast<ScriptValue*>(reinterpret_cast<char*>(end) - bytes);
}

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

// The same for the caller's place, whose ip was stored just before a call.
inline void VM_CopyResume(VMResume* to, const VMResume& from)
{
    to->self = from.self;
    to->other = from.other;
    to->locals = from.locals;
    to->info = from.info;
    to->ip = from.ip;
    to->line = from.line;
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
    int32_t used = Code_ArgumentsInUse > kArgumentSlotsSaved ? kArgumentSlotsSaved : Code_ArgumentsInUse;
    if (used == 1 && f.savedArguments == 1) // one argument in and out: the common call
    {
        if (Code_Arguments[0].string != nullptr) ScriptValue_FreeString(&Code_Arguments[0]);
        VM_CopySlot(&Code_Arguments[0], f.arguments[0]);
        Code_ArgumentsInUse = 1;
        return;
    }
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

// Enters a script called with n arguments on the stack (info: what the code's
// call shows, VM_CodeInfoOf(code)): its frame record
// takes the place of the arguments.
inline __attribute__((always_inline)) void VM_EnterScript(VMContext* c, CCode* code, const VMCodeInfo* info,
                                                          int32_t n)
{
    if (VM_Trace) g_pConsole->Output("script call = %s\n", code->name != nullptr ? code->name : "");
    VMFrame& f = g_VM.frames.push();
    // Only the slots up to the last one in use are set aside: the rest are real 0.
    int32_t used = Code_ArgumentsInUse > kArgumentSlotsSaved ? kArgumentSlotsSaved : Code_ArgumentsInUse;
    f.savedArguments = used;
    if (used == 1 && n == 1)
    {
        VM_CopySlot(&f.arguments[0], Code_Arguments[0]);
        VM_CopySlot(&Code_Arguments[0], c->sp[0]);
    }
    else
    {
        VM_CopySlots(f.arguments, Code_Arguments, used);
        VM_CopySlots(Code_Arguments, c->sp, n);
        for (int32_t k = n; k < used; ++k) Code_Arguments[k] = ScriptValue{VALUE_REAL, nullptr, 0};
    }
    Code_ArgumentsInUse = n;
    c->sp += n;
    VM_CopyResume(&f.at, *c);
    f.argumentCount = VM_ArgumentCount;
    f.callerBase = VM_BytesBelow(c->end, c->base);
    f.baseOffset = VM_BytesBelow(c->end, c->sp);
    f.specBase = c->spec - 16 * n;
    f.envStart = c->envStart;
    c->spec = f.specBase + kFrameBytes;
    c->base = c->sp;
    c->envStart = g_VM.envs.empty() ? 0 : int32_t(g_VM.envs.size()); // most calls run outside any with
    c->info = info;
    c->ip = 0;
    c->line = 0;
    VM_ArgumentCount = n;
    c->locals = VM_NextLocals();
    ++c->depth;
}

// Leaves the newest frame with a result (ret, exit, or running off the end).
inline __attribute__((always_inline)) void VM_LeaveScript(VMContext* c, const ScriptValue& result)
{
    VM_ReleaseSlots(c->sp, c->base); // what the script left on the stack
    if (!g_VM.envs.empty()) VM_DropEnvsTo(c, c->envStart);
    VMFrame& f = g_VM.frames.back();
    VM_CopyResume(c, f.at);
    VM_ArgumentCount = f.argumentCount;
    c->envStart = f.envStart;
    VM_ReleaseLocals();
    --c->depth;
    VM_RestoreArguments(f);
    c->sp = VM_SlotBelow(c->end, f.baseOffset);
    c->base = VM_SlotBelow(c->end, f.callerBase);
    c->spec = f.specBase;
    g_VM.frames.pop_back();
    VM_CopySlot(--c->sp, result);
    c->spec += 16;
}
