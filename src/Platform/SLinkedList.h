// Doubly linked list of item pointers; the list does not own the items.
#pragma once

#include "Platform/MemoryManager.h"

#include <cstdint>

template <typename T> struct SLinkedListNode
{
    SLinkedListNode* next;
    SLinkedListNode* prev;
    T* item;
};

// Where a list's nodes come from: the memory manager unless the list names
// another source with the same two calls.
template <typename T> struct SLinkedListManagedNodes
{
    static SLinkedListNode<T>* Take()
    {
        return static_cast<SLinkedListNode<T>*>(
            MemoryManager::Alloc(sizeof(SLinkedListNode<T>), __FILE__, __LINE__, true));
    }
    static void Give(SLinkedListNode<T>* n) { MemoryManager::Free(n); }
};

template <typename T, typename Nodes = SLinkedListManagedNodes<T>> class SLinkedList
{
public:
    SLinkedListNode<T>* first = nullptr; // first node
    SLinkedListNode<T>* last = nullptr;  // last node
    int32_t count = 0;                   // nodes in the list

    SLinkedList() = default;
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;
    ~SLinkedList() { Clear(); }

    SLinkedListNode<T>* Add(T* item)
    {
        SLinkedListNode<T>* n = Nodes::Take();
        n->item = item;
        n->prev = last;
        n->next = nullptr;
        if (last)
            last->next = n;
        else
            first = n;
        last = n;
        ++count;
        return n;
    }

    bool Remove(T* item)
    {
        for (SLinkedListNode<T>* n = first; n; n = n->next)
            if (n->item == item)
            {
                Unlink(n);
                return true;
            }
        return false;
    }

    void Unlink(SLinkedListNode<T>* n)
    {
        if (n->prev)
            n->prev->next = n->next;
        else
            first = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            last = n->prev;
        Nodes::Give(n);
        --count;
    }

    // Releases every node; the items are left alone.
    void Clear()
    {
        for (SLinkedListNode<T>* n = first; n;)
        {
            SLinkedListNode<T>* next = n->next;
            Nodes::Give(n);
            n = next;
        }
        first = last = nullptr;
        count = 0;
    }
};
