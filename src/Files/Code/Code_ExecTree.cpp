// The tree interpreter. It shares the variable storage, the instance world, the
// function table and the scripts with the bytecode machine, but keeps rules of
// its own: the value operators of constant folding (no tolerance in
// comparisons, no short circuit), conditions of if above 0.5 in double
// precision and of loops from 0.5 in single precision, and reads that fail
// turned into 0 by the option on uninitialised variables.
#include "Files/Code/Code_ExecTree.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Tree.h"
#include "Files/Code/Code_Tree_Local.h"
#include "Files/Code/Code_TreeOperators.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Option/Option.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Size of the argument array in Code_Exec_Call; a call with 17 arguments is refused before any of
// them is evaluated.
constexpr int32_t kMaxArguments = 16;
// Highest value one written index may have. EvaluateIndex applies it to each index alone, before
// two indices are combined into one.
constexpr int32_t kMaxArrayIndex = 31999;

// Executions nest through script calls and the text-execution functions, each
// walk recursing as deep as its tree; this much stack is all they may take.
constexpr std::ptrdiff_t kStackBudget = 2 * 1024 * 1024;
// Set again whenever a run starts with no other running. Nested runs leave it alone, so their
// depth counts against the same budget as the run that led to them.
const char* g_StackTop = nullptr; // frame of the outermost execution
int32_t g_Nesting = 0;            // executions running

// Owns a value for one scope and frees its string on every way out, early error returns included.
// Copying is deleted because two owners would free the same string. To take the value out, reset v
// afterwards, as ReadOrFail does.
struct Temp
{
    ScriptValue v{VALUE_REAL, nullptr, 0};
    Temp() = default;
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
    ~Temp() { ScriptValue_FreeString(&v); }
};

// Records the message against the running code and hands back kTreeError, so that a caller can
// record and return an error in one statement.
int32_t Fail(TreeContext* ctx, int32_t position, const char* message)
{
    Code_Error_Compile(ctx->code, position, message);
    return kTreeError;
}

// Measures the stack used as the distance from the outermost run's frame down to this one, which
// relies on a stack that grows towards lower addresses. Exactly 2097152 bytes still pass, one more
// fails. Code_Exec_Expression and Code_Exec_Statement both ask this first, and the tree recursion
// always passes through one of them.
bool StackLeft(TreeContext* ctx, const CodeNode* node)
{
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (g_StackTop == nullptr || g_StackTop - here <= kStackBudget) return true;
    Fail(ctx, node->m_Position, "Stack overflow...");
    return false;
}

// The old string is released before the overwrite, so v must already hold a valid value, never raw
// memory.
void SetReal(ScriptValue* v, double real)
{
    ScriptValue_FreeString(v);
    *v = ScriptValue{VALUE_REAL, nullptr, real};
}

// dest (whose string is released first) becomes a copy of source; an empty
// string is held as a null string.
void CopyValue(ScriptValue* dest, const ScriptValue* source)
{
    // Copying a value onto itself has to stop here, since the release below would destroy the
    // string about to be copied.
    if (dest == source) return;
    ScriptValue_FreeString(dest);
    ScriptValue_Copy(dest, source);
    if (dest->kind == VALUE_STRING && dest->string != nullptr && dest->string[0] == '\0')
    {
        VL_FREE(dest->string);
        dest->string = nullptr;
    }
    // Keeps the rule that a value other than a string carries a null string pointer; ReadOrFail
    // and Dispatch do the same with what they receive.
    if (dest->kind != VALUE_STRING) dest->string = nullptr;
}

// The operators record their failures through the compiler's own record,
// which keeps only its first error until a compile clears it; an execution
// has stopped at any earlier error, so a leftover one is stale.
void ForgetStaleOperatorError()
{
    if (!CodeTree_HasError()) return;
    // The flag is saved around the clearing, so dropping the old record leaves
    // Code_Error_CompileFlag as it was.
    uint8_t flag = Code_Error_CompileFlag;
    CodeTree_ClearError();
    Code_Error_CompileFlag = flag;
}

// value is the operand on entry and the result on return; false means that the operator failed.
bool Unary(TreeContext* ctx, int32_t position, int32_t op, ScriptValue* value)
{
    ForgetStaleOperatorError();
    return Code_UnaryOp(ctx->code, position, op, value);
}

// left takes the result, which lets a caller evaluate the left operand straight into its own
// result and pass that here. right is only read.
bool Binary(TreeContext* ctx, int32_t position, int32_t op, ScriptValue* left, const ScriptValue* right)
{
    ForgetStaleOperatorError();
    return Code_BinaryOp(ctx->code, position, op, left, right);
}

// ---- Variables ----

bool ReadVariable(TreeContext* ctx, int32_t instance, int32_t id, int32_t index, ScriptValue* out)
{
    // Picks the storage by the instance designator. False means that nothing was read, and
    // ReadOrFail decides whether that counts as 0 or as an error.
    switch (instance)
    {
        case DESIGNATOR_LOCAL:
            // The list does not exist until the first local is stored, so a local read before that
            // is a failed read.
            return ctx->locals != nullptr && ctx->locals->Get(id, index, out);
        case DESIGNATOR_DEFAULT:
            // A name declared with globalvar goes to the global storage even when self has a
            // variable of the same id. StoreVariable makes the same test, so a compound assignment
            // reads and writes the same place.
            if (Variable_GlobalVar_IsDeclared(id)) return Variable_Global_Get(id, index, out);
            return Variable_GetValue(ctx->self, id, index, out);
        case DESIGNATOR_GLOBAL:
            return Variable_Global_Get(id, index, out);
        case DESIGNATOR_NOONE:
            return false;
        case DESIGNATOR_OTHER:
            return Variable_GetValue(ctx->other, id, index, out);
        case DESIGNATOR_SELF:
            return Variable_GetValue(ctx->self, id, index, out);
        default:
            return Variable_GetQualified(instance, id, index, out);
    }
}

// The bounds hint is added only for an index other than 0, where a failed read may mean either a
// missing variable or a missing element.
std::string UnknownVariable(int32_t id, int32_t index)
{
    std::string m = std::string("Unknown variable ") + Code_Variable_GetName(id);
    if (index != 0) m += " or array index out of bounds";
    return m;
}

// A read into out; a failed read is 0 with the option on uninitialised
// variables and an error at position without it.
int32_t ReadOrFail(TreeContext* ctx, int32_t position, int32_t instance, int32_t id, int32_t index,
                   ScriptValue* out)
{
    // Reading into a temporary leaves out untouched until the read has succeeded.
    Temp read;
    if (ReadVariable(ctx, instance, id, index, &read.v))
    {
        ScriptValue_FreeString(out);
        *out = read.v;
        if (out->kind != VALUE_STRING) out->string = nullptr;
        // The string now belongs to out; without this reset the destructor of read would free it
        // too.
        read.v = ScriptValue{VALUE_REAL, nullptr, 0};
        return kTreeGoOn;
    }
    if (g_GameOptions.undefinedAsZero)
    {
        SetReal(out, 0);
        return kTreeGoOn;
    }
    return Fail(ctx, position, UnknownVariable(id, index).c_str());
}

// False when the store is refused (a read-only variable, no such instance).
bool StoreVariable(TreeContext* ctx, int32_t instance, int32_t id, int32_t index, const ScriptValue* value)
{
    switch (instance)
    {
        case DESIGNATOR_LOCAL:
            // Created on the first store, so a run without locals allocates no list. The Run guard
            // in Code_ExecTree_Execute deletes it.
            if (ctx->locals == nullptr) ctx->locals = new CVariableList();
            ctx->locals->Set(id, index, value);
            return true;
        case DESIGNATOR_DEFAULT:
            if (Variable_GlobalVar_IsDeclared(id))
            {
                Variable_Global_Set(id, index, value);
                return true;
            }
            return Variable_SetValue(ctx->self, id, index, value);
        case DESIGNATOR_GLOBAL:
            Variable_Global_Set(id, index, value);
            return true;
        case DESIGNATOR_NOONE:
            return false;
        case DESIGNATOR_OTHER:
            return Variable_SetValue(ctx->other, id, index, value);
        case DESIGNATOR_SELF:
            return Variable_SetValue(ctx->self, id, index, value);
        default:
            return Variable_SetQualified(instance, id, index, value);
    }
}

// Turns an index expression into a whole number from 0 to 31999: a result of 31999 passes, while
// 32000, -1 and any string are errors. *index is written only on success.
int32_t EvaluateIndex(TreeContext* ctx, const CodeNode* node, int32_t* index)
{
    Temp t;
    if (Code_Exec_Expression(ctx, node, &t.v) != kTreeGoOn) return kTreeError;
    if (t.v.kind == VALUE_STRING) return Fail(ctx, node->m_Position, "Wrong type of array index");
    int32_t i = Code_RoundToInt(t.v.real);
    if (i < 0) return Fail(ctx, node->m_Position, "Negative array index");
    if (i > kMaxArrayIndex) return Fail(ctx, node->m_Position, "Array index >= 32000");
    *index = i;
    return kTreeGoOn;
}

// ---- Conditions ----

// 1 true, 0 false, -1 an error (recorded).
int32_t Condition(TreeContext* ctx, const CodeNode* node, bool loop, const char* stringMessage)
{
    Temp t;
    if (Code_Exec_Expression(ctx, node, &t.v) != kTreeGoOn) return -1;
    if (t.v.kind == VALUE_STRING) return Fail(ctx, node->m_Position, stringMessage);
    // The two rules part at the border. A value of exactly 0.5 is true for a loop and false for an
    // if. The narrowing to float also matters: 0.4999999999 becomes 0.5f and is true here, but
    // false for an if.
    if (loop) return static_cast<float>(t.v.real) >= 0.5f ? 1 : 0;
    return t.v.real > 0.5 ? 1 : 0;
}

// ---- Statements ----

int32_t ExecIf(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    // Child 0 is the condition, child 1 the branch for true and child 2, when present, the one for
    // false. The branch's code is returned unchanged, so a break inside an if reaches the loop
    // around it.
    int32_t c = Condition(ctx, &node->m_pChildren[0], false, "Expression expected");
    if (c < 0) return kTreeError;
    if (c == 1) return Code_Exec_Statement(ctx, &node->m_pChildren[1], result);
    if (node->m_ChildCount > 2) return Code_Exec_Statement(ctx, &node->m_pChildren[2], result);
    return kTreeGoOn;
}

// Child 0 is the condition and child 1 the body. A break is turned into kTreeGoOn so that it ends
// this loop alone, and a continue goes back to the condition. An exit or an error is passed up and
// ends the outer statements as well.
int32_t ExecWhile(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    for (;;)
    {
        int32_t c = Condition(ctx, &node->m_pChildren[0], true, "bool expression expected");
        if (c < 0) return kTreeError;
        if (c == 0) return kTreeGoOn;
        ScriptValue_FreeString(result);
        int32_t r = Code_Exec_Statement(ctx, &node->m_pChildren[1], result);
        if (r == kTreeBreak) return kTreeGoOn;
        if (r != kTreeGoOn && r != kTreeContinue) return r;
    }
}

// The body, child 0, runs before the first test, so it runs at least once. The condition, child 1,
// ends the loop when it is true, the reverse of ExecWhile. A continue still reaches the test.
int32_t ExecDo(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    for (;;)
    {
        int32_t r = Code_Exec_Statement(ctx, &node->m_pChildren[0], result);
        if (r == kTreeBreak) return kTreeGoOn;
        if (r != kTreeGoOn && r != kTreeContinue) return r;
        int32_t c = Condition(ctx, &node->m_pChildren[1], true, "bool expression expected");
        if (c < 0) return kTreeError;
        if (c == 1) return kTreeGoOn;
    }
}

// The children are start, condition, step and body in that order, so the body is child 3 although
// it runs before the step, child 2.
int32_t ExecFor(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    {
        // The start and the step write to throwaway values, so result keeps what the body left in
        // it.
        Temp t;
        int32_t r = Code_Exec_Statement(ctx, &node->m_pChildren[0], &t.v);
        if (r != kTreeGoOn) return r;
    }
    for (;;)
    {
        int32_t c = Condition(ctx, &node->m_pChildren[1], true, "Expression expected");
        if (c < 0) return kTreeError;
        if (c == 0) return kTreeGoOn;
        int32_t r = Code_Exec_Statement(ctx, &node->m_pChildren[3], result);
        if (r == kTreeBreak) return kTreeGoOn;
        // A continue falls through to the step below; skipping the step would leave a counting
        // loop stuck on the same value.
        if (r != kTreeGoOn && r != kTreeContinue) return r;
        Temp t;
        r = Code_Exec_Statement(ctx, &node->m_pChildren[2], &t.v);
        if (r != kTreeGoOn) return r;
    }
}

int32_t ExecRepeat(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    int32_t n;
    {
        Temp t;
        if (Code_Exec_Expression(ctx, &node->m_pChildren[0], &t.v) != kTreeGoOn) return kTreeError;
        if (t.v.kind == VALUE_STRING)
            return Fail(ctx, node->m_pChildren[0].m_Position, "Repeat count must be a number");
        // The count is worked out once, before the first pass, so a body that changes the
        // variables behind it does not change the number of passes. A count of 0 or below runs
        // nothing and is no error.
        n = Code_RoundToInt(t.v.real);
    }
    for (int32_t k = 0; k < n; ++k)
    {
        int32_t r = Code_Exec_Statement(ctx, &node->m_pChildren[1], result);
        if (r == kTreeBreak) return kTreeGoOn;
        if (r != kTreeGoOn && r != kTreeContinue) return r;
    }
    return kTreeGoOn;
}

// The body once with self as given and other as the former self.
int32_t WithOnce(TreeContext* ctx, const CodeNode* body, CInstance* self, ScriptValue* result)
{
    // Both are put back after the body, whichever code it returned, so the statements after it see
    // the old pair. With A as self, the body for B runs with self B and other A; a with inside it
    // for C runs with self C and other B.
    CInstance* savedSelf = ctx->self;
    CInstance* savedOther = ctx->other;
    ctx->other = ctx->self;
    ctx->self = self;
    int32_t r = Code_Exec_Statement(ctx, body, result);
    ctx->self = savedSelf;
    ctx->other = savedOther;
    return r;
}

// The body for every live instance of a walk, taken before any body runs (a
// body may create instances: they wait for the next walk).
int32_t WithEach(TreeContext* ctx, const CodeNode* body, CInstanceWalk* walk, ScriptValue* result)
{
    std::vector<CInstance*> found;
    for (CInstance* i = InstanceWalk_Next(walk); i != nullptr; i = InstanceWalk_Next(walk))
        if (!i->destroyed) found.push_back(i);
    for (CInstance* i : found)
    {
        // The flag is read after earlier bodies have run, so an instance destroyed by one of them
        // must stay readable until this loop ends.
        if (i->destroyed) continue; // destroyed by an earlier body
        int32_t r = WithOnce(ctx, body, i, result);
        // A break ends the whole walk, not just the body for this instance; a continue moves on to
        // the next instance.
        if (r == kTreeBreak) return kTreeGoOn;
        if (r != kTreeGoOn && r != kTreeContinue) return r;
    }
    return kTreeGoOn;
}

int32_t ExecWith(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    int32_t d;
    {
        Temp t;
        if (Code_Exec_Expression(ctx, &node->m_pChildren[0], &t.v) != kTreeGoOn) return kTreeError;
        if (t.v.kind == VALUE_STRING) return Fail(ctx, node->m_pChildren[0].m_Position, "Object id expected");
        d = Code_RoundToInt(t.v.real);
    }
    const CodeNode* body = &node->m_pChildren[1];
    // For a target of a single instance. A continue has no further instance to move to, so it
    // simply ends the statement.
    auto once = [&](CInstance* self)
    {
        int32_t r = WithOnce(ctx, body, self, result);
        return r == kTreeContinue ? kTreeGoOn : r;
    };
    // The designators are settled before the numeric ranges below, because they share the same
    // number space as instance ids and object indices.
    switch (d)
    {
        case DESIGNATOR_LOCAL:
            return Fail(ctx, node->m_Position, "Cannot use local in with statement.");
        case DESIGNATOR_GLOBAL:
            return Fail(ctx, node->m_Position, "Cannot use global in with statement.");
        case DESIGNATOR_NOONE:
            return kTreeGoOn;
        case DESIGNATOR_ALL:
        {
            CInstanceWalk walk;
            if (!Room_WalkActive(&walk)) return kTreeGoOn;
            return WithEach(ctx, body, &walk, result);
        }
        case DESIGNATOR_OTHER:
            return once(ctx->other);
        case DESIGNATOR_SELF:
        case DESIGNATOR_DEFAULT:
            return once(ctx->self);
        default:
            break;
    }
    // Numbers from kScriptVariableBase up are taken as instance ids, the lower ones from 0 as
    // object indices. An id with no live instance runs nothing and is not an error.
    if (d >= kScriptVariableBase)
    {
        CInstance* i = Instance_Find(d);
        if (i == nullptr || i->destroyed) return kTreeGoOn;
        return once(i);
    }
    // Any negative number that is not one of the designators above selects nothing.
    if (d < 0) return kTreeGoOn;
    CInstanceWalk walk;
    if (!Object_WalkInstances(d, &walk)) return kTreeGoOn;
    return WithEach(ctx, body, &walk, result);
}

// Equality of switch values: reals exactly, strings byte for byte (an empty
// string and a null string are the same empty string), kinds never mixed.
bool SameValue(const ScriptValue& a, const ScriptValue& b)
{
    if (a.kind != b.kind) return false;
    // No tolerance: a switch on 0.1 + 0.2 does not match a case of 0.3, since the sum is slightly
    // larger as a double. The number 1 and the string "1" have already been told apart by kind.
    if (a.kind != VALUE_STRING) return a.real == b.real;
    return std::strcmp(a.string != nullptr ? a.string : "", b.string != nullptr ? b.string : "") == 0;
}

bool IsLabel(const CodeNode& n)
{
    return n.m_Kind == NODE_CASE || n.m_Kind == NODE_CASE_CONSTANT || n.m_Kind == NODE_DEFAULT;
}

// Child 0 is the value; the other children are labels and statements in one flat list, in source
// order. The first loop finds the label to start from, the second runs the statements after it.
int32_t ExecSwitch(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    Temp v;
    if (Code_Exec_Expression(ctx, &node->m_pChildren[0], &v.v) != kTreeGoOn) return kTreeError;
    int32_t match = -1;
    for (int32_t i = 1; i < node->m_ChildCount && match < 0; ++i)
    {
        const CodeNode& label = node->m_pChildren[i];
        switch (label.m_Kind)
        {
            // A default matches where it stands, so the search ends there and labels written after
            // it are not tested.
            case NODE_DEFAULT:
                match = i;
                break;
            case NODE_CASE_CONSTANT:
                if (label.m_ChildCount > 0 && SameValue(label.m_pChildren[0].m_Value, v.v)) match = i;
                break;
            case NODE_CASE:
            {
                // A case without an expression matches nothing, and the search goes on.
                if (label.m_ChildCount == 0) break;
                Temp c;
                if (Code_Exec_Expression(ctx, &label.m_pChildren[0], &c.v) != kTreeGoOn) return kTreeError;
                if (SameValue(c.v, v.v)) match = i;
                break;
            }
            default:
                break;
        }
    }
    if (match < 0) return kTreeGoOn;
    // Execution falls through: later labels are skipped over and their statements run too, until a
    // break or the end of the list. A continue is returned as it is, for the loop around the
    // switch.
    for (int32_t i = match + 1; i < node->m_ChildCount; ++i)
    {
        const CodeNode& s = node->m_pChildren[i];
        if (IsLabel(s)) continue;
        int32_t r = Code_Exec_Statement(ctx, &s, result);
        if (r == kTreeBreak) return kTreeGoOn;
        if (r != kTreeGoOn) return r;
    }
    return kTreeGoOn;
}

// ---- Calls ----

// A script run outside the machine: the argument slots set aside, the
// arguments in slots 0 to n - 1 and 0 in the rest, restored afterwards; a
// failure's text names the script.
// A script run outside the machine. argument_count belongs to the call now
// running, as it does for the machine's calls; it comes back however the run
// ends (a caught process exit included).
bool CallScript(int32_t index, CInstance* self, CInstance* other, int32_t argc, ScriptValue* result,
                const ScriptValue* args)
{
    struct CountGuard
    {
        int32_t saved = VM_ArgumentCount;
        ~CountGuard() { VM_ArgumentCount = saved; }
    } guard;
    VM_ArgumentCount = argc;
    return Script_Execute(index, self, other, argc, result, args);
}

// The id's range tells the kind of callee: the function table, then scripts, then extension
// functions. A negative id fits none of them and ends in the error at the bottom.
int32_t Dispatch(TreeContext* ctx, const CodeNode* node, ScriptValue* result, int32_t argc, ScriptValue* args)
{
    int32_t id = node->m_Op;
    if (id >= 0 && id < kScriptFunctionBase)
    {
        // Set before the call, so a function that writes no result yields 0, and so does an id
        // without a function.
        SetReal(result, 0);
        // An id the table does not hold calls nothing.
        if (id < g_FunctionCount && g_FunctionTable[id].function != nullptr)
            g_FunctionTable[id].function(result, ctx->self, ctx->other, argc, args);
        if (result->kind != VALUE_STRING) result->string = nullptr;
        return kTreeGoOn;
    }
    // Tested before the scripts because an extension id also passes the script test below and
    // would be run as a script index.
    if (id >= kExtensionFunctionBase)
    {
        SetReal(result, 0);
        if (g_VMExtensionHook != nullptr) g_VMExtensionHook(id - kExtensionFunctionBase, argc, args, result);
        return kTreeGoOn;
    }
    // On success the script's value is already in result; only a false return goes on to the
    // error.
    if (id >= kScriptFunctionBase &&
        CallScript(id - kScriptFunctionBase, ctx->self, ctx->other, argc, result, args))
        return kTreeGoOn;
    // A failed script has its message; a missing one gets this.
    return Fail(ctx, node->m_Position, "Unknown function or script.");
}
} // namespace

// Evaluates the arguments from left to right into a fixed array and hands them to Dispatch. The
// first failing argument stops the rest, and then nothing is called.
int32_t Code_Exec_Call(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    if (node->m_ChildCount > kMaxArguments) return Fail(ctx, node->m_Position, "Too many arguments.");
    ScriptValue args[kMaxArguments];
    // All 16 slots get a valid value, not just those in use, because the release loop at the end
    // visits every slot even when evaluation stopped early.
    for (ScriptValue& a : args) a = ScriptValue{VALUE_REAL, nullptr, 0};
    int32_t argc = node->m_ChildCount;
    int32_t r = kTreeGoOn;
    for (int32_t i = 0; i < argc && r == kTreeGoOn; ++i)
        r = Code_Exec_Expression(ctx, &node->m_pChildren[i], &args[i]);
    if (r == kTreeGoOn) r = Dispatch(ctx, node, result, argc, args);
    // Reached on success and on failure alike, so the argument strings are freed here whatever r
    // is.
    for (ScriptValue& a : args) ScriptValue_FreeString(&a);
    return r;
}

// Works out where a variable lives without reading it, which serves both reads and assignments. A
// NODE_CONST_VARIABLE carries its instance in the node and has index 0; otherwise child 0 gives
// the instance and children 1 and 2, when present, the indices.
int32_t Code_Exec_VariableRef(TreeContext* ctx, const CodeNode* node, int32_t* instance, int32_t* id,
                              int32_t* index)
{
    *id = node->m_Op;
    *index = 0;
    if (node->m_Kind == NODE_CONST_VARIABLE)
    {
        *instance = node->m_Instance;
        return kTreeGoOn;
    }
    if (node->m_ChildCount < 1) return Fail(ctx, node->m_Position, "Variable name expected.");
    {
        Temp t;
        const CodeNode* child = &node->m_pChildren[0];
        if (Code_Exec_Expression(ctx, child, &t.v) != kTreeGoOn) return kTreeError;
        if (t.v.kind == VALUE_STRING) return Fail(ctx, child->m_Position, "Wrong type of variable index");
        *instance = Code_RoundToInt(t.v.real);
    }
    if (node->m_ChildCount > 1 && EvaluateIndex(ctx, &node->m_pChildren[1], index) != kTreeGoOn)
        return kTreeError;
    if (node->m_ChildCount > 2)
    {
        // Two indices become one flat index, the first counting rows of kArrayRowSize: [2, 5]
        // gives 2 * kArrayRowSize + 5. Each has passed its own range check by then.
        int32_t second = 0;
        if (EvaluateIndex(ctx, &node->m_pChildren[2], &second) != kTreeGoOn) return kTreeError;
        *index = *index * kArrayRowSize + second;
    }
    return kTreeGoOn;
}

// Evaluates node into result, which must hold a valid value because its old string is released on
// the way. On kTreeError the content of result is not meant for use.
int32_t Code_Exec_Expression(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    if (!StackLeft(ctx, node)) return kTreeError;
    switch (node->m_Kind)
    {
        case NODE_CONSTANT:
            CopyValue(result, &node->m_Value);
            return kTreeGoOn;
        case NODE_CALL:
            return Code_Exec_Call(ctx, node, result);
        case NODE_VARIABLE:
        case NODE_CONST_VARIABLE:
        {
            int32_t instance, id, index;
            if (Code_Exec_VariableRef(ctx, node, &instance, &id, &index) != kTreeGoOn) return kTreeError;
            return ReadOrFail(ctx, node->m_Position, instance, id, index, result);
        }
        case NODE_UNARY:
        {
            const CodeNode* operand = &node->m_pChildren[0];
            // The operand is evaluated straight into result and changed in place, so no temporary
            // is needed.
            if (Code_Exec_Expression(ctx, operand, result) != kTreeGoOn) return kTreeError;
            return Unary(ctx, operand->m_Position, node->m_Op, result) ? kTreeGoOn : kTreeError;
        }
        case NODE_BINARY:
        {
            // Both operands always: && || ^^ do not short-circuit.
            const CodeNode* right = &node->m_pChildren[1];
            // The left side goes into result and the right into a temporary, in that order; a call
            // on the left has therefore taken effect before the right side is evaluated.
            if (Code_Exec_Expression(ctx, &node->m_pChildren[0], result) != kTreeGoOn) return kTreeError;
            Temp t;
            if (Code_Exec_Expression(ctx, right, &t.v) != kTreeGoOn) return kTreeError;
            return Binary(ctx, right->m_Position, node->m_Op, result, &t.v) ? kTreeGoOn : kTreeError;
        }
        default:
            return Fail(ctx, node->m_Position, "(Sub-)expression expected.");
    }
}

namespace
{
// Maps an assignment token to the binary operator it contains, so that x += 2 goes through the
// same Binary as x + 2.
int32_t CompoundOperator(int32_t assignment)
{
    switch (assignment)
    {
        case TOKEN_ASSIGN_PLUS:
            return TOKEN_PLUS;
        case TOKEN_ASSIGN_MINUS:
            return TOKEN_MINUS;
        case TOKEN_ASSIGN_TIMES:
            return TOKEN_TIMES;
        case TOKEN_ASSIGN_DIVIDE:
            return TOKEN_DIVIDE;
        case TOKEN_ASSIGN_OR:
            return TOKEN_BIT_OR;
        case TOKEN_ASSIGN_AND:
            return TOKEN_BIT_AND;
        case TOKEN_ASSIGN_XOR:
            return TOKEN_BIT_XOR;
        default:
            return 0; // a plain assignment
    }
}
} // namespace

// Runs plain and compound assignments. The target is resolved once and used for both the read and
// the store, so a call inside an index runs a single time even with +=. result ends up holding the
// stored value.
int32_t Code_Exec_Assign(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    if (node->m_ChildCount < 2) return Fail(ctx, node->m_Position, "Assignment operator expected.");
    const CodeNode* target = &node->m_pChildren[0];
    int32_t instance, id, index;
    // The target's instance and indices come before the value.
    if (Code_Exec_VariableRef(ctx, target, &instance, &id, &index) != kTreeGoOn) return kTreeError;
    Temp value;
    if (Code_Exec_Expression(ctx, &node->m_pChildren[1], &value.v) != kTreeGoOn) return kTreeError;
    int32_t op = CompoundOperator(node->m_Op);
    if (op == 0)
        CopyValue(result, &value.v);
    else
    {
        // The old value is read only after the right side has run, so changes made there count:
        // with x at 1, x += f() gives 12 when f sets x to 10 and returns 2.
        if (ReadOrFail(ctx, node->m_Position, instance, id, index, result) != kTreeGoOn) return kTreeError;
        if (!Binary(ctx, node->m_Position, op, result, &value.v)) return kTreeError;
    }
    if (!StoreVariable(ctx, instance, id, index, result))
        return Fail(ctx, node->m_Position, "Cannot assign to the variable");
    return kTreeGoOn;
}

// Runs one statement and returns how to proceed: kTreeGoOn for the next one, kTreeBreak or
// kTreeContinue for the nearest construct that handles it, kTreeExit or kTreeError to unwind the
// whole run.
int32_t Code_Exec_Statement(TreeContext* ctx, const CodeNode* node, ScriptValue* result)
{
    if (!StackLeft(ctx, node)) return kTreeError;
    switch (node->m_Kind)
    {
        case NODE_CALL:
            return Code_Exec_Call(ctx, node, result);
        case NODE_ASSIGN:
            return Code_Exec_Assign(ctx, node, result);
        case NODE_BLOCK:
            for (int32_t i = 0; i < node->m_ChildCount; ++i)
            {
                // Each statement starts with the previous one's string released. The first code
                // other than kTreeGoOn skips the rest of the block.
                ScriptValue_FreeString(result);
                int32_t r = Code_Exec_Statement(ctx, &node->m_pChildren[i], result);
                if (r != kTreeGoOn) return r;
            }
            return kTreeGoOn;
        case NODE_IF:
            return ExecIf(ctx, node, result);
        case NODE_WHILE:
            return ExecWhile(ctx, node, result);
        case NODE_DO:
            return ExecDo(ctx, node, result);
        case NODE_FOR:
            return ExecFor(ctx, node, result);
        case NODE_REPEAT:
            return ExecRepeat(ctx, node, result);
        case NODE_WITH:
            return ExecWith(ctx, node, result);
        case NODE_SWITCH:
            return ExecSwitch(ctx, node, result);
        case NODE_EXIT:
            return kTreeExit;
        case NODE_RETURN:
            // A return without a value leaves result as it is. With or without one it gives the
            // same code as exit, so callers cannot tell the two apart by the code.
            if (node->m_ChildCount > 0 &&
                Code_Exec_Expression(ctx, &node->m_pChildren[0], result) != kTreeGoOn)
                return kTreeError;
            return kTreeExit;
        case NODE_BREAK:
            return kTreeBreak;
        case NODE_CONTINUE:
            return kTreeContinue;
        // Nothing to do at run time: StoreVariable creates the locals list when a local is first
        // assigned.
        case NODE_VAR:
        case NODE_EMPTY:
            return kTreeGoOn;
        case NODE_GLOBALVAR:
            // Without bytecode nothing declared the names at compile time.
            for (int32_t i = 0; i < node->m_ChildCount; ++i)
                Variable_GlobalVar_Declare(node->m_pChildren[i].m_Op);
            return kTreeGoOn;
        case NODE_CASE:
        case NODE_CASE_CONSTANT:
            return Fail(ctx, node->m_Position, "Case statement only allowed inside switch statement.");
        case NODE_DEFAULT:
            return Fail(ctx, node->m_Position, "Default statement only allowed inside switch statement.");
        default:
            return Fail(ctx, node->m_Position, "Statement expected.");
    }
}

// Accepts only a block or the empty program as the root; the empty program yields 0.
int32_t Code_Exec_Program(TreeContext* ctx, const CodeNode* root, ScriptValue* result)
{
    if (root->m_Kind == NODE_EMPTY_PROGRAM)
    {
        SetReal(result, 0);
        return kTreeGoOn;
    }
    if (root->m_Kind != NODE_BLOCK) return Fail(ctx, root->m_Position, "This is not a program.");
    return Code_Exec_Statement(ctx, root, result);
}

// Entry point of the interpreter: checks the code and both instances, prepares out, and walks the
// tree with a fresh context, so locals are not shared between runs. Code marked uncompiled or a
// null instance is recorded as an error and returns false before anything is set up.
bool Code_ExecTree_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* out)
{
    if (!code->compiled)
    {
        Code_Error_Compile(code, 0, "Internal Error: Executing non-compiled code->");
        return false;
    }
    if (self == nullptr || other == nullptr)
    {
        Code_Error_Compile(code, 0, "Internal Error: Executing code for nil instance.");
        return false;
    }
    ScriptValue scratch{VALUE_REAL, nullptr, 0};
    // A caller that wants no value gets scratch instead, so the walk can always write through out;
    // the Run guard frees whatever string ends up in it.
    if (out == nullptr) out = &scratch;
    ScriptValue_FreeString(out);
    if (out->kind != VALUE_STRING) out->string = nullptr;
    TreeContext ctx{self, other, nullptr, code};
    // Undone however the run ends (a caught process exit included).
    struct Run
    {
        TreeContext& ctx;
        ScriptValue& scratch;
        ~Run()
        {
            --g_Nesting;
            delete ctx.locals;
            ScriptValue_FreeString(&scratch);
        }
    } run{ctx, scratch};
    // Only the outermost run marks the stack top. The guard already exists at this point, so this
    // increment is matched by its decrement.
    if (g_Nesting++ == 0) g_StackTop = static_cast<const char*>(__builtin_frame_address(0));
    int32_t r = code->kind == CODE_EXPRESSION ? Code_Exec_Expression(&ctx, &code->tree, out)
                                              : Code_Exec_Program(&ctx, &code->tree, out);
    // Only kTreeError counts as failure. A run ended by exit or return, or by a break or continue
    // outside any loop, is a success.
    return r != kTreeError;
}
