// The general variable instructions of the machine: push.v reads and pop
// stores by the instance designator, with their error messages.
#include "Files/Code/Code_Variable.h"
#include "Files/VM/VM_Local.h"
#include "Files/Variable/Variable.h"

namespace
{
const char* VarName(int32_t id)
{
    return Code_Variable_GetName(id);
}

// The result goes straight into out, and false means the read failed. ALL (-3) has no case here,
// so like instance and object numbers it ends in Variable_GetQualified.
bool ReadVariable(VMContext* c, int32_t instance, int32_t id, int32_t index, ScriptValue* out)
{
    switch (instance)
    {
        case DESIGNATOR_LOCAL:
            return c->locals != nullptr && c->locals->Get(id, index, out);
        // Succeeds without touching out, so the script sees the real 0 that VM_PushVariable put
        // there beforehand.
        case DESIGNATOR_NOONE:
            return true;
        case DESIGNATOR_DEFAULT:
            // A name declared with globalvar hides a variable of the same id in self;
            // VM_PopVariable makes the same choice, so reads and stores meet.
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
} // namespace

void VM_ReportReadFailure(VMContext* c, int32_t id)
{
    if (Variable_IndexError)
        VMError(c, "Push :: Execution Error - Variable Index out of range %s", VarName(id));
    else
        VMError(c, "Push :: Execution Error - Variable Get %s", VarName(id));
}

void VM_PushVariable(VMContext* c, const VMInstr& in)
{
    uint32_t ref = in.operand.u;
    // The index lies above the instance on the stack, so it must be popped first. A set flag means
    // that operand was not pushed.
    int32_t index = (ref & VARREF_NO_INDEX) ? 0 : VM_PopInt(c);
    int32_t instance = (ref & VARREF_IMMEDIATE) ? in.imm : VM_PopInt(c);
    // Makes the result slot before the read, because c->sp is the target; a failed read that
    // leaves it untouched still yields 0.
    Push_Real(c, 0, 16);
    if (!ReadVariable(c, instance, in.id, index, c->sp)) VM_ReportReadFailure(c, in.id);
}

void VM_PopVariable(VMContext* c, const VMInstr& in)
{
    // The low four bits must be the variant type and the high four give the type of the value on
    // the stack: 0x25 splits into 5 and 2.
    if ((in.types & 0x0F) != VT_VARIANT)
    {
        VMError(c, "Pop :: Execution Error - Instruction malformed");
        return;
    }
    uint32_t ref = in.operand.u;
    int32_t index = (ref & VARREF_NO_INDEX) ? 0 : VM_PopInt(c);
    int32_t instance = (ref & VARREF_IMMEDIATE) ? in.imm : VM_PopInt(c);
    uint8_t type = in.types >> 4;
    // The value was pushed before instance and index, so it can be popped only after both.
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
            // Only the low byte decides: 0x100 gives 0, 0x101 gives 1.
            value.real = (Slot_I(&slot) & 0xFF) != 0 ? 1 : 0;
            break;
        case VT_VARIANT:
            value = slot;
            break;
        case VT_STRING:
            // Takes over the slot's text without copying, so value is now what must be freed.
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
    // Cleared first, or an index error left by an earlier access would be reported for this store.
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
        // The store is dropped and counts as a success.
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
    // Set keeps its own copy, so the popped text is released here whether or not the store worked.
    ScriptValue_FreeString(&value);
    // Local and global stores leave ok true, so for them only an index error gives a message.
    if (Variable_IndexError)
        VMError(c, "Pop :: Execution Error - Variable index out of range %s", VarName(id));
    else if (!ok)
        VMError(c, "Pop :: Execution Error - Variable set problem %s", VarName(id));
}
