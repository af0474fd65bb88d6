#include "Files/Code/Code_Phase4.h"

#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_TreeOperators.h"
#include "Files/Code/Code_Tree_Local.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
// The declared names, as an open-addressing set: every variable node asks it.
constexpr int32_t kLocalSlots = 16384; // a power of two well above kCodeMaxLocals
constexpr int32_t kNoLocal = -1;       // declared ids are script-variable ids, never negative
int32_t s_Locals[kLocalSlots];
int32_t s_LocalCount = 0;
// The slots filled so far: a compile empties just these, not the whole set, so
// that each of many small codes costs what it declares.
int32_t* s_Filled[kCodeMaxLocals];
bool s_LocalsEmptied = false;

void EmptyLocals()
{
    if (!s_LocalsEmptied)
    {
        for (int32_t& slot : s_Locals) slot = kNoLocal;
        s_LocalsEmptied = true;
    }
    for (int32_t i = 0; i < s_LocalCount; ++i) *s_Filled[i] = kNoLocal;
    s_LocalCount = 0;
}

int32_t* Slot(int32_t id)
{
    uint32_t h = static_cast<uint32_t>(id) * 2654435761u;
    for (;;)
    {
        int32_t* slot = &s_Locals[h & (kLocalSlots - 1)];
        if (*slot == id || *slot == kNoLocal) return slot;
        ++h;
    }
}

bool IsLocal(int32_t id)
{
    return *Slot(id) == id;
}

bool IsConstant(const CodeNode& n)
{
    return n.m_Kind == NODE_CONSTANT;
}

// A repeat of a text folds while it stays short: a long one (a line of code can
// ask for hundreds of megabytes) is built when the code runs, not at every load
// of code that may never run. Past the string limit it still folds, to fail.
bool LongRepeat(int32_t op, const ScriptValue& left, const ScriptValue& right)
{
    constexpr int64_t kFoldedRepeat = 1 << 20;   // bytes
    constexpr int64_t kStringLimit = 0x3FFFFFFF; // as the operators have it
    if (op != TOKEN_TIMES || left.kind != VALUE_REAL || right.kind != VALUE_STRING) return false;
    const int32_t n = Code_RoundToInt(left.real);
    const int64_t total = n > 0 && right.string ? int64_t(n) * int64_t(strlen(right.string)) : 0;
    return total > kFoldedRepeat && total <= kStringLimit;
}

// The node takes over the value that folding left in its first child.
void BecomeConstant(CodeNode* node)
{
    ScriptValue value = node->m_pChildren[0].m_Value;
    node->m_pChildren[0].m_Value.kind = VALUE_REAL;
    node->m_pChildren[0].m_Value.string = nullptr;
    Code_Node_Release(node);
    node->m_Kind = NODE_CONSTANT;
    node->m_Op = 0;
    node->m_Value = value;
}

// Post-order: children first, in order, then the node itself. The parser
// bounds the tree's height, and so this recursion.
bool Visit(CCode* code, CodeNode* node)
{
    for (int32_t i = 0; i < node->m_ChildCount; ++i)
        if (!Visit(code, &node->m_pChildren[i])) return false;

    switch (node->m_Kind)
    {
        case NODE_VAR:
            for (int32_t i = 0; i < node->m_ChildCount; ++i)
            {
                const CodeNode& entry = node->m_pChildren[i];
                int32_t* slot = Slot(entry.m_Op);
                if (*slot == entry.m_Op) continue;
                if (s_LocalCount == kCodeMaxLocals)
                {
                    CodeTree_Error(code, entry.m_Position, "Too many local variables.");
                    return false;
                }
                *slot = entry.m_Op;
                s_Filled[s_LocalCount++] = slot;
            }
            break;
        case NODE_VARIABLE:
        {
            CodeNode& instance = node->m_pChildren[0];
            if (!IsConstant(instance)) break;
            if (instance.m_Value.kind == VALUE_REAL && instance.m_Value.real == DESIGNATOR_DEFAULT &&
                IsLocal(node->m_Op))
                instance.m_Value.real = DESIGNATOR_LOCAL;
            if (node->m_ChildCount != 1) break;
            if (instance.m_Value.kind == VALUE_STRING)
            {
                CodeTree_Error(code, instance.m_Position, "Left hand side must be a real value.");
                return false;
            }
            node->m_Kind = NODE_CONST_VARIABLE;
            node->m_Instance = Code_RoundToInt(instance.m_Value.real);
            break;
        }
        case NODE_UNARY:
        {
            CodeNode& operand = node->m_pChildren[0];
            if (!IsConstant(operand)) break;
            if (!Code_UnaryOp(code, operand.m_Position, node->m_Op, &operand.m_Value)) return false;
            BecomeConstant(node);
            break;
        }
        case NODE_BINARY:
        {
            CodeNode& left = node->m_pChildren[0];
            CodeNode& right = node->m_pChildren[1];
            if (!IsConstant(left) || !IsConstant(right)) break;
            if (LongRepeat(node->m_Op, left.m_Value, right.m_Value)) break;
            if (!Code_BinaryOp(code, right.m_Position, node->m_Op, &left.m_Value, &right.m_Value))
                return false;
            BecomeConstant(node);
            break;
        }
        case NODE_CASE:
            if (IsConstant(node->m_pChildren[0])) node->m_Kind = NODE_CASE_CONSTANT;
            break;
        default:
            break;
    }
    return true;
}
} // namespace

bool Code_Phase4_Process(CCode* code, CodeNode* root)
{
    CodeTree_ClearError();
    EmptyLocals();
    if (Visit(code, root)) return true;
    // An uncompiled code object never releases a tree.
    Code_Node_Reset(root, 0);
    return false;
}
