/*
 * Checks instances on their own and together with the resources they use: ids, motion, bounding
 * boxes, collisions, paths, saved records, physics fixtures and who deletes them. Tests that need
 * sprites, paths or objects call LoadResources, which builds a game file and loads it. Instances
 * are either made through the world, whose room then holds them, or constructed directly, and the
 * constructor's last argument decides whether they join their object's list. Motion setters keep
 * the polar and the component fields in step, and the bounding box is recomputed when it is next
 * asked for.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Base/ByteReader.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Local.h"
#include "support/ConsoleCapture.h"
#include "Files/Option/Option.h"
#include "Files/Code/Code_Error.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using vl_test::GameFileBuilder;

namespace
{
vl_test::SpriteDesc Sprite(const std::string& name, int32_t w, int32_t h)
{
    vl_test::SpriteDesc d;
    d.name = name;
    d.width = w;
    d.height = h;
    // The box edges are inclusive, so the last column is the width less one.
    d.right = w - 1;
    d.bottom = h - 1;
    d.frames = {"p0"};
    return d;
}

class InstanceTest : public ::testing::Test
{
protected:
    std::vector<uint8_t> bytes;

    void SetUp() override { Game_Reset(); }
    void TearDown() override
    {
        // Instances go before the resources are reset, since they refer to their objects.
        World_Clear();
        Game_Reset();
    }

    // Sprites 0 (4 x 4, precise, an L-shaped mask, origin 1,1) and 1 (2 x 2, not
    // precise, solid), sprite 2 empty; a path 0 from (0,0) to (100,0); objects
    // 0 (sprite 0) and 1 (sprite 1, depth 5, solid, mask 1).
    void LoadResources()
    {
        GameFileBuilder b;
        b.Header({});
        vl_test::TexturePageDesc page;
        page.label = "p0";
        b.TexturePages({page});
        vl_test::SpriteDesc l = Sprite("spr_l", 4, 4);
        // With the origin at 1,1 the sprite starts one pixel left of and above the instance's
        // position, so a forgotten origin shows up in the boxes.
        l.xOrigin = l.yOrigin = 1;
        l.frames = {"p0", "p0"};
        l.masks = {{"#...", "#...", "#...", "####"}};
        vl_test::SpriteDesc s = Sprite("spr_s", 2, 2);
        s.precise = 0;
        s.masks = {{"##", "##"}};
        b.Sprites({l, s, std::nullopt});
        vl_test::PathDesc line;
        line.name = "line";
        line.closed = 0;
        // The path is 100 long, so a speed of 25 moves the path position by 0.25 a step.
        line.points = {{0, 0, 100}, {100, 0, 100}};
        b.Paths({line});
        vl_test::ObjectDesc o0, o1;
        o0.name = "obj_l";
        o0.sprite = 0;
        o1.name = "obj_s";
        o1.sprite = 1;
        o1.solid = 1;
        o1.depth = 5;
        o1.mask = 1;
        b.Objects({o0, o1});
        bytes = b.Build();
        ByteReader r(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_TRUE(ProcessChunks(r));
    }
};

TEST_F(InstanceTest, IdsFollowTheHeaderAndFieldsComeFromTheObject)
{
    GameFileBuilder b;
    vl_test::HeaderDesc h;
    // The header gives the last id already used in the file, so the first new instance gets
    // 100501.
    h.lastInstanceId = 100500;
    h.lastTileId = 10000020;
    b.Header(h);
    vl_test::ObjectDesc o;
    o.name = "o";
    o.sprite = 7;
    o.visible = 0;
    o.solid = 1;
    o.depth = -3;
    o.mask = 2;
    b.Objects({o});
    bytes = b.Build();
    ByteReader r(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(ProcessChunks(r));
    EXPECT_EQ(Tile_LastId, 10000020);
    CInstance* a = World_CreateInstance(10, 20, 0);
    CInstance* c = World_CreateInstance(0, 0, 0);
    EXPECT_EQ(a->id, 100501);
    EXPECT_EQ(c->id, 100502);
    EXPECT_EQ(Instance_Find(100501), a);
    EXPECT_EQ(a->sprite_index, 7);
    EXPECT_EQ(a->mask_index, 2);
    EXPECT_EQ(a->depth, -3);
    EXPECT_FALSE(a->visible);
    EXPECT_TRUE(a->solid);
    EXPECT_EQ(a->xstart, 10);
    EXPECT_EQ(a->yprevious, 20);
    EXPECT_EQ(a->GetAlarm(11), -1);
    // The alarms are 0 to 11. Reading outside them answers -1, the same as an alarm that is not
    // set, and writing there does nothing.
    EXPECT_EQ(a->GetAlarm(12), -1);
    a->SetAlarm(12, 5); // ignored
    a->SetAlarm(3, 5);
    EXPECT_EQ(a->GetAlarm(3), 5);
    // Each instance has its own variables.
    ScriptValue v{VALUE_REAL, nullptr, 4};
    a->variables->Set(100001, 0, &v);
    EXPECT_NE(a->variables->Find(100001), nullptr);
    EXPECT_EQ(c->variables->Find(100001), nullptr);
    // A deleted instance leaves the id table and the object's lists.
    delete c;
    EXPECT_EQ(Instance_Find(100502), nullptr);
    EXPECT_EQ(Object_Lookup(0)->instances.count, 1);
}

// Angles run counterclockwise while y grows downwards, so up is 90 and a vspeed of -4 with an
// hspeed of 3 gives 53.13 degrees and speed 5. Setting speed or direction recomputes the
// components, and setting a component recomputes both of the others. Directions are brought into
// the range from 0 to below 360; infinity and NaN become 0.
TEST_F(InstanceTest, MotionFields)
{
    struct Case
    {
        const char* what;
        std::function<void(CInstance&)> act;
        float direction, speed, hspeed, vspeed;
    };
    const float kAbout = 0; // marks a value checked only roughly
    // Friction pulls the speed toward 0 from either side and stops there: 0.5 less a friction of 2
    // gives 0, and -3 with a friction of 1 gives -2. Gravity is added as a vector, so 1 to the
    // right and 1 down make 1.41421 at 315.
    const Case cases[] = {
        {"components 3, -4", [](CInstance& i) { i.SetHSpeed(3), i.SetVSpeed(-4); }, 53.1301f, 5, 3, -4},
        {"straight down", [](CInstance& i) { i.SetVSpeed(2); }, 270, 2, 0, 2},
        {"straight up", [](CInstance& i) { i.SetVSpeed(-2); }, 90, 2, 0, -2},
        {"left", [](CInstance& i) { i.SetHSpeed(-1); }, 180, 1, -1, 0},
        {"direction 450", [](CInstance& i) { i.SetSpeed(2), i.SetDirection(450); }, 90, 2, 0, -2},
        {"direction -90", [](CInstance& i) { i.SetSpeed(2), i.SetDirection(-90); }, 270, 2, 0, 2},
        {"direction 360", [](CInstance& i) { i.SetDirection(360); }, 0, 0, 0, 0},
        {"huge direction", [](CInstance& i) { i.SetDirection(1e30f); }, kAbout, 0, 0, 0},
        {"infinite direction", [](CInstance& i) { i.SetDirection(std::numeric_limits<float>::infinity()); },
         0, 0, 0, 0},
        {"no direction", [](CInstance& i) { i.SetDirection(std::nanf("")); }, 0, 0, 0, 0},
        {"speed along 180", [](CInstance& i) { i.SetDirection(180), i.SetSpeed(3); }, 180, 3, -3, 0},
        {"friction slows", [](CInstance& i) { i.SetHSpeed(3), i.friction = 1, i.ApplyFrictionGravity(); }, 0,
         2, 2, 0},
        {"friction never reverses",
         [](CInstance& i) { i.SetHSpeed(0.5f), i.friction = 2, i.ApplyFrictionGravity(); }, 0, 0, 0, 0},
        {"friction on a negative speed",
         [](CInstance& i) { i.SetSpeed(-3), i.friction = 1, i.ApplyFrictionGravity(); }, 0, -2, -2, 0},
        {"gravity pulls down", [](CInstance& i) { i.gravity = 0.5f, i.ApplyFrictionGravity(); }, 270, 0.5f, 0,
         0.5f},
        {"gravity adds to motion",
         [](CInstance& i) { i.SetHSpeed(1), i.gravity = 1, i.ApplyFrictionGravity(); }, 315, 1.41421f, 1, 1},
        {"add motion", [](CInstance& i) { i.AddMotion(90, 4); }, 90, 4, 0, -4},
    };
    for (const Case& c : cases)
    {
        CInstance i(0, 0, 100001, -1, false);
        c.act(i);
        // kAbout is 0, which other cases expect as an exact direction, so the case has to be
        // picked out by its name too. A float as large as 1e30 keeps no usable angle, so just the
        // range is checked.
        if (c.direction == kAbout && std::string(c.what) == "huge direction")
        {
            EXPECT_GE(i.direction, 0) << c.what;
            EXPECT_LT(i.direction, 360) << c.what;
        }
        else
            EXPECT_NEAR(i.direction, c.direction, 1e-3) << c.what;
        EXPECT_NEAR(i.speed, c.speed, 1e-4) << c.what;
        EXPECT_NEAR(i.hspeed, c.hspeed, 1e-4) << c.what;
        EXPECT_NEAR(i.vspeed, c.vspeed, 1e-4) << c.what;
        EXPECT_TRUE(i.bbox_dirty) << c.what;
    }
    CInstance exact(0, 0, 100001, -1, false);
    exact.SetHSpeed(3);
    exact.SetVSpeed(-4);
    // Compared exactly on purpose: a root that comes out a hair beside 5 would add up to a drift
    // over many frames.
    EXPECT_EQ(exact.speed, 5); // snapped onto the integer
}

TEST_F(InstanceTest, BoundingBoxes)
{
    LoadResources();
    struct Case
    {
        const char* what;
        std::function<void(CInstance&)> act;
        int32_t left, top, right, bottom;
    };
    // At rest the 4 by 4 sprite covers 10 - 1 = 9 to 9 + 3 = 12, both ends included. Doubled, the
    // origin counts twice: 10 - 2 = 8 to 8 + 7 = 15. A mask index replaces the sprite's shape
    // together with its origin, so sprite 1 starts at 10 itself.
    const Case cases[] = {
        {"at rest", [](CInstance&) {}, 9, 19, 12, 22},
        {"mirrored", [](CInstance& i) { i.SetImageXScale(-1); }, 6, 19, 11, 22},
        {"doubled", [](CInstance& i) { i.SetImageXScale(2), i.SetImageYScale(2); }, 8, 18, 15, 25},
        {"turned a quarter", [](CInstance& i) { i.SetImageAngle(90); }, 8, 17, 12, 21},
        {"moved", [](CInstance& i) { i.SetPosition(0, 0); }, -1, -1, 2, 2},
        {"mask from sprite 1", [](CInstance& i) { i.SetMaskIndex(1); }, 10, 20, 11, 21},
        {"no such sprite", [](CInstance& i) { i.SetSpriteIndex(2); }, -100000, -100000, -100000, -100000},
    };
    for (const Case& c : cases)
    {
        CInstance i(10, 20, 100001, 0, false);
        c.act(i);
        int32_t l, t, r, b;
        i.GetBoundingBox(&l, &t, &r, &b);
        EXPECT_EQ((std::vector<int32_t>{l, t, r, b}),
                  (std::vector<int32_t>{c.left, c.top, c.right, c.bottom}))
            << c.what;
        // Asking for the box recomputed it and cleared the mark that the setters had left.
        EXPECT_FALSE(i.bbox_dirty);
    }
    CInstance none(10, 20, 100001, 0, false);
    none.SetSpriteIndex(2);
    // -100000 marks a missing box and is not a place. An instance without a sprite must not be hit
    // there, nor by a rectangle that covers the point.
    EXPECT_FALSE(none.CollisionPoint(-100000, -100000, false));
    EXPECT_FALSE(none.CollisionRectangle(-200000, -200000, 0, 0, false));
}

TEST_F(InstanceTest, CollisionsUseTheMasks)
{
    LoadResources();
    // The L mask at (10, 20), origin (1, 1): column x = 9 solid, bottom row y = 22 solid.
    CInstance l(10, 20, 100001, 0, false);
    // The last argument asks for the exact shape; without it the bounding box decides.
    EXPECT_TRUE(l.CollisionPoint(9, 19, true));
    EXPECT_TRUE(l.precise); // taken from the sprite with the box
    EXPECT_TRUE(l.CollisionPoint(12, 22, true));
    EXPECT_FALSE(l.CollisionPoint(11, 20, true)); // inside the box, outside the mask
    EXPECT_TRUE(l.CollisionPoint(11, 20, false));
    EXPECT_FALSE(l.CollisionPoint(13, 20, false)); // right edge is exclusive past the box
    EXPECT_TRUE(l.CollisionRectangle(11, 19, 12, 21, false));
    EXPECT_FALSE(l.CollisionRectangle(12, 21, 11, 19, true)); // corners in any order; empty part of the mask
    // One row further down than the empty part, this rectangle reaches the solid row at y 22.
    EXPECT_TRUE(l.CollisionRectangle(11, 21, 12, 23, true));
    EXPECT_TRUE(l.CollisionLine(0, 22, 50, 22, true));
    EXPECT_FALSE(l.CollisionLine(10, 19, 12, 21, true));
    EXPECT_FALSE(l.CollisionLine(0, 30, 50, 30, false));
    EXPECT_TRUE(l.CollisionEllipse(8, 18, 13, 23, true));
    EXPECT_FALSE(l.CollisionEllipse(20, 20, 30, 30, false));

    // A small solid block touching the empty part of the L, then its solid part.
    CInstance s(11, 20, 100002, 1, false);
    EXPECT_TRUE(l.CollisionInstance(&s, false)); // boxes overlap
    // The block covers x 11 to 12 and y 20 to 21, which lies in the hollow of the L. One pixel
    // lower it touches the row at y 22.
    EXPECT_FALSE(l.CollisionInstance(&s, true)); // masks do not
    s.SetPosition(11, 21);
    EXPECT_TRUE(l.CollisionInstance(&s, true));
    EXPECT_TRUE(s.CollisionInstance(&l, true));
    EXPECT_FALSE(l.CollisionInstance(&l, true));
    s.SetPosition(30, 30);
    EXPECT_FALSE(l.CollisionInstance(&s, false));
    s.SetPosition(11, 21);
    Instance_SetDestroyed(&s, true);
    // The block is back where it was hit before, so the destroyed mark alone makes the difference.
    EXPECT_FALSE(l.CollisionInstance(&s, true));
    EXPECT_FALSE(s.CollisionPoint(11, 21, false));
}

TEST_F(InstanceTest, PathFollowing)
{
    LoadResources();
    CInstance i(5, 5, 100001, 0, false);
    // The arguments are the path, the speed, the scale, the orientation, whether to stay at the
    // present place, and what to do at the end. AdvancePath returns true in the step that reaches
    // an end.
    i.StartPath(0, 25, 1, 0, false, 0);
    EXPECT_EQ(i.path_index, 0);
    EXPECT_EQ(i.x, 0); // jumped to the path's start
    EXPECT_FALSE(i.AdvancePath());
    EXPECT_NEAR(i.x, 25, 1e-3);
    // Moving along a path leaves the instance's own speed at 0, so the two motions do not add up.
    EXPECT_EQ(i.speed, 0);
    for (int k = 0; k < 2; ++k) EXPECT_FALSE(i.AdvancePath());
    EXPECT_TRUE(i.AdvancePath()); // reached the far end and stopped there
    EXPECT_EQ(i.path_index, -1);
    EXPECT_NEAR(i.x, 100, 1e-3);

    CInstance back(0, 0, 100002, 0, false);
    back.StartPath(0, -60, 1, 0, false, 3);
    EXPECT_EQ(back.path_position, 1);
    EXPECT_FALSE(back.AdvancePath());
    EXPECT_TRUE(back.AdvancePath()); // past the start: turns round
    EXPECT_GT(back.path_speed, 0);
    // A negative speed starts at position 1. Two steps of 0.6 lead to -0.2, which turning round
    // reflects to 0.2.
    EXPECT_NEAR(back.path_position, 0.2, 1e-5);

    CInstance loop(0, 0, 100003, 0, false);
    loop.StartPath(0, -60, 1, 0, false, 1);
    loop.AdvancePath();
    EXPECT_TRUE(loop.AdvancePath());
    EXPECT_NEAR(loop.path_position, 0.8, 1e-5); // 1 plus the position reached

    CInstance rel(50, 50, 100004, 0, false);
    rel.StartPath(0, 10, 2, 90, true, 2);
    EXPECT_EQ(rel.path_xstart, 50);
    rel.AdvancePath(); // rotated a quarter and doubled: moves up
    EXPECT_NEAR(rel.x, 50, 1e-3);
    // The speed counts in pixels of the scaled path: 10 on a length of 200 is a position of 0.05,
    // so the instance moves 10 pixels and not 20.
    EXPECT_NEAR(rel.y, 40, 1e-3);

    // Actions above 3 stop as 0 does; a negative one does nothing, so the end is reached again.
    for (int32_t action : {0, 4, -1})
    {
        CInstance end(0, 0, 100006, 0, false);
        end.StartPath(0, 60, 1, 0, false, action);
        EXPECT_FALSE(end.AdvancePath()) << action;
        EXPECT_TRUE(end.AdvancePath()) << action;
        EXPECT_EQ(end.path_index, action < 0 ? 0 : -1) << action;
        EXPECT_EQ(end.AdvancePath(), action < 0) << action;
        EXPECT_NEAR(end.x, 100, 1e-3) << action;
    }

    CInstance bad(0, 0, 100005, 0, false);
    bad.StartPath(0, 10, -1, 0, false, 0);
    // A negative scale or an unknown path leaves the instance without a path, and advancing it
    // then does nothing.
    EXPECT_EQ(bad.path_index, -1);
    bad.StartPath(9, 10, 1, 0, false, 0);
    EXPECT_EQ(bad.path_index, -1);
    EXPECT_FALSE(bad.AdvancePath());
}

TEST_F(InstanceTest, SavedRecordKeepsEveryField)
{
    LoadResources();
    CInstance a(1.5f, 2.5f, 100007, 1, false);
    a.SetHSpeed(0.1f);
    a.image_blend = 0x123456;
    a.SetAlarm(4, 9);
    a.timeline_running = true;
    a.path_orientation = 33;
    ScriptValue v{VALUE_REAL, nullptr, 8};
    a.variables->Set(100003, 0, &v);
    CStream s;
    a.SaveToStream(&s);
    s.Seek(0, 0);
    // Starts out listed under object 0. Loading changes the object, so the instance has to leave
    // that list and join the one of object 1, or the counts below would be wrong. The original was
    // made outside the lists and is not counted.
    CInstance b(0, 0, 0, 0, true);
    b.LoadFromStream(&s);
    EXPECT_EQ(b.id, 100007);
    EXPECT_EQ(b.object_index, 1);
    EXPECT_EQ(b.object, Object_Lookup(1));
    EXPECT_EQ(Object_Lookup(1)->instances.count, 1);
    EXPECT_EQ(Object_Lookup(0)->instances.count, 0);
    EXPECT_EQ(b.hspeed, 0.1f);
    EXPECT_EQ(b.image_blend, 0x123456);
    EXPECT_EQ(b.GetAlarm(4), 9);
    EXPECT_TRUE(b.timeline_running);
    EXPECT_EQ(b.path_orientation, 33);
    EXPECT_EQ(b.bbox_left, a.bbox_left);
    EXPECT_FALSE(b.bbox_dirty);
    ASSERT_NE(b.variables->Find(100003), nullptr);
    EXPECT_EQ(b.variables->Find(100003)->value.real, 8);
}

TEST_F(InstanceTest, PhysicsFixtures)
{
    LoadResources();
    CObjectClass* o = Object_Lookup(0);
    CRoom room;
    CInstance i(0, 0, 100001, 0, false);
    EXPECT_FALSE(i.CreatePhysicsFixture(&room)); // the object uses no physics
    o->physics = true;
    EXPECT_FALSE(i.CreatePhysicsFixture(&room)); // the room has no world
    // The first number is the size of a pixel in metres, so the point at x 8 gives a radius of 8 *
    // 0.5 = 4.
    room.physics_world = new CPhysicsWorld(0.5, 30);
    int32_t before = g_PhysicsFixtures.count;
    o->physics_point_count = 2;
    o->physics_points =
        static_cast<ObjectPoint*>(MemoryManager::Alloc(2 * sizeof(ObjectPoint), __FILE__, __LINE__, true));
    o->physics_points[1].x = 8;
    i.CreatePhysicsFixture(&room);
    ASSERT_EQ(g_PhysicsFixtures.count, before + 1);
    EXPECT_EQ(g_PhysicsFixtures.last->item->radius, 4); // second point's x in metres
    o->physics_point_count = 1;
    // Keeps the expected error to the console, where the capture reads it. The option is global,
    // so it is set back to 1 below.
    g_GameOptions.displayErrors = 0;
    Code_Error_Reset();
    vl_test::ConsoleCapture cap;
    i.CreatePhysicsFixture(&room);
    EXPECT_TRUE(cap.Has("Corrupt shape data for obj_l\n")) << cap.Text();
    Code_Error_Reset();
    g_GameOptions.displayErrors = 1;
    // Instances made in the room, and those its definition places, get theirs too.
    o->physics_point_count = 2;
    before = g_PhysicsFixtures.count;
    room.CreateInstance(0, 0, 0);
    EXPECT_EQ(g_PhysicsFixtures.count, before + 1);
    CRoom running;
    RoomDefinition def;
    running.physics_world = new CPhysicsWorld(0.5, 30);
    def.instances.SetLength(1);
    def.instances[0] = RoomInstanceDef();
    def.instances[0].id = 100007;
    running.definition = &def;
    Room_CreateDefinedInstances(&running);
    EXPECT_EQ(g_PhysicsFixtures.count, before + 2);
    running.ClearInstances();
    // The definition is a local declared after the room, so it is destroyed first. Without this
    // the room's destructor would be left with a pointer to a dead object.
    running.definition = nullptr;
    room.ClearInstances();
    PhysicsFixture_ClearAll();
}

TEST_F(InstanceTest, DeleteAllLeavesRoomInstancesToTheRoom)
{
    World_DefineObject(0);
    CInstance* owned = World_CreateInstance(0, 0, 0);
    auto* loose = new CInstance(0, 0, 100900, 0, true);
    Instance_Add(loose);
    // Empties the id table as a whole, so the room's instance cannot be found by id any more
    // although it still exists and stays in its object's list.
    Instance_DeleteAll(); // deletes only the instance no room holds
    EXPECT_EQ(Instance_Find(owned->id), nullptr);
    EXPECT_EQ(Object_Lookup(0)->instances.count, 1);
    World_Clear(); // the room deletes its own: nothing is freed twice
    EXPECT_EQ(Object_Lookup(0)->instances.count, 0);
}
} // namespace

namespace
{
// An id may be entered more than once, and the oldest entry answers. The entries here are first,
// copy, first, and every removal by id takes away the oldest, so the answers run through them in
// that order.
TEST_F(InstanceTest, RepeatedIdsAnswerOldestFirstAndManyIdsStayFound)
{
    World_DefineObject(0);
    auto* first = new CInstance(0, 0, 100700, 0, true);
    auto* copy = new CInstance(0, 0, 100700, 0, true);
    Instance_Add(first);
    Instance_Add(copy);
    Instance_Add(first); // entered twice: Instance_DeleteAll must still delete it once
    EXPECT_EQ(Instance_Find(100700), first);
    Instance_Remove(100700);
    EXPECT_EQ(Instance_Find(100700), copy) << "the next oldest entry answers";
    Instance_Remove(100700);
    EXPECT_EQ(Instance_Find(100700), first);

    std::vector<CInstance*> many;
    // Enough ids to make the table hold far more than at the start; every seventh is then looked
    // up as a sample.
    for (int32_t k = 0; k < 5000; ++k) many.push_back(World_CreateInstance(0, 0, 0));
    for (int32_t k = 0; k < 5000; k += 7) EXPECT_EQ(Instance_Find(many[size_t(k)]->id), many[size_t(k)]);
    Instance_Add(copy);
    // The destructor has to remove the entry of this very instance. Removing by id alone would
    // take the oldest, first, and leave a pointer to freed memory behind.
    delete copy; // an entry behind the oldest: it must not stay behind dangling
    EXPECT_EQ(Instance_Find(100700), first);
    Instance_DeleteAll();
    // The id can still be read from the instance, because the room holds it until World_Clear.
    EXPECT_EQ(Instance_Find(many[0]->id), nullptr);
    World_Clear();
}
} // namespace
