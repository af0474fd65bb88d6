// The machine's call frames and with statements: calls of built-in,
// extension and script functions, pushenv and popenv, and the locals pool.
#include "Files/Code/Code_Variable.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM_Frame_Local.h"
#include "Platform/MemoryManager.h"

#include <utility>

VMExtensionHook g_VMExtensionHook = nullptr;

namespace
{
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
        // The last instance first, then backward to the first. The list of
        // each with depth is kept for the next with there: no allocation per with.
        size_t depth = g_VM.envs.size();
        if (g_VM.envLists.size() <= depth) g_VM.envLists.resize(depth + 1);
        std::vector<CInstance*>& list = g_VM.envLists[depth];
        list.assign(found.begin(), found.begin() + std::ptrdiff_t(n - 1));
        env->list = list.data();
        env->remaining = int32_t(n - 1);
        c->self = found[n - 1];
        env->bytes += 8;
    }
    return true;
}
} // namespace

bool VM_PushEnv(VMContext* c)
{
    int32_t value = VM_PopInt(c);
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
    g_VM.envs.push_back(env);
    return runs;
}

namespace
{
void DropEnv(VMContext* c)
{
    VMEnv& env = g_VM.envs.back();
    c->self = env.self;
    c->other = env.other;
    c->spec -= env.bytes;
    g_VM.envs.pop_back();
}

} // namespace

bool VM_PopEnv(VMContext* c, bool breakOut)
{
    if (int32_t(g_VM.envs.size()) <= c->envStart) return false; // no with of this activation is open
    VMEnv& env = g_VM.envs.back();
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

void VM_DropEnvsTo(VMContext* c, int32_t start)
{
    while (int32_t(g_VM.envs.size()) > start) DropEnv(c);
}

namespace
{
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
} // namespace

void VM_Call(VMContext* c, const VMInstr& in)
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
        if (g_VMExtensionHook != nullptr) g_VMExtensionHook(id - kExtensionFunctionBase, n, c->sp, &result);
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
    VM_EnterScript(c, script->code, VM_CodeInfoOf(script->code), n);
}

VMRunGuard::~VMRunGuard()
{
    if (done) return;
    // The argument slots as they were when the run began.
    if (g_VM.frames.size() > frames)
    {
        VM_RestoreArguments(g_VM.frames[frames]);
    }
    g_VM.frames.resize(frames);
    g_VM.envs.resize(envs);
    g_VM.localsUsed = locals;
    VM_ArgumentCount = argumentCount;
}

VMCodeInfo* VM_MakeCodeInfo(CCode* code)
{
    auto* p = const_cast<VMProgram*>(VM_ProgramOf(code->bytecode));
    p->info = VMCodeInfo{code->bytecode,
                         p->ins,
                         p->count,
                         p->codeSize,
                         code->lineTable,
                         code->sourceCopy != nullptr ? code->sourceCopy : "",
                         code->name != nullptr ? code->name : "",
                         code};
    return &p->info;
}

CVariableList* VM_AcquireLocals()
{
    if (g_VM.localsUsed == int32_t(g_VM.localsPool.size())) g_VM.localsPool.push_back(nullptr);
    std::unique_ptr<CVariableList>& entry = g_VM.localsPool[size_t(g_VM.localsUsed)];
    if (entry == nullptr)
        entry = std::make_unique<CVariableList>();
    else if (entry->m_Count > 0)
        entry->Clear();
    ++g_VM.localsUsed;
    return entry.get();
}

CVariableList* VM_FrameLocals(VMFrame* f)
{
    if (f->locals == nullptr)
        f->locals = new CVariableList();
    else
        f->locals->Clear();
    return f->locals;
}

int32_t VM_LocalsInUse()
{
    return g_VM.localsUsed;
}

void VM_Reset()
{
    g_VM.envs.clear();
    std::vector<std::vector<CInstance*>>().swap(g_VM.envLists);
    g_VM.frames.clear();
    g_VM.localsUsed = 0;
    VM_ArgumentCount = 0;
}
