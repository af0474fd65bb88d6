/*
 * Appends values to a linked list in constant time through its tail pointer, and empties it; Clear
 * frees the nodes and the text, not what a value may refer to.
 */
#include "Files/Platform/TStringList.h"

#include "Platform/MemoryManager.h"

void TStringList::Add(intptr_t value)
{
    Node* n = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
    if (!n) return;
    n->value = value;
    if (last)
        last->next = n;
    else
        first = n;
    last = n;
    ++count;
}

void TStringList::Clear()
{
    for (Node* n = first; n;)
    {
        Node* next = n->next;
        MemoryManager::Free(n);
        n = next;
    }
    first = last = nullptr;
    count = 0;
    MemoryManager::Free(text);
    text = nullptr;
}
