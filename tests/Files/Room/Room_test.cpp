/*
 * Builds small game files in memory, loads them through ProcessChunks and checks the room table
 * that comes out: layers, views, instance and tile definitions, creation code, physics settings,
 * the room order and the refusal of damaged data. Later tests need no file and work on a bare
 * CRoom, to check background scrolling and the tile list with its ids, searches and layer
 * operations. The room table, the id counters and the last code error are global, so a test that
 * loads rooms uses the RoomTable fixture, which resets the game afterwards.
 */
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_World.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using vl_test::ChunkWriter;
using vl_test::ConsoleCapture;
using vl_test::GameFileBuilder;
using vl_test::RoomDesc;

namespace
{
// The rooms are reached through free functions on one global table, so TearDown resets the game;
// otherwise rooms loaded by one test would still be there in the next.
class RoomTable : public ::testing::Test
{
protected:
    void TearDown() override { Game_Reset(); }

    bool Load(const GameFileBuilder& b)
    {
        // ByteReader gets a bare pointer and a length, so the bytes must outlive it. Keeping them
        // in the fixture holds them for the whole test; a second Load in the same test replaces
        // them, and pointers into the earlier buffer are dead from then on.
        m_Bytes = b.Build();
        return ProcessChunks(ByteReader(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size())));
    }
    std::vector<uint8_t> m_Bytes;
};

// A room with nearly every field set, mostly to values that differ from one another, so that a
// field read from the wrong offset shows up as a wrong number. The negative values check that
// signs survive.
RoomDesc Hall()
{
    RoomDesc d;
    d.name = "rm_hall";
    d.caption = "The hall";
    d.width = 800;
    d.height = 300;
    d.speed = 60;
    d.persistent = 1;
    d.colour = 0x112233;
    d.showColour = 0;
    d.viewsEnabled = 1;
    d.backgrounds = {{.visible = 1,
                      .foreground = 0,
                      .index = 0,
                      .x = 5,
                      .y = 6,
                      .htiled = 0,
                      .vtiled = 1,
                      .hspeed = 2,
                      .vspeed = -3,
                      .stretch = 1},
                     {.visible = 0, .foreground = 1, .index = 7}};
    // Just the first view is described. The other slots must come out with defaults, which the
    // loading test checks on views[1]: not visible and 640 wide.
    d.views = {{.visible = 1,
                .xview = 10,
                .yview = 20,
                .wview = 320,
                .hview = 240,
                .xport = 1,
                .yport = 2,
                .wport = 640,
                .hport = 480,
                .hborder = 16,
                .vborder = 8,
                .hspeed = 4,
                .vspeed = 5,
                .object = 3}};
    // The first colour has its top bit set, so it has to be kept and compared as unsigned. The
    // second instance leaves out scale, colour and angle and relies on the defaults of the
    // builder.
    d.instances = {{.x = 32,
                    .y = 48,
                    .object = 2,
                    .id = 100007,
                    .xscale = 2,
                    .yscale = -1,
                    .colour = 0x80FF0000,
                    .angle = 45},
                   {.x = -4, .y = 9, .object = 0, .id = 100008}};
    d.tiles = {{.x = 100,
                .y = 50,
                .background = 0,
                .left = 16,
                .top = 0,
                .width = 16,
                .height = 8,
                .depth = 1000000,
                .id = 10000005,
                .xscale = 1,
                .yscale = 2,
                .colour = 0xFF00FF00}};
    return d;
}

// The caller still has to add the rooms. The background is 200 by 100, chosen so that stretching
// it over the 800 by 300 hall gives two different whole scales.
GameFileBuilder WithBackground()
{
    GameFileBuilder b;
    // The order runs against the table numbers and leaves out room 1, so a walk by order cannot be
    // mistaken for a walk by index.
    b.Header({.roomOrder = {2, 0}});
    b.TexturePages({{.label = "bg", .width = 200, .height = 100, .fullWidth = 200, .fullHeight = 100}});
    b.Backgrounds({vl_test::BackgroundDesc{.name = "bg_sky", .page = "bg"}});
    return b;
}

TEST_F(RoomTable, ChunkEntriesBecomeRoomsWithTheirLayersViewsAndDefinitions)
{
    GameFileBuilder b = WithBackground();
    RoomDesc plain;
    plain.name = "rm_plain";
    // No caption at all, as opposed to an empty one: it has to load as a null pointer, so code
    // that reads a caption must allow for null.
    plain.caption = std::nullopt;
    b.Rooms({Hall(), std::nullopt, plain});
    ASSERT_TRUE(Load(b));
    ASSERT_EQ(Room_Count(), 3);
    // The empty entry keeps its number: the count is 3 and the plain room stays at index 2. A loop
    // up to Room_Count therefore has to expect null from Room_Data for a gap, just as for an index
    // past the end.
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_EQ(Room_Data(1), nullptr);
    EXPECT_EQ(Room_Data(3), nullptr);
    EXPECT_STREQ(Room_Name(1), "<undefined>");
    EXPECT_STREQ(Room_Name(-1), "<undefined>");
    EXPECT_EQ(Room_Find("rm_plain"), 2);
    // Names are compared with regard to case.
    EXPECT_EQ(Room_Find("RM_PLAIN"), -1);

    CRoom* r = Room_Data(0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "rm_hall");
    EXPECT_STREQ(r->caption, "The hall");
    EXPECT_EQ(r->width, 800);
    EXPECT_EQ(r->height, 300);
    EXPECT_EQ(r->speed, 60);
    EXPECT_TRUE(r->persistent);
    EXPECT_EQ(r->colour, 0x112233);
    EXPECT_FALSE(r->show_colour);
    EXPECT_TRUE(r->views_enabled);
    EXPECT_FALSE(r->physics_enabled);
    EXPECT_EQ(r->physics_world, nullptr);

    const RoomBackground& b0 = *r->backgrounds[0];
    EXPECT_TRUE(b0.visible);
    EXPECT_FALSE(b0.foreground);
    EXPECT_EQ(b0.x, 5);
    EXPECT_EQ(b0.y, 6);
    EXPECT_FALSE(b0.htiled);
    EXPECT_EQ(b0.hspeed, 2);
    EXPECT_EQ(b0.vspeed, -3);
    // Stretched over the room: 800 / 200 and 300 / 100.
    EXPECT_DOUBLE_EQ(b0.xscale, 4.0);
    EXPECT_DOUBLE_EQ(b0.yscale, 3.0);
    // A stretched layer without its background keeps the scale of 1.
    EXPECT_TRUE(r->backgrounds[1]->foreground);
    EXPECT_EQ(r->backgrounds[1]->index, 7);
    EXPECT_EQ(r->backgrounds[1]->xscale, 1);
    // A layer slot the file does not describe has no background, marked by -1 and not by 0, which
    // is a valid index.
    EXPECT_EQ(r->backgrounds[2]->index, -1);

    const RoomViewRecord& v = *r->views[0];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.xview, 10);
    EXPECT_EQ(v.hview, 240);
    EXPECT_EQ(v.yport, 2);
    EXPECT_EQ(v.hborder, 16);
    EXPECT_EQ(v.vspeed, 5);
    EXPECT_EQ(v.object, 3);
    EXPECT_EQ(v.view_surface_id, -1);
    EXPECT_FALSE(r->views[1]->visible);
    EXPECT_EQ(r->views[1]->wview, 640);

    // Instances and tiles stay definitions: a table room has no tiles of its own.
    EXPECT_EQ(r->tile_count, 0);
    ASSERT_NE(r->definition, nullptr);
    // What the file places in a room is read from the definition. The definition describes
    // instances still to be made, so object and id are plain numbers here and object 2 need not
    // exist.
    ASSERT_EQ(r->definition->instances.length, 2);
    const RoomInstanceDef& i0 = r->definition->instances[0];
    EXPECT_EQ(i0.x, 32);
    EXPECT_EQ(i0.object_index, 2);
    EXPECT_EQ(i0.id, 100007);
    EXPECT_EQ(i0.xscale, 2);
    EXPECT_EQ(i0.yscale, -1);
    EXPECT_EQ(i0.colour, 0x80FF0000u);
    EXPECT_EQ(i0.angle, 45);
    EXPECT_EQ(r->definition->instances[1].x, -4);
    ASSERT_EQ(r->definition->tiles.length, 1);
    EXPECT_EQ(r->definition->tiles[0].depth, 1000000);
    EXPECT_EQ(r->definition->tiles[0].id, 10000005);
    EXPECT_EQ(r->definition->tiles[0].yscale, 2);

    // This room's description sets nothing but its name and the missing caption, so these are the
    // values a room gets by default. Its definition exists but is empty.
    CRoom* p = Room_Data(2);
    EXPECT_EQ(p->caption, nullptr);
    EXPECT_EQ(p->speed, 30);
    EXPECT_EQ(p->definition->instances.length, 0);

    // The order of the header.
    EXPECT_EQ(Room_First(), 2);
    EXPECT_EQ(Room_Last(), 0);
    // Next and previous follow the header's order {2, 0}: after 2 comes 0, and past either end the
    // answer is -1.
    EXPECT_EQ(Room_Next(2), 0);
    EXPECT_EQ(Room_Next(0), -1);
    EXPECT_EQ(Room_Previous(2), -1);
    EXPECT_EQ(Room_Previous(0), 2);
    EXPECT_EQ(Room_Previous(1), -1); // not in the order
}

// Loading turns each creation code text into a code object but does not compile it; that is left
// to Room_Prepare. An instance without a text has a null code pointer, which callers have to
// check.
TEST_F(RoomTable, CreationCodeTextsBecomeCodeObjects)
{
    RoomDesc d;
    d.name = "rm_code";
    d.code.text = "score = 5";
    d.instances = {{.x = 0, .y = 0, .object = 0, .id = 100001, .code = {.text = "x = 3"}},
                   {.x = 0, .y = 0, .object = 0, .id = 100002}};
    GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Rooms({d});
    ASSERT_TRUE(Load(b));
    CRoom* r = Room_Data(0);
    EXPECT_STREQ(r->code_text, "score = 5");
    ASSERT_NE(r->code, nullptr);
    EXPECT_STREQ(r->code->text, "score = 5");
    ASSERT_NE(r->definition->instances[0].code, nullptr);
    EXPECT_STREQ(r->definition->instances[0].code->text, "x = 3");
    EXPECT_EQ(r->definition->instances[1].code, nullptr);

    // A running copy shares the room's code object and has its own text.
    CRoom copy;
    copy.Assign(r, false);
    // The code object is shared by pointer while the text is duplicated. The copy is destroyed at
    // the end of this body, before TearDown, so its destructor has to free its own text and leave
    // the code object to the table's room.
    EXPECT_EQ(copy.code, r->code);
    EXPECT_STREQ(copy.code_text, "score = 5");
    EXPECT_NE(copy.code_text, r->code_text);
}

// Guards the lifetime of shared code. After the first assignment rooms 0 and 1 both point to the
// code "b = 2"; the second gives room 1 the code "c = 3". If room 1 freed its old code at that
// moment, room 0 would be left with a dangling pointer.
TEST_F(RoomTable, AReplacedRoomsCodeOutlivesTheCopiesThatShareIt)
{
    std::vector<std::optional<RoomDesc>> rooms;
    for (const char* text : {"a = 1", "b = 2", "c = 3"})
    {
        RoomDesc d;
        d.name = text;
        d.code.text = text;
        rooms.push_back(d);
    }
    GameFileBuilder b;
    b.Header({.roomOrder = {0, 1, 2}});
    b.Rooms(rooms);
    ASSERT_TRUE(Load(b));
    ASSERT_TRUE(Room_Assign(0, 1)); // room 0 shares room 1's code
    ASSERT_TRUE(Room_Assign(1, 2)); // room 1 is replaced
    ASSERT_NE(Room_Data(0)->code, nullptr);
    EXPECT_STREQ(Room_Data(0)->code->text, "b = 2") << "still there for room 0";
    EXPECT_STREQ(Room_Data(1)->code->text, "c = 3");
}

// Room_Prepare works through the loaded rooms, compiles the room's code and then that of its
// instances, and returns false if something failed. A failure ends the work on that room but not
// on the ones after it.
TEST_F(RoomTable, PreparingCompilesRoomAndInstanceCodeAndReportsFailures)
{
    // The scripts name variables, so the variable tables are set up before compiling and released
    // again at the end of the test.
    Variable_Init();
    RoomDesc bad;
    bad.name = "rm_bad";
    // The doubled equals sign cannot be parsed. The valid script behind it shows whether compiling
    // went on within the same room.
    bad.instances = {{.x = 0, .y = 0, .object = 0, .id = 100001, .code = {.text = "x = = 1"}},
                     {.x = 0, .y = 0, .object = 0, .id = 100002, .code = {.text = "x = 2"}}};
    RoomDesc good;
    good.name = "rm_good";
    good.code.text = "y = 3";
    good.instances = {{.x = 0, .y = 0, .object = 0, .id = 100003, .code = {.text = "x = 4"}}};
    GameFileBuilder b;
    b.Header({.roomOrder = {0, 1}});
    b.Rooms({bad, good});
    ASSERT_TRUE(Load(b));
    ConsoleCapture c;
    EXPECT_FALSE(Room_Prepare());
    EXPECT_TRUE(c.Has("COMPILATION ERROR in room script\n")) << c.Text();
    // The failing room's later instance is skipped; the next room is still compiled.
    EXPECT_FALSE(Room_Data(0)->definition->instances[1].code->compiled);
    EXPECT_TRUE(Room_Data(1)->code->compiled);
    EXPECT_STREQ(Room_Data(1)->code->name, "Room.rm_good");
    EXPECT_TRUE(Room_Data(1)->definition->instances[0].code->compiled);
    // The number at the end is the instance's index in the definition, 0, and not its id 100003.
    EXPECT_STREQ(Room_Data(1)->definition->instances[0].code->name, "Instance.rm_good.0");
    // The failed compilation leaves an error recorded in global state, which has to be cleared
    // before other tests run.
    Code_Error_Reset();
    Variable_FreeGlobals();
}

TEST_F(RoomTable, PhysicsSettingsAreReadFromLaterFormats)
{
    RoomDesc d;
    d.name = "rm_world";
    d.physics = 1;
    // Gravity is stored as whole numbers cut toward zero: 2.7 becomes 2, and -9.8 becomes -9 where
    // rounding down would give -10.
    d.gravityX = 2.7f;
    d.gravityY = -9.8f;
    d.pixelsToMetres = 0.05f;
    // The same room is written in both formats. For version 5 the physics settings are ignored
    // even though the description asks for them, and no world is made.
    for (uint8_t version : {uint8_t(5), uint8_t(8)})
    {
        GameFileBuilder b;
        b.Header({.version = version, .roomOrder = {0}});
        b.Rooms({d});
        ASSERT_TRUE(Load(b)) << int(version);
        CRoom* r = Room_Data(0);
        if (version == 5)
        {
            EXPECT_FALSE(r->physics_enabled);
            EXPECT_EQ(r->physics_world, nullptr);
            continue;
        }
        EXPECT_TRUE(r->physics_enabled);
        EXPECT_EQ(r->gravity_x, 2);
        EXPECT_EQ(r->gravity_y, -9);
        // The scale is narrowed back to float before comparing, because 0.05f held at a higher
        // precision is not the same number as 0.05.
        EXPECT_FLOAT_EQ(static_cast<float>(r->pixels_to_metres), 0.05f);
        ASSERT_NE(r->physics_world, nullptr);
        // The world is made from the cut value, so the room and its world agree.
        EXPECT_EQ(r->physics_world->gravityY, -9);
    }
}

// Converting a float that does not fit, or a NaN, to int32_t is undefined in C++, so the loader
// needs a fixed result: INT32_MIN, as the x86 conversion gives. Going by way of 64 bits would fail
// for 2.3e11, since it would keep the low 32 bits instead.
TEST_F(RoomTable, GravityBeyondTheIntegersIsTruncatedAsTheProcessorDoes)
{
    RoomDesc d;
    d.name = "rm_world";
    d.physics = 1;
    d.gravityX = 2.3e11f;
    d.gravityY = std::nanf("");
    GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Rooms({d});
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(Room_Data(0)->gravity_x, INT32_MIN);
    EXPECT_EQ(Room_Data(0)->gravity_y, INT32_MIN);
}

// Damage patched into a good file at the room entry (or, for the last cases, into its lists).
TEST_F(RoomTable, DamagedRoomDataIsRefused)
{
    // Says from which place Case::at is counted: the room entry, or the instance list that the
    // entry points to. EntryOffset ignores both numbers of the case and moves the entry itself.
    enum Where
    {
        Entry,
        EntryOffset,
        InstanceList,
    };
    // The values near the top of the 32-bit range catch bounds checks that overflow: 0xFFFFFFFC
    // plus 4 wraps to 0 and would look as if it were inside the file. The count 0x40000000 does
    // the same when multiplied by the 4 bytes of an offset.
    struct Case
    {
        const char* what;
        Where where;
        uint32_t at; // byte patched, from the place named
        uint32_t value;
    } cases[] = {
        {"name outside the file", Entry, 0, 0x7FFFFFF0u},
        {"caption outside the file", Entry, 4, 0x7FFFFFF0u},
        {"background list outside the file", Entry, 40, 0x7FFFFFF0u},
        {"view list outside the file", Entry, 44, 0xFFFFFFFFu},
        {"instance list outside the file", Entry, 48, 0x7FFFFFF0u},
        {"tile list outside the file", Entry, 52, 0xFFFFFFFCu},
        {"creation code text outside the file", Entry, 32, 0x7FFFFFF0u},
        {"entry cut short by the file's end", EntryOffset, 0, 0},
        {"instance count beyond the file", InstanceList, 0, 0x40000000u},
        {"instance record outside the file", InstanceList, 4, 0xFFFFFFF0u},
    };
    for (const Case& k : cases)
    {
        GameFileBuilder b;
        b.Header({.roomOrder = {0}});
        b.Rooms({Hall()});
        // Load is not used here, because the bytes have to be patched between building and
        // processing.
        std::vector<uint8_t> bytes = b.Build();
        uint32_t off = 0, len = 0;
        ASSERT_TRUE(GameFileBuilder::FindChunk(bytes, "ROOM", &off, &len));
        uint32_t entry = 0;
        // The chunk starts with the number of rooms, followed by their offsets, so the first
        // offset is 4 bytes in. Offsets count from the start of the file. They are copied with
        // memcpy because the place may not be aligned for a uint32_t.
        std::memcpy(&entry, bytes.data() + off + 4, 4);
        uint32_t at = 0, value = k.value;
        switch (k.where)
        {
            case Entry:
                at = entry + k.at;
                break;
            case EntryOffset:
                at = off + 4;
                // An entry starting 40 bytes before the end cannot fit, since its tile list offset
                // alone lies at byte 52.
                value = static_cast<uint32_t>(bytes.size()) - 40;
                break;
            case InstanceList:
            {
                uint32_t list = 0;
                // The entry holds the list's offset at byte 48. The list itself begins with its
                // count, and the first record's offset follows at byte 4.
                std::memcpy(&list, bytes.data() + entry + 48, 4);
                at = list + k.at;
                break;
            }
        }
        std::memcpy(bytes.data() + at, &value, 4);
        ConsoleCapture c;
        EXPECT_FALSE(ProcessChunks(ByteReader(bytes.data(), static_cast<uint32_t>(bytes.size())))) << k.what;
        EXPECT_TRUE(c.Has("Bad game file: the ROOM chunk is damaged\n")) << k.what;
        // One damaged room refuses the whole chunk; no half-filled table is left behind.
        EXPECT_EQ(Room_Count(), 0) << k.what;
        // TearDown runs once, after the last case, so the state is reset here between cases.
        Game_Reset();
    }
}

TEST_F(RoomTable, ScriptsAddDuplicateAndAssignRooms)
{
    GameFileBuilder b;
    b.Header({.roomOrder = {0, 1, 2, 3, 4}});
    std::vector<std::optional<RoomDesc>> rooms;
    for (int i = 0; i < 5; ++i)
    {
        RoomDesc d;
        d.name = "rm" + std::to_string(i);
        d.speed = 10 + i;
        rooms.push_back(d);
    }
    // Gives room 2 something in its definition, so that the later assignment to room 0 can be seen
    // in the number of instances.
    rooms[2]->instances = {{.x = 1, .y = 2, .object = 0, .id = 100050}};
    b.Rooms(rooms);
    ASSERT_TRUE(Load(b));

    // A duplicate goes to the end of the table, and its name is made from its new index, not from
    // the source's name.
    EXPECT_EQ(Room_Duplicate(2), 5);
    EXPECT_STREQ(Room_Name(5), "__newroom5");
    EXPECT_EQ(Room_Data(5)->speed, 12);
    // Both rooms point to one definition object, so neither of them may free it while the other is
    // in use.
    EXPECT_EQ(Room_Data(5)->definition, Room_Data(2)->definition);
    EXPECT_EQ(Room_Duplicate(9), -1);
    EXPECT_EQ(Room_Previous(5), -1); // added rooms are not in the order

    int32_t added = Room_Add();
    EXPECT_EQ(added, 6);
    EXPECT_STREQ(Room_Name(added), "__newroom6");
    CRoom* fresh = Room_Data(added);
    EXPECT_STREQ(fresh->name, "__newroom6");
    EXPECT_STREQ(fresh->caption, "");
    EXPECT_EQ(fresh->speed, 30);
    // A room made by a script starts with an empty definition, not a null one, so that definitions
    // can be added to it straight away.
    ASSERT_NE(fresh->definition, nullptr);
    EXPECT_EQ(fresh->definition->instances.length, 0);

    // New definitions take the next ids.
    Instance_LastId = 100100;
    Tile_LastId = 10000100;
    // The counter holds the last id used and is raised before it is given out: 100100 gives
    // 100101. Positions are cut toward zero, 12.9 to 12 and -3.7 to -3.
    EXPECT_EQ(fresh->AddInstanceDef(12.9, -3.7, 4), 100101);
    ASSERT_EQ(fresh->definition->instances.length, 1);
    EXPECT_EQ(fresh->definition->instances[0].x, 12);
    EXPECT_EQ(fresh->definition->instances[0].y, -3);
    EXPECT_EQ(fresh->definition->instances[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(fresh->AddTileDef(0, 1, 2, 3, 4, 5.5, 6, 7, 2, 3, 0x7F00FF00u), 10000101);
    EXPECT_EQ(fresh->definition->tiles[0].x, 5);
    EXPECT_EQ(fresh->definition->tiles[0].depth, 7);

    // Assign copies into an existing slot; the slot keeps its name.
    EXPECT_TRUE(Room_Assign(0, 2));
    EXPECT_EQ(Room_Data(0)->speed, 12);
    EXPECT_STREQ(Room_Name(0), "rm0");
    EXPECT_EQ(Room_Data(0)->definition->instances.length, 1);
    // A missing source or a missing target is refused.
    EXPECT_FALSE(Room_Assign(0, 42));
    EXPECT_FALSE(Room_Assign(42, 0));
}

// Two steps of 1.5 must give exactly 3, so the position has to keep its fraction between frames.
// Cutting it after every step would give 1 and then 2.
TEST(RoomScroll, BackgroundsMoveByTheirSpeeds)
{
    CRoom r;
    r.backgrounds[3]->hspeed = 1.5;
    r.backgrounds[3]->vspeed = -2;
    r.ScrollBackgrounds();
    r.ScrollBackgrounds();
    EXPECT_EQ(r.backgrounds[3]->x, 3);
    EXPECT_EQ(r.backgrounds[3]->y, -4);
    EXPECT_EQ(r.backgrounds[0]->x, 0);
}

// ---- tiles ----
RoomTile Tile(double x, double y, double depth, int32_t w = 16, int32_t h = 16)
{
    // The id is not set here, because AddTile takes it from Tile_LastId.
    RoomTile t;
    t.x = x;
    t.y = y;
    t.depth = depth;
    t.width = w;
    t.height = h;
    return t;
}

std::vector<double> Depths(const CRoom& r)
{
    std::vector<double> out;
    // Stops at tile_count. The array can be longer, and the slots after the count hold no tile.
    for (int32_t i = 0; i < r.tile_count; ++i) out.push_back(r.tiles[i].depth);
    return out;
}

TEST(RoomTiles, SortingPutsTheDeepestFirstAndKeepsEqualDepthsInOrder)
{
    struct Case
    {
        std::vector<double> added, sorted;
    } cases[] = {
        {{10, 20}, {20, 10}},
        {{20, 10, 30}, {30, 20, 10}},
        {{5, -1, 5, 7}, {7, 5, 5, -1}},
        {{3, 2, 1}, {3, 2, 1}},
    };
    for (const Case& k : cases)
    {
        CRoom r;
        for (double d : k.added) r.AddTile(Tile(0, 0, d));
        r.SortTiles();
        EXPECT_EQ(Depths(r), k.sorted);
    }
    // Equal depths keep the order they were added in.
    CRoom r;
    int32_t a = r.AddTile(Tile(0, 0, 5));
    // AddTile returns an index, which holds until the next sort or deletion. The id stays with the
    // tile, so it is noted before sorting: depths 5, 9, 5 become 9, 5, 5 with the first added 5 at
    // index 1.
    int32_t ida = r.tiles[a].id;
    r.AddTile(Tile(0, 0, 9));
    int32_t b = r.AddTile(Tile(0, 0, 5));
    int32_t idb = r.tiles[b].id;
    r.SortTiles();
    EXPECT_EQ(r.tiles[1].id, ida);
    EXPECT_EQ(r.tiles[2].id, idb);
}

TEST(RoomTiles, AddedTilesTakeNewIdsAndAreFoundByThem)
{
    Tile_LastId = 10000000;
    CRoom r;
    std::vector<int32_t> ids;
    for (int i = 0; i < 25; ++i)
    {
        int32_t index = r.AddTile(Tile(i, 0, i));
        ids.push_back(r.tiles[index].id);
    }
    EXPECT_EQ(ids.front(), 10000001);
    EXPECT_EQ(ids.back(), 10000025);
    EXPECT_EQ(r.tile_count, 25);
    // 25 tiles need three steps of ten, so five slots are spare.
    EXPECT_EQ(r.tile_capacity, 30); // grown ten at a time
    EXPECT_EQ(r.last_tile, 24);     // found without a search
    EXPECT_EQ(r.FindTile(10000025), 24);
    EXPECT_EQ(r.FindTile(10000003), 2);
    EXPECT_EQ(r.last_tile, 2);
    EXPECT_EQ(r.FindTile(42), -1);

    r.DeleteTile(25); // out of range: nothing
    r.DeleteTile(-1);
    EXPECT_EQ(r.tile_count, 25);
    r.DeleteTile(0);
    EXPECT_EQ(r.tile_count, 24);
    // Deleting closes the gap, so later tiles move down by one index and the second tile is now
    // first.
    EXPECT_EQ(r.tiles[0].id, 10000002);
    // A stale last_tile index is checked before it is trusted.
    r.last_tile = 40;
    // The index 40 lies beyond the 24 tiles left, so the search has to start over. It finds the
    // last tile at 23, one lower than before the deletion.
    EXPECT_EQ(r.FindTile(10000025), 23);
}

TEST(RoomTiles, PointSearchesDifferInTheirEdgesAndLayers)
{
    CRoom r;
    r.AddTile(Tile(100, 0, 0));       // 100..116 wide, depth 0
    r.AddTile(Tile(200, 0, -5));      // foreground
    r.AddTile(Tile(300, 0, 3, 8, 8)); // background
    r.tiles[2].xscale = 2;            // 300..316

    // A tile covers its left and top edge but not its right and bottom one: here x from 100 up to
    // but not including 116. The last argument picks the layer, true for depths below 0 and false
    // for 0 and above.
    EXPECT_EQ(r.FindTileAt(100, 0, false), 0);
    EXPECT_EQ(r.FindTileAt(115, 15, false), 0);
    EXPECT_EQ(r.FindTileAt(116, 0, false), -1); // right edge excluded
    EXPECT_EQ(r.FindTileAt(100, 0, true), -1);  // depth 0 is not a foreground tile
    EXPECT_EQ(r.FindTileAt(205, 5, true), 1);
    EXPECT_EQ(r.FindTileAt(205, 5, false), -1);
    // The scale counts in the hit area: 8 pixels at scale 2 reach to 316, so 315 is still inside.
    EXPECT_EQ(r.FindTileAt(315, 7, false), 2);
    EXPECT_EQ(r.last_tile, 2);
    EXPECT_EQ(r.TileLayerFind(3, 316, 0), -1);
    EXPECT_EQ(r.TileLayerFind(3, 300, 0), 2);
    EXPECT_EQ(r.TileLayerFind(4, 300, 0), -1);

    // Deleting at a point includes the far edges; depth 0 counts for both layers.
    {
        CRoom a;
        a.AddTile(Tile(100, 0, 0));
        // The return value is the number of tiles left, so 0 means the tile was deleted, and the 1
        // at x 117 means it was not.
        EXPECT_EQ(a.DeleteTileAt(116, 16, true), 0);
        CRoom b;
        b.AddTile(Tile(100, 0, 0));
        EXPECT_EQ(b.DeleteTileAt(116, 0, false), 0);
        CRoom c;
        c.AddTile(Tile(100, 0, 0));
        EXPECT_EQ(c.DeleteTileAt(117, 0, false), 1);
    }
    EXPECT_EQ(r.DeleteTileAt(205, 5, false), 3); // a foreground tile is not a background one
    EXPECT_EQ(r.DeleteTileAt(205, 5, true), 2);
    EXPECT_EQ(r.tiles[0].x, 100);
    EXPECT_EQ(r.tiles[1].x, 300);
}

TEST(RoomTiles, LayerOperationsActOnEveryTileOfOneDepth)
{
    CRoom r;
    // Gives x 10, 20, 10, 15, 10 at depths 1, 2, 1, 1.5, 1. The depth 1.5 checks that depths are
    // compared as fractions and not as whole numbers.
    for (double d : {1.0, 2.0, 1.0, 1.5, 1.0}) r.AddTile(Tile(d * 10, 0, d));
    int32_t keptId = r.tiles[1].id; // depth 2 at x 20
    r.TileLayerHide(1);
    EXPECT_FALSE(r.tiles[0].visible);
    EXPECT_TRUE(r.tiles[1].visible);
    EXPECT_FALSE(r.tiles[4].visible);
    r.TileLayerShow(1);
    EXPECT_TRUE(r.tiles[4].visible);
    r.TileLayerShift(1, 5, -2);
    EXPECT_EQ(r.tiles[2].x, 15);
    EXPECT_EQ(r.tiles[2].y, -2);
    EXPECT_EQ(r.tiles[1].x, 20);
    r.TileLayerDepth(1.5, 2);
    EXPECT_EQ(r.tiles[3].depth, 2);
    r.TileLayerDeleteAt(2, 15, 0); // the tile moved to depth 2 (x 15..31), not the one at x 20
    EXPECT_EQ(r.tile_count, 4);
    // The tile at index 3 is gone and the last one has moved into its place, so tiles[3] is now a
    // depth 1 tile that was shifted to x 15.
    EXPECT_EQ(r.tiles[1].id, keptId);
    EXPECT_EQ(r.tiles[3].x, 15);
    r.TileLayerDelete(1);
    ASSERT_EQ(r.tile_count, 1);
    EXPECT_EQ(r.tiles[0].id, keptId);
    r.ClearTiles();
    EXPECT_EQ(r.tile_count, 0);
    // Clearing gives up the array too, not just the count.
    EXPECT_EQ(r.tile_capacity, 0);
}
} // namespace
