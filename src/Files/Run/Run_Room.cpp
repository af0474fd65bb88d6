/*
 * Starts and ends the game and its rooms, and carries persistent instances from one room to the
 * next. The goto, restart and end requests only set RoomChangeRequest; the change itself is
 * Room_End followed by Room_Start, in that order. Room_End copies persistent instances into
 * s_Run.kept, then leaves a persistent room in s_Run.stored or deletes any other. Room_Start takes
 * the room from its slot or builds it anew, and TakeOverKept moves the kept state into it before
 * any of its start events run.
 */
#include "Files/Run/Run_Room.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Platform/cARRAY.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Local.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_World.h"
#include "Files/Support/Support_File.h"
#include "Files/IO/IO_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

// Null from the end of Room_End until the next Room_Start, so code that can run between rooms has
// to check it.
CRoom* CurrentRoom = nullptr;
// Keeps its value after the room has ended.
int32_t CurrentRoomIndex = 0;

RunState s_Run;

void Run_DeleteKept()
{
    for (int32_t i = 0; i < s_Run.keptCount; ++i)
    {
        delete s_Run.kept.items[i];
        s_Run.kept.items[i] = nullptr;
    }
    // The slots stay allocated for the next room change; Run_FreeKeptInstances releases them too.
    s_Run.keptCount = 0;
}

namespace
{

void Keep(CInstance* copy)
{
    // The list takes ownership of the copy. Its length is the capacity and grows by five, while
    // keptCount says how many slots are filled.
    if (s_Run.keptCount >= s_Run.kept.length) s_Run.kept.SetLength(s_Run.keptCount + 5);
    s_Run.kept.items[s_Run.keptCount++] = copy;
}

void EnterObjectLists(CInstance* i)
{
    // The flag keeps an instance from entering its object's list twice.
    if (i->object && !i->in_object_lists)
    {
        i->object->AddInstance(i);
        i->in_object_lists = true;
    }
}

void LeaveIdTable(CInstance* i)
{
    // The entry is removed only if it points to this very instance, since another one may by now
    // be registered under the same id.
    if (Instance_Find(i->id) == i) Instance_Remove(i->id);
}

CInstance* FindActive(CRoom* room, int32_t id)
{
    for (CInstance* i = room->active.first; i; i = i->next)
        if (i->id == id) return i;
    return nullptr;
}

// The room's active instances by id, so that many kept instances find theirs
// without a walk each; empty when an id repeats, and then the walk decides.
std::unordered_map<int32_t, CInstance*> ActiveById(CRoom* room)
{
    std::unordered_map<int32_t, CInstance*> byId;
    byId.reserve(static_cast<size_t>(room->active.count));
    for (CInstance* i = room->active.first; i; i = i->next)
        if (!byId.emplace(i->id, i).second) return {};
    return byId;
}

// The kept instances join the room that starts: an instance of the room with
// the same id takes the kept one's state; otherwise a new one is made for it.
void TakeOverKept(CRoom* room)
{
    std::unordered_map<int32_t, CInstance*> byId;
    bool indexed = false;
    if (s_Run.keptCount > 0 && room->active.count > 0)
    {
        byId = ActiveById(room);
        // An empty index here means that an id repeats, so FindActive is used and the first match
        // in list order wins.
        indexed = !byId.empty();
    }
    for (int32_t k = 0; k < s_Run.keptCount; ++k)
    {
        CInstance* kept = s_Run.kept.items[k];
        CInstance* i = nullptr;
        if (indexed)
        {
            auto at = byId.find(kept->id);
            i = at != byId.end() ? at->second : nullptr;
        }
        else
            i = FindActive(room, kept->id);
        if (i && !kept->deactivated && room->active.Contains(i))
        {
            // Out of the list while its state is replaced, then in by its own
            // depth: where the change of depth would put it, without the list
            // ever standing out of order.
            room->active.Unlink(i);
            i->Assign(kept, true);
            room->active.InsertByDepth(i);
        }
        else
        {
            if (i)
                i->Assign(kept, true);
            else
            {
                i = room->CreateInstance(kept->x, kept->y, kept->object_index);
                // The new instance is registered under the id it was created with, and Assign can
                // replace that id. Leaving the table before and joining it after keeps a stale
                // entry from staying behind.
                LeaveIdTable(i);
                i->Assign(kept, true);
                Instance_Add(i);
                // Added to the index so that a later kept instance with the same id finds this
                // one, as the list walk would.
                if (indexed) byId.emplace(i->id, i);
            }
            room->ChangeDepth(i, i->depth); // its own depth came with the state
        }
        // Tells RunCreation that this instance has had its create event in an earlier room.
        i->carried_over = true;
        delete kept;
        s_Run.kept.items[k] = nullptr;
    }
    s_Run.keptCount = 0;
}

void RunCreation(CRoom* room)
{
    // A snapshot, because creation code and create events can add instances to the list or change
    // it. Those they add through Run_InstanceCreate get their create event there and must not get
    // a second one here.
    std::vector<CInstance*> order;
    for (CInstance* i = room->active.last; i; i = i->previous) order.push_back(i);
    // Cleared for all before any code runs, so the first instance's code already sees the others
    // as not yet created.
    for (CInstance* i : order) i->created = false;
    for (CInstance* i : order)
    {
        if (i->carried_over)
        {
            i->carried_over = false;
            continue;
        }
        // An earlier instance's code may have destroyed this one.
        if (i->destroyed) continue;
        ScriptValue result{VALUE_REAL, nullptr, 0};
        auto creationCode = [&]
        {
            if (!i->creation_code) return;
            Code_Execute_Report(i, i, i->creation_code, &result);
            // The code may leave a string in the result; it is freed, and the result is reset to a
            // plain real.
            ScriptValue_FreeString(&result);
            result = ScriptValue{VALUE_REAL, nullptr, 0};
        };
        if (g_GameOptions.createEventFirst)
        {
            Event_Perform(i, i, i->object_index, EVENT_CREATE, 0);
            creationCode();
        }
        else
        {
            creationCode();
            Event_Perform(i, i, i->object_index, EVENT_CREATE, 0);
        }
        i->created = true;
    }
}

void RunRoomCode(CRoom* room)
{
    if (!room->code_text || !room->code) return;
    // Room code belongs to no instance, so a temporary one serves as self and other and is gone
    // when the code has run.
    CInstance holder(0, 0, 0, 0, false);
    ScriptValue result{VALUE_REAL, nullptr, 0};
    Code_Execute_Report(&holder, &holder, room->code, &result);
    ScriptValue_FreeString(&result);
}

void FatalRequest(const char* text)
{
    Code_Error_Report(text, true);
    // Set last, so it replaces the room number that Run_RoomGoto has already put there.
    RoomChangeRequest = ROOM_CHANGE_ERROR_STOP;
}
} // namespace

void Run_SetCurrentRoom(CRoom* room)
{
    CurrentRoom = room;
}

CRoom* Run_CurrentRoom()
{
    return CurrentRoom;
}

CRoom* Run_StoredRoom(int32_t index)
{
    return s_Run.stored.Get(index);
}

int32_t Run_KeptInstanceCount()
{
    return s_Run.keptCount;
}

void Run_FreeKeptInstances()
{
    Run_DeleteKept();
    s_Run.kept.Clear();
}

void StartGame()
{
    g_pConsole->Output("StartGame()\n");
    Timer_Start();
    Object_BuildEventLists();
    Run_Score = 0;
    Run_Lives = -1;
    Run_CursorSprite = -1;
    Run_StepCounter = 0;
    Run_TransitionKind = 0;
    Library_RunInitCode();
    // A failed (fatal) initialisation call starts no room.
    if (!Extension_CallInit()) return;
    s_Run.stored.Clear();
    s_Run.stored.SetLength(Room_Count());
    // A null slot means the room has no stored state, and Room_Start then builds it from the room
    // data.
    for (int32_t i = 0; i < s_Run.stored.length; ++i) s_Run.stored.items[i] = nullptr;
    Run_DeleteKept();
    DebugForm_GameStarted();
    int32_t first = Room_First();
    if (first < 0)
    {
        // A game without rooms has nothing to run: it ends instead of idling.
        g_pConsole->Output("The game has no room to start\n");
        RoomChangeRequest = ROOM_CHANGE_GAME_END;
        return;
    }
    Room_Start(first, true);
    g_pConsole->Output("StartGame() - DONE\n");
    MemoryManager::DumpMemory();
}

void EndGame()
{
    DebugForm_GameEnded();
    // Has to come while the room is still current, or the end events would have no room to run in.
    Room_End(true);
    s_Run.stored.Clear();
    CurrentRoom = nullptr;
    Extension_CallFinal();
}

void Room_Start(int32_t n, bool gameStart)
{
    // Cleared before any start code runs, so a request found further down was made during this
    // start.
    RoomChangeRequest = ROOM_CHANGE_NONE;
    IO_Clear();
    Effect_Clear();
    if (n < 0)
    {
        // Only a request for an existing room reaches here; this keeps a bad one from indexing the slots.
        RoomChangeRequest = ROOM_CHANGE_GAME_END;
        return;
    }
    if (s_Run.stored.length < n + 1)
    {
        int32_t old = s_Run.stored.length;
        s_Run.stored.SetLength(n + 1);
        for (int32_t i = old; i < s_Run.stored.length; ++i) s_Run.stored.items[i] = nullptr;
    }
    CurrentRoomIndex = n;
    CRoom* room = s_Run.stored.items[n];
    bool fresh = room == nullptr;
    if (fresh)
    {
        room = new CRoom();
        s_Run.stored.items[n] = room;
        CurrentRoom = room;
        room->Assign(Room_Data(n), true);
        if (const CRoom* source = Room_Data(n)) room->SetName(source->name);
    }
    else
    {
        CurrentRoom = room;
        // Undoes what Room_End did when it stored the room: active instances return to their
        // object lists and the id table, deactivated ones to the id table only.
        for (CInstance* i = room->active.first; i; i = i->next)
        {
            EnterObjectLists(i);
            Instance_Add(i);
        }
        for (CInstance* i = room->deactivated_list.first; i; i = i->next) Instance_Add(i);
    }
    Room_AdjustWindow();
    // Comes before the creation pass, which relies on the carried-over marks, and before the
    // events, so that the kept instances receive them.
    TakeOverKept(room);
    // A stored room that is entered again skips creation and room code but still gets event 4. If
    // any of this code asked for another room, the drawing is left out.
    if (fresh) RunCreation(room);
    if (gameStart) Event_PerformAll(EVENT_OTHER, 2);
    if (fresh) RunRoomCode(room);
    Event_PerformAll(EVENT_OTHER, 4);
    if (RoomChangeRequest == ROOM_CHANGE_NONE && Run_AutomaticDraw) Room_Draw();
}

void Room_End(bool gameEnd)
{
    CRoom* room = CurrentRoom;
    if (!room) return;
    room->RemoveDestroyedInstances();
    // The request is put aside so that the end events run with none pending. It is restored
    // afterwards, so a request made inside those events has no effect.
    int32_t request = RoomChangeRequest;
    RoomChangeRequest = ROOM_CHANGE_NONE;
    Event_PerformAll(EVENT_OTHER, 5);
    if (gameEnd) Event_PerformAll(EVENT_OTHER, 3);
    RoomChangeRequest = request;

    // Instances kept earlier and never taken over are not lost in memory.
    Run_DeleteKept();
    if (s_Run.kept.length < 10) s_Run.kept.SetLength(10);
    for (CInstance* i = room->active.first; i;)
    {
        // Read first, because the instance may be unlinked and deleted below.
        CInstance* next = i->next;
        if (i->persistent && !i->destroyed)
        {
            // The state goes into a separate copy under the same id, as the instance itself is
            // about to be deleted with its ties to this room.
            CInstance* copy = new CInstance(i->x, i->y, i->id, i->object_index, false);
            copy->Assign(i, false);
            Keep(copy);
            room->active.Unlink(i);
            i->in_room = false;
            Instance_SetDestroyed(i, true);
            // The object lists and the id table hold plain pointers, so the instance must be out
            // of both before it is deleted.
            i->LeaveObjectLists();
            LeaveIdTable(i);
            delete i;
        }
        i = next;
    }
    if (room->persistent)
    {
        // Stored for the next visit, out of every list and out of the id table.
        for (CInstance* i = room->active.first; i; i = i->next)
            if (!i->destroyed && !i->persistent)
            {
                i->LeaveObjectLists();
                LeaveIdTable(i);
            }
        for (CInstance* i = room->deactivated_list.first; i; i = i->next) LeaveIdTable(i);
    }
    else
    {
        int32_t index = CurrentRoomIndex;
        // Emptied before the room is deleted; a pointer left in the slot would be taken for a
        // stored room on the next visit.
        if (s_Run.stored.Get(index) == room) s_Run.stored.items[index] = nullptr;
        delete room;
    }
    CurrentRoom = nullptr;
}

void Run_RoomGoto(int32_t room)
{
    RoomChangeRequest = room;
    Run_TransitionKind = 0;
    if (!Room_Exists(room))
    {
        char text[64];
        std::snprintf(text, sizeof text, "Unexisting room number: %d", room);
        FatalRequest(text);
    }
}

void Run_RoomGotoPrevious()
{
    // Tested before asking for the neighbour, so the report names the real cause and not just an
    // invalid room number.
    if (CurrentRoomIndex == Room_First())
    {
        FatalRequest("Moving to previous room before the first room.");
        return;
    }
    Run_RoomGoto(Room_Previous(CurrentRoomIndex));
}

void Run_RoomGotoNext()
{
    if (CurrentRoomIndex == Room_Last())
    {
        FatalRequest("Moving to next room after the last room.");
        return;
    }
    Run_RoomGoto(Room_Next(CurrentRoomIndex));
}

void Run_RoomRestart()
{
    // Going to the same index is enough: a room that is not persistent was deleted by Room_End and
    // is built anew, while a persistent one comes back in its stored state.
    Run_RoomGoto(CurrentRoomIndex);
}

void Run_GameEnd()
{
    RoomChangeRequest = ROOM_CHANGE_GAME_END;
}

void Run_GameRestart()
{
    RoomChangeRequest = ROOM_CHANGE_RESTART;
}
