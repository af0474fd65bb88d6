// The physics functions of game code against a running room with a world:
// units, flags that count from above a half, instance arguments and the errors.
#include "Files/Function/FunctionFixture.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"

#include <box2d/box2d.h>

#include <memory>

namespace
{
// Gives each test a running room without a physics world, so that a test creates the world itself
// and can also try the calls that must fail before that.
class PhysicsFunctions : public vl_test::FunctionTest
{
protected:
    // Owned by the fixture, while CurrentRoom is a plain pointer to it.
    std::unique_ptr<CRoom> room;
    void SetUp() override
    {
        FunctionTest::SetUp();
        Function_Physics_Init();
        Run_InstallPhysicsHooks();
        room = std::make_unique<CRoom>();
        room->speed = 30;
        CurrentRoom = room.get();
        Instance_LastId = 100000; // game instance ids, as after loading
        // Defines objects 0 to 2, which the tests use for their instances.
        for (int32_t o = 0; o < 3; ++o) World_DefineObject(o);
    }
    void TearDown() override
    {
        // Cleared before the room is destroyed, so the global does not point at a deleted room
        // while the rest is torn down.
        CurrentRoom = nullptr;
        room.reset();
        FunctionTest::TearDown();
    }
    // A fixture with a box shape of the given half extents in pixels.
    double Box(double hw, double hh, double density)
    {
        double f = Real("physics_fixture_create");
        Real("physics_fixture_set_box_shape", {f, hw, hh});
        Real("physics_fixture_set_density", {f, density});
        return f;
    }
};
} // namespace

// Follows the order that game code has to keep: a room first, then a world, then settings on that
// world. The first two failures leave out one of these steps each.
TEST_F(PhysicsFunctions, WorldCreationNeedsARoomAndTakesTheScale)
{
    CurrentRoom = nullptr;
    Real("physics_world_create", {0.1});
    EXPECT_NE(LastError().find("No room is available to create a physics world for"), std::string::npos);
    CurrentRoom = room.get();
    Real("physics_world_gravity", {0, 5});
    EXPECT_NE(LastError().find("The current room does not have a physics world representation"),
              std::string::npos);
    Real("physics_world_create", {0.1});
    ASSERT_NE(room->physics_world, nullptr);
    EXPECT_DOUBLE_EQ(room->physics_world->scale, 0.1);
    // Sets a rate other than the room's, so that the second creation shows its source: the new
    // world takes 45 from the room's speed and keeps nothing of the 60.
    Real("physics_world_update_speed", {60});
    room->speed = 45;
    Real("physics_world_create", {0.05});
    EXPECT_DOUBLE_EQ(room->physics_world->scale, 0.05);
    EXPECT_EQ(room->physics_world->updateSpeed, 45);
    // A scale of 0 is refused before the old world is given up, so 0.05 is still in force
    // afterwards.
    Real("physics_world_create", {0});
    EXPECT_NE(LastError(), "");
    EXPECT_DOUBLE_EQ(room->physics_world->scale, 0.05);
    Real("physics_pause_enable", {0.51});
    EXPECT_TRUE(room->physics_world->paused);
    // Exactly 0.5 counts as false and 0.51 as true, so a half is not enough to switch a flag on.
    Real("physics_pause_enable", {0.5});
    EXPECT_FALSE(room->physics_world->paused);
}

TEST_F(PhysicsFunctions, FixturesBindInMetresToTheirTargets)
{
    Real("physics_world_create", {0.1});
    CInstance* a = room->CreateInstance(100, 50, 0);
    CInstance* b = room->CreateInstance(300, 50, 1);
    double f = Box(10, 20, 1);
    Real("physics_fixture_set_sensor", {f, 0.5});
    EXPECT_FALSE(PhysicsFixture_Find(int32_t(f))->sensor);
    Real("physics_fixture_set_sensor", {f, 0.51});
    EXPECT_TRUE(PhysicsFixture_Find(int32_t(f))->sensor);
    // The half width of 10 pixels is stored in metres: 10 * 0.1 = 1.
    EXPECT_DOUBLE_EQ(PhysicsFixture_Find(int32_t(f))->halfWidth, 1.0);
    Real("physics_fixture_bind", {f, -3}); // every active instance, whatever its object
    ASSERT_NE(a->physics_body, nullptr);
    ASSERT_NE(b->physics_body, nullptr);
    double x, y;
    b->physics_body->GetPosition(&x, &y);
    // The body sits at the instance's position times the scale: 300 * 0.1 = 30. The tolerance
    // allows for single precision.
    EXPECT_NEAR(x, 30, 1e-5);
    // The density of 1 given to Box makes the body dynamic.
    EXPECT_TRUE(a->physics_body->IsDynamic());
    Real("physics_fixture_bind", {f, 123456});
    EXPECT_NE(LastError().find("  is not valid."), std::string::npos);
    Real("physics_fixture_set_density", {99, 1});
    EXPECT_NE(LastError().find("The physics fixture does not exist"), std::string::npos);
    // An anticlockwise third point is refused with the polygon message.
    double p = Real("physics_fixture_create");
    Real("physics_fixture_set_polygon_shape", {p});
    // The first two points form an edge without a turn, so the direction can be judged from the
    // third. With y pointing down, going down and then right turns anticlockwise.
    Real("physics_fixture_add_point", {p, 0, 0});
    Real("physics_fixture_add_point", {p, 0, 10});
    Real("physics_fixture_add_point", {p, 10, 10});
    EXPECT_NE(LastError().find("The fixture must be a polygon shape"), std::string::npos);
    // Forces need a body; the overlap test names a missing id.
    CInstance* plain = room->CreateInstance(0, 0, 2);
    Real("physics_apply_force", {0, 0, 1, 1}, plain);
    EXPECT_NE(LastError().find("The instance does not have an associated physics representation"),
              std::string::npos);
    // The unknown id gives 0 together with a report, whereas the plain miss further down gives 0
    // alone.
    EXPECT_EQ(Real("physics_test_overlap", {100, 50, 0, 999999}, a), 0);
    EXPECT_NE(LastError().find("physics_test_overlap:   is not valid."), std::string::npos);
    // The position given is where a is tried out, not where it stands: at (300, 50) it covers b,
    // while at its own place, 100, the two are 200 pixels apart with half widths of 10.
    EXPECT_EQ(Real("physics_test_overlap", {300, 50, 0, double(b->id)}, a), 1);
    EXPECT_EQ(Real("physics_test_overlap", {100, 50, 0, double(b->id)}, a), 0);
}

TEST_F(PhysicsFunctions, JointsResolveInstancesAndRoundTheirFlags)
{
    Real("physics_world_create", {0.1});
    CInstance* a = room->CreateInstance(100, 50, 0);
    CInstance* b = room->CreateInstance(130, 50, 1);
    CInstance* plain = room->CreateInstance(0, 0, 2);
    // Each call to Box makes a new fixture, so the two bodies do not share a handle; binding by
    // instance id gives a body to that instance and leaves plain without one.
    Real("physics_fixture_bind", {Box(5, 5, 1), double(a->id)});
    Real("physics_fixture_bind", {Box(5, 5, 1), double(b->id)});
    // -1 stands for the calling instance a, which has a body, so the failure comes from the second
    // instance. The result -1 marks a joint that was not created.
    EXPECT_EQ(Real("physics_joint_revolute_create", {-1, double(plain->id), 0, 0, 0, 0, 0, 0, 0, 0, 0}, a),
              -1);
    EXPECT_NE(
        LastError().find("physics_joint_revolute_create: An instance does not have an associated physics "
                         "representation"),
        std::string::npos);
    EXPECT_EQ(Real("physics_joint_distance_create", {-1, 123456, 0, 0, 0, 0, 0}, a), -1);
    EXPECT_NE(LastError().find("Unable to find instance: 123456"), std::string::npos);
    // Object 1 names its first instance; angles in degrees become radians.
    double j = Real("physics_joint_revolute_create", {-1, 1, 115, 50, -90, 90, 1, 10, 2, 1, 0}, a);
    // Stops here on failure, because the lookup below is dereferenced without a check.
    ASSERT_GT(j, 0);
    // The cast is valid because the handle comes from the revolute create call; Box2D's base joint
    // class does not offer the limits and motor.
    auto* rev = static_cast<b2RevoluteJoint*>(PhysicsJoint_Find(int32_t(j))->joint);
    EXPECT_NEAR(rev->GetUpperLimit(), 3.1415927 / 2, 1e-5);
    // The anchor is converted from room pixels: 115 * 0.1 = 11.5.
    EXPECT_NEAR(rev->GetAnchorA().x, 11.5, 1e-5);
    // The motor was switched on at creation, so this call has to turn it off for the next check to
    // hold.
    Real("physics_joint_enable_motor", {j, 0.5}); // rounds to 0
    EXPECT_FALSE(rev->IsMotorEnabled());
    Real("physics_joint_enable_motor", {j, 0.7});
    EXPECT_TRUE(rev->IsMotorEnabled());
    // Reads back the motor speed of 2 given at creation; switching the motor off and on did not
    // reset it.
    EXPECT_EQ(Real("physics_joint_get_value", {j, PHY_JOINT_MOTOR_SPEED}), 2);
    Real("physics_joint_set_value", {j, PHY_JOINT_MOTOR_SPEED, -1});
    EXPECT_EQ(rev->GetMotorSpeed(), -1);
    EXPECT_EQ(Real("physics_joint_get_value", {77, 0}), 0);
    EXPECT_NE(LastError().find("A joint does not exist"), std::string::npos);
    Real("physics_joint_delete", {j});
    // The handle must no longer resolve once the joint is deleted, and the deletion itself raises
    // no error.
    EXPECT_EQ(PhysicsJoint_Find(int32_t(j)), nullptr);
    EXPECT_EQ(LastError(), "");
}
