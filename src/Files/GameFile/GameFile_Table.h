// The shape that the resource tables (sprites, backgrounds, paths, time
// lines, rooms) share: items by index with a name each, empty slots for
// deleted or never-filled items, and names "<prefix><index>" for slots added
// while the game runs.
//
// Entries come and go only through the methods below (LoadChunk, Append,
// DropLast, Replace, Fill, Take, Delete, Reload, Free, ClearNames): they keep
// the name index in step, so Find costs the same at any size and returns what
// a walk from index 0 would (the lowest live index with the name).
#pragma once

#include "Files/Base/Base.h"
#include "Files/Base/ByteReader.h"
#include "Files/GameFile/GameFile.h"
#include "Files/GameFile/GameFile_NameIndex.h"
#include "Files/Platform/cARRAY.h"

#include <cstdio>
#include <cstring>

template <typename T> struct TResourceTable
{
    const char* prefix;    // name of added slots before their index
    cARRAY_CLASS<T> items; // owned items, null for an empty slot

    explicit TResourceTable(const char* p) : prefix(p) {}

    void Free()
    {
        items.Clear();
        ClearNames();
    }
    // Forgets every name (the items stay, nameless).
    void ClearNames()
    {
        m_names.Clear();
        m_index.Clear();
    }
    int32_t Count() const { return items.length; }
    bool InRange(int32_t i) const { return i >= 0 && i < items.length; }
    bool Exists(int32_t i) const { return items.Get(i) != nullptr; }
    T* Data(int32_t i) const { return items.Get(i); }
    const char* Name(int32_t i) const
    {
        if (!Exists(i)) return "<undefined>";
        const char* n = m_names.Get(i);
        return n ? n : "";
    }
    int32_t Find(const char* name) const
    {
        return m_index.Lowest(name,
                              [this](int32_t i) { return i < items.length && items.items[i] != nullptr; });
    }
    // Appends a slot holding a new item, named by the prefix and its index.
    int32_t Append()
    {
        int32_t index = items.length;
        items.SetLength(index + 1);
        m_names.SetLength(index + 1);
        items.items[index] = new T();
        char name[48];
        std::snprintf(name, sizeof name, "%s%d", prefix, index);
        SetName(index, name);
        return index;
    }
    // Takes the last slot away again (a failed add).
    void DropLast()
    {
        int32_t last = items.length - 1;
        delete items.items[last];
        items.items[last] = nullptr;
        SetName(last, nullptr);
        items.SetLength(last);
        m_names.SetLength(last);
    }
    // Puts item (owned from now on) into a slot in range; the slot's old item is deleted, its name kept.
    void Replace(int32_t i, T* item)
    {
        if (items.items[i] != item) delete items.items[i];
        items.items[i] = item;
    }
    // The item of a slot in range, a new one when the slot is empty.
    T* Fill(int32_t i)
    {
        if (!items.items[i]) items.items[i] = new T();
        return items.items[i];
    }
    // Empties a slot like Delete but hands its item to the caller instead of deleting it; null when empty.
    T* Take(int32_t i)
    {
        if (!Exists(i)) return nullptr;
        T* item = items.items[i];
        items.items[i] = nullptr;
        SetName(i, nullptr);
        return item;
    }
    bool Delete(int32_t i)
    {
        if (!Exists(i)) return false;
        delete items.items[i];
        items.items[i] = nullptr;
        SetName(i, nullptr);
        return true;
    }
    // Loads a slot in range with load(item); an empty slot filled for it is emptied again on failure.
    template <typename Load> bool Reload(int32_t i, Load load)
    {
        bool fresh = !items.items[i];
        if (load(Fill(i))) return true;
        if (fresh)
        {
            delete items.items[i];
            items.items[i] = nullptr;
        }
        return false;
    }
    // Replaces the table with a chunk's entries: load(item, file, entry) fills
    // each; offset 0 leaves a slot empty. False, with the table emptied, when
    // the table or an entry is bad.
    template <typename Load>
    bool LoadChunk(const ByteReader& file, uint32_t offset, uint32_t length, Load load)
    {
        Free();
        ChunkTable t;
        if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
        int32_t n = static_cast<int32_t>(t.count);
        items.SetLength(n);
        m_names.SetLength(n);
        for (int32_t i = 0; i < n; ++i)
        {
            items.items[i] = nullptr;
            m_names.items[i] = nullptr;
        }
        for (int32_t i = 0; i < n; ++i)
        {
            uint32_t entry = ChunkTable_Entry(file, t, static_cast<uint32_t>(i));
            if (entry == 0) continue;
            uint32_t nameOffset = 0;
            const char* name = file.U32(entry, nameOffset) ? Chunk_Text(file, nameOffset) : nullptr;
            T* item = new T();
            if (!name || !load(item, file, entry))
            {
                delete item;
                Free();
                return false;
            }
            items.items[i] = item;
            SetName(i, name);
        }
        return true;
    }

private:
    cARRAY_MEMORY<char> m_names; // owned names (memory manager), parallel to items
    CNameIndex m_index;          // the names of m_names to their slots

    // Gives slot i (in range of m_names) a copy of name, or no name for null.
    void SetName(int32_t i, const char* name)
    {
        if (m_names.items[i]) m_index.Remove(m_names.items[i], i);
        m_names.FreeSlot(i);
        if (!name) return;
        m_names.items[i] = VL_STRDUP(name);
        m_index.Add(name, i);
    }
};
