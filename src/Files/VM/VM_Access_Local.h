// Internals of the machine's variable access shared by the run loop and the
// whole-loop forms: the cached node of an instruction's variable and the
// elements of local arrays.
#pragma once

#include "Files/Base/Base.h"
#include "Files/Run/Instance.h"
#include "Files/VM/VM_Local.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cstdint>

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

// The list a scalar handler reads or writes: the locals, or self's variables;
// none (so the general path decides) for a default access to a name that is
// a globalvar now.
inline CVariableList* ScalarList(const VMInstr* in, bool local, CVariableList* locals, CInstance* self)
{
    if (local) return locals;
    if (in->imm == DESIGNATOR_DEFAULT && Variable_GlobalVar_IsDeclared(in->id)) return nullptr;
    return self != nullptr ? self->variables : nullptr;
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
    // A negative index wraps to a row past any there is.
    uint32_t row = uint32_t(index) / kArrayRowSize, column = uint32_t(index) % kArrayRowSize;
    if (row >= uint32_t(n->rowCount) || column >= uint32_t(n->rows[row].count)) return nullptr;
    return &n->rows[row].elements[column];
}

// A string goes into the element at a flattened index that exists: its row
// (if any: index 0 is the scalar) must free it when released.
inline void MarkText(VariableNode* n, int32_t index)
{
    if (index != 0) n->rows[uint32_t(index) / kArrayRowSize].texts = 1;
}

// The element a store at a flattened index writes, where the array has room
// for it already: an element that exists, or one past its row's count inside
// the row's block (which the row then counts, the elements between real 0).
// Null when the array must grow.
inline ScriptValue* ElementToStore(VariableNode* n, int32_t index)
{
    if (index == 0) return &n->value;
    uint32_t row = uint32_t(index) / kArrayRowSize, column = uint32_t(index) % kArrayRowSize;
    if (row >= uint32_t(n->rowCount)) return nullptr;
    VariableRow* r = &n->rows[row];
    if (column >= uint32_t(r->count))
    {
        if (column >= uint32_t(r->capacity)) return nullptr;
        Variable_CountElements(r, int32_t(column));
    }
    return &r->elements[column];
}
