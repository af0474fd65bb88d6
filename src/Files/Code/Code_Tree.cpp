/*
 * Builds, copies and frees syntax trees and runs the compiler phases over a text. A node owns its
 * child array and its value's string, so copying or releasing one walks everything below it.
 * Code_Tree_Compile passes the text through each phase in turn, stops at the first that fails and
 * still frees the token lists.
 */
#include "Files/Code/Code_Tree.h"

#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Phase2.h"
#include "Files/Code/Code_Phase3.h"
#include "Files/Code/Code_Phase4.h"

#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
// Child arrays hold a power of two of entries (at least 4), so appending to
// a block of many statements stays linear without a capacity field.
int32_t Capacity(int32_t count)
{
    if (count <= 4) return 4;
    int32_t c = 4;
    while (c < count) c *= 2;
    return c;
}
} // namespace

void Code_Node_Init(CodeNode* node, int32_t position)
{
    memset(node, 0, sizeof(*node));
    node->m_Kind = NODE_EMPTY;
    node->m_Position = position;
}

void Code_Node_Reset(CodeNode* node, int32_t position)
{
    // The release comes first because the init overwrites the pointers it needs.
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
        // The array is sized by Capacity rather than by the exact count, because a later append
        // relies on that rule to know how much room there is.
        dest->m_pChildren = static_cast<CodeNode*>(
            VL_ALLOC(static_cast<size_t>(Capacity(source->m_ChildCount)) * sizeof(CodeNode), true));
        for (int32_t i = 0; i < source->m_ChildCount; ++i)
            Code_Node_Copy(&dest->m_pChildren[i], &source->m_pChildren[i]);
    }
}

void Code_Node_Release(CodeNode* node, bool freeNode)
{
    if (!node) return;
    // Children lie inside the array, so they are released without freeNode and the array goes
    // after them.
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
    // The old room is worked out from the old count: a fifth child exceeds 4 and grows the block
    // to 8, while a sixth stays within 8.
    if (node->m_pChildren == nullptr || count > Capacity(node->m_ChildCount))
        node->m_pChildren = static_cast<CodeNode*>(
            VL_REALLOC(node->m_pChildren, static_cast<size_t>(Capacity(count)) * sizeof(CodeNode)));
    node->m_ChildCount = count;
    CodeNode* child = &node->m_pChildren[count - 1];
    Code_Node_Init(child, position);
    return child;
}

bool Code_Tree_Compile(CCode* code, const char* text, bool expression, CodeNode* root)
{
    // Both lists start zeroed because they are released below even when the phase that fills them
    // never ran.
    LexTokenList lexed = {};
    CodeTokenList tokens = {};
    bool ok = Code_Phase1_Lex(code, text, &lexed) && Code_Phase2_Classify(code, &lexed, &tokens);
    if (ok)
        ok = expression ? Code_Phase3_ParseExpression(code, &tokens, root)
                        : Code_Phase3_ParseProgram(code, &tokens, root);
    if (ok) ok = Code_Phase4_Process(code, root);
    if (!ok) Code_Node_Reset(root, 0);
    Code_Phase1_Release(&lexed);
    Code_Phase2_Release(&tokens);
    return ok;
}
