#include "Files/Code/Code_Tree.h"

#include "Platform/MemoryManager.h"

#include <cstring>

void Code_Node_Init(CodeNode* node, int32_t position)
{
    memset(node, 0, sizeof(*node));
    node->m_Kind = NODE_EMPTY;
    node->m_Position = position;
}

void Code_Node_Reset(CodeNode* node, int32_t position)
{
    Code_Node_Release(node);
    Code_Node_Init(node, position);
}

void Code_Node_Copy(CodeNode* dest, const CodeNode* source)
{
    dest->m_Kind = source->m_Kind;
    dest->m_Op = source->m_Op;
    dest->m_Instance = source->m_Instance;
    dest->m_Position = source->m_Position;
    ScriptValue_Copy(&dest->m_Value, &source->m_Value);
    dest->m_ChildCount = source->m_ChildCount;
    dest->m_pChildren = nullptr;
    if (source->m_ChildCount > 0)
    {
        dest->m_pChildren = static_cast<CodeNode*>(
            VL_ALLOC(static_cast<size_t>(source->m_ChildCount) * sizeof(CodeNode), true));
        for (int32_t i = 0; i < source->m_ChildCount; ++i)
            Code_Node_Copy(&dest->m_pChildren[i], &source->m_pChildren[i]);
    }
}

void Code_Node_Release(CodeNode* node, bool freeNode)
{
    if (!node) return;
    for (int32_t i = 0; i < node->m_ChildCount; ++i) Code_Node_Release(&node->m_pChildren[i]);
    if (node->m_pChildren) VL_FREE(node->m_pChildren);
    node->m_pChildren = nullptr;
    node->m_ChildCount = 0;
    ScriptValue_FreeString(&node->m_Value);
    if (freeNode) VL_FREE(node);
}

CodeNode* Code_Node_AddChild(CodeNode* node, int32_t position)
{
    const int32_t count = node->m_ChildCount + 1;
    node->m_pChildren =
        static_cast<CodeNode*>(VL_REALLOC(node->m_pChildren, static_cast<size_t>(count) * sizeof(CodeNode)));
    node->m_ChildCount = count;
    CodeNode* child = &node->m_pChildren[count - 1];
    Code_Node_Init(child, position);
    return child;
}
