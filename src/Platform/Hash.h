// Chained hash table with 32-bit keys and pointer values. Buckets are a power
// of two; chains are doubly linked and kept in insertion order, and a key may
// be inserted more than once (lookups find the oldest node).
#pragma once

#include "Platform/MemoryManager.h"

#include <cstdint>
#include <type_traits>

// What happens to a value removed from the table.
enum HashDeleteMode : int
{
    HASH_KEEP = 0,   // the caller owns the values
    HASH_DELETE = 1, // the value is deleted (destructor runs)
    HASH_FREE = 2,   // the value is released through the memory manager
};

template <typename T> struct HashNode
{
    HashNode* prev;
    HashNode* next;
    int32_t key;
    T* value;
};

template <typename T> struct HashBucket
{
    HashNode<T>* head;
    HashNode<T>* tail;
};

template <typename T> class Hash
{
public:
    HashBucket<T>* buckets = nullptr; // bucket array, mask + 1 entries
    int32_t mask = 0;                 // bucket count - 1
    int32_t count = 0;                // nodes in the table

    Hash() = default;
    explicit Hash(int32_t n) { Init(n); }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    ~Hash() { Release(HASH_KEEP); }

    void Init(int32_t n)
    {
        if (n < 1 || (n & (n - 1)) != 0) n = 1; // only powers of two make a mask
        MemoryManager::Free(buckets);
        buckets = static_cast<HashBucket<T>*>(
            MemoryManager::Alloc(static_cast<size_t>(n) * sizeof(HashBucket<T>), __FILE__, __LINE__, true));
        mask = n - 1;
        count = 0;
    }

    T* Find(int32_t key) const
    {
        HashNode<T>* n = FindNode(key);
        return n ? n->value : nullptr;
    }

    HashNode<T>* FindNode(int32_t key) const
    {
        if (!buckets) return nullptr;
        for (HashNode<T>* n = buckets[key & mask].head; n; n = n->next)
            if (n->key == key) return n;
        return nullptr;
    }

    HashNode<T>* Insert(int32_t key, T* value)
    {
        if (!buckets) Init(16);
        auto* n =
            static_cast<HashNode<T>*>(MemoryManager::Alloc(sizeof(HashNode<T>), __FILE__, __LINE__, true));
        n->key = key;
        n->value = value;
        HashBucket<T>& b = buckets[key & mask];
        n->prev = b.tail;
        n->next = nullptr;
        if (b.tail)
            b.tail->next = n;
        else
            b.head = n;
        b.tail = n;
        ++count;
        return n;
    }

    bool Delete(int32_t key, int mode)
    {
        if (!buckets) return false;
        HashBucket<T>& b = buckets[key & mask];
        for (HashNode<T>* n = b.head; n; n = n->next)
        {
            if (n->key != key) continue;
            if (n->prev)
                n->prev->next = n->next;
            else
                b.head = n->next;
            if (n->next)
                n->next->prev = n->prev;
            else
                b.tail = n->prev;
            T* v = n->value;
            MemoryManager::Free(n);
            --count;
            Dispose(v, mode);
            return true;
        }
        return false;
    }

    void Clear(int mode)
    {
        if (!buckets) return;
        for (int32_t i = mask; i >= 0; --i)
        {
            HashNode<T>* n = buckets[i].head;
            buckets[i].head = buckets[i].tail = nullptr;
            while (n)
            {
                HashNode<T>* next = n->next;
                T* v = n->value;
                MemoryManager::Free(n);
                --count;
                Dispose(v, mode);
                n = next;
            }
        }
    }

    // Clears with the mode and releases the buckets (the static exit action).
    void Release(int mode)
    {
        Clear(mode);
        MemoryManager::Free(buckets);
        buckets = nullptr;
        mask = 0;
        count = 0;
    }

    int32_t Count() const { return count; }

private:
    static void Dispose(T* v, int mode)
    {
        if (!v) return;
        if (mode == HASH_DELETE)
        {
            if constexpr (!std::is_void_v<T>) delete v;
        }
        else if (mode == HASH_FREE)
            MemoryManager::Free(v);
    }
};

template <typename T> class HashIterator
{
public:
    int32_t bucket = -1;         // current bucket index, -1 at the end
    HashNode<T>* node = nullptr; // current node
    const Hash<T>* table = nullptr;

    explicit HashIterator(const Hash<T>* t) : table(t) {}

    T* FirstFrom(int32_t i)
    {
        if (table && table->buckets)
            for (; i >= 0 && i <= table->mask; ++i)
                if (table->buckets[i].head)
                {
                    bucket = i;
                    node = table->buckets[i].head;
                    return node->value;
                }
        bucket = -1;
        node = nullptr;
        return nullptr;
    }
    T* First() { return FirstFrom(0); }
    // Moves to the next node in bucket order; null at the end.
    T* Next()
    {
        if (!node) return nullptr;
        if (node->next)
        {
            node = node->next;
            return node->value;
        }
        return FirstFrom(bucket + 1);
    }
    T* Value() const { return node ? node->value : nullptr; }
    int32_t Key() const { return node ? node->key : 0; }
};
