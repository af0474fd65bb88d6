// Growable arrays: a length and a slot array from the memory manager, with no
// separate capacity. Owners decide when and by how much to grow. The owning kinds
// (CLASS, MEMORY) release what lies in the slots they drop, on Clear and on shrinking.
#pragma once

#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>

// Owns objects made with new, since dropped slots are released with delete. Copying is disabled
// because two arrays holding the same pointers would delete them twice.
template <typename T> struct cARRAY_CLASS
{
    int32_t length = 0;  // number of slots
    T** items = nullptr; // slot array, null when length is 0

    cARRAY_CLASS() = default;
    cARRAY_CLASS(const cARRAY_CLASS&) = delete;
    cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;
    ~cARRAY_CLASS() { SetLength(0); }

    // A negative length counts as 0. Going from 5 to 3 deletes items 3 and 4 and then shrinks the
    // block to three pointers; the deletion must come first, as those slots are out of reach
    // afterwards.
    void SetLength(int32_t n)
    {
        if (n < 0) n = 0;
        if (n == length) return;
        if (n == 0)
        {
            if (items)
            {
                for (int32_t i = 0; i < length; ++i)
                {
                    delete items[i];
                    items[i] = nullptr;
                }
                MemoryManager::Free(items);
            }
            items = nullptr;
            length = 0;
            return;
        }
        // The array owns its items: the ones cut off go with their slots.
        for (int32_t i = n; i < length; ++i)
        {
            delete items[i];
            items[i] = nullptr;
        }
        items = static_cast<T**>(
            MemoryManager::ReAlloc(items, static_cast<size_t>(n) * sizeof(T*), __FILE__, __LINE__));
        // If no block comes back the length drops to 0, so Get answers null instead of reading
        // through a null array.
        length = items ? n : 0;
    }
    void Clear() { SetLength(0); }
    // Get checks its range and answers null outside it; Set and SlotAddress do not, so their
    // callers must keep the index below length.
    T* Get(int32_t i) const { return (i >= 0 && i < length) ? items[i] : nullptr; }
    // The old pointer is overwritten without being deleted, so a caller replacing an item has to
    // deal with the old one first.
    void Set(int32_t i, T* v) { items[i] = v; }
    // The address holds only until the next SetLength, which may move the block.
    T** SlotAddress(int32_t i) { return &items[i]; }
    T* operator[](int32_t i) const { return Get(i); }
};

// Holds pointers to objects that belong to someone else: shrinking or clearing gives up the slots
// but leaves the objects alive.
template <typename T> struct cARRAY_CLASS_NO_DELETE
{
    int32_t length = 0;
    T** items = nullptr;

    cARRAY_CLASS_NO_DELETE() = default;
    cARRAY_CLASS_NO_DELETE(const cARRAY_CLASS_NO_DELETE&) = delete;
    cARRAY_CLASS_NO_DELETE& operator=(const cARRAY_CLASS_NO_DELETE&) = delete;
    ~cARRAY_CLASS_NO_DELETE() { SetLength(0); }

    void SetLength(int32_t n)
    {
        if (n < 0) n = 0;
        if (n == length) return;
        if (n == 0)
        {
            if (items)
            {
                for (int32_t i = 0; i < length; ++i) items[i] = nullptr;
                MemoryManager::Free(items);
            }
            items = nullptr;
            length = 0;
            return;
        }
        items = static_cast<T**>(
            MemoryManager::ReAlloc(items, static_cast<size_t>(n) * sizeof(T*), __FILE__, __LINE__));
        length = items ? n : 0;
    }
    void Clear() { SetLength(0); }
    T* Get(int32_t i) const { return (i >= 0 && i < length) ? items[i] : nullptr; }
    void Set(int32_t i, T* v) { items[i] = v; }
    T** SlotAddress(int32_t i) { return &items[i]; }
    T* operator[](int32_t i) const { return Get(i); }
};

// Stores the values themselves in the block. Growing and shrinking treat them as raw bytes and run
// no constructor or destructor, so T must bear being moved that way, and new slots need a value
// assigned before use.
template <typename T> struct cARRAY_STRUCTURE
{
    int32_t length = 0;
    T* items = nullptr;

    cARRAY_STRUCTURE() = default;
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;
    ~cARRAY_STRUCTURE() { SetLength(0); }

    void SetLength(int32_t n)
    {
        if (n < 0) n = 0;
        // Length 0 with a block still present is let through, so that the block gets freed.
        if (n == length && (n != 0 || !items)) return;
        if (n == 0)
        {
            MemoryManager::Free(items);
            items = nullptr;
            length = 0;
            return;
        }
        items = static_cast<T*>(
            MemoryManager::ReAlloc(items, static_cast<size_t>(n) * sizeof(T), __FILE__, __LINE__));
        length = items ? n : 0;
    }
    void Clear() { SetLength(0); }
    // Returns a copy, with no range check, because there is no null to stand for a missing value.
    T Get(int32_t i) const { return items[i]; }
    void Set(int32_t i, const T& v) { items[i] = v; }
    T* SlotAddress(int32_t i) { return &items[i]; }
    // The reference goes stale as soon as SetLength changes the length.
    T& operator[](int32_t i) { return items[i]; }
    const T& operator[](int32_t i) const { return items[i]; }
};

// Slots hold managed blocks (names and the like), released when cleared.
template <typename T = char> struct cARRAY_MEMORY
{
    int32_t length = 0;
    T** items = nullptr;

    cARRAY_MEMORY() = default;
    cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
    cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;
    ~cARRAY_MEMORY() { SetLength(0); }

    void SetLength(int32_t n)
    {
        if (n < 0) n = 0;
        if (n == length) return;
        if (n == 0)
        {
            if (items)
            {
                for (int32_t i = 0; i < length; ++i)
                {
                    MemoryManager::Free(items[i]);
                    items[i] = nullptr;
                }
                MemoryManager::Free(items);
            }
            items = nullptr;
            length = 0;
            return;
        }
        // FreeSlot checks the index against length, so this must run while length still has its
        // old value.
        for (int32_t i = n; i < length; ++i) FreeSlot(i);
        items = static_cast<T**>(
            MemoryManager::ReAlloc(items, static_cast<size_t>(n) * sizeof(T*), __FILE__, __LINE__));
        length = items ? n : 0;
    }
    void Clear() { SetLength(0); }
    T* Get(int32_t i) const { return (i >= 0 && i < length) ? items[i] : nullptr; }
    // Does not release the block already in the slot; call FreeSlot first when replacing one.
    void Set(int32_t i, T* v) { items[i] = v; }
    T** SlotAddress(int32_t i) { return &items[i]; }
    // Empties one slot and keeps the length. Nulling the pointer stops a later SetLength from
    // releasing the same block again.
    void FreeSlot(int32_t i)
    {
        if (i < 0 || i >= length) return;
        MemoryManager::Free(items[i]);
        items[i] = nullptr;
    }
    T* operator[](int32_t i) const { return Get(i); }
};
