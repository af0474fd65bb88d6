/*
 * Checks the built-in variables that belong to the game, the running room and the input state, by
 * writing and reading them as a script would. A name is turned into an id by
 * Variable_BuiltIn_Find, and that id goes to Variable_SetValue or Variable_GetValue, with a null
 * instance except where an instance's own variable is tested. The results are compared with the
 * value read back, with the fields of the fixture's room, or with the globals behind the variable.
 * Those globals are shared between tests, so the fixture resets them on both sides and publishes
 * its room as CurrentRoom after the variable tables are set up.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Code/Code_Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/GameFile/GameFile.h"
#include "Files/IO/IO_Main.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using vl_test::GameFileBuilder;

namespace
{
class GameVars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        RoomChangeRequest = ROOM_CHANGE_NONE;
        CurrentRoom = &m_Room;
    }
    // CurrentRoom points at a member of the fixture, which is destroyed after TearDown, so the
    // pointer is dropped before the world is cleared and the game reset.
    void TearDown() override
    {
        CurrentRoom = nullptr;
        World_Clear();
        Game_Reset();
    }
    // The preset -12345 makes a read that stores nothing show up as a wrong number. A string
    // result belongs to the caller, who has to free it as Text does. The checks are EXPECT and not
    // ASSERT because a fatal assertion cannot be used in a function that returns a value.
    ScriptValue Read(const char* name, int32_t index = 0)
    {
        ScriptValue out = {VALUE_REAL, nullptr, -12345};
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        EXPECT_TRUE(Variable_GetValue(nullptr, id, index, &out)) << name;
        return out;
    }
    double Get(const char* name, int32_t index = 0) { return Read(name, index).real; }
    // Copies the characters before freeing the script value. A null string is turned into "", so
    // callers cannot tell it from an empty one.
    std::string Text(const char* name)
    {
        ScriptValue v = Read(name);
        EXPECT_EQ(v.kind, VALUE_STRING) << name;
        std::string s = v.string ? v.string : "";
        ScriptValue_FreeString(&v);
        return s;
    }
    // Hands back the result instead of expecting success, since many tests check that a write is
    // refused.
    bool Set(const char* name, double v, int32_t index = 0)
    {
        const ScriptValue value = {VALUE_REAL, nullptr, v};
        return Variable_SetValue(nullptr, Variable_BuiltIn_Find(name), index, &value);
    }
    // The const_cast is harmless because source is just copied from; value gets its own
    // allocation, and that is what the setter sees and what is freed here.
    bool SetText(const char* name, const char* text)
    {
        ScriptValue value = {VALUE_STRING, nullptr, 0};
        const ScriptValue source = {VALUE_STRING, const_cast<char*>(text), 0};
        ScriptValue_Copy(&value, &source);
        const bool ok = Variable_SetValue(nullptr, Variable_BuiltIn_Find(name), 0, &value);
        ScriptValue_FreeString(&value); // the variable keeps its own copy
        return ok;
    }
    CRoom m_Room;
    // A member rather than a local, so the built file image outlives the ByteReader that is given
    // a pointer into it.
    std::vector<uint8_t> m_Bytes;
};

TEST_F(GameVars, RoomBackgroundAndViewFields)
{
    // Where write and read differ, the conversion is being tested. Rounding takes halves to the
    // even neighbour: 4.5 gives 4, 10.5 gives 10 and 255.5 gives 256. The flag room_persistent
    // rounds first and then asks for 1 or more, so 0.5 becomes 0 and stays false, while 1.5
    // becomes 2 and reads as 1. A colour of -1 wraps to 2^32 - 1.
    const struct
    {
        const char* name;
        int32_t index;
        double write, read;
    } cases[] = {
        {"room_persistent", 0, -1, 0}, // flags: rounded, 1 or more
        {"room_persistent", 0, 0.5, 0},
        {"room_persistent", 0, 1.5, 1},
        {"background_showcolor", 0, 2, 1},
        {"background_color", 0, 255.5, 256},
        {"background_color", 0, -1, 4294967295.0}, // read unsigned
        {"background_visible", 3, 1, 1},
        {"background_index", 2, 4.5, 4},
        {"background_x", 1, 0.1, double(0.1f)}, // single precision
        {"background_alpha", 7, 0.25, 0.25},
        {"background_blend", 5, 128.4, 128},
        {"view_enabled", 0, 1, 1},
        {"view_xview", 4, 10.5, 10},
        {"view_hport", 7, 99.6, 100},
        {"view_angle", 2, 45.5, 45.5},
        {"view_object", 1, 100001, 100001},
        {"view_surface_id", 6, 3, 3},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Set(c.name, c.write, c.index)) << c.name;
        EXPECT_EQ(Get(c.name, c.index), c.read) << c.name;
    }
    // Indices outside 0 to 7 address background or view 0.
    EXPECT_TRUE(Set("background_x", 12, 9));
    // Looking at the room itself shows that index 9 landed in slot 0. The read at -3 then has to
    // find the same slot.
    EXPECT_EQ(m_Room.backgrounds[0]->x, 12);
    EXPECT_EQ(Get("background_x", -3), 12);
    m_Room.views[0]->xview = 77;
    EXPECT_EQ(Get("view_xview", -1), 77);
    // The 4 was left in background_index 2 by the table above, where 4.5 was rounded down to it.
    EXPECT_EQ(Get("background_width", 2), 0); // index 4 names no background

    EXPECT_EQ(Get("room_width"), 640);
    EXPECT_FALSE(Set("room_width", 100));
    EXPECT_TRUE(Set("room_speed", 60.4));
    EXPECT_EQ(Get("room_speed"), 60);
    {
        // 0.4 rounds to 0, which is refused with a message, so the 60 written before must still be
        // there afterwards.
        vl_test::ConsoleCapture cap;
        EXPECT_FALSE(Set("room_speed", 0.4));
        EXPECT_TRUE(cap.Has("Trying to set the room speed to a value <= 0.")) << cap.Text();
    }
    EXPECT_EQ(Get("room_speed"), 60);

    EXPECT_TRUE(SetText("room_caption", "Level one"));
    EXPECT_STREQ(m_Room.caption, "Level one");
    EXPECT_EQ(Text("room_caption"), "Level one");

    // Without a running room the room's fields read 0 and refuse writes.
    CurrentRoom = nullptr;
    // Read expects success, so without a room a read still reports true and yields 0 or an empty
    // text. Just the writes report failure.
    EXPECT_EQ(Get("room_width"), 0);
    EXPECT_EQ(Get("background_x", 0), 0);
    EXPECT_FALSE(Set("background_x", 1));
    EXPECT_FALSE(Set("view_xview", 1));
    EXPECT_EQ(Text("room_caption"), "");
}

TEST_F(GameVars, ScoreLivesAndHealthRunTheirEvents)
{
    // An object whose no-more-lives event adds 1 and no-more-health event adds 10 to the score.
    vl_test::ObjectDesc o;
    o.name = "watcher";
    o.events = {{7, 6, 0, "score += 1"}, {7, 9, 0, "score += 10"}};
    GameFileBuilder b;
    b.Objects({o}, g_GameHeader.version); // the reader follows the header's format version
    m_Bytes = b.Build();
    ByteReader file(m_Bytes.data(), uint32_t(m_Bytes.size()));
    uint32_t off = 0, len = 0;
    // The loading steps are ASSERTs because each one needs the one before, and without the object
    // no event could change the score.
    ASSERT_TRUE(GameFileBuilder::FindChunk(m_Bytes, "OBJT", &off, &len));
    ASSERT_TRUE(Object_Load(file, off, len));
    ASSERT_TRUE(Object_Prepare());
    m_Room.CreateInstance(0, 0, 0);

    // The rows run in order and scoreAfter is a running total. An event runs when the value goes
    // from above 0 to 0 or below: lives 1 to 0 adds 1, 0 to -1 adds nothing, and 2 to -3 adds 1
    // again, giving 2. Health 0.5 to 0 then adds 10, giving 12. Health 0.5 counts as above 0
    // because it is not rounded.
    const struct
    {
        const char* name;
        double write;
        double read;
        int32_t scoreAfter;
    } cases[] = {
        {"lives", 1.4, 1, 0},    {"lives", 0, 0, 1},   // above 0 to 0: the event
        {"lives", -1, -1, 1},                          // 0 to -1: nothing
        {"lives", 2.5, 2, 1},    {"lives", -3, -3, 2}, // rounded, halves to even
        {"health", 0.5, 0.5, 2}, {"health", 0, 0, 12}, // unrounded
        {"health", -5, -5, 12},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Set(c.name, c.write)) << c.name << " " << c.write;
        EXPECT_EQ(Get(c.name), c.read) << c.name << " " << c.write;
        EXPECT_EQ(Run_Score, c.scoreAfter) << c.name << " " << c.write;
    }
    EXPECT_TRUE(Set("score", 7.5));
    EXPECT_EQ(Get("score"), 8);
}

TEST_F(GameVars, FixedAndRefusedValues)
{
    {
        vl_test::ConsoleCapture cap;
        // Starts from 4 so that the 0 read below proves the write reset the value, and did not
        // merely ignore the 12.
        Run_TransitionKind = 4;
        EXPECT_TRUE(Set("transition_kind", 12));
        EXPECT_EQ(Get("transition_kind"), 0);
        EXPECT_TRUE(cap.Has("BUG: Room transitions don't function well - setting to 0")) << cap.Text();
    }
    for (const char* name :
         {"argument_count", "debug_mode", "room_first", "game_id", "instance_count", "instance_id", "fps",
          "current_time", "event_type", "secure_mode", "mouse_x", "working_directory"})
        EXPECT_FALSE(Set(name, 1)) << name;
    EXPECT_EQ(Get("secure_mode"), 0);
    EXPECT_EQ(Text("game_guid"), "");

    // The variable reads as the inverse of this word: 1 gives 0, and 0 gives 1.
    g_GameHeader.flags = 1;
    EXPECT_EQ(Get("debug_mode"), 0);
    g_GameHeader.flags = 0;
    EXPECT_EQ(Get("debug_mode"), 1);

    // The first room added gets index 0, which gives the write below an existing room to ask for.
    ASSERT_EQ(Room_Add(), 0);
    // Writing room does not switch rooms on the spot; it leaves the rounded number in
    // RoomChangeRequest.
    EXPECT_TRUE(Set("room", 0.4));
    EXPECT_EQ(RoomChangeRequest, 0);
    {
        vl_test::ConsoleCapture cap;
        // The write itself still reports true. The failure shows in the stop request and in the
        // console message.
        EXPECT_TRUE(Set("room", 3.6)); // rounded to a room that does not exist
        EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_ERROR_STOP);
        EXPECT_TRUE(cap.Has("Unexisting room number: 4")) << cap.Text();
    }
    RoomChangeRequest = ROOM_CHANGE_NONE;
    Room_Free();
}

TEST_F(GameVars, InstanceListIdsAndCount)
{
    // With no instance in the list, index 0 already yields -4, the same answer as for an index
    // past the end or below 0. Unlike the background and view arrays, a bad index here does not
    // fall back to entry 0.
    EXPECT_EQ(Get("instance_count"), 0);
    EXPECT_EQ(Get("instance_id", 0), -4);
    CInstance* a = m_Room.CreateInstance(0, 0, 0);
    CInstance* b = m_Room.CreateInstance(0, 0, 0);
    Instance_SetDestroyed(b, true); // still in the list until removed
    EXPECT_EQ(Get("instance_count"), 2);
    EXPECT_EQ(Get("instance_id", 0), a->id);
    EXPECT_EQ(Get("instance_id", 1), b->id);
    EXPECT_EQ(Get("instance_id", 2), -4);
    EXPECT_EQ(Get("instance_id", -1), -4);
}

TEST_F(GameVars, CaptionsAndKeyboardTextsKeepTheirOwnCopies)
{
    // SetText frees its string before returning, so the read that follows can succeed only if the
    // variable made a copy.
    EXPECT_TRUE(SetText("caption_score", "Points: "));
    EXPECT_EQ(Text("caption_score"), "Points: ");
    EXPECT_TRUE(Set("show_score", 0));
    EXPECT_EQ(Get("show_score"), 0);

    // The text goes in and out as UTF-8 but is held as one element per character: the two bytes C3
    // A9 are stored as the single value E9 and encoded again on reading.
    EXPECT_TRUE(SetText("keyboard_string", "h\xC3\xA9llo"));
    EXPECT_EQ(IO_Live().keyboardString[1], 0xE9);
    EXPECT_EQ(Text("keyboard_string"), "h\xC3\xA9llo");
    // A character cut off at the end of the text is not read past it.
    EXPECT_TRUE(SetText("keyboard_string", "ab\xE2\x82"));
    // E2 announces a sequence of three bytes and just two are there, so the unfinished character
    // is dropped and "ab" remains.
    EXPECT_EQ(Text("keyboard_string"), "ab");
    std::string longText(1500, 'x');
    EXPECT_TRUE(SetText("keyboard_string", longText.c_str()));
    // 1500 characters go in and the variable keeps 1024 of them; the write still succeeds.
    EXPECT_EQ(Text("keyboard_string").size(), 1024u);

    EXPECT_TRUE(SetText("keyboard_lastchar", "Qrs"));
    EXPECT_EQ(Text("keyboard_lastchar"), "Q");
    // Neither an empty text nor a number replaces the stored character, yet both writes report
    // success.
    EXPECT_TRUE(SetText("keyboard_lastchar", ""));
    EXPECT_TRUE(Set("keyboard_lastchar", 65)); // no string: nothing changes
    EXPECT_EQ(Text("keyboard_lastchar"), "Q");

    EXPECT_TRUE(Set("keyboard_key", 37.6));
    EXPECT_EQ(Get("keyboard_key"), 38);
    EXPECT_TRUE(Set("mouse_button", 2));
    EXPECT_EQ(IO_GetCurrentButton(0), 2);
}

TEST_F(GameVars, ClockAndDateInUtc)
{
    const std::time_t t = std::time(nullptr);
    // gmtime returns a pointer to storage that later calls may overwrite, so the result is copied
    // at once.
    const std::tm now = *std::gmtime(&t);
    EXPECT_EQ(Get("current_year"), now.tm_year + 1900);
    EXPECT_EQ(Get("current_month"), now.tm_mon); // January is 0
    EXPECT_GE(Get("current_day"), 1);
    EXPECT_LE(Get("current_weekday"), 6);
    EXPECT_GE(Get("current_time"), 0);
    // The initializer order is object, type, number, action, as the four reads below show by their
    // distinct values.
    CurrentEvent = {4, 7, 9, 0};
    EXPECT_EQ(Get("event_type"), 7);
    EXPECT_EQ(Get("event_number"), 9);
    EXPECT_EQ(Get("event_object"), 4);
    EXPECT_EQ(Get("event_action"), 0);
    CurrentEvent = {};
}
} // namespace

namespace
{
TEST_F(GameVars, DepthMovesTheInstanceInTheRunningRoomOnlyWhenItChanges)
{
    CInstance* a = m_Room.CreateInstance(0, 0, 0);
    CInstance* b = m_Room.CreateInstance(0, 0, 0);
    CInstance* c = m_Room.CreateInstance(0, 0, 0);
    auto setDepth = [](CInstance* i, double d)
    {
        const ScriptValue v = {VALUE_REAL, nullptr, d};
        return Variable_SetValue(i, Variable_BuiltIn_Find("depth"), 0, &v);
    };
    // Reads the order back through instance_id, which follows the room's instance list. The fixed
    // 3 matches the instances created above.
    auto order = [&]
    {
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < 3; ++k) ids.push_back(int32_t(Get("instance_id", k)));
        return ids;
    };
    // Had this write moved the instance, a would have gone behind b and c, as c does further down
    // when it returns to depth 0.
    EXPECT_TRUE(setDepth(a, 0)); // its present depth: it keeps its place
    EXPECT_EQ(order(), (std::vector<int32_t>{a->id, b->id, c->id}));
    EXPECT_TRUE(setDepth(c, -5)); // nearer: before the others
    EXPECT_EQ(order(), (std::vector<int32_t>{c->id, a->id, b->id}));
    EXPECT_TRUE(setDepth(c, 0)); // after those of equal depth
    EXPECT_EQ(order(), (std::vector<int32_t>{a->id, b->id, c->id}));
    b->deactivated = true; // a deactivated instance only takes the value
    // At depth -9 an active b would have moved to the front; the unchanged order shows that the
    // list was left alone.
    EXPECT_TRUE(setDepth(b, -9));
    EXPECT_EQ(b->depth, -9);
    EXPECT_EQ(order(), (std::vector<int32_t>{a->id, b->id, c->id}));
    b->deactivated = false;
}
} // namespace

namespace
{
TEST_F(GameVars, ValuesKeptByOtherModules)
{
    EXPECT_TRUE(Set("transition_steps", 0.4)); // below 1 becomes 1 there
    EXPECT_EQ(Get("transition_steps"), 1);
    EXPECT_TRUE(Set("transition_steps", 12.5));
    EXPECT_EQ(Get("transition_steps"), 12);
    EXPECT_TRUE(Set("cursor_sprite", 3.5));
    EXPECT_EQ(Get("cursor_sprite"), 4);
    Run_FrameRate = 58;
    EXPECT_EQ(Get("fps"), 58);
    Run_CurrentView = 3;
    EXPECT_EQ(Get("view_current"), 3);
    Run_CurrentView = 0;
    for (const char* name :
         {"os_type", "os_device", "os_version", "os_browser", "browser_width", "browser_height"})
        EXPECT_FALSE(Set(name, 1)) << name;
    EXPECT_EQ(Get("os_type"), 0);
    EXPECT_EQ(Get("os_browser"), -1);
    // The platform rows come last.
    EXPECT_EQ(Variable_BuiltIn_Find("browser_height"), g_BuiltinVariableCount - 1);
    EXPECT_LT(Variable_BuiltIn_Find("webgl_enabled"), Variable_BuiltIn_Find("argument0"));
}

TEST_F(GameVars, PhysicsRowsGoThroughTheBodyAndTheRoomsWorld)
{
    CInstance* i = m_Room.CreateInstance(0, 0, 0);
    CPhysicsObject body;
    i->physics_body = &body;
    // Returns the result instead of expecting it, because refusals are tested too. The preset -1
    // makes sure that the 0 contact points read below were really stored.
    auto read = [&](const char* name, double* v)
    {
        ScriptValue out = {VALUE_REAL, nullptr, -1};
        const bool ok = Variable_GetValue(i, Variable_BuiltIn_Find(name), 0, &out);
        *v = out.real;
        return ok;
    };
    double v = 0;
    EXPECT_TRUE(read("phy_mass", &v));
    EXPECT_TRUE(read("phy_rotation", &v));
    // Mass and rotation need the body alone, but the position also needs the room's world. The
    // same read succeeds once the world is set.
    EXPECT_FALSE(read("phy_position_x", &v)); // the room has no world
    m_Room.physics_world = new CPhysicsWorld(0.1, 30);
    EXPECT_TRUE(read("phy_position_x", &v));
    EXPECT_TRUE(read("phy_collision_points", &v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(read("phy_collision_x", &v)); // no such contact point
    const ScriptValue one = {VALUE_REAL, nullptr, 1};
    EXPECT_TRUE(Variable_SetValue(i, Variable_BuiltIn_Find("phy_speed_x"), 0, &one));
    EXPECT_FALSE(Variable_SetValue(i, Variable_BuiltIn_Find("phy_mass"), 0, &one));
    // The body is a local of this test, so the instance has to let go of it before it goes out of
    // scope.
    i->physics_body = nullptr;
}
} // namespace
