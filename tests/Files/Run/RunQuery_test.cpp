/*
 * Tests how instances are looked up by place, object or id, and how they are moved, created,
 * changed and destroyed. SetUp builds a small game file in memory, loads it and starts its room,
 * so the tests run on real instances and events. Most tests list their cases in a table and
 * compare ids or end positions, using the ball as the instance that asks or moves. Blocks are 10
 * pixels wide with inclusive edges, so a ball at x = 40 just touches a wall at 50 without
 * overlapping it. Changes to an instance last until TearDown, so the order of steps within a test
 * matters.
 */
#include "Files/Base/ByteReader.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Query.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/ConsoleCapture.h"
#include "support/EventGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using vl_test::ConsoleCapture;

namespace
{
// Makes a one-frame sprite whose box and mask fill the whole image. The right and bottom edges are
// inclusive, hence w - 1 and h - 1. The frame "p0" has to match the label of the texture page made
// in SetUp.
vl_test::SpriteDesc Block(const std::string& name, int32_t w, int32_t h)
{
    vl_test::SpriteDesc d;
    d.name = name;
    d.width = w;
    d.height = h;
    d.right = w - 1;
    d.bottom = h - 1;
    d.precise = 0;
    d.frames = {"p0"};
    d.masks = {std::vector<std::string>(h, std::string(w, '#'))};
    return d;
}

// Lets event code destroy the instance it runs on. In the ball's destroy event this re-enters
// Run_InstanceDestroy while the first call is still at work.
void DestroySelf(ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue*)
{
    Run_InstanceDestroy(self);
}

// A room of 640 x 480 with 10 x 10 blocks: solid wall A (100001) at (50, 0),
// wall B (100002, not solid) at (50, 40), a ball (100003, object 1) at (0, 0),
// a child of the ball's object (100004, object 2) at (100, 0). Object 3 has a
// sprite 32 wide. The ball's object prints its create and destroy events; its
// destroy event destroys the instance again.
class RunQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        Run_InitGlobals();
        // Registered before the game is built and prepared, because the ball's destroy event calls
        // it by name.
        Code_Function_Add("destroy_self", &DestroySelf, 0);
        vl_test::EventGame g;
        g.resources = [](vl_test::GameFileBuilder& b)
        {
            vl_test::TexturePageDesc page;
            page.label = "p0";
            b.TexturePages({page});
            // The order gives the sprite indexes used below: 0 for the block and 1 for the wide
            // one.
            b.Sprites({Block("spr_block", 10, 10), Block("spr_wide", 32, 4)});
        };
        vl_test::ObjectDesc wall = vl_test::EventObject("wall", {});
        wall.sprite = 0;
        // Event (0, 0) is the create event and (1, 0) the destroy event. Each prints a word the
        // tests can count.
        vl_test::ObjectDesc ball = vl_test::EventObject(
            "ball", {g.Event(0, 0, "> created"), g.Event(1, 0, "> destroyed|destroy_self")});
        ball.sprite = 0;
        vl_test::ObjectDesc child = vl_test::EventObject("child", {});
        child.sprite = 0;
        // The parent is given by object index, and 1 is the ball. The child thereby inherits the
        // ball's events and is found and counted as a ball too.
        child.parent = 1;
        vl_test::ObjectDesc ship = vl_test::EventObject("ship", {});
        ship.sprite = 1;
        auto at = [](int32_t object, int32_t id, int32_t x, int32_t y)
        {
            vl_test::RoomInstanceDesc i = vl_test::Placed(object, id);
            i.x = x, i.y = y;
            return i;
        };
        vl_test::RoomDesc room = vl_test::EventRoom(
            "rm", {at(0, 100001, 50, 0), at(0, 100002, 50, 40), at(1, 100003, 0, 0), at(2, 100004, 100, 0)});
        // The position in this list is the object's index, which the room's instances and the
        // parent above refer to.
        m_Bytes = g.Build({wall, ball, child, ship}, {room}, {0});
        ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
        // The chain stops at the first failure, so chunks are processed only after the headers
        // were read, and objects prepared only after their data is loaded.
        ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
        Run_Start();
        ASSERT_NE(CurrentRoom, nullptr);
        // Set on the running instance, not on the object, so wall B stays passable although both
        // walls share object 0.
        Instance_Find(100001)->solid = true;
    }
    void TearDown() override
    {
        EndGame();
        Game_Reset();
    }
    static CInstance* I(int32_t id) { return Instance_Find(id); }
    // Turns "nothing found" into -1, so a table can list hits and misses in one column and a
    // failure prints an id.
    static int32_t Id(const CInstance* i) { return i ? i->id : -1; }
    // The reader in SetUp points into these bytes. As a member they outlive SetUp and the running
    // game.
    std::vector<uint8_t> m_Bytes;
};

TEST_F(RunQuery, ShapeQueriesFindTheFirstInstanceTheObjectArgumentPicks)
{
    CInstance* ball = I(100003);
    // The queries run while the table is being built, so all of them see the room before the first
    // check. The last argument of the collision queries leaves out the asking instance: (5, 5) is
    // on the ball, which is found by its own id only when that argument is false.
    struct Case
    {
        const char* what;
        CInstance* found;
        int32_t id;
    } cases[] = {
        {"point on wall A, all", Run_CollisionPoint(ball, 55, 5, RUN_ALL_INSTANCES, false, false), 100001},
        {"point on wall B, object 0", Run_CollisionPoint(ball, 55, 45, 0, false, false), 100002},
        {"a parent finds its child", Run_CollisionPoint(ball, 105, 5, 1, true, false), 100004},
        {"the child's own object", Run_CollisionPoint(ball, 105, 5, 2, true, false), 100004},
        {"the wrong object", Run_CollisionPoint(ball, 105, 5, 0, true, false), -1},
        {"not self, all", Run_CollisionPoint(ball, 5, 5, RUN_ALL_INSTANCES, true, true), -1},
        {"not self, own id", Run_CollisionPoint(ball, 5, 5, 100003, true, true), -1},
        {"own id", Run_CollisionPoint(ball, 5, 5, 100003, true, false), 100003},
        {"an id that misses", Run_CollisionPoint(ball, 5, 5, 100001, true, false), -1},
        {"no such object", Run_CollisionPoint(ball, 5, 5, 99, true, false), -1},
        {"object -1", Run_CollisionPoint(ball, 5, 5, -1, true, false), -1},
        {"rectangle over both walls: list order", Run_CollisionRectangle(ball, 40, 0, 60, 50, 0, true, false),
         100001},
        {"line through wall B", Run_CollisionLine(ball, 0, 45, 200, 45, RUN_ALL_INSTANCES, true, false),
         100002},
        {"ellipse beside everything", Run_CollisionEllipse(ball, 200, 200, 220, 220, -3, true, false), -1},
        {"ellipse over the child", Run_CollisionEllipse(ball, 95, 0, 115, 10, -3, true, false), 100004},
        {"instance_position", Run_InstancePosition(55, 45, RUN_ALL_INSTANCES), 100002},
    };
    for (const Case& c : cases) EXPECT_EQ(Id(c.found), c.id) << c.what;
    EXPECT_TRUE(Run_PositionMeeting(105, 5, 2));
    EXPECT_FALSE(Run_PositionMeeting(300, 300, RUN_ALL_INSTANCES));

    // The instance can still be looked up by id until it is removed, but the queries must already
    // pass over it, both by id and among all instances.
    Instance_SetDestroyed(I(100002), true);
    EXPECT_EQ(Run_CollisionPoint(ball, 55, 45, 100002, false, false), nullptr)
        << "destroyed, not yet removed";
    EXPECT_EQ(Run_CollisionPoint(ball, 55, 45, RUN_ALL_INSTANCES, false, false), nullptr);
}

TEST_F(RunQuery, CountsNearestAndFurthest)
{
    // Object 1 counts the ball and its child, object 2 the child alone. An instance id counts as
    // one if it exists, and unknown ids or objects count as none.
    struct Count
    {
        int32_t object, n;
    } counts[] = {{RUN_ALL_INSTANCES, 4}, {0, 2}, {1, 2}, {2, 1}, {100002, 1}, {100999, 0}, {99, 0}, {-1, 0}};
    for (const Count& c : counts) EXPECT_EQ(Run_InstanceNumber(c.object), c.n) << c.object;
    Instance_SetDestroyed(I(100002), true);
    EXPECT_EQ(Run_InstanceNumber(100002), 0);
    EXPECT_EQ(Run_InstanceNumber(0), 1);
    // Wall B is brought back because the cases below expect to find it.
    I(100002)->destroyed = false;

    // Distance is measured to an instance's position, not to its box: (25, 20) is equally far from
    // (50, 0) and (50, 40), so the first wall wins. The child at x = 100 is exactly 10000 from
    // 10100 and so is not found, but from 9999 it is 9899 away and is. The furthest search must
    // accept a distance of 0.
    struct Case
    {
        const char* what;
        CInstance* found;
        int32_t id;
    } cases[] = {
        {"nearest to the origin", Run_InstanceNearest(0, 0, RUN_ALL_INSTANCES), 100003},
        {"a tie keeps the first met", Run_InstanceNearest(25, 20, 0), 100001},
        {"nearest of the walls", Run_InstanceNearest(60, 50, 0), 100002},
        {"10,000 pixels or farther is never nearest", Run_InstanceNearest(10100, 0, RUN_ALL_INSTANCES), -1},
        {"nearer than 10,000 pixels", Run_InstanceNearest(9999, 0, RUN_ALL_INSTANCES), 100004},
        {"an instance id gives nothing", Run_InstanceNearest(0, 0, 100003), -1},
        {"furthest from the origin", Run_InstanceFurthest(0, 0, RUN_ALL_INSTANCES), 100004},
        {"furthest of one standing on the point", Run_InstanceFurthest(100, 0, 2), 100004},
        {"furthest of no object", Run_InstanceFurthest(0, 0, 99), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Id(c.found), c.id) << c.what;
}

TEST_F(RunQuery, PlaceTestsMoveTheInstanceOnlyForTheTest)
{
    CInstance* ball = I(100003);
    // At x = 45 the ball would cover 45 to 54 and overlap wall A from 50 on. Run_PlaceFree looks
    // at solid instances only, Run_PlaceEmpty at all of them.
    EXPECT_FALSE(Run_PlaceFree(ball, 45, 0)) << "wall A is solid";
    EXPECT_TRUE(Run_PlaceFree(ball, 45, 40)) << "wall B is not";
    EXPECT_FALSE(Run_PlaceEmpty(ball, 45, 40));
    EXPECT_TRUE(Run_PlaceEmpty(ball, 300, 300));
    EXPECT_TRUE(Run_PlaceEmpty(ball, 0, 0)) << "an instance never meets itself";
    EXPECT_EQ(Id(Run_InstancePlace(ball, 45, 40, RUN_ALL_INSTANCES)), 100002);
    // The child at x = 100 is met through its parent's object 1.
    EXPECT_EQ(Id(Run_InstancePlace(ball, 95, 0, 1)), 100004);
    EXPECT_EQ(Id(Run_InstancePlace(ball, 45, 40, 100001)), -1);
    // Here the object comes before the coordinates, unlike in Run_InstancePlace: object 0 at (45,
    // 0).
    EXPECT_TRUE(Run_PlaceMeeting(ball, 0, 45, 0));
    EXPECT_FALSE(Run_PlaceMeeting(ball, 99, 45, 0));
    EXPECT_EQ(ball->x, 0);
    EXPECT_EQ(ball->y, 0);
    int32_t l, t, r, b;
    // Restoring x and y is not enough: a box left at the tested place would upset later queries.
    ball->GetBoundingBox(&l, &t, &r, &b);
    EXPECT_EQ(l, 0) << "the box follows the instance back";
}

TEST_F(RunQuery, MovingToContactAndOutOfACollision)
{
    CInstance* ball = I(100003);
    // The move goes one pixel at a time and stops before the step that would overlap, so from 0 it
    // ends at 40. Distances of 0 and below mean the default limit. Halves round to the even
    // number, so 2.5 gives 2 steps and 3.5 gives 4.
    struct Case
    {
        const char* what;
        float x, y, direction, distance;
        int32_t all;
        float endX;
    } contacts[] = {
        {"unlimited up to the solid wall", 0, 0, 0, 0, 0, 40},
        {"-1 is unlimited too", 0, 0, 0, -1, 0, 40},
        {"2.5 rounds to 2 steps", 0, 0, 0, 2.5f, 0, 2},
        {"3.5 rounds to 4 steps", 0, 0, 0, 3.5f, 0, 4},
        {"a blocked start stays", 45, 0, 0, 0, 0, 45},
        {"the wall that is not solid blocks all", 0, 40, 0, 0, 1, 40},
        {"and not the solid set", 0, 40, 0, 20, 0, 20},
    };
    for (const Case& c : contacts)
    {
        ball->SetPosition(c.x, c.y);
        Run_MoveContact(ball, c.direction, c.distance, c.all);
        EXPECT_FLOAT_EQ(ball->x, c.endX) << c.what;
        EXPECT_FLOAT_EQ(ball->y, c.y) << c.what;
    }

    ball->SetPosition(45, 0);
    // A failed attempt keeps the distance it covered, so the next call starts from 43 and needs
    // only three more steps.
    EXPECT_FALSE(Run_MoveOutside(ball, 180, 2, 0)) << "two steps do not get out";
    EXPECT_FLOAT_EQ(ball->x, 43);
    EXPECT_TRUE(Run_MoveOutside(ball, 180, 0, 0));
    EXPECT_FLOAT_EQ(ball->x, 40);
    ball->SetPosition(0, 100);
    EXPECT_TRUE(Run_MoveOutside(ball, 90, 0, 1)) << "a free start is out at once";
    EXPECT_FLOAT_EQ(ball->y, 100);
}

// Nothing stands in the ball's way along y = 200, so a move runs its whole step count:
// long ordinary moves keep every step, hostile distances stop at the cap (or the default).
TEST_F(RunQuery, MovingToContactOverOpenGroundStopsAtTheStepCap)
{
    CInstance* ball = I(100003);
    const float inf = std::numeric_limits<float>::infinity();
    // The cap is 100000 steps, and 99999.6 is rounded up to it. Minus infinity and NaN fall back
    // to the default of 1000. One-pixel steps stay exact in a float at this range, so the end
    // positions can be compared directly.
    struct Case
    {
        float distance, endX;
    } cases[] = {
        {640, 640},    {99999.6f, 100000}, {100000, 100000},      {1e30f, 100000},
        {inf, 100000}, {-inf, 1000},       {std::nanf(""), 1000},
    };
    for (const Case& c : cases)
    {
        ball->SetPosition(0, 200);
        Run_MoveContact(ball, 0, c.distance, 1);
        EXPECT_FLOAT_EQ(ball->x, c.endX) << c.distance;
        EXPECT_FLOAT_EQ(ball->y, 200) << c.distance;
    }
    // Out of the wall at once whatever the bound; a NaN bound is the default one.
    for (float distance : {inf, std::nanf("")})
    {
        ball->SetPosition(45, 0);
        // Five steps from 45 to 40 are enough, so the call returns long before any bound matters.
        EXPECT_TRUE(Run_MoveOutside(ball, 180, distance, 0)) << distance;
        EXPECT_FLOAT_EQ(ball->x, 40) << distance;
    }
}

TEST_F(RunQuery, BouncingNegatesTheBlockedComponents)
{
    CInstance* ball = I(100003);
    // Each component is tried alone, and if neither is blocked, both together. From (40, 30) the
    // places (45, 30) and (40, 35) are free and only (45, 35) meets wall B, so both components are
    // negated. In the first row only the horizontal move is blocked, so vspeed keeps its 2.
    struct Case
    {
        const char* what;
        float x, y, hspeed, vspeed, endH, endV;
    } cases[] = {
        {"into the wall", 40, 0, 5, 2, -5, 2},
        {"into the wall and down into wall B", 40, 30, 5, 5, -5, -5},
        {"only the diagonal is blocked", 40, 10, 5, -5, -5, 5},
        {"nothing blocked", 0, 100, 5, 5, 5, 5},
        {"from below", 50, 10, 0, -3, 0, 3},
    };
    for (const Case& c : cases)
    {
        ball->SetPosition(c.x, c.y);
        // The case's text decides whether wall B is solid, so rewording "wall B" in the table
        // changes what is tested.
        I(100002)->solid = std::string(c.what).find("wall B") != std::string::npos;
        ball->SetHSpeed(c.hspeed);
        ball->SetVSpeed(c.vspeed);
        Run_MoveBounce(ball, false, 0);
        EXPECT_FLOAT_EQ(ball->hspeed, c.endH) << c.what;
        EXPECT_FLOAT_EQ(ball->vspeed, c.endV) << c.what;
    }
    I(100002)->solid = false;

    // Advanced, from inside the wall with free room on both sides of the way back: reversed.
    ball->SetPosition(45, 0);
    // The previous position is set by hand, as no game step runs here to record it. At x = 30 the
    // ball is clear of the wall, and the bounce moves it back there before it turns.
    ball->xprevious = 30;
    ball->yprevious = 0;
    ball->SetSpeed(5);
    ball->SetDirection(0);
    Run_MoveBounce(ball, true, 0);
    EXPECT_FLOAT_EQ(ball->x, 30);
    EXPECT_FLOAT_EQ(ball->direction, 180);
    // Nothing in the way: nothing changes.
    ball->SetPosition(0, 200);
    ball->SetDirection(30);
    Run_MoveBounce(ball, true, 0);
    EXPECT_FLOAT_EQ(ball->direction, 30);
}

TEST_F(RunQuery, SnappingWrappingAndHeadingForAPoint)
{
    CInstance* ball = I(100003);
    // The position is divided by the grid size, rounded with halves going to the even number, and
    // multiplied back: 35 / 10 = 3.5 gives 40, -25 / 10 = -2.5 gives -20 and 14 / 4 = 3.5 gives
    // 16. A size of 0 or less leaves that axis alone.
    struct Snap
    {
        float x, y, h, v, endX, endY;
    } snaps[] = {
        {25, 7, 10, 0, 20, 7}, // 2.5 rounds to 2
        {35, 7, 10, -1, 40, 7},
        {-25, 14, 10, 4, -20, 16},
        {13, 13, 0, 0, 13, 13},
    };
    for (const Snap& s : snaps)
    {
        ball->SetPosition(s.x, s.y);
        Run_MoveSnap(ball, s.h, s.v);
        EXPECT_FLOAT_EQ(ball->x, s.endX) << s.x;
        EXPECT_FLOAT_EQ(ball->y, s.endY) << s.y;
    }

    CInstance* ship = Run_InstanceCreate(3, -1, 10);
    ASSERT_NE(ship, nullptr);
    // The scale doubles the 32-pixel sprite to 64, which shows that wrapping uses the scaled
    // width.
    ship->SetImageXScale(2);
    // Leaving on the left gives 640 - 1 + 64 = 703, and leaving on the right 650 - 640 - 64 = -54.
    // Upward the sprite height of 4 gives 480 - 2 + 4 = 482. An axis wraps only while the instance
    // moves further outward, or it would jump back on the next step.
    struct Wrap
    {
        const char* what;
        float x, y, hspeed, vspeed;
        bool h, v;
        float endX, endY;
    } wraps[] = {
        {"left past 0: room + x + sprite width", -1, 10, -1, 0, true, false, 703, 10},
        {"right past the room", 650, 10, 1, 0, true, false, -54, 10},
        {"moving away from the edge stays", -1, 10, 1, 0, true, true, -1, 10},
        {"up past 0", 5, -2, 0, -1, false, true, 5, 482},
        {"horizontal only", 5, -2, 0, -1, true, false, 5, -2},
    };
    for (const Wrap& w : wraps)
    {
        ship->SetPosition(w.x, w.y);
        ship->SetHSpeed(w.hspeed);
        ship->SetVSpeed(w.vspeed);
        Run_MoveWrap(ship, w.h, w.v);
        EXPECT_FLOAT_EQ(ship->x, w.endX) << w.what;
        EXPECT_FLOAT_EQ(ship->y, w.endY) << w.what;
    }

    ball->SetPosition(0, 0);
    // The offset (3, -4) is 5 long, so a speed of 10 doubles it to (6, -8).
    Run_MoveTowardsPoint(ball, 3, -4, 10);
    EXPECT_FLOAT_EQ(ball->hspeed, 6);
    EXPECT_FLOAT_EQ(ball->vspeed, -8);
    EXPECT_FLOAT_EQ(ball->speed, 10);
}

TEST_F(RunQuery, CreatingDestroyingAndChangingInstances)
{
    // The capture starts after SetUp, so the events of the room's own instances are not in the
    // text.
    ConsoleCapture c;
    CInstance* made = Run_InstanceCreate(1, 300, 300);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->created);
    EXPECT_EQ(Run_InstanceNumber(1), 3);

    // The destroy event destroys its own instance again: it runs once, and a second destroy does nothing.
    Run_InstanceDestroy(made);
    EXPECT_TRUE(made->destroyed);
    Run_InstanceDestroy(made);
    EXPECT_EQ(vl_test::Said(c.Text()), (std::vector<std::string>{"created", "destroyed"}));

    // Destroying by position: the child at its point runs the destroy event it inherits, once.
    Run_PositionDestroy(105, 5);
    // The destroyed child is no longer found at this point, so the second call prints nothing.
    Run_PositionDestroy(105, 5);
    EXPECT_TRUE(I(100004)->destroyed);
    EXPECT_FALSE(I(100001)->destroyed);
    EXPECT_EQ(vl_test::Said(c.Text()), (std::vector<std::string>{"created", "destroyed", "destroyed"}));

    // Changing: wall B becomes a ball, running the ball's events when asked.
    CInstance* b = I(100002);
    Run_InstanceChange(b, 1, true);
    EXPECT_EQ(b->object_index, 1);
    EXPECT_EQ(Run_InstanceNumber(1), 2) << "the ball and the changed wall";
    // Both carry the same stamp, so it tells when an instance was made but is not unique to one.
    EXPECT_EQ(b->creation_stamp, Run_InstanceCreate(0, 500, 500)->creation_stamp)
        << "stamped as a new instance";
    Run_PositionChange(5, 5, 3, false);
    EXPECT_EQ(I(100003)->object_index, 3);
    // The change also takes over the new object's sprite, index 1 for the ship.
    EXPECT_EQ(I(100003)->sprite_index, 1);

    // Remembers the text so far, so that only the messages printed after this point are searched.
    const std::string before = c.Text();
    EXPECT_EQ(Run_InstanceCreate(42, 0, 0), nullptr);
    Run_InstanceChange(b, 42, true);
    Run_PositionChange(5, 5, 42, false);
    Run_InstanceSetSprite(b, 7);
    const std::string errors = c.Text().substr(before.size());
    for (const char* text :
         {"Creating instance for non-existing object: 42", "Asking to change into non-existing object: 42",
          "Setting instance to non-existing sprite: 7"})
        EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
    // The refused change leaves the instance as it was, still a ball that can take a valid sprite
    // next.
    EXPECT_EQ(b->object_index, 1);
    Run_InstanceSetSprite(b, 1);
    EXPECT_EQ(b->sprite_index, 1);
    EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_NONE) << "none of these errors is fatal";
}
} // namespace
