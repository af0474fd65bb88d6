// The game script functions in a running room of 10 x 10 blocks.
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Motion.h"
#include "Files/Run/Run_Query.h"
#include "GameWorldFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace vl_test;

// The mover m is put in place anew for each case, because the call itself changes its position.
TEST_F(GameWorld, MoveWrapCarriesAcrossTheRoomOnlyPastTheMargin)
{
    // The room is 640 by 480. An instance further out than the margin is moved by the room size
    // plus twice the margin: -15 with margin 10 becomes -15 + 640 + 20 = 645. At -5 it is still
    // within the margin, and exactly 640 is not yet outside. The two switches count as true from
    // 0.5 upwards.
    struct Case
    {
        float x, y;
        double hor, vert, margin;
        float wx, wy;
    } cases[] = {
        {-1, 100, 1, 0, 0, 639, 100},        {641, 100, 1, 0, 0, 1, 100},    {640, 100, 1, 0, 0, 640, 100},
        {-1, 100, 0, 1, 0, -1, 100},         {-15, 100, 1, 0, 10, 645, 100}, {-5, 100, 1, 0, 10, -5, 100},
        {100, -1, 0, 1, 0, 100, 479},        {100, 490, 1, 1, 0, 100, 10},   {700, 500, 0.5, 0.5, 0, 60, 20},
        {700, 500, 0.49, 0.49, 0, 700, 500},
    };
    for (const Case& k : cases)
    {
        m->SetPosition(k.x, k.y);
        Self("move_wrap", {k.hor, k.vert, k.margin});
        EXPECT_FLOAT_EQ(m->x, k.wx) << k.x << "," << k.y << " margin " << k.margin;
        EXPECT_FLOAT_EQ(m->y, k.wy) << k.x << "," << k.y << " margin " << k.margin;
    }
}

TEST_F(GameWorld, PlaceSnappedAllowsAThousandthOfAPixel)
{
    // 48.0005 is 0.0005 away from a multiple of 16 and passes, while 48.002 is too far off. The
    // distance counts from either side, so 31.9995 passes as well. A step of zero or less leaves
    // that axis unchecked.
    struct Case
    {
        float x, y;
        double h, v;
        bool snapped;
    } cases[] = {{32, 48.0005f, 16, 16, true}, {32, 48.002f, 16, 16, false}, {33, 48, 16, 16, false},
                 {33, 48, 0, 16, true},        {33, 47, -4, 0, true},        {31.9995f, 0, 16, 1, true}};
    for (const Case& k : cases)
    {
        m->SetPosition(k.x, k.y);
        EXPECT_EQ(Self("place_snapped", {k.h, k.v}), k.snapped) << k.x << "," << k.y;
    }
}

TEST_F(GameWorld, DistanceToObjectMeasuresBetweenBoundingBoxes)
{
    // The mover's box is 100..109; the wall at 130 is 21 pixels to its right.
    struct Case
    {
        double obj;
        double distance;
    } cases[] = {
        {BLOCK_WALL, 21},
        {100002, 21},
        {100003, std::sqrt(191.0 * 191 + 191.0 * 191)},
        {BLOCK_MOVER, 91},
        {RUN_ALL_INSTANCES, 21},
        {-1, 1000000},
        {-2, 1000000},
        {-7, 1000000},
        {42, 1000000},
        {100001, 1000000},
        {199999, 1000000},
    };
    // The second wall is 300 - 109 = 191 pixels away on both axes, hence the diagonal. For its own
    // object the mover measures to the child at 91 pixels and not to itself. An id that finds
    // nothing gives 1000000.
    for (const Case& k : cases) EXPECT_NEAR(Self("distance_to_object", {k.obj}), k.distance, 1e-3) << k.obj;
    m->SetPosition(125, 95); // overlapping the wall
    EXPECT_EQ(Self("distance_to_object", {BLOCK_WALL}), 0);
    // The box now starts at x 125, so a point at x 100 on its top row is 25 pixels away, and a
    // point inside it is at distance 0.
    EXPECT_NEAR(Self("distance_to_point", {100, 95}), 25, 1e-6);
    EXPECT_EQ(Self("distance_to_point", {130, 100}), 0);
    // Without a calling instance: the far-away answer.
    EXPECT_EQ(Real("distance_to_object", {BLOCK_WALL}), 1000000);
}

TEST_F(GameWorld, InstanceFindCountsLivingInstancesInListOrder)
{
    // The second wall stays in the room's data but is marked as destroyed, so searches, counts and
    // existence checks must all pass over it.
    Instance_SetDestroyed(I(100003), true);
    struct Case
    {
        double obj, n;
        double id;
    } cases[] = {
        {BLOCK_WALL, 0, 100002}, {BLOCK_WALL, 1, -4}, {BLOCK_MOVER, 1, 100004}, {BLOCK_MOVER, 0.9, 100001},
        {100002, 0, 100002},     {100002, 1, -4},     {100003, 0, -4},          {-1, 0, -4},
        {BLOCK_MOVER, -1, -4},   {5, 0, -4}};
    // Counting starts at 0 and the fraction is dropped, so 0.9 still finds the first mover.
    // Children count for their parent object, an instance id matches only as number 0, and -4
    // means that nothing was found.
    for (const Case& k : cases) EXPECT_EQ(Real("instance_find", {k.obj, k.n}), k.id) << k.obj << " #" << k.n;
    // The first of the active list that is not destroyed.
    EXPECT_NE(Real("instance_find", {RUN_ALL_INSTANCES, 0}), -4);
    EXPECT_NE(Real("instance_find", {RUN_ALL_INSTANCES, 0}), 100003);

    EXPECT_EQ(Real("instance_exists", {-5}), 0);
    EXPECT_EQ(Real("instance_exists", {-1}), 0); // no calling instance
    EXPECT_EQ(Self("instance_exists", {-1}), 1);
    EXPECT_EQ(Self("instance_number", {-1}), 1);
    EXPECT_EQ(Real("instance_number", {-1}), 0);
    EXPECT_EQ(Real("instance_number", {BLOCK_WALL}), 1);
    EXPECT_EQ(Real("instance_number", {BLOCK_MOVER}), 2); // the child counts for its parent
    EXPECT_EQ(Real("instance_exists", {100003}), 0);
}

TEST_F(GameWorld, CollisionQueriesAndPlaces)
{
    // The last argument leaves out the caller. With 0 the same circle finds the mover itself.
    EXPECT_EQ(Self("collision_circle", {105, 105, 10, RUN_ALL_INSTANCES, 0, 1}), -4); // never the caller
    EXPECT_EQ(Self("collision_circle", {105, 105, 10, RUN_ALL_INSTANCES, 0, 0}), 100001);
    EXPECT_EQ(Self("collision_circle", {125, 105, 10, RUN_ALL_INSTANCES, 0, 1}), 100002);
    EXPECT_EQ(Self("collision_line", {0, 105, 200, 105, BLOCK_WALL, 1, 1}), 100002);
    EXPECT_EQ(Self("collision_rectangle", {290, 290, 295, 295, RUN_ALL_INSTANCES, 0, 0}), -4);
    // At x 125 the mover's box would reach 134 and overlap the wall at 130; at 115 it ends at 124
    // and the place is free.
    EXPECT_EQ(Self("place_free", {125, 100}), 0);
    EXPECT_EQ(Self("place_free", {115, 100}), 1);
    EXPECT_EQ(Self("place_meeting", {100, 195, BLOCK_MOVER}), 1); // the child
    EXPECT_EQ(Self("place_meeting", {100, 100, -1}), 0);          // never itself
    EXPECT_EQ(Self("instance_place", {125, 100, RUN_ALL_INSTANCES}), 100002);
    EXPECT_EQ(Real("instance_place", {125, 100, RUN_ALL_INSTANCES}), -4); // no caller
    // Without a caller there is no box to test, and the answer is 0 rather than free.
    EXPECT_EQ(Real("place_free", {125, 100}), 0);
    EXPECT_EQ(Real("position_empty", {135, 105}), 0);
    EXPECT_EQ(Real("position_empty", {155, 105}), 1);
    // A point query for -1 does find the caller, unlike place_meeting above.
    EXPECT_EQ(Self("position_meeting", {105, 105, -1}), 1);
    EXPECT_EQ(Real("instance_position", {305, 305, BLOCK_WALL}), 100003);
    EXPECT_EQ(Real("instance_nearest", {290, 290, BLOCK_WALL}), 100003);
    EXPECT_EQ(Real("instance_furthest", {290, 290, BLOCK_WALL}), 100002);
}

TEST_F(GameWorld, ActivationRegionsChooseInsideOrWhollyOutside)
{
    // Gives one sign for each instance from 100001 to 100005, in id order, with a minus for a
    // deactivated one.
    auto active = [&]
    {
        std::string s;
        for (int32_t id = 100001; id <= 100005; ++id) s += I(id)->deactivated ? '-' : '+';
        return s;
    };
    // With inside set, whatever touches the region is deactivated. Without it, only instances
    // wholly outside are: the quarter up to 200, 150 keeps the mover, the first wall and the
    // ghost, and drops the two that lie beyond it.
    struct Case
    {
        const char* what;
        double left, top, width, height, inside;
        const char* after;
    } cases[] = {
        {"inside a box round the mover", 90, 90, 30, 30, 1, "-++++"},
        {"a region touching the wall's left edge", 120, 90, 10, 10, 1, "+-+++"},
        {"outside the top-left quarter", 0, 0, 200, 150, 0, "++--+"},
        {"the ghost by its position", 40, 40, 10, 10, 1, "++++-"},
        {"the ghost just missed", 51, 40, 10, 10, 1, "+++++"},
    };
    for (const Case& k : cases)
    {
        Real("instance_deactivate_region", {k.left, k.top, k.width, k.height, k.inside, 0});
        EXPECT_EQ(active(), k.after) << k.what;
        // Everything has to be active again before the next case, because each expected string
        // assumes a full start.
        Real("instance_activate_all");
        EXPECT_EQ(active(), "+++++") << k.what;
    }
    // notme keeps the caller; the reverse region over the deactivated list.
    Real("instance_deactivate_region", {0, 0, 640, 480, 1, 1}, m);
    EXPECT_EQ(active(), "+----");
    // Deactivated instances are not counted for their object, even though a lookup by id still
    // finds them.
    EXPECT_EQ(Real("instance_number", {BLOCK_WALL}), 0);
    EXPECT_EQ(Real("instance_exists", {100002}), 1); // by id it is still found
    Real("instance_activate_region", {0, 0, 200, 150, 1});
    EXPECT_EQ(active(), "++--+");
    Real("instance_activate_object", {BLOCK_MOVER}); // the child too
    EXPECT_EQ(active(), "++-++");
    Real("instance_deactivate_object", {BLOCK_MOVER});
    EXPECT_EQ(active(), "-+--+");
    Real("instance_deactivate_all", {1}, m);
    Real("instance_activate_all");
    EXPECT_EQ(active(), "+++++");
    // After waking everything, no instance may be left behind in the list of deactivated ones.
    EXPECT_EQ(CurrentRoom->deactivated_list.count, 0);
}

TEST_F(GameWorld, CreatingCopyingAndChangingInstances)
{
    ConsoleCapture c;
    // New ids continue after those of the placed instances, the last of which is 100005.
    double id = Real("instance_create", {200, 200, BLOCK_WALL});
    ASSERT_GT(id, 100005);
    EXPECT_FLOAT_EQ(I(int32_t(id))->x, 200);
    EXPECT_TRUE(I(int32_t(id))->created);
    EXPECT_EQ(Real("instance_create", {200, 200, 9}), -1);
    EXPECT_EQ(LastError(), "Creating instance for non-existing object: 9");
    // Text is refused as a coordinate even when it spells a number.
    EXPECT_EQ(Real("instance_create", {"200", 200, BLOCK_WALL}), -1);
    EXPECT_EQ(LastError(), "instance_create( ) error: Illegal type");

    m->speed = 3;
    // The argument decides whether the copy counts as created: 0 leaves the flag unset and 1 sets
    // it. Other values, such as the speed, are carried over either way.
    double copy = Self("instance_copy", {0});
    CInstance* k = I(int32_t(copy));
    ASSERT_NE(k, nullptr);
    EXPECT_NE(k, m);
    EXPECT_EQ(k->object_index, BLOCK_MOVER);
    EXPECT_FLOAT_EQ(k->speed, 3);
    EXPECT_FALSE(k->created);
    EXPECT_TRUE(I(int32_t(Self("instance_copy", {1})))->created);
    EXPECT_EQ(Real("instance_copy", {1}), 0); // nothing to copy

    // The change happens in place, so m still points to the same instance and only its object
    // differs.
    Self("instance_change", {BLOCK_GHOST, 0});
    EXPECT_EQ(m->object_index, BLOCK_GHOST);
    // Destroying sets a mark and does not free the instance at once, which is why m can still be
    // read.
    Self("instance_destroy");
    EXPECT_TRUE(m->destroyed);
    Real("position_destroy", {305, 305});
    EXPECT_TRUE(I(100003)->destroyed);
}

TEST_F(GameWorld, RoomsNextAndPreviousAreMinusOneAtTheEnds)
{
    EXPECT_EQ(Real("room_next", {0}), 1);
    EXPECT_EQ(Real("room_next", {1}), -1);
    EXPECT_EQ(Real("room_previous", {1}), 0);
    EXPECT_EQ(Real("room_previous", {0}), -1);
    EXPECT_EQ(Real("room_next", {7}), -1);
    // Clearing the request first makes sure that the 1 below comes from this call, which only
    // records the wanted room.
    RoomChangeRequest = ROOM_CHANGE_NONE;
    Real("room_goto_next");
    EXPECT_EQ(RoomChangeRequest, 1);
}

TEST_F(GameWorld, PlannersWriteIntoExistingPathsOnly)
{
    int32_t path = Path_Add();
    EXPECT_EQ(Self("mp_linear_path", {path + 1, 200, 100, 5, 0}), 0);
    EXPECT_EQ(LastError(), "Trying to assign to a non-existing path.");
    // From y 100 to 130 in steps of 10 the path gets four points, at 100, 110, 120 and 130.
    EXPECT_EQ(Self("mp_linear_path", {path, 100, 130, 10, 0}), 1);
    EXPECT_EQ(Path_Data(path)->count, 4);
    // The answer is 0 because the goal is not reached yet, although the mover did advance by one
    // step.
    EXPECT_EQ(Self("mp_linear_step_object", {200, 100, 10, BLOCK_WALL}), 0);
    EXPECT_FLOAT_EQ(m->x, 110);
    // The grid forwards with rounded arguments; an id of no grid does nothing.
    double g = Real("mp_grid_create", {0, 0, 20.4, 15, 32, 32});
    // The 20.4 columns are rounded to 20. With cells of 32 pixels the wall at 130, 100 lies in
    // column 4, row 3, and the one at 300, 300 in column 9, row 9.
    Real("mp_grid_add_instances", {g, BLOCK_WALL, 0});
    EXPECT_EQ(Motion_Grid(int32_t(g))->Cell(4, 3), -1); // the wall at (130, 100)
    EXPECT_EQ(Motion_Grid(int32_t(g))->Cell(9, 9), -1); // the wall at (300, 300)
    EXPECT_EQ(Real("mp_grid_path", {g, path, 16, 16, 620.4, 16, 1}), 1);
    // Going along the top row from column 0 to column 19 crosses 20 cells, with one point for
    // each.
    EXPECT_EQ(Path_Data(path)->count, 20);
    EXPECT_EQ(Real("mp_grid_path", {g + 1, path, 16, 16, 620, 16, 1}), 0);
    EXPECT_EQ(Real("mp_grid_path", {g, path + 1, 16, 16, 620, 16, 1}), 0);
    EXPECT_EQ(LastError(), "Trying to assign to a non-existing path.");
    Real("mp_grid_destroy", {g});
    EXPECT_EQ(Motion_Grid(int32_t(g)), nullptr);
    // Without a calling instance the planners answer false and move nothing.
    EXPECT_EQ(Real("mp_potential_step", {200, 100, 10, 0}), 0);
}
} // namespace
