// A room's list of instances: doubly linked through the instances' own next
// and previous fields, with first, last and a count. The active list is kept
// in ascending depth; the deactivated list is appended to in any order.
//
// While the list is known to be in ascending depth, an index of its runs of
// equal depth finds where an instance enters in log time, so a room of many
// instances starts in n log n. A depth changed in place (an object change, a
// state copied over) leaves the instance where it is, as it always did; the
// list may then be out of order, and entering falls back to the walk from
// the front until the list is in order again.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>

template <typename T> struct TInstanceList
{
    T* first = nullptr; // null when empty
    T* last = nullptr;  // null when empty
    int32_t count = 0;  // instances linked
    // Stamp of the last change of the links, unique across every list of the
    // run: a copy of the order taken at a stamp is that of the list while the
    // stamp stays; 0 for a list never changed.
    uint64_t changes = 0;

    TInstanceList() = default;
    TInstanceList(const TInstanceList&) = delete;
    TInstanceList& operator=(const TInstanceList&) = delete;

    // Before the first instance whose depth is greater, so after every one of
    // equal depth; last when there is none.
    void InsertByDepth(T* item)
    {
        if (!ordered || std::isnan(item->depth))
        {
            if (ordered) Disorder();
            InsertByWalk(item);
            return;
        }
        auto above = runs.upper_bound(item->depth);
        if (above == runs.end())
            LinkLast(item);
        else
            LinkBefore(item, above->second.first);
        File(item);
    }

    void Append(T* item)
    {
        if (ordered && (std::isnan(item->depth) || (last && last->depth > item->depth))) Disorder();
        LinkLast(item);
        if (ordered) File(item);
    }

    // The caller knows the item is in this list.
    void Unlink(T* item)
    {
        if (ordered) Unfile(item);
        if (item->previous)
            item->previous->next = item->next;
        else
            first = item->next;
        if (item->next)
            item->next->previous = item->previous;
        else
            last = item->previous;
        item->next = item->previous = nullptr;
        item->room_list = nullptr;
        --count;
        Changed();
    }

    bool Contains(const T* item) const { return item->room_list == this; }

    // Every instance leaves the list at once; their links are the caller's.
    void Forget()
    {
        for (T* p = first; p; p = p->next) p->room_list = nullptr;
        first = last = nullptr;
        count = 0;
        runs.clear();
        ordered = true;
        Changed();
    }

    // Called when an instance of this list has its depth changed where it stands.
    void DepthChangedInPlace(const T* item, float depth)
    {
        if (ordered && !(item->depth == depth)) Disorder();
    }

    bool InDepthOrder() const { return ordered; }

private:
    struct TRun
    {
        T* first;      // first instance of this depth
        T* last;       // last instance of this depth
        int32_t count; // instances of this depth
    };

    std::map<float, TRun> runs;          // one per depth present, while ordered
    bool ordered = true;                 // every instance follows the one before in depth
    static inline uint64_t s_Stamps = 0; // stamps given out so far

    void Changed() { changes = ++s_Stamps; }

    void LinkLast(T* item)
    {
        item->next = nullptr;
        item->previous = last;
        if (last)
            last->next = item;
        else
            first = item;
        last = item;
        item->room_list = this;
        ++count;
        Changed();
    }

    void LinkBefore(T* item, T* at)
    {
        item->next = at;
        item->previous = at->previous;
        if (at->previous)
            at->previous->next = item;
        else
            first = item;
        at->previous = item;
        item->room_list = this;
        ++count;
        Changed();
    }

    // The item has just been linked at the end of its depth's run.
    void File(T* item)
    {
        item->room_list_depth = item->depth;
        auto [at, fresh] = runs.try_emplace(item->depth, TRun{item, item, 0});
        if (!fresh) at->second.last = item;
        ++at->second.count;
    }

    void Unfile(T* item)
    {
        auto at = runs.find(item->room_list_depth);
        if (at == runs.end())
        {
            Disorder(); // not filed: trust only the links from here on
            return;
        }
        TRun& run = at->second;
        if (--run.count == 0)
        {
            runs.erase(at);
            return;
        }
        if (run.first == item) run.first = item->next;
        if (run.last == item) run.last = item->previous;
    }

    void Disorder()
    {
        ordered = false;
        runs.clear();
    }

    void InsertByWalk(T* item)
    {
        T* at = first;
        while (at && !(at->depth > item->depth)) at = at->next;
        if (at)
            LinkBefore(item, at);
        else
            LinkLast(item);
        Reorder();
    }

    // Back to the index once every instance follows the one before in depth.
    void Reorder()
    {
        for (T* p = first; p; p = p->next)
            if (std::isnan(p->depth) || (p->next && p->depth > p->next->depth)) return;
        ordered = true;
        for (T* p = first; p; p = p->next) File(p);
    }
};
