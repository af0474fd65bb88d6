/*
 * Drives saving and loading of a running two-room game and checks what a load restores, what it
 * refuses and how scripts reach it. SetUp builds the game in memory, moves it into the second room
 * and gives its globals recognisable values. A typical test then saves, calls Disturb to change
 * that state, loads, and compares two Snapshots made by Capture. The state lives in process-wide
 * globals, so SetUp and TearDown both reset the game, and a test's outcome depends on the order of
 * its saves, disturbances and loads.
 */
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Init.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Save.h"
#include "Files/Run/Run_World.h"
#include "Files/Support/FileFixture.h"
#include "Files/Support/Support_File.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"
#include "support/EventGame.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using vl_test::ConsoleCapture;
using vl_test::EventObject;
using vl_test::EventRoom;
using vl_test::Placed;

namespace
{
constexpr int32_t kGlobal = 100007; // a global variable's id

// What a test compares before and after a load.
struct Snapshot
{
    // Capture fills this by position, so the field order here and the initializer there must
    // change together. The defaulted comparison covers every field, so one added here is compared
    // in each test without further work.
    int32_t score, lives, cursor, steps, transition, room, lastId;
    double health, global, globalElement;
    uint8_t autoDraw;
    std::vector<std::pair<int32_t, float>> active; // id and x of the current room's instances
    bool operator==(const Snapshot&) const = default;
};

double Global(int32_t index)
{
    // Starts as the number 0. The value is copied to r before v is released, so the result doesn't
    // depend on v afterwards.
    ScriptValue v{VALUE_REAL, nullptr, 0};
    g_pGlobalVariables->Get(kGlobal, index, &v);
    double r = v.real;
    ScriptValue_FreeString(&v);
    return r;
}

void SetGlobal(int32_t index, double value)
{
    ScriptValue v{VALUE_REAL, nullptr, value};
    g_pGlobalVariables->Set(kGlobal, index, &v);
}

Snapshot Capture()
{
    Snapshot s{Run_Score,          Run_Lives,        Run_CursorSprite,  Run_StepCounter,
               Run_TransitionKind, CurrentRoomIndex, Instance_LastId,   Run_Health,
               Global(0),          Global(3),        Run_AutomaticDraw, {}};
    // Without a current room the list stays empty. Order counts too: the vectors are equal only if
    // the instances are linked in the same sequence with exactly the same x.
    if (CurrentRoom)
        for (CInstance* i = CurrentRoom->active.first; i; i = i->next) s.active.emplace_back(i->id, i->x);
    return s;
}

int32_t ObjectInstances(int32_t object)
{
    // Counts what the object's own instance lists reach, not what a room holds. An instance in a
    // stored room is therefore not counted, which is how the tests tell stored from running
    // instances.
    CInstanceWalk walk;
    int32_t n = 0;
    if (Object_WalkInstances(object, &walk))
        while (InstanceWalk_Next(&walk)) ++n;
    return n;
}

std::string LastError()
{
    // Copies the text before the reset, and clears the error so that the next call reports only
    // what happened since. Gives an empty string when no error occurred.
    std::string s = Code_Error_Occurred && Code_Error_Last ? Code_Error_Last : "";
    Code_Error_Reset();
    // Keeps only what follows the last run of three line feeds, so tests compare the bare message
    // without what is printed before it. The 3 skips the line feeds themselves.
    size_t at = s.rfind("\n\n\n");
    return at == std::string::npos ? s : s.substr(at + 3);
}

class SavedGame : public vl_test::FileFixture
{
protected:
    void SetUp() override
    {
        FileFixture::SetUp();
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        vl_test::UseFakeClock();
        Run_InitGlobals();
        Function_Game_Init();
        Function_Save_Init();
        // A persistent home room whose instance waits stored while the away room runs.
        vl_test::EventGame g;
        m_Bytes =
            g.Build({EventObject("obj_home", {g.Event(3, 0, "> home step")}),
                     EventObject("obj_away", {g.Event(3, 0, "> away step"), g.Event(0, 0, "> away create")})},
                    {EventRoom("rm_home", {Placed(0, 100001)}, 1),
                     EventRoom("rm_away", {Placed(1, 100002), Placed(1, 100003)})},
                    {0, 1});
        ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
        // The chunks have to be read before the objects are prepared, and both before Run_Start.
        // ASSERT stops SetUp here if one of them fails, so no room is started on half a game.
        ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
        Run_Start();
        // Run_RoomGoto only asks for the change; the tick carries it out. The check after it makes
        // sure that later steps work on the away room and its instances 100002 and 100003.
        Run_RoomGoto(1);
        Run_Tick();
        ASSERT_EQ(CurrentRoomIndex, 1);
        // A state worth keeping.
        Run_Score = 7;
        Run_Lives = 3;
        Run_Health = 42.5;
        Run_CursorSprite = 2;
        // Not zero on purpose: a load sets it to 0, and a refused load must leave the 5 in place.
        Run_TransitionKind = 5;
        Run_AutomaticDraw = 0;
        SetGlobal(0, 11);
        SetGlobal(3, 13);
        Instance_Find(100002)->x = 320;
        path = save + "/slot.sav";
    }
    void TearDown() override
    {
        EndGame();
        Game_Reset();
        FileFixture::TearDown();
    }
    // Changes everything a load must put back.
    void Disturb()
    {
        Run_Score = 99;
        Run_Lives = 0;
        Run_Health = 1;
        Run_CursorSprite = -1;
        Run_StepCounter += 40;
        Run_AutomaticDraw = 1;
        SetGlobal(0, -1);
        SetGlobal(3, -3);
        Instance_Find(100002)->x = 5;
        // A third instance of object 1, so ObjectInstances(1) rises from 2 to 3. It takes the id
        // after the saved lastId, which a load must free again.
        CurrentRoom->CreateInstance(1, 1, 1);
    }
    std::string ReadSave() { return ReadBytes(path); }

    std::vector<uint8_t> m_Bytes;
    std::string path;
};

TEST_F(SavedGame, ALoadBringsBackTheSavedStateWithoutRunningEvents)
{
    Snapshot saved = Capture();
    ASSERT_TRUE(Game_Save(path.c_str()));
    Disturb();
    // Capturing starts after Disturb, so that only output caused by the load itself can show up.
    ConsoleCapture c;
    ASSERT_TRUE(Game_Load(path.c_str()));
    Snapshot back = Capture();
    EXPECT_EQ(back.transition, 0); // not carried over
    // The one field expected to differ is levelled out, so the rest can be compared in a single
    // step.
    saved.transition = 0;
    EXPECT_EQ(back, saved);
    EXPECT_TRUE(vl_test::Said(c.Text()).empty()) << c.Text(); // no create event, no step

    // The current room's instances are back in the id table; the one made after the save is gone.
    ASSERT_NE(Instance_Find(100002), nullptr);
    EXPECT_EQ(Instance_Find(100002), CurrentRoom->active.first);
    EXPECT_EQ(Instance_Find(saved.lastId + 1), nullptr);
    EXPECT_EQ(ObjectInstances(1), 2);
    // The stored home room came back, its instance out of the lists until the room is entered.
    CRoom* home = Run_StoredRoom(0);
    ASSERT_NE(home, nullptr);
    // The room still counts its instance although neither the id table nor the object's list
    // reaches it, as the next two checks show.
    EXPECT_EQ(home->active.count, 1);
    EXPECT_EQ(Instance_Find(100001), nullptr);
    EXPECT_EQ(ObjectInstances(0), 0);

    // The loaded game goes on: only the away room's instances step, and new ids continue.
    Run_Tick();
    EXPECT_EQ(vl_test::Said(c.Text()), (std::vector<std::string>{"away step", "away step"}));
    // The id counter was restored as well, so the id used by the instance from Disturb is handed
    // out a second time.
    EXPECT_EQ(CurrentRoom->CreateInstance(0, 0, 1)->id, saved.lastId + 1);
    // Going home finds the stored room with its instance.
    Run_RoomGoto(0);
    Run_Tick();
    EXPECT_EQ(Instance_Find(100001), Run_StoredRoom(0)->active.first);
}

TEST_F(SavedGame, LoadingTheSameFileTwiceGivesTheSameState)
{
    ASSERT_TRUE(Game_Save(path.c_str()));
    ASSERT_TRUE(Game_Load(path.c_str()));
    Snapshot first = Capture();
    ASSERT_TRUE(Game_Load(path.c_str()));
    EXPECT_EQ(Capture(), first);
    EXPECT_EQ(ObjectInstances(1), 2);
    EXPECT_EQ(Run_StoredRoom(0)->active.count, 1);
    // Saving the loaded game writes the same bytes again.
    std::string bytes = ReadSave();
    ASSERT_TRUE(Game_Save(path.c_str()));
    std::string again = ReadSave();
    // Only the transition kind, which a load sets to 0, differs.
    ASSERT_EQ(again.size(), bytes.size());
    // The transition kind is the fourth 4-byte number, at offset 12. Its value 5 fits in the
    // lowest byte, so putting back that single byte makes the two files comparable.
    EXPECT_EQ(again[12], 0);
    again[12] = bytes[12];
    EXPECT_TRUE(again == bytes);
}

TEST_F(SavedGame, RefusedFilesLeaveTheRunningGameUntouched)
{
    ASSERT_TRUE(Game_Save(path.c_str()));
    const std::string good = ReadSave();
    // The running game now differs from the saved one, so a refused load that restored even part
    // of the file would show in the comparison with before.
    Disturb();
    const Snapshot before = Capture();
    CRoom* room = CurrentRoom;
    CInstance* instance = Instance_Find(100002);

    // Overwrites four bytes of a copy, leaving good intact for the next case. Offset 0 holds the
    // version, 4 the game id and 8 the current room; with two rooms, index 5 has no slot.
    auto patched = [&](size_t at, int32_t value)
    {
        std::string b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const char* damaged = "Cannot load the saved game: the file is damaged.";
    std::vector<Case> cases = {
        {"other version", patched(0, 541), "Cannot load game saved with other version."},
        {"other game", patched(4, g_GameHeader.gameId + 1), "This is a save file for a different game!"},
        {"current room beyond the slots", patched(8, 5), damaged},
        {"negative current room", patched(8, -1), damaged},
        {"empty", "", "Cannot load game saved with other version."},
    };
    // A head and globals as written, then a room count far past what the file holds.
    {
        // Written in the order of a real save, so that reading gets as far as the room count and
        // it is this number, not an earlier field, that causes the refusal.
        CStream h(64);
        for (int32_t v : {SAVE_VERSION, g_GameHeader.gameId, 1, 0, 1, 1}) h.WriteInteger(v);
        h.WriteReal(1);
        for (int32_t v : {-1, 0, 1}) h.WriteInteger(v);
        Variable_Save(&h);
        h.WriteInteger(0x7FFFFFFF);
        h.WriteBoolean(1);
        cases.push_back(
            {"hostile room count", std::string(reinterpret_cast<char*>(h.m_pBuffer), h.m_Position), damaged});
    }
    // Every cut of the file past the game id.
    for (size_t cut = 8; cut < good.size(); cut += (cut < 64 ? 1 : 37))
        cases.push_back({"truncated", good.substr(0, cut), damaged});
    // Nothing is restored between cases: each must leave the game as it was, or the following ones
    // fail too. Comparing the room and instance pointers shows that they weren't rebuilt with
    // equal contents.
    for (const Case& k : cases)
    {
        ConsoleCapture c;
        EXPECT_FALSE(
            Game_LoadFromBytes(reinterpret_cast<const uint8_t*>(k.bytes.data()), int32_t(k.bytes.size())))
            << k.what << " " << k.bytes.size();
        EXPECT_EQ(LastError(), k.error) << k.what << " " << k.bytes.size();
        EXPECT_EQ(Capture(), before) << k.what << " " << k.bytes.size();
        EXPECT_EQ(CurrentRoom, room);
        EXPECT_EQ(Instance_Find(100002), instance);
        EXPECT_EQ(ObjectInstances(1), 3) << k.what << " " << k.bytes.size();
        EXPECT_EQ(ObjectInstances(0), 0);
    }
}

TEST_F(SavedGame, AMissingFileDoesNothingAndAFailedWriteKeepsTheEarlierSave)
{
    ConsoleCapture c;
    EXPECT_FALSE(Game_Load((save + "/none.sav").c_str()));
    // A missing file is not a script error; the load just returns false.
    EXPECT_EQ(LastError(), "");

    ASSERT_TRUE(Game_Save(path.c_str()));
    const std::string first = ReadSave();
    Run_Score = 1000;
    // The file beside the save that a write goes through cannot be made.
    std::filesystem::create_directories(path + ".part/x");
    EXPECT_FALSE(Game_Save(path.c_str()));
    EXPECT_NE(c.Text().find("game_save - unable to write file"), std::string::npos);
    EXPECT_EQ(ReadSave(), first);
}

TEST_F(SavedGame, TheScriptFunctionsGoThroughTheSandboxAndLoadAfterTheFrame)
{
    // Calls a built-in through the function table as a script would. It releases the argument
    // strings afterwards, so each text() value serves for one call only.
    auto call = [](const char* name, std::vector<ScriptValue> args)
    {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id));
        ScriptValue result{VALUE_REAL, nullptr, 0};
        g_FunctionTable[id].function(&result, nullptr, nullptr, int32_t(args.size()), args.data());
        for (ScriptValue& v : args) ScriptValue_FreeString(&v);
        return result.real;
    };
    auto text = [](const char* s)
    {
        // Allocated with VL_ALLOC because call releases it through ScriptValue_FreeString. The
        // extra byte holds the terminating zero.
        ScriptValue v{VALUE_STRING, static_cast<char*>(VL_ALLOC(std::strlen(s) + 1, true)), 0};
        std::memcpy(v.string, s, std::strlen(s) + 1);
        return v;
    };
    ConsoleCapture c;
    // The backslash is taken as a folder separator, so the file lands in games/one.sav. The result
    // is -1 for a successful save as well, so only the file's existence tells success from
    // refusal.
    EXPECT_EQ(call("game_save", {text("games\\one.sav")}), -1);
    EXPECT_TRUE(Exists(save + "/games/one.sav"));
    // Names outside the save area, and arguments that are not one string, write nothing.
    EXPECT_EQ(call("game_save", {text("/tmp/vl_escape.sav")}), -1);
    EXPECT_FALSE(Exists("/tmp/vl_escape.sav"));
    EXPECT_EQ(call("game_save", {ScriptValue{VALUE_REAL, nullptr, 3}}), -1);
    EXPECT_EQ(call("game_save", {text("a.sav"), text("b.sav")}), -1);
    EXPECT_FALSE(Exists(save + "/a.sav"));

    // Remembered to show that a load of a missing file asks for no room change.
    int32_t request = RoomChangeRequest;
    EXPECT_EQ(call("game_load", {text("nothing.sav")}), 0);
    EXPECT_NE(c.Text().find("game_load - unable to find file nothing.sav\n"), std::string::npos);
    EXPECT_EQ(RoomChangeRequest, request);
    EXPECT_EQ(call("game_load", {ScriptValue{VALUE_REAL, nullptr, 1}}), -1);

    // A file in the game's folder is found too; the save area wins.
    WriteBytes(game + "/shipped.sav", "not a save");
    // Returns 1 although the content is no save: the call only finds the file and notes its path,
    // and reading waits for the end of the frame. The later call for games/one.sav replaces this
    // request before any tick runs.
    EXPECT_EQ(call("game_load", {text("shipped.sav")}), 1);
    EXPECT_EQ(std::string(Run_SaveFileName), game + "/shipped.sav");

    Snapshot saved = Capture();
    saved.transition = 0;
    Disturb();
    EXPECT_EQ(call("game_load", {text("games/one.sav")}), 1);
    EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_LOAD_GAME);
    EXPECT_EQ(Run_Score, 99); // nothing yet: the frame ends first
    Run_Tick();
    EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_NONE);
    EXPECT_EQ(Capture(), saved);
}
} // namespace
