// A room's list of instances: doubly linked through the instances' own next
// and previous fields, with first, last and a count. The active list is kept
// in ascending depth; the deactivated list is appended to in any order.
#pragma once

#include <cstdint>

template <typename T> struct TInstanceList
{
    T* first = nullptr; // null when empty
    T* last = nullptr;  // null when empty
    int32_t count = 0;  // instances linked

    // Before the first instance whose depth is greater, so after every one of
    // equal depth; last when there is none.
    void InsertByDepth(T* item)
    {
        T* at = first;
        while (at && !(at->depth > item->depth)) at = at->next;
        if (!at)
        {
            Append(item);
            return;
        }
        item->next = at;
        item->previous = at->previous;
        if (at->previous)
            at->previous->next = item;
        else
            first = item;
        at->previous = item;
        ++count;
    }

    void Append(T* item)
    {
        item->next = nullptr;
        item->previous = last;
        if (last)
            last->next = item;
        else
            first = item;
        last = item;
        ++count;
    }

    // The caller knows the item is in this list.
    void Unlink(T* item)
    {
        if (item->previous)
            item->previous->next = item->next;
        else
            first = item->next;
        if (item->next)
            item->next->previous = item->previous;
        else
            last = item->previous;
        item->next = item->previous = nullptr;
        --count;
    }

    bool Contains(const T* item) const
    {
        for (const T* p = first; p; p = p->next)
            if (p == item) return true;
        return false;
    }

    void Forget()
    {
        first = last = nullptr;
        count = 0;
    }
};
