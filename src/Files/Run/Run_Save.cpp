// Saved games: writing the run state, the globals and the stored rooms to one
// stream, and reading such a stream back into the running game.
//
// Loading parses into new rooms and keeps a copy of the globals first, so that
// a file refused part way through changes nothing; only a file read to its end
// replaces the stored rooms.
#include "Files/Run/Run_Save.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Local.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Support/Support_File.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kSaveInitialBytes = 32768;
constexpr int32_t kNameBufferBytes = 1024; // the buffer the script functions resolve names into

// What a saved game holds before its globals and rooms.
struct SaveHead
{
    int32_t roomIndex = 0;
    int32_t score = 0;
    int32_t lives = 0;
    double health = 0;
    int32_t cursorSprite = -1;
    int32_t stepCounter = 0;
    bool automaticDraw = true;
};

void Refuse(const char* text)
{
    Code_Error_Report(text, false);
}

void DeleteRooms(std::vector<CRoom*>& rooms)
{
    for (CRoom*& r : rooms)
    {
        delete r;
        r = nullptr;
    }
    rooms.clear();
}

// The stored-room slots of the stream, each a new room or null; false when a
// slot is cut short or damaged, or a present slot names no room of this game.
bool ReadRooms(CStream* s, std::vector<CRoom*>* rooms)
{
    int32_t n = s->ReadInteger();
    // Every slot takes at least its present flag.
    if (s->m_ReadError || n < 0 || n > s->Remaining() / 4) return false;
    rooms->assign(static_cast<size_t>(n), nullptr);
    for (int32_t i = 0; i < n; ++i)
    {
        bool present = s->ReadBoolean();
        if (s->m_ReadError) return false;
        if (!present) continue;
        if (!Room_Exists(i)) return false;
        CRoom* room = new CRoom();
        (*rooms)[static_cast<size_t>(i)] = room;
        if (!room->LoadFromSaveStream(s) || s->m_ReadError) return false;
        room->SetName(Room_Data(i)->name);
    }
    return true;
}

// The loaded rooms' instances as a running game keeps them: the current room's
// active instances in their objects' lists, its deactivated ones out of them,
// both in the id table; a stored room's instances wait out of every list
// until their room is entered again.
void SettleInstances(CRoom* current)
{
    for (int32_t i = 0; i < s_Run.stored.length; ++i)
    {
        CRoom* room = s_Run.stored.items[i];
        if (room == nullptr) continue;
        for (CInstance* k = room->deactivated_list.first; k; k = k->next) k->LeaveObjectLists();
        if (room != current)
        {
            for (CInstance* k = room->active.first; k; k = k->next) k->LeaveObjectLists();
            continue;
        }
        for (CInstance* k = room->active.first; k; k = k->next)
            if (Instance_Find(k->id) == nullptr) Instance_Add(k);
        for (CInstance* k = room->deactivated_list.first; k; k = k->next)
            if (Instance_Find(k->id) == nullptr) Instance_Add(k);
    }
}

// Puts the globals back as they were before a refused load.
void RestoreGlobals(CStream* backup)
{
    if (g_pGlobalVariables) g_pGlobalVariables->Clear();
    backup->SetPosition(0);
    Variable_Load(backup);
}

bool LoadStream(CStream* s)
{
    if (s->ReadInteger() != SAVE_VERSION)
    {
        Refuse("Cannot load game saved with other version.");
        return false;
    }
    if (s->ReadInteger() != g_GameHeader.gameId || s->m_ReadError)
    {
        Refuse("This is a save file for a different game!");
        return false;
    }
    SaveHead head;
    head.roomIndex = s->ReadInteger();
    s->ReadInteger(); // the transition kind is not carried into the loaded game
    head.score = s->ReadInteger();
    head.lives = s->ReadInteger();
    head.health = s->ReadReal();
    head.cursorSprite = s->ReadInteger();
    head.stepCounter = s->ReadInteger();
    head.automaticDraw = s->ReadBoolean();

    CStream backup(1024);
    Variable_Save(&backup);
    bool ok = !s->m_ReadError;
    if (ok)
    {
        Variable_Load(s);
        ok = !s->m_ReadError;
    }
    std::vector<CRoom*> rooms;
    ok = ok && ReadRooms(s, &rooms);
    int32_t lastInstance = s->ReadInteger();
    int32_t lastTile = s->ReadInteger();
    ok = ok && !s->m_ReadError && head.roomIndex >= 0 &&
         head.roomIndex < static_cast<int32_t>(rooms.size()) &&
         rooms[static_cast<size_t>(head.roomIndex)] != nullptr;
    if (!ok)
    {
        DeleteRooms(rooms);
        RestoreGlobals(&backup);
        Refuse("Cannot load the saved game: the file is damaged.");
        return false;
    }

    // Everything is read: the loaded game replaces the running one.
    Run_SetCurrentRoom(nullptr);
    s_Run.stored.Clear();
    s_Run.stored.SetLength(static_cast<int32_t>(rooms.size()));
    for (size_t i = 0; i < rooms.size(); ++i) s_Run.stored.items[i] = rooms[i];
    CurrentRoomIndex = head.roomIndex;
    CRoom* current = s_Run.stored.items[head.roomIndex];
    Run_SetCurrentRoom(current);
    Run_TransitionKind = 0;
    Run_Score = head.score;
    Run_Lives = head.lives;
    Run_Health = head.health;
    Run_CursorSprite = head.cursorSprite;
    Run_StepCounter = head.stepCounter;
    Run_AutomaticDraw = head.automaticDraw ? 1 : 0;
    Instance_SetLastIds(lastInstance, lastTile);
    SettleInstances(current);
    Room_AdjustWindow();
    return true;
}
} // namespace

bool Game_Save(const char* path)
{
    if (path == nullptr || *path == 0) return false;
    CStream s(kSaveInitialBytes);
    s.WriteInteger(SAVE_VERSION);
    s.WriteInteger(g_GameHeader.gameId);
    s.WriteInteger(CurrentRoomIndex);
    s.WriteInteger(Run_TransitionKind);
    s.WriteInteger(Run_Score);
    s.WriteInteger(Run_Lives);
    s.WriteReal(Run_Health);
    s.WriteInteger(Run_CursorSprite);
    s.WriteInteger(Run_StepCounter);
    s.WriteBoolean(Run_AutomaticDraw);
    Variable_Save(&s);
    s.WriteInteger(s_Run.stored.length);
    for (int32_t i = 0; i < s_Run.stored.length; ++i)
    {
        CRoom* room = s_Run.stored.items[i];
        s.WriteBoolean(room != nullptr);
        if (room) room->SaveToStream(&s);
    }
    s.WriteInteger(Instance_LastId);
    s.WriteInteger(Tile_LastId);

    // Written beside the old file and moved over it, so a failed write keeps the previous save.
    std::string part = std::string(path) + ".part";
    if (!s.SaveToFile(part.c_str()) || std::rename(part.c_str(), path) != 0)
    {
        std::remove(part.c_str());
        g_pConsole->Output("game_save - unable to write file %s\n", path);
        return false;
    }
    return true;
}

bool Game_LoadFromBytes(const uint8_t* data, int32_t size)
{
    CStream s;
    if (size > 0 && data) s.Write(data, size);
    s.SetPosition(0);
    return LoadStream(&s);
}

bool Game_Load(const char* path)
{
    if (path == nullptr || !File_Exists(path)) return false;
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadWholeFile(path, &size);
    if (data == nullptr)
    {
        Refuse("Cannot load the saved game: the file cannot be read.");
        return false;
    }
    bool loaded = Game_LoadFromBytes(data, size);
    VL_FREE(data);
    return loaded;
}

bool Game_SaveNamed(const char* name)
{
    if (name == nullptr) return false;
    char path[kNameBufferBytes];
    LoadSave_ResolveWritePath(path, sizeof path, name);
    if (path[0] == 0)
    {
        g_pConsole->Output("game_save - unable to write file %s\n", name);
        return false;
    }
    Directory_CreateForFile(path);
    return Game_Save(path);
}

bool Game_RequestLoad(const char* name)
{
    if (name == nullptr) return false;
    char path[kNameBufferBytes];
    path[0] = 0;
    if (LoadSave_SaveAreaFileExists(name))
        LoadSave_ResolveWritePath(path, sizeof path, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_ResolveReadPath(path, sizeof path, name);
    if (path[0] == 0) return false;
    VL_STRASSIGN(&Run_SaveFileName, path);
    RoomChangeRequest = ROOM_CHANGE_LOAD_GAME;
    return true;
}
