// The data-structure containers behind the ds_* script functions: stacks, queues,
// lists and priority queues of script values, with the comparison rule they share
// and their hex text forms, and the handle tables of every kind. Grids and maps
// have headers of their own.
//
// A slot is a ScriptValue that owns its text; a real slot never carries text.
// Operations that hand a value out return the slot itself: the caller copies it
// before the container changes again. Texts returned by Write are managed blocks
// that the caller frees.
#pragma once

#include "Files/Support/Support_Value.h"
#include "Platform/MemoryManager.h"

#include <cstdint>

// The precision of real comparisons, shared by every container of the run: |x|.
void DS_SetPrecision(double x);
double DS_GetPrecision(); // 1e-8 at start-up
// -1, 0 or 1. Reals are compared in single precision within the precision; a real
// and a string always give 1; strings compare as unsigned bytes, a string without
// text counting as the empty text.
int32_t DS_CompareValues(const ScriptValue* a, const ScriptValue* b);

class CDS_Stack
{
public:
    int32_t m_Count = 0;             // values held; the top is slot m_Count - 1; 0
    int32_t m_Capacity = 0;          // slots allocated; 0
    ScriptValue* m_pSlots = nullptr; // managed array of m_Capacity slots; null

    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const ScriptValue* value);
    ScriptValue* Pop(); // null when empty
    ScriptValue* Top(); // null when empty
    int32_t Size() const { return m_Count; }
    bool Empty() const { return m_Count == 0; }
    void Clear();                         // keeps the array for reuse
    void Assign(const CDS_Stack* source); // null clears
    char* Write() const;
    // False (nothing changed) for another container's text or a damaged one.
    bool Read(const char* text);
};

class CDS_Queue
{
public:
    int32_t m_Tail = 0;              // slot the next enqueued value takes; 0
    int32_t m_Head = 0;              // slot of the next value to dequeue; 0
    int32_t m_Size = 0;              // array size in slots; 0
    ScriptValue* m_pSlots = nullptr; // managed array (kept across Clear for reuse); null

    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const ScriptValue* value);
    ScriptValue* Dequeue(); // null when empty
    ScriptValue* Head();    // null when empty
    ScriptValue* Tail();    // the value enqueued last; null when empty
    int32_t Size() const { return m_Tail - m_Head; }
    bool Empty() const { return m_Head == m_Tail; }
    void Clear();
    void Assign(const CDS_Queue* source);
    char* Write() const;
    bool Read(const char* text);
};

class CDS_List
{
public:
    int32_t m_Count = 0;             // values held, in slot order; 0
    int32_t m_Capacity = 0;          // slots allocated; 0
    ScriptValue* m_pSlots = nullptr; // managed array; null

    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const ScriptValue* value);
    void Insert(int32_t index, const ScriptValue* value);  // 0..count; else nothing
    void Replace(int32_t index, const ScriptValue* value); // 0..count - 1; else nothing
    void Delete(int32_t index);                            // 0..count - 1; else nothing
    int32_t FindIndex(const ScriptValue* value) const;     // lowest equal index, else -1
    ScriptValue* FindValue(int32_t index);                 // null outside 0..count - 1
    void Sort(bool ascending);                             // stable when ascending
    void Shuffle();
    int32_t Size() const { return m_Count; }
    bool Empty() const { return m_Count == 0; }
    void Clear();
    void Assign(const CDS_List* source);
    char* Write() const;
    bool Read(const char* text);
};

// Pairs of a value and its priority in two parallel arrays of one capacity, unordered.
class CDS_Priority
{
public:
    int32_t m_Count = 0;                  // pairs held; 0
    int32_t m_ValueCapacity = 0;          // value slots allocated; 0
    ScriptValue* m_pValues = nullptr;     // managed array; null
    int32_t m_PriorityCapacity = 0;       // priority slots allocated, always m_ValueCapacity; 0
    ScriptValue* m_pPriorities = nullptr; // managed array; null

    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const ScriptValue* value, const ScriptValue* priority);
    void ChangePriority(const ScriptValue* value, const ScriptValue* priority);
    ScriptValue* FindPriority(const ScriptValue* value); // priority of the first equal value, or null
    void DeleteValue(const ScriptValue* value);
    // result's string is released, then result := real 0, or the selected pair's value
    // (result takes over its text). Ties go to the lowest index.
    void DeleteMin(ScriptValue* result);
    void DeleteMax(ScriptValue* result);
    ScriptValue* FindMin(); // value slot, or null when empty
    ScriptValue* FindMax();
    int32_t Size() const { return m_Count; }
    bool Empty() const { return m_Count == 0; }
    void Clear(); // frees both arrays
    void Assign(const CDS_Priority* source);
    char* Write() const;
    bool Read(const char* text);

private:
    int32_t Select(int32_t wanted) const; // index of the minimum (-1) or maximum (1) priority
    void DeleteSelected(int32_t wanted, ScriptValue* result);
    void Reserve(int32_t capacity);
};

class CDS_Map;
class CDS_Grid;

// Handles of one container kind: a handle is a slot index, an empty slot null.
template <typename T> struct DSHandleTable
{
    int32_t capacity = 0; // slots allocated; 0
    T** items = nullptr;  // slot array (memory manager); null
    int32_t count = 0;    // slots in use, empty ones included; 0

    T* Get(int32_t handle) const { return (handle >= 0 && handle < count) ? items[handle] : nullptr; }
    // The first empty slot, else a new one at the end (the array grows by 16).
    int32_t NewIndex()
    {
        for (int32_t i = 0; i < count; ++i)
            if (!items[i]) return i;
        if (count >= capacity)
        {
            items = static_cast<T**>(MemoryManager::ReAlloc(
                items, static_cast<size_t>(capacity + 16) * sizeof(T*), __FILE__, __LINE__));
            capacity += 16;
        }
        items[count] = nullptr;
        return count++;
    }
    void Release()
    {
        MemoryManager::Free(items);
        items = nullptr;
        capacity = count = 0;
    }
};

extern DSHandleTable<CDS_Stack> g_DSStacks;
extern DSHandleTable<CDS_Queue> g_DSQueues;
extern DSHandleTable<CDS_List> g_DSLists;
extern DSHandleTable<CDS_Map> g_DSMaps;
extern DSHandleTable<CDS_Priority> g_DSPriorities;
extern DSHandleTable<CDS_Grid> g_DSGrids;

// A handle for a map or list made outside the ds functions (decoded texts,
// request results), by the tables' rule; the caller fills its slot.
int32_t DS_Map_NewIndex();
int32_t DS_List_NewIndex();

// Program start: every container of every kind deleted, no handle in use.
void DS_Reset();
