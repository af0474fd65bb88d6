// The resource functions of game code, second half: game code inspects and
// edits paths, runs scripts by index, trims time lines, reads and changes
// object definitions, and edits room definitions. Editing a room changes the
// definition that later entries of the room are made from, never the room
// that runs.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Local.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script.h"
#include "Files/TimeLine/TimeLine.h"
#include "Files/VM/VM.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gives these functions the one signature the table at the end needs. The attributes quiet
// warnings where a function takes no arguments, as path_add does. The two instance parameters stay
// unnamed, so a function that needs the calling instances has to write its signature out, as
// F_ScriptExecute does.
#define RES_FN(fn)                                                                                           \
    void fn([[maybe_unused]] ScriptValue* result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,     \
            [[maybe_unused]] ScriptValue* args)

int32_t I(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgInt(argc, args, i);
}
int32_t Trunc(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_TruncToInt(Function_ArgReal(argc, args, i));
}
double R(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgReal(argc, args, i);
}
// Narrows to float for the fields and methods that store or take floats, such as path points and
// background offsets; large or very fine values lose digits here.
float F(int32_t argc, const ScriptValue* args, int32_t i)
{
    return static_cast<float>(Function_ArgReal(argc, args, i));
}
// The result can be null, and callers test for it before use: a caption falls back to empty text,
// and room code is dropped altogether.
const char* T(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgText(argc, args, i);
}
// Goes through the real value, so the same truth test that ScriptValue_IsTrue applies to reals
// decides here.
bool B(int32_t argc, const ScriptValue* args, int32_t i)
{
    return ScriptValue_IsTrue(R(argc, args, i));
}
// Returns void, so a function can report and leave in one statement, "return Fail(...)". The
// result set before the call is then what the game code receives.
void Fail(const char* text)
{
    Code_Error_Report(text, false);
}
// Truth values go back to game code as the reals 1 and 0.
void SetBool(ScriptValue* result, bool v)
{
    Function_SetReal(result, v ? 1 : 0);
}

// ---- Names and existence ----

#define NAME_FN(fn, exists, name)                                                                            \
    RES_FN(fn##Exists)                                                                                       \
    {                                                                                                        \
        SetBool(result, exists(I(argc, args, 0)));                                                           \
    }                                                                                                        \
    RES_FN(fn##Name)                                                                                         \
    {                                                                                                        \
        ScriptValue_SetString(result, name(I(argc, args, 0)));                                               \
    }
// Each line makes two functions by joining names: F_Script gives F_ScriptExists and F_ScriptName.
// The name function gets the index without a test, so the answer for a missing resource is the one
// Script_Name and its fellows choose.
NAME_FN(F_Script, Script_Exists, Script_Name)
NAME_FN(F_Path, Path_Exists, Path_Name)
NAME_FN(F_TimeLine, TimeLine_Exists, TimeLine_Name)
NAME_FN(F_Object, Object_Exists, Object_Name)
NAME_FN(F_Room, Room_Exists, Room_Name)

// ---- Scripts ----

RES_FN(F_ScriptGetText)
{
    // Set first, so a script that does not exist gives empty text without an error. Existence is
    // tested before Script_Data is asked for the script.
    ScriptValue_SetString(result, "");
    if (const CScript* s = Script_Exists(I(argc, args, 0)) ? Script_Data(I(argc, args, 0)) : nullptr)
        ScriptValue_SetString(result, s->GetText());
}

// Runs the script in the name of the calling instances: self and other are passed on as they came.
// Arguments are moved down by one, since args[0] is the script index, and the script works on
// copies held here until it ends.
void F_ScriptExecute(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)
{
    // The result already holds 0 when the index is refused, and nothing has been copied at that
    // point, so the early return has nothing to free.
    Function_SetReal(result, 0);
    int32_t index = I(argc, args, 0);
    if (!Script_Exists(index)) return Fail("Trying to execute non-existing script.");
    // The script index and at most 15 arguments; the rest are ignored.
    const int32_t n = std::clamp(argc, 1, 16) - 1;
    // With argc 4 the clamp gives n = 3 and args[1] to args[3] are copied; with argc 20 it gives
    // 15, the size of this array. An argc of 0 counts as 1 and gives n = 0, so no argument is
    // read.
    ScriptValue copies[15];
    for (int32_t k = 0; k < n; ++k)
    {
        // The array starts out uninitialised, so each element gets a defined value without a
        // string before ScriptValue_Copy writes to it.
        copies[k] = {VALUE_REAL, nullptr, 0};
        ScriptValue_Copy(&copies[k], &args[k + 1]);
    }
    // The argument count is a global that the calling script reads too. It is saved and put back
    // around the call, so that after a nested script_execute the caller still sees its own count.
    const int32_t savedCount = VM_ArgumentCount;
    VM_ArgumentCount = n;
    ScriptValue out{VALUE_REAL, nullptr, 0};
    const bool ok = Script_Execute(index, self, other, n, &out, copies);
    VM_ArgumentCount = savedCount;
    // A failed run is reported but does not leave the function: the result is still filled from
    // out, and the strings below are still freed. The message may be null, hence the empty text in
    // its place.
    if (!ok) Fail(Code_Error_CompileText ? Code_Error_CompileText : "");
    // The result takes its copy before out is freed; the other order would copy from a string
    // already released.
    Function_SetCopy(result, &out);
    ScriptValue_FreeString(&out);
    for (int32_t k = 0; k < n; ++k) ScriptValue_FreeString(&copies[k]);
}

// ---- Paths ----

CPath* ExistingPath(int32_t index)
{
    // The existence test comes first, so Path_Data is asked only for an index that Path_Exists
    // accepts. The path functions below rely on null meaning "no such path".
    return Path_Exists(index) ? Path_Data(index) : nullptr;
}

// The expression is pasted in where p, argc and args are in scope and is evaluated only if the
// path exists, so it may use p freely. A missing path gives -1 without an error; a truth value
// such as the closed flag becomes 1 or 0 through the cast.
#define PATH_QUERY(fn, expr)                                                                                 \
    RES_FN(fn)                                                                                               \
    {                                                                                                        \
        const CPath* p = ExistingPath(I(argc, args, 0));                                                     \
        Function_SetReal(result, p ? static_cast<double>(expr) : -1.0);                                      \
    }
// The point queries take a whole point number as second argument, while GetX, GetY and GetSpeed
// take a real position along the path, so the fraction must not be lost there.
PATH_QUERY(F_PathGetLength, p->GetLength())
PATH_QUERY(F_PathGetKind, p->GetKind())
PATH_QUERY(F_PathGetClosed, p->GetClosed())
PATH_QUERY(F_PathGetPrecision, p->GetPrecision())
PATH_QUERY(F_PathGetNumber, p->GetNumber())
PATH_QUERY(F_PathGetPointX, p->GetPoint(I(argc, args, 1)).x)
PATH_QUERY(F_PathGetPointY, p->GetPoint(I(argc, args, 1)).y)
PATH_QUERY(F_PathGetPointSpeed, p->GetPoint(I(argc, args, 1)).speed)
PATH_QUERY(F_PathGetX, p->GetX(R(argc, args, 1)))
PATH_QUERY(F_PathGetY, p->GetY(R(argc, args, 1)))
PATH_QUERY(F_PathGetSpeed, p->GetSpeed(R(argc, args, 1)))

// An edit of the path the first argument names; nothing when there is none.
#define PATH_EDIT(fn, stmt)                                                                                  \
    RES_FN(fn)                                                                                               \
    {                                                                                                        \
        Function_SetReal(result, 0);                                                                         \
        if (CPath* p = ExistingPath(I(argc, args, 0))) stmt;                                                 \
    }
PATH_EDIT(F_PathSetKind, p->SetKind(I(argc, args, 1)))
PATH_EDIT(F_PathSetClosed, p->SetClosed(B(argc, args, 1)))
PATH_EDIT(F_PathSetPrecision, p->SetPrecision(I(argc, args, 1)))
PATH_EDIT(F_PathAddPoint, p->AddPoint(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3)))
PATH_EDIT(F_PathInsertPoint,
          p->InsertPoint(I(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4)))
PATH_EDIT(F_PathChangePoint,
          p->ChangePoint(I(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4)))
PATH_EDIT(F_PathDeletePoint, p->DeletePoint(I(argc, args, 1)))
PATH_EDIT(F_PathClearPoints, p->Clear())
PATH_EDIT(F_PathReverse, p->Reverse())
PATH_EDIT(F_PathMirror, p->Mirror())
PATH_EDIT(F_PathFlip, p->Flip())
PATH_EDIT(F_PathRotate, p->Rotate(F(argc, args, 1)))
PATH_EDIT(F_PathScale, p->Scale(F(argc, args, 1), F(argc, args, 2)))
PATH_EDIT(F_PathShift, p->Shift(F(argc, args, 1), F(argc, args, 2)))

RES_FN(F_PathAdd)
{
    Function_SetReal(result, Path_Add());
}
RES_FN(F_PathDuplicate)
{
    // The shared helper gets the existence test, the copying function and the error text; the same
    // pattern serves rooms below, and deletion and assignment have helpers of their own.
    Resource_Duplicate(result, I(argc, args, 0), Path_Exists, Path_Duplicate,
                       "Trying to duplicate non-existing path.");
}
RES_FN(F_PathAssign)
{
    Resource_Assign(result, I(argc, args, 0), I(argc, args, 1), Path_Exists, Path_Assign,
                    "Error assigning a path.");
}
RES_FN(F_PathAppend)
{
    // The two paths are looked up one after the other so that each has its own message; when both
    // are missing, the one appended to is reported. The target is changed only after both have
    // been found, and the result is 0 in each case.
    Function_SetReal(result, 0);
    CPath* to = ExistingPath(I(argc, args, 0));
    if (!to) return Fail("Appending to non-existing path.");
    CPath* from = ExistingPath(I(argc, args, 1));
    if (!from) return Fail("Appending a non-existing path.");
    to->Append(from); // onto itself as well: the points twice
}
RES_FN(F_PathDelete)
{
    Resource_Delete(result, I(argc, args, 0), Path_Exists, Path_Delete,
                    "Trying to delete non-existing path.");
}

// ---- Time lines ----

RES_FN(F_TimeLineAdd)
{
    Function_SetReal(result, TimeLine_Add());
}
RES_FN(F_TimeLineDelete)
{
    Resource_Delete(result, I(argc, args, 0), TimeLine_Exists, TimeLine_Delete,
                    "Trying to delete non-existing timeline.");
}
RES_FN(F_TimeLineMomentClear)
{
    // A missing time line is passed over without an error, unlike in timeline_delete, which hands
    // its helper an error text.
    Function_SetReal(result, 0);
    if (CTimeLine* t = TimeLine_Exists(I(argc, args, 0)) ? TimeLine_Data(I(argc, args, 0)) : nullptr)
        t->DeleteMoment(I(argc, args, 1));
}
RES_FN(F_TimeLineMomentAdd)
{
    // Nothing is added and the arguments are not read: the call prints its notice and gives 0. The
    // table still lists the name, so game code that calls it finds a function.
    Function_SetReal(result, 0);
    g_pConsole->Output("timeline_moment_add :: deprecated function\n");
}

// ---- Objects ----

#define OBJECT_QUERY(fn, expr)                                                                               \
    RES_FN(fn)                                                                                               \
    {                                                                                                        \
        const CObjectClass* o = Object_Lookup(I(argc, args, 0));                                             \
        Function_SetReal(result, o ? static_cast<double>(expr) : -1.0);                                      \
    }
// Three truth values share the flags byte: bit 0 is solid, bit 1 visible and bit 2 persistent.
// Flags of 5 therefore read as solid 1, visible 0, persistent 1. The setters below use the masks
// 1, 2 and 4 for the same bits, so both sides must change together.
OBJECT_QUERY(F_ObjectGetSprite, o->sprite_index)
OBJECT_QUERY(F_ObjectGetDepth, o->depth)
OBJECT_QUERY(F_ObjectGetMask, o->mask_index)
OBJECT_QUERY(F_ObjectGetParent, o->parent_index)
OBJECT_QUERY(F_ObjectGetSolid, o->flags & 1)
OBJECT_QUERY(F_ObjectGetVisible, (o->flags >> 1) & 1)
OBJECT_QUERY(F_ObjectGetPersistent, (o->flags >> 2) & 1)

void SetFlag(int32_t argc, const ScriptValue* args, uint8_t bit)
{
    // Changes one bit and keeps the others: flags 7 with mask 2 and a false argument become 5, and
    // a true argument turns 5 back into 7. The cast is needed because the bit operators work on
    // int. A missing object is left without an error.
    CObjectClass* o = Object_Lookup(I(argc, args, 0));
    if (!o) return;
    o->flags = static_cast<uint8_t>(B(argc, args, 1) ? (o->flags | bit) : (o->flags & ~bit));
}
RES_FN(F_ObjectSetSolid)
{
    Function_SetReal(result, 0);
    SetFlag(argc, args, 1);
}
RES_FN(F_ObjectSetVisible)
{
    Function_SetReal(result, 0);
    SetFlag(argc, args, 2);
}
RES_FN(F_ObjectSetPersistent)
{
    Function_SetReal(result, 0);
    SetFlag(argc, args, 4);
}
RES_FN(F_ObjectSetSprite)
{
    Function_SetReal(result, 0);
    if (CObjectClass* o = Object_Lookup(I(argc, args, 0))) o->sprite_index = I(argc, args, 1);
}
RES_FN(F_ObjectSetMask)
{
    Function_SetReal(result, 0);
    if (CObjectClass* o = Object_Lookup(I(argc, args, 0))) o->mask_index = I(argc, args, 1);
}
RES_FN(F_ObjectSetDepth)
{
    Function_SetReal(result, 0);
    // Both arguments go through Trunc here, unlike in the sprite and mask setters, which use I.
    if (CObjectClass* o = Object_Lookup(Trunc(argc, args, 0))) o->depth = Trunc(argc, args, 1);
}

// Gives 1 if the second object is found above the first in the parent chain, 0 if not, and -1 if
// the first does not exist. The walk starts at the parent, so an object is not its own ancestor.
// With 5 under 3 and 3 under 1, asking 5 about 1 visits 3, then 1, and gives 1; asking 5 about 5
// runs off the end and gives 0.
RES_FN(F_ObjectIsAncestor)
{
    const CObjectClass* o = Object_Lookup(I(argc, args, 0));
    if (!o) return Function_SetReal(result, -1);
    const int32_t ancestor = I(argc, args, 1);
    // Chains never loop; the limit only guards the walk.
    int32_t steps = Object_ChainLimit();
    // The step expression uses the looked-up object without a test. That holds because the body
    // has already left the loop if p names no object, so keep the test first in the body.
    for (int32_t p = o->parent_index; steps-- > 0; p = Object_Lookup(p)->parent_index)
    {
        // Tested before the comparison, so an index that names no object, such as the -1 of an
        // object without a parent, never counts as an ancestor.
        if (!Object_Lookup(p)) break; // the chain's end
        if (p == ancestor) return Function_SetReal(result, 1);
    }
    Function_SetReal(result, 0);
}

// Both indices are checked before anything changes, so a refused call leaves the parent and the
// event lists as they were. A missing object is ignored, but a missing parent is an error. If
// object 3 has parent 5, giving 5 the parent 3 is refused, since 3 descends from 5.
RES_FN(F_ObjectSetParent)
{
    Function_SetReal(result, 0);
    const int32_t index = Trunc(argc, args, 0), parent = Trunc(argc, args, 1);
    CObjectClass* o = Object_Lookup(index);
    if (!o) return;
    // A negative parent means none and skips the checks, since removing a parent cannot close a
    // cycle. Any negative number is stored as -1: a parent of -100 is passed on as -1.
    if (parent >= 0)
    {
        const CObjectClass* p = Object_Lookup(parent);
        if (!p) return Fail("Setting a non-existing parent.");
        // The object itself counts: a parent of its own would close a cycle too.
        if (parent == index || p->IsDescendantOf(index))
            return Fail("Creating a cycle in the parent relation.");
    }
    // Object_SetParent can still refuse the change by itself, and the answer is reported with the
    // same text.
    if (!Object_SetParent(index, parent < 0 ? -1 : parent))
        return Fail("Creating a cycle in the parent relation.");
    // Reached only after the parent has been accepted; the lists must follow the new relation.
    Object_BuildEventLists();
}

RES_FN(F_ObjectAdd)
{
    Function_SetReal(result, Object_Add());
}
RES_FN(F_ObjectDelete)
{
    Resource_Delete(result, I(argc, args, 0), Object_Exists, Object_Delete,
                    "Trying to delete non-existing object.");
    // Runs after the deletion, so the lists are built from the objects that remain. It also runs
    // when the helper found nothing to delete.
    Object_BuildEventLists();
}
// An event's code may be running while it is cleared, so the event keeps it;
// the lists are rebuilt as after any change of events.
RES_FN(F_ObjectEventClear)
{
    Function_SetReal(result, 0);
    const CObjectClass* o = Object_Lookup(I(argc, args, 0));
    if (o && o->GetEvent(I(argc, args, 1), I(argc, args, 2))) Object_BuildEventLists();
}
RES_FN(F_ObjectEventAdd)
{
    Function_SetReal(result, 0);
    g_pConsole->Output("object_event_add :: deprecated function\n");
}

// ---- Rooms ----

CRoom* ExistingRoom(int32_t index)
{
    // Gives the room's stored definition, or null if the index names none; the functions below
    // test for null before they touch a field.
    return Room_Exists(index) ? Room_Data(index) : nullptr;
}

// As with the path edits, the statement runs only for an existing room and the result is 0 either
// way, so game code cannot tell from it whether anything changed.
#define ROOM_EDIT(fn, stmt)                                                                                  \
    RES_FN(fn)                                                                                               \
    {                                                                                                        \
        Function_SetReal(result, 0);                                                                         \
        if (CRoom* room = ExistingRoom(I(argc, args, 0))) stmt;                                              \
    }
// Width and height are stored as given, with no range check here. The caption needs text, so a
// null argument is turned into an empty string before SetCaption.
ROOM_EDIT(F_RoomSetWidth, room->width = I(argc, args, 1))
ROOM_EDIT(F_RoomSetHeight, room->height = I(argc, args, 1))
ROOM_EDIT(F_RoomSetCaption, room->SetCaption(T(argc, args, 1) ? T(argc, args, 1) : ""))
ROOM_EDIT(F_RoomSetPersistent, room->persistent = B(argc, args, 1))
ROOM_EDIT(F_RoomSetViewEnabled, room->views_enabled = B(argc, args, 1))

// The creation code's text is stored; the code the room runs stays as it was.
RES_FN(F_RoomSetCode)
{
    Function_SetReal(result, 0);
    CRoom* room = ExistingRoom(I(argc, args, 0));
    if (!room) return;
    // Null and text are handled apart: null removes the stored code, while text replaces it
    // through VL_STRASSIGN.
    const char* text = T(argc, args, 1);
    if (!text)
    {
        VL_FREE(room->code_text);
        // The pointer is cleared right after the free, so that a later edit or the room's own
        // clean-up does not meet a released block.
        room->code_text = nullptr;
        return;
    }
    VL_STRASSIGN(&room->code_text, text);
}

// Sets the colour and whether it is drawn in one call; the colour is stored even when the third
// argument turns drawing off.
RES_FN(F_RoomSetBackgroundColor)
{
    Function_SetReal(result, 0);
    if (CRoom* room = ExistingRoom(I(argc, args, 0)))
    {
        room->colour = I(argc, args, 1);
        room->show_colour = B(argc, args, 2);
    }
}

RES_FN(F_RoomSetBackground)
{
    Function_SetReal(result, 0);
    CRoom* room = ExistingRoom(I(argc, args, 0));
    int32_t bind = I(argc, args, 1);
    // A room has eight background slots, 0 to 7, and a slot may be empty. The range test must come
    // before the slot is read. An index of 8 or an empty slot ends the call without an error, and
    // no record is created.
    if (!room || bind < 0 || bind > 7 || !room->backgrounds[bind]) return;
    // Arguments 2 to 11 overwrite the record field by field, in the order game code gives them.
    // There is no partial edit: each call replaces all of these settings.
    RoomBackground& b = *room->backgrounds[bind];
    b.visible = B(argc, args, 2);
    b.foreground = B(argc, args, 3);
    b.index = I(argc, args, 4);
    b.x = F(argc, args, 5);
    b.y = F(argc, args, 6);
    b.htiled = B(argc, args, 7);
    b.vtiled = B(argc, args, 8);
    b.hspeed = F(argc, args, 9);
    b.vspeed = F(argc, args, 10);
    b.alpha = F(argc, args, 11);
    // The call has no arguments for the scale, so an earlier scale is lost and both factors return
    // to 1.
    b.xscale = b.yscale = 1; // the blend colour is kept
}

RES_FN(F_RoomSetView)
{
    Function_SetReal(result, 0);
    CRoom* room = ExistingRoom(I(argc, args, 0));
    int32_t vind = I(argc, args, 1);
    // The same guard as for backgrounds: view numbers 0 to 7, and a slot without a record is left
    // alone.
    if (!room || vind < 0 || vind > 7 || !room->views[vind]) return;
    RoomViewRecord& v = *room->views[vind];
    v.visible = B(argc, args, 2);
    // The order of these pointers is the order of the arguments after the visible flag. Swapping
    // two entries would send values to the wrong fields with no warning from the compiler, as they
    // are all int32_t.
    int32_t* fields[] = {&v.xview, &v.yview,   &v.wview,   &v.hview,  &v.xport,  &v.yport, &v.wport,
                         &v.hport, &v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object};
    // k = 0 reads argument 3 into xview and k = 12 reads argument 15 into object. With the room,
    // the view and the visible flag that makes the 16 arguments the table states; a new field
    // needs the list, this count and the table changed.
    for (int32_t k = 0; k < 13; ++k) *fields[k] = I(argc, args, 3 + k); // the angle is kept
}

RES_FN(F_RoomAdd)
{
    Function_SetReal(result, Room_Add());
}
RES_FN(F_RoomDuplicate)
{
    Resource_Duplicate(result, I(argc, args, 0), Room_Exists, Room_Duplicate,
                       "Trying to duplicate non-existing room.");
}
RES_FN(F_RoomAssign)
{
    Resource_Assign(result, I(argc, args, 0), I(argc, args, 1), Room_Exists, Room_Assign,
                    "Error assigning a room.");
}

// Gives what AddInstanceDef returns, or -1 if Room_EditDefinition refuses the room. That call has
// to succeed before Room_Data is used. The position stays real, while the room and object numbers
// go through Trunc.
RES_FN(F_RoomInstanceAdd)
{
    Function_SetReal(result, -1);
    const int32_t index = Trunc(argc, args, 0);
    if (!Room_EditDefinition(index)) return;
    Function_SetReal(
        result, Room_Data(index)->AddInstanceDef(R(argc, args, 1), R(argc, args, 2), Trunc(argc, args, 3)));
}
// The index is passed on without a test here, so Room_ClearDefinedInstances decides about a
// missing room. The result is 0 in either case.
RES_FN(F_RoomInstanceClear)
{
    Function_SetReal(result, 0);
    Room_ClearDefinedInstances(I(argc, args, 0));
}

// The background is checked before the room, so a missing background raises the error even if the
// room is missing too; a refused room alone gives -1 silently. The fixed last values are a scale
// of 1 both ways and a white, fully opaque colour, which room_tile_add_ext lets game code choose
// in part.
RES_FN(F_RoomTileAdd)
{
    Function_SetReal(result, -1);
    if (!Background_Exists(I(argc, args, 1))) return Fail("Background does not exist.");
    const int32_t index = I(argc, args, 0);
    if (!Room_EditDefinition(index)) return;
    Function_SetReal(result,
                     Room_Data(index)->AddTileDef(I(argc, args, 1), I(argc, args, 2), I(argc, args, 3),
                                                  I(argc, args, 4), I(argc, args, 5), I(argc, args, 6),
                                                  I(argc, args, 7), I(argc, args, 8), 1, 1, 0xFFFFFFFFu));
}
// The tile goes to the definition as room_tile_add's does, so the room shows
// it when it is entered; its alpha becomes the stored colour's top byte.
RES_FN(F_RoomTileAddExt)
{
    // A refused call gives 0 here, not the -1 of room_tile_add, so game code has to test the two
    // functions differently.
    Function_SetReal(result, 0);
    if (!Background_Exists(I(argc, args, 1))) return Fail("Background does not exist.");
    const int32_t index = I(argc, args, 0);
    if (!Room_EditDefinition(index)) return;
    // The clamp keeps the alpha within one byte. Without it, 2 would become 510, and the shift
    // below would push its upper bit out and leave 254.
    const double alpha = std::clamp(R(argc, args, 11), 0.0, 1.0);
    // The low 24 bits stay white and the alpha fills the top byte: 0.5 gives 127.5, rounded to
    // 128, so the colour is 0x80FFFFFF. An alpha of 1 gives 0xFFFFFFFF, the value room_tile_add
    // uses. The cast before the shift matters, as 255 shifted by 24 does not fit a signed 32-bit
    // integer.
    const uint32_t colour = 0xFFFFFFu | (static_cast<uint32_t>(std::lround(alpha * 255)) << 24);
    // Position and scale are passed as reals here, where room_tile_add passes whole positions;
    // argument 8 is still cut to an integer.
    Function_SetReal(result,
                     Room_Data(index)->AddTileDef(I(argc, args, 1), I(argc, args, 2), I(argc, args, 3),
                                                  I(argc, args, 4), I(argc, args, 5), R(argc, args, 6),
                                                  R(argc, args, 7), Function_TruncToInt(R(argc, args, 8)),
                                                  R(argc, args, 9), R(argc, args, 10), colour));
}
// Like room_instance_clear, this leaves the check of the index to the function it calls.
RES_FN(F_RoomTileClear)
{
    Function_SetReal(result, 0);
    Room_ClearDefinedTiles(I(argc, args, 0));
}

// Each entry holds the name game code uses, the function and its number of arguments, with -1 for
// script_execute, whose count varies. The count includes the resource index, so the highest
// argument a function reads is one less: room_tile_add_ext has 12 and reads up to 11. Some
// functions appear under two names, such as script_name and script_get_name.
const FunctionEntry kResource2Functions[] = {
    {"script_name", F_ScriptName, 1},
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptName, 1},
    {"script_get_text", F_ScriptGetText, 1},
    {"script_execute", F_ScriptExecute, -1},
    {"path_name", F_PathName, 1},
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathName, 1},
    {"path_get_length", F_PathGetLength, 1},
    {"path_get_kind", F_PathGetKind, 1},
    {"path_get_closed", F_PathGetClosed, 1},
    {"path_get_precision", F_PathGetPrecision, 1},
    {"path_get_number", F_PathGetNumber, 1},
    {"path_get_point_x", F_PathGetPointX, 2},
    {"path_get_point_y", F_PathGetPointY, 2},
    {"path_get_point_speed", F_PathGetPointSpeed, 2},
    {"path_get_x", F_PathGetX, 2},
    {"path_get_y", F_PathGetY, 2},
    {"path_get_speed", F_PathGetSpeed, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_scale", F_PathScale, 3},
    {"path_shift", F_PathShift, 3},
    {"timeline_name", F_TimeLineName, 1},
    {"timeline_exists", F_TimeLineExists, 1},
    {"timeline_get_name", F_TimeLineName, 1},
    {"timeline_add", F_TimeLineAdd, 0},
    {"timeline_delete", F_TimeLineDelete, 1},
    {"timeline_moment_clear", F_TimeLineMomentClear, 2},
    {"timeline_moment_add", F_TimeLineMomentAdd, 3},
    {"object_name", F_ObjectName, 1},
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_depth", F_ObjectGetDepth, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_depth", F_ObjectSetDepth, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},
    {"room_name", F_RoomName, 1},
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_code", F_RoomSetCode, 2},
    {"room_set_background_color", F_RoomSetBackgroundColor, 3},
    {"room_set_background", F_RoomSetBackground, 12},
    {"room_set_view", F_RoomSetView, 16},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_tile_add", F_RoomTileAdd, 9},
    {"room_tile_add_ext", F_RoomTileAddExt, 12},
    {"room_tile_clear", F_RoomTileClear, 1},
};
} // namespace

// The functions and the table are local to this unit, so this call is how they reach the rest of
// the program. It hands over the whole table, so a new function needs an entry there and no change
// here.
void Function_Resource2_Register()
{
    Function_AddAll(kResource2Functions);
}
