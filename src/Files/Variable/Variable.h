// Variable lists: the variables of an instance, the global variables and the
// locals of running code.
#pragma once

#include "Files/Code/Code_Variable.h"
#include "Files/Support/Support_Value.h"

#include <cstdint>

class CStream;
class CInstance;
struct tagIConsole;

// Flattened array index: row * 32000 + column.
constexpr int32_t kArrayRowSize = 32000;

struct VariableRow
{
    int32_t count;         // elements in the row; 0
    int32_t texts;         // nonzero once a string may have been stored in the row; 0
    ScriptValue* elements; // heap array of count values (room for capacity), or null
    int32_t capacity;      // elements allocated; the ones past count hold nothing yet; 0
};

// Makes the row count up to column (below its capacity): the elements it
// gains are real 0.
inline void Variable_CountElements(VariableRow* r, int32_t column)
{
    for (int32_t k = r->count; k <= column; ++k) r->elements[k] = ScriptValue{VALUE_REAL, nullptr, 0};
    r->count = column + 1;
}

struct VariableNode
{
    VariableNode* bucketNext; // next node of the same bucket
    VariableNode* listNext;   // next node of the all-nodes list; also the pool's link
    int32_t id;               // variable id
    ScriptValue value;        // the scalar (array index 0)
    int32_t rowCount;         // rows of the array part; 0 when never indexed
    VariableRow* rows;        // managed array of rowCount rows (room for rowCapacity), or null
    int32_t rowCapacity;      // rows allocated; the ones past rowCount are empty; 0
};

// Row `row` of n with room for element `column` (0 to 31,999): the rows up to
// it exist (empty ones added) and its block is grown; its count is unchanged.
VariableRow* Variable_ReserveRow(VariableNode* n, int32_t row, int32_t column);

class CVariableList
{
public:
    static constexpr int32_t kBuckets = 64;
    VariableNode* m_Buckets[kBuckets]; // bucket id mod 64, newest node first; all null
    VariableNode* m_pHead;             // all nodes, newest first; null
    int32_t m_Count;                   // number of nodes; 0
    // A value never given before to any list, renewed whenever a node leaves
    // this list: while it stays the same, a node found in the list stays in it.
    uint32_t m_Epoch;

    CVariableList();
    virtual ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    // The node of id, or null (the newest of its bucket first).
    VariableNode* Find(int32_t id) const
    {
        VariableNode* n = m_Buckets[id & (kBuckets - 1)];
        while (n != nullptr && n->id != id) n = n->bucketNext;
        return n;
    }
    // Copies the variable (index 0) or an element into out. False: unknown variable
    // (when the option on uninitialised variables is set; out untouched) or bad index
    // (Variable_IndexError set, out real 0).
    bool Get(int32_t id, int32_t index, ScriptValue* out);
    // Stores a copy of value, creating the variable and growing its array as needed.
    bool Set(int32_t id, int32_t index, const ScriptValue* value);
    VariableNode* FindOrAdd(int32_t id);
    void Clear();
    void Assign(const CVariableList* other);
    void Save(CStream* s) const;
    // Adds the record's variables; a variable of the same id is replaced.
    void Load(CStream* s);
    void Dump(tagIConsole* console) const;
    static void DumpVariable(tagIConsole* console, const VariableNode* node);

private:
    VariableNode* Insert(int32_t id);
    void Remove(int32_t id);
};

// Set by Get and Set when they fail because of an array index.
extern uint8_t Variable_IndexError;

// The global variables.
extern CVariableList* g_pGlobalVariables;
bool Variable_Global_Get(int32_t id, int32_t index, ScriptValue* out);
bool Variable_Global_Set(int32_t id, int32_t index, const ScriptValue* value);
void Variable_GlobalVar_Declare(int32_t id);
// The names declared with globalvar: one flag per script variable id, read
// inline by every default access. Made per game load.
struct VariableGlobalVars
{
    uint8_t* flags = nullptr; // flag of id kScriptVariableBase + n at n (managed); null
    int32_t count = 0;        // its length; 0
};
extern VariableGlobalVars g_VariableGlobalVars;
inline bool Variable_GlobalVar_IsDeclared(int32_t id)
{
    int64_t n = static_cast<int64_t>(id) - kScriptVariableBase;
    return n >= 0 && n < g_VariableGlobalVars.count && g_VariableGlobalVars.flags[n] != 0;
}
void Variable_Prepare();
void Variable_Save(CStream* s);
void Variable_Load(CStream* s);
// Frees the global list and the globalvar flags (the built-in variable table's free calls it).
void Variable_FreeGlobals();

// Access to a variable of another instance or object (the x of designator.x).
bool Variable_GetQualified(int32_t designator, int32_t id, int32_t index, ScriptValue* out);
bool Variable_SetQualified(int32_t designator, int32_t id, int32_t index, const ScriptValue* value);
bool Variable_GetInstanceVar(int32_t instanceId, int32_t id, int32_t index, ScriptValue* out);
bool Variable_GetObjectVar(int32_t objectIndex, int32_t id, int32_t index, ScriptValue* out);

// Instance designators.
constexpr int32_t DESIGNATOR_SELF = -1;
constexpr int32_t DESIGNATOR_OTHER = -2;
constexpr int32_t DESIGNATOR_ALL = -3;
constexpr int32_t DESIGNATOR_NOONE = -4;
constexpr int32_t DESIGNATOR_GLOBAL = -5;
constexpr int32_t DESIGNATOR_DEFAULT = -6;
constexpr int32_t DESIGNATOR_LOCAL = -7;
