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

template <typename T> class SLinkedList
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
        auto* n = static_cast<SLinkedListNode<T>*>(
            MemoryManager::Alloc(sizeof(SLinkedListNode<T>), __FILE__, __LINE__, true));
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
        MemoryManager::Free(n);
        --count;
    }

    // Releases every node; the items are left alone.
    void Clear()
    {
        for (SLinkedListNode<T>* n = first; n;)
        {
            SLinkedListNode<T>* next = n->next;
            MemoryManager::Free(n);
            n = next;
        }
        first = last = nullptr;
        count = 0;
    }
};
