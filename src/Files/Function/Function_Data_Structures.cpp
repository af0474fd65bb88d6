// The ds_* functions of game code: stacks, queues, lists, maps, priority
// queues and grids reached through handles, one handle table per kind. Every
// handle is checked here; the containers themselves live in Files/Support.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Function/Function_Services.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

namespace
{
// Shared by every kind, so the report does not say which kind of structure or which handle was
// meant.
constexpr const char* kNoSuchStructure = "Data structure with index does not exist.";
constexpr const char* kBadGridSize = "Data structure grid size is out of range.";
// The most cells a grid may hold (24 bytes each): about 1.5 GB.
constexpr int64_t kMaxGridCells = int64_t(1) << 26;

// Holds the shared signature without the instances, which no ds_* function uses. It can follow a
// template header, which is how one body is written for several kinds or operations.
#define DS_FN(name) void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)

// The container of the handle, or null after the report.
template <typename T> T* Lookup(DSHandleTable<T>& table, int32_t handle)
{
    // Null means that the handle names no live container. Callers must test the returned pointer
    // and stop, since the report alone does not end the function.
    T* c = table.Get(handle);
    if (!c) Code_Error_Report(kNoSuchStructure, false);
    return c;
}
// The usual way in: reads the handle from argument i, rounded, and leaves the check to the
// overload above. The handle is argument 0 unless a function takes two.
template <typename T> T* Lookup(DSHandleTable<T>& table, int32_t argc, const ScriptValue* args, int32_t i = 0)
{
    return Lookup(table, Function_ArgInt(argc, args, i));
}

// A value held by a container copied into the result; none answers real 0.
void ValueOut(ScriptValue* result, const ScriptValue* value)
{
    // Nothing is written for null, so the 0 is simply what the result held on entry. Game code
    // cannot tell it from a stored 0.
    if (value) Function_SetCopy(result, value);
}

// A container's text; the text argument of a read ("" for a real).
const char* TextArg(int32_t argc, const ScriptValue* args, int32_t i)
{
    // Text is null for an argument that is not a string; the containers' Read functions then get
    // an empty text rather than a null pointer.
    const char* t = Function_ArgText(argc, args, i);
    return t ? t : "";
}

// ---- Operations every kind has ----

template <auto& Table> using ItemOf = std::remove_pointer_t<decltype(Table.Get(0))>;

// The table itself is the template argument, and ItemOf takes the container type from what its Get
// returns, so one body creates any kind with a default constructor. Grids need a size and have
// their own function.
template <auto& Table> DS_FN(Create)
{
    (void)argc;
    (void)args;
    const int32_t h = Table.NewIndex();
    // The table owns the container from here on, until Destroy deletes it.
    Table.items[h] = new ItemOf<Table>();
    Function_SetReal(result, h);
}

template <auto& Table> DS_FN(Destroy)
{
    (void)result;
    // Kept in a variable because the handle is needed twice: for the check and for the slot to be
    // emptied.
    const int32_t h = Function_ArgInt(argc, args, 0);
    if (!Lookup(Table, h)) return;
    delete Table.items[h];
    // Emptying the slot is what makes the handle invalid. Without it a second destroy, or any
    // later use, would reach freed memory.
    Table.items[h] = nullptr;
}

// Not used for grids, whose clear takes a value to fill with.
template <auto& Table> DS_FN(Clear)
{
    (void)result;
    if (auto* c = Lookup(Table, argc, args)) c->Clear();
}

template <auto& Table> DS_FN(Copy)
{
    (void)result;
    // The target is argument 0 and the source argument 1. Checking stops at the first bad handle,
    // so there is at most one report and the target is left unchanged.
    auto* dest = Lookup(Table, argc, args, 0);
    if (!dest) return;
    auto* source = Lookup(Table, argc, args, 1);
    if (source) dest->Assign(source);
}

template <auto& Table> DS_FN(Size)
{
    if (auto* c = Lookup(Table, argc, args)) Function_SetReal(result, c->Size());
}

// After a bad handle nothing is written, so the answer reads like that of a structure that is not
// empty.
template <auto& Table> DS_FN(Empty)
{
    if (auto* c = Lookup(Table, argc, args)) Function_SetReal(result, c->Empty() ? 1 : 0);
}

template <auto& Table> DS_FN(Write)
{
    // Set before the lookup so that a bad handle still answers a string; game code that joins or
    // saves the text never meets a real here.
    ScriptValue_SetString(result, "");
    if (auto* c = Lookup(Table, argc, args)) Function_SetOwnedString(result, c->Write());
}

// Hands the text straight to the container. Maps are registered with F_MapRead instead, which
// empties the map first.
template <auto& Table> DS_FN(Read)
{
    (void)result;
    if (auto* c = Lookup(Table, argc, args)) c->Read(TextArg(argc, args, 1));
}

// ---- Stacks, queues and lists ----

DS_FN(F_SetPrecision)
{
    (void)result;
    // Takes no handle: the precision is one setting shared by the structures, not kept per
    // container.
    DS_SetPrecision(Function_ArgReal(argc, args, 0));
}

DS_FN(F_StackPush)
{
    (void)result;
    if (CDS_Stack* s = Lookup(g_DSStacks, argc, args)) s->Push(Function_Arg(argc, args, 1));
}
DS_FN(F_StackPop)
{
    // Pop hands back a pointer to a value, which is copied into the result at once, before any
    // other call can touch the stack.
    if (CDS_Stack* s = Lookup(g_DSStacks, argc, args)) ValueOut(result, s->Pop());
}
DS_FN(F_StackTop)
{
    // Differs from popping only in the container call: the value is copied out and the stack keeps
    // it.
    if (CDS_Stack* s = Lookup(g_DSStacks, argc, args)) ValueOut(result, s->Top());
}

DS_FN(F_QueueEnqueue)
{
    (void)result;
    if (CDS_Queue* q = Lookup(g_DSQueues, argc, args)) q->Enqueue(Function_Arg(argc, args, 1));
}
DS_FN(F_QueueDequeue)
{
    // Works as popping a stack does, with the value copied out as soon as the queue gives it up.
    if (CDS_Queue* q = Lookup(g_DSQueues, argc, args)) ValueOut(result, q->Dequeue());
}
DS_FN(F_QueueHead)
{
    if (CDS_Queue* q = Lookup(g_DSQueues, argc, args)) ValueOut(result, q->Head());
}
DS_FN(F_QueueTail)
{
    if (CDS_Queue* q = Lookup(g_DSQueues, argc, args)) ValueOut(result, q->Tail());
}

DS_FN(F_ListAdd)
{
    (void)result;
    if (CDS_List* l = Lookup(g_DSLists, argc, args)) l->Add(Function_Arg(argc, args, 1));
}
DS_FN(F_ListInsert)
{
    (void)result;
    // The position is argument 1, rounded, and the value argument 2, passed in its own kind.
    // Replacing uses the same order.
    if (CDS_List* l = Lookup(g_DSLists, argc, args))
        l->Insert(Function_ArgInt(argc, args, 1), Function_Arg(argc, args, 2));
}
DS_FN(F_ListReplace)
{
    (void)result;
    if (CDS_List* l = Lookup(g_DSLists, argc, args))
        l->Replace(Function_ArgInt(argc, args, 1), Function_Arg(argc, args, 2));
}
DS_FN(F_ListDelete)
{
    (void)result;
    if (CDS_List* l = Lookup(g_DSLists, argc, args)) l->Delete(Function_ArgInt(argc, args, 1));
}
// A handle of 2.7 therefore means list 2 here, while the other list functions round it to list 3.
// Whole handles, as ds_list_create gives them, behave the same everywhere.
DS_FN(F_ListFindIndex)
{
    // The one handle that is truncated rather than rounded.
    if (CDS_List* l = Lookup(g_DSLists, Function_TruncToInt(Function_ArgReal(argc, args, 0))))
        Function_SetReal(result, l->FindIndex(Function_Arg(argc, args, 1)));
}
DS_FN(F_ListFindValue)
{
    // Takes a position and gives the value there; ds_list_find_index goes the other way.
    if (CDS_List* l = Lookup(g_DSLists, argc, args))
        ValueOut(result, l->FindValue(Function_ArgInt(argc, args, 1)));
}
DS_FN(F_ListSort)
{
    (void)result;
    // The flag is true from 0.5 and picks the direction of the sort.
    if (CDS_List* l = Lookup(g_DSLists, argc, args))
        l->Sort(ScriptValue_IsTrue(Function_ArgReal(argc, args, 1)));
}
DS_FN(F_ListShuffle)
{
    (void)result;
    if (CDS_List* l = Lookup(g_DSLists, argc, args)) l->Shuffle();
}

// ---- Maps ----

void KeyOut(ScriptValue* result, const CDS_MapEntry* e)
{
    // A null entry means that there is no such key, for instance past either end; the result then
    // stays as it was.
    if (!e) return;
    // GetKey returns by value, so the key needs a variable whose address can be passed on. The
    // same holds for GetValue in F_MapFindValue.
    const ScriptValue key = e->GetKey();
    Function_SetCopy(result, &key);
}

DS_FN(F_MapAdd)
{
    // Answers 1 or 0 as the map accepts or refuses the pair. A bad handle leaves the result alone,
    // so it is told apart from a refusal only by its report.
    if (CDS_Map* m = Lookup(g_DSMaps, argc, args))
        Function_SetReal(result, m->Add(Function_Arg(argc, args, 1), Function_Arg(argc, args, 2)) ? 1 : 0);
}
DS_FN(F_MapReplace)
{
    if (CDS_Map* m = Lookup(g_DSMaps, argc, args))
        Function_SetReal(result,
                         m->Replace(Function_Arg(argc, args, 1), Function_Arg(argc, args, 2)) ? 1 : 0);
}
DS_FN(F_MapDelete)
{
    (void)result;
    if (CDS_Map* m = Lookup(g_DSMaps, argc, args)) m->Delete(Function_Arg(argc, args, 1));
}
DS_FN(F_MapExists)
{
    if (CDS_Map* m = Lookup(g_DSMaps, argc, args))
        Function_SetReal(result, m->Exists(Function_Arg(argc, args, 1)) ? 1 : 0);
}
DS_FN(F_MapFindValue)
{
    CDS_Map* m = Lookup(g_DSMaps, argc, args);
    if (!m) return;
    // A missing key writes nothing, so it looks the same as a key whose value is 0; ds_map_exists
    // tells the two apart.
    if (const CDS_MapEntry* e = m->FindValue(Function_Arg(argc, args, 1)))
    {
        const ScriptValue value = e->GetValue();
        Function_SetCopy(result, &value);
    }
}
DS_FN(F_MapFindPrevious)
{
    // Steps from the key given, not from a stored position, so a game walks a map by passing back
    // the key it got last.
    if (CDS_Map* m = Lookup(g_DSMaps, argc, args))
        KeyOut(result, m->FindPrevious(Function_Arg(argc, args, 1)));
}
DS_FN(F_MapFindNext)
{
    if (CDS_Map* m = Lookup(g_DSMaps, argc, args)) KeyOut(result, m->FindNext(Function_Arg(argc, args, 1)));
}
DS_FN(F_MapFindFirst)
{
    if (CDS_Map* m = Lookup(g_DSMaps, argc, args)) KeyOut(result, m->FindFirst());
}
DS_FN(F_MapFindLast)
{
    if (CDS_Map* m = Lookup(g_DSMaps, argc, args)) KeyOut(result, m->FindLast());
}
DS_FN(F_MapRead)
{
    (void)result;
    CDS_Map* m = Lookup(g_DSMaps, argc, args);
    // Checked before the clear, so a bad handle changes no map.
    if (!m) return;
    // Emptied first: a text that cannot be read leaves an empty map.
    m->Clear();
    m->Read(TextArg(argc, args, 1));
}

// ---- Priority queues ----

DS_FN(F_PriorityAdd)
{
    (void)result;
    // The value comes first and its priority second, and ds_priority_change_priority keeps that
    // order.
    if (CDS_Priority* p = Lookup(g_DSPriorities, argc, args))
        p->Add(Function_Arg(argc, args, 1), Function_Arg(argc, args, 2));
}
DS_FN(F_PriorityChangePriority)
{
    (void)result;
    if (CDS_Priority* p = Lookup(g_DSPriorities, argc, args))
        p->ChangePriority(Function_Arg(argc, args, 1), Function_Arg(argc, args, 2));
}
DS_FN(F_PriorityFindPriority)
{
    // Looks up by value and answers that value's priority, which is copied in its own kind.
    if (CDS_Priority* p = Lookup(g_DSPriorities, argc, args))
        ValueOut(result, p->FindPriority(Function_Arg(argc, args, 1)));
}
DS_FN(F_PriorityDeleteValue)
{
    (void)result;
    if (CDS_Priority* p = Lookup(g_DSPriorities, argc, args)) p->DeleteValue(Function_Arg(argc, args, 1));
}
DS_FN(F_PriorityDeleteMin)
{
    // The queue fills the result itself because the value is removed in the same call; no pointer
    // to a removed item is left to copy from. Taking the maximum works the same way.
    if (CDS_Priority* p = Lookup(g_DSPriorities, argc, args)) p->DeleteMin(result);
}
DS_FN(F_PriorityFindMin)
{
    // The value stays in the queue, so a pointer to it can be copied out in the ordinary way.
    if (CDS_Priority* p = Lookup(g_DSPriorities, argc, args)) ValueOut(result, p->FindMin());
}
DS_FN(F_PriorityDeleteMax)
{
    if (CDS_Priority* p = Lookup(g_DSPriorities, argc, args)) p->DeleteMax(result);
}
DS_FN(F_PriorityFindMax)
{
    if (CDS_Priority* p = Lookup(g_DSPriorities, argc, args)) ValueOut(result, p->FindMax());
}

// ---- Grids ----

// A grid size from game code: rounded, never negative, and small enough to hold.
bool GridSize(int32_t argc, const ScriptValue* args, int32_t i, int32_t* w, int32_t* h)
{
    *w = Function_ArgInt(argc, args, i);
    *h = Function_ArgInt(argc, args, i + 1);
    // The product is taken in 64 bits: 70000 by 70000 is 4.9 billion, which would overflow 32 bits
    // and might slip past the limit. 8192 by 8192 is exactly the limit and is allowed, as is a
    // width or height of 0.
    if (*w < 0 || *h < 0 || int64_t(*w) * *h > kMaxGridCells)
    {
        Code_Error_Report(kBadGridSize, false);
        return false;
    }
    return true;
}

DS_FN(F_GridCreate)
{
    int32_t w, h;
    // The size is checked before a handle is taken, so a refused grid uses no slot. The -1 cannot
    // be mistaken for a handle, whereas 0 could.
    if (!GridSize(argc, args, 0, &w, &h))
    {
        Function_SetReal(result, -1);
        return;
    }
    const int32_t handle = g_DSGrids.NewIndex();
    g_DSGrids.items[handle] = new CDS_Grid(w, h);
    Function_SetReal(result, handle);
}
DS_FN(F_GridResize)
{
    (void)result;
    CDS_Grid* g = Lookup(g_DSGrids, argc, args);
    int32_t w, h;
    // The order of the two tests matters: a bad handle stops here with one report, and w and h are
    // read only after GridSize has filled them.
    if (g && GridSize(argc, args, 1, &w, &h)) g->Resize(w, h);
}
DS_FN(F_GridWidth)
{
    if (CDS_Grid* g = Lookup(g_DSGrids, argc, args)) Function_SetReal(result, g->Width());
}
DS_FN(F_GridHeight)
{
    if (CDS_Grid* g = Lookup(g_DSGrids, argc, args)) Function_SetReal(result, g->Height());
}
DS_FN(F_GridClear)
{
    (void)result;
    // Argument 1 is the value handed to the grid's own clear, passed in its own kind.
    if (CDS_Grid* g = Lookup(g_DSGrids, argc, args)) g->Clear(Function_Arg(argc, args, 1));
}

// The operation is fixed at compile time, so set, add and multiply share one body and differ only
// in the table entry. The region, disk and grid region forms below are built alike.
template <int32_t Op> DS_FN(GridApply)
{
    (void)result;
    if (CDS_Grid* g = Lookup(g_DSGrids, argc, args))
        g->Apply(Op, Function_ArgInt(argc, args, 1), Function_ArgInt(argc, args, 2),
                 Function_Arg(argc, args, 3));
}
template <int32_t Op> DS_FN(GridApplyRegion)
{
    (void)result;
    // Arguments 1 to 4 are the region's bounds, rounded to whole cells, and the value follows as
    // argument 5.
    if (CDS_Grid* g = Lookup(g_DSGrids, argc, args))
        g->ApplyRegion(Op, Function_ArgInt(argc, args, 1), Function_ArgInt(argc, args, 2),
                       Function_ArgInt(argc, args, 3), Function_ArgInt(argc, args, 4),
                       Function_Arg(argc, args, 5));
}
template <int32_t Op> DS_FN(GridApplyDisk)
{
    (void)result;
    // The three numbers of the disk stay real, so a disk may lie between cells or have a
    // fractional size.
    if (CDS_Grid* g = Lookup(g_DSGrids, argc, args))
        g->ApplyDisk(Op, Function_ArgReal(argc, args, 1), Function_ArgReal(argc, args, 2),
                     Function_ArgReal(argc, args, 3), Function_Arg(argc, args, 4));
}
template <int32_t Op> DS_FN(GridApplyGridRegion)
{
    (void)result;
    CDS_Grid* g = Lookup(g_DSGrids, argc, args, 0);
    if (!g) return;
    // The target is checked first and the source only if it passed, so nothing is changed unless
    // both grids exist.
    const CDS_Grid* source = Lookup(g_DSGrids, argc, args, 1);
    if (!source) return;
    int32_t n[6];
    // Arguments 2 to 7 land in n[0] to n[5], because the two handles take places 0 and 1; that
    // makes the 8 arguments the table gives.
    for (int32_t i = 0; i < 6; ++i) n[i] = Function_ArgInt(argc, args, i + 2);
    g->ApplyGridRegion(Op, source, n[0], n[1], n[2], n[3], n[4], n[5]);
}

DS_FN(F_GridGet)
{
    // The cell is copied in its own kind, so a string in a grid comes back as a string.
    if (CDS_Grid* g = Lookup(g_DSGrids, argc, args))
        ValueOut(result, g->Get(Function_ArgInt(argc, args, 1), Function_ArgInt(argc, args, 2)));
}

using RegionQuery = double (CDS_Grid::*)(int32_t, int32_t, int32_t, int32_t) const;
using DiskQuery = double (CDS_Grid::*)(double, double, double) const;
using RegionValueQuery = double (CDS_Grid::*)(int32_t, int32_t, int32_t, int32_t, const ScriptValue*) const;
using DiskValueQuery = double (CDS_Grid::*)(double, double, double, const ScriptValue*) const;

// Q is a pointer to a member function fixed at compile time, so sum, max, min and mean share this
// body. It fits only queries that return a double; adding one takes a table entry and no new
// function.
template <RegionQuery Q> DS_FN(GridRegion)
{
    if (const CDS_Grid* g = Lookup(g_DSGrids, argc, args))
        Function_SetReal(result, (g->*Q)(Function_ArgInt(argc, args, 1), Function_ArgInt(argc, args, 2),
                                         Function_ArgInt(argc, args, 3), Function_ArgInt(argc, args, 4)));
}
template <DiskQuery Q> DS_FN(GridDisk)
{
    // The disk is passed on unrounded, as when a disk is written, so the same three numbers
    // describe the same disk to both.
    if (const CDS_Grid* g = Lookup(g_DSGrids, argc, args))
        Function_SetReal(result, (g->*Q)(Function_ArgReal(argc, args, 1), Function_ArgReal(argc, args, 2),
                                         Function_ArgReal(argc, args, 3)));
}
// Adds the value searched for after the region. Whether it exists, and its x and y, come from
// three separate queries, each of which searches anew.
template <RegionValueQuery Q> DS_FN(GridRegionValue)
{
    if (const CDS_Grid* g = Lookup(g_DSGrids, argc, args))
        Function_SetReal(result, (g->*Q)(Function_ArgInt(argc, args, 1), Function_ArgInt(argc, args, 2),
                                         Function_ArgInt(argc, args, 3), Function_ArgInt(argc, args, 4),
                                         Function_Arg(argc, args, 5)));
}
template <DiskValueQuery Q> DS_FN(GridDiskValue)
{
    if (const CDS_Grid* g = Lookup(g_DSGrids, argc, args))
        Function_SetReal(result, (g->*Q)(Function_ArgReal(argc, args, 1), Function_ArgReal(argc, args, 2),
                                         Function_ArgReal(argc, args, 3), Function_Arg(argc, args, 4)));
}

DS_FN(F_GridShuffle)
{
    (void)result;
    if (CDS_Grid* g = Lookup(g_DSGrids, argc, args)) g->Shuffle();
}
#undef DS_FN

// The functions every kind but the grid has, in their registration order.
template <auto& Table, size_t N> void AddCommon(const char* kind, const FunctionEntry (&extra)[N])
{
    // Every name is built in this one buffer and overwritten by the next, so it is valid only
    // during the call that registers it. The longest, ds_priority_destroy, has 19 characters and
    // fits easily.
    char name[64];
    auto add = [&](const char* verb, ScriptFunction f, int32_t count)
    {
        // The kind "stack" and the verb "create" give ds_stack_create.
        std::snprintf(name, sizeof name, "ds_%s_%s", kind, verb);
        Code_Function_Add(name, f, count);
    };
    add("create", Create<Table>, 0);
    add("destroy", Destroy<Table>, 1);
    add("clear", Clear<Table>, 1);
    add("copy", Copy<Table>, 2);
    add("size", Size<Table>, 1);
    add("empty", Empty<Table>, 1);
    // The kind's own functions follow the six common ones. Write and read belong to these tables
    // because maps need a different read.
    Function_AddAll(extra);
}
} // namespace

// Registers the precision setting, then one kind after another. A new kind with the six common
// functions needs a handle table, a list of its own functions and one AddCommon call.
void Function_Data_Structures_Init()
{
    Code_Function_Add("ds_set_precision", F_SetPrecision, 1);

    static const FunctionEntry kStack[] = {
        {"ds_stack_push", F_StackPush, 2},      {"ds_stack_pop", F_StackPop, 1},
        {"ds_stack_top", F_StackTop, 1},        {"ds_stack_write", Write<g_DSStacks>, 1},
        {"ds_stack_read", Read<g_DSStacks>, 2},
    };
    AddCommon<g_DSStacks>("stack", kStack);

    static const FunctionEntry kQueue[] = {
        {"ds_queue_enqueue", F_QueueEnqueue, 2},  {"ds_queue_dequeue", F_QueueDequeue, 1},
        {"ds_queue_head", F_QueueHead, 1},        {"ds_queue_tail", F_QueueTail, 1},
        {"ds_queue_write", Write<g_DSQueues>, 1}, {"ds_queue_read", Read<g_DSQueues>, 2},
    };
    AddCommon<g_DSQueues>("queue", kQueue);

    static const FunctionEntry kList[] = {
        {"ds_list_add", F_ListAdd, 2},
        {"ds_list_insert", F_ListInsert, 3},
        {"ds_list_replace", F_ListReplace, 3},
        {"ds_list_delete", F_ListDelete, 2},
        {"ds_list_find_index", F_ListFindIndex, 2},
        {"ds_list_find_value", F_ListFindValue, 2},
        {"ds_list_sort", F_ListSort, 2},
        {"ds_list_shuffle", F_ListShuffle, 1},
        {"ds_list_write", Write<g_DSLists>, 1},
        {"ds_list_read", Read<g_DSLists>, 2},
    };
    AddCommon<g_DSLists>("list", kList);

    // Reading goes through F_MapRead here, while the other kinds use the shared template.
    static const FunctionEntry kMap[] = {
        {"ds_map_add", F_MapAdd, 3},
        {"ds_map_replace", F_MapReplace, 3},
        {"ds_map_delete", F_MapDelete, 2},
        {"ds_map_exists", F_MapExists, 2},
        {"ds_map_find_value", F_MapFindValue, 2},
        {"ds_map_find_previous", F_MapFindPrevious, 2},
        {"ds_map_find_next", F_MapFindNext, 2},
        {"ds_map_find_first", F_MapFindFirst, 1},
        {"ds_map_find_last", F_MapFindLast, 1},
        {"ds_map_write", Write<g_DSMaps>, 1},
        {"ds_map_read", F_MapRead, 2},
    };
    AddCommon<g_DSMaps>("map", kMap);

    // Finding and deleting are separate entries for each end: find leaves the value in the queue,
    // delete takes it out and answers it.
    static const FunctionEntry kPriority[] = {
        {"ds_priority_add", F_PriorityAdd, 3},
        {"ds_priority_change_priority", F_PriorityChangePriority, 3},
        {"ds_priority_find_priority", F_PriorityFindPriority, 2},
        {"ds_priority_delete_value", F_PriorityDeleteValue, 2},
        {"ds_priority_delete_min", F_PriorityDeleteMin, 1},
        {"ds_priority_find_min", F_PriorityFindMin, 1},
        {"ds_priority_delete_max", F_PriorityDeleteMax, 1},
        {"ds_priority_find_max", F_PriorityFindMax, 1},
        {"ds_priority_write", Write<g_DSPriorities>, 1},
        {"ds_priority_read", Read<g_DSPriorities>, 2},
    };
    AddCommon<g_DSPriorities>("priority", kPriority);

    // Grids bypass AddCommon: create and clear take 2 arguments here instead of 0 and 1, and width
    // and height stand in place of size and empty. Destroy, copy, write and read are still the
    // shared templates.
    static const FunctionEntry kGrid[] = {
        {"ds_grid_create", F_GridCreate, 2},
        {"ds_grid_destroy", Destroy<g_DSGrids>, 1},
        {"ds_grid_copy", Copy<g_DSGrids>, 2},
        {"ds_grid_resize", F_GridResize, 3},
        {"ds_grid_width", F_GridWidth, 1},
        {"ds_grid_height", F_GridHeight, 1},
        {"ds_grid_clear", F_GridClear, 2},
        {"ds_grid_set", GridApply<DS_OP_SET>, 4},
        {"ds_grid_add", GridApply<DS_OP_ADD>, 4},
        {"ds_grid_multiply", GridApply<DS_OP_MULTIPLY>, 4},
        {"ds_grid_set_region", GridApplyRegion<DS_OP_SET>, 6},
        {"ds_grid_add_region", GridApplyRegion<DS_OP_ADD>, 6},
        {"ds_grid_multiply_region", GridApplyRegion<DS_OP_MULTIPLY>, 6},
        {"ds_grid_set_disk", GridApplyDisk<DS_OP_SET>, 5},
        {"ds_grid_add_disk", GridApplyDisk<DS_OP_ADD>, 5},
        {"ds_grid_multiply_disk", GridApplyDisk<DS_OP_MULTIPLY>, 5},
        {"ds_grid_set_grid_region", GridApplyGridRegion<DS_OP_SET>, 8},
        {"ds_grid_add_grid_region", GridApplyGridRegion<DS_OP_ADD>, 8},
        {"ds_grid_multiply_grid_region", GridApplyGridRegion<DS_OP_MULTIPLY>, 8},
        {"ds_grid_get", F_GridGet, 3},
        {"ds_grid_get_sum", GridRegion<&CDS_Grid::GetSum>, 5},
        {"ds_grid_get_max", GridRegion<&CDS_Grid::GetMax>, 5},
        {"ds_grid_get_min", GridRegion<&CDS_Grid::GetMin>, 5},
        {"ds_grid_get_mean", GridRegion<&CDS_Grid::GetMean>, 5},
        {"ds_grid_get_disk_sum", GridDisk<&CDS_Grid::GetDiskSum>, 4},
        {"ds_grid_get_disk_max", GridDisk<&CDS_Grid::GetDiskMax>, 4},
        {"ds_grid_get_disk_min", GridDisk<&CDS_Grid::GetDiskMin>, 4},
        {"ds_grid_get_disk_mean", GridDisk<&CDS_Grid::GetDiskMean>, 4},
        {"ds_grid_value_exists", GridRegionValue<&CDS_Grid::ValueExists>, 6},
        {"ds_grid_value_x", GridRegionValue<&CDS_Grid::ValueX>, 6},
        {"ds_grid_value_y", GridRegionValue<&CDS_Grid::ValueY>, 6},
        {"ds_grid_value_disk_exists", GridDiskValue<&CDS_Grid::ValueDiskExists>, 5},
        {"ds_grid_value_disk_x", GridDiskValue<&CDS_Grid::ValueDiskX>, 5},
        {"ds_grid_value_disk_y", GridDiskValue<&CDS_Grid::ValueDiskY>, 5},
        {"ds_grid_shuffle", F_GridShuffle, 1},
        {"ds_grid_write", Write<g_DSGrids>, 1},
        {"ds_grid_read", Read<g_DSGrids>, 2},
    };
    // Goes through the table in order, giving each entry its name, function and argument count,
    // with no common functions added before it.
    for (const FunctionEntry& e : kGrid) Code_Function_Add(e.name, e.function, e.count);
}
