// Joints: values by constant, ids that are never reused, and wrappers that go
// with their bodies, their gears and their world.
#include "PhysicsFixture.h"

#include <box2d/box2d.h>

#include <memory>

using vl_test::FakeInstance;
using vl_test::PhysicsHarness;

namespace
{
struct JointWorld
{
    PhysicsHarness h;
    std::unique_ptr<CPhysicsWorld> w = std::make_unique<CPhysicsWorld>(0.1, 30);
    FakeInstance* a = h.Box(w.get(), 0, 0, 0.5, 0.5, 1);
    FakeInstance* b = h.Box(w.get(), 30, 0, 0.5, 0.5, 1);
    FakeInstance* c = h.Box(w.get(), 60, 0, 0.5, 0.5, 1);
    JointWorld() { w->SetGravity(0, 0); }
    ~JointWorld() { w.reset(); }
    int32_t Revolute(FakeInstance* p, FakeInstance* q, double speed = 2)
    {
        return w->CreateRevoluteJoint(p->body, q->body, 1.5, 0, -1, 1, true, 10, speed, true, false);
    }
    int32_t Prismatic(FakeInstance* p, FakeInstance* q)
    {
        return w->CreatePrismaticJoint(p->body, q->body, 3, 0, 1, 0, -1, 1, true, 5, 0.5, true, false);
    }
    double Get(int32_t id, int32_t constant) { return PhysicsJoint_Find(id)->GetValue(constant); }
};
} // namespace

TEST(PhysicsJoints, ValuesAreReadByConstantAndTypeMismatchesGiveZero)
{
    JointWorld t;
    int32_t rev = t.Revolute(t.a, t.b);
    int32_t pri = t.Prismatic(t.b, t.c);
    int32_t dist = t.w->CreateDistanceJoint(t.a->body, t.c->body, 0, 0, 6, 0.5, false);
    int32_t pul = t.w->CreatePulleyJoint(t.a->body, t.c->body, 0, -4, 6, -3, 0, 0, 0, 0, 1, 100, 100, false);
    struct
    {
        int32_t id, constant;
        double value;
    } rows[] = {
        {rev, PHY_JOINT_MOTOR_SPEED, 2},
        {rev, PHY_JOINT_ANGLE, 0},
        {rev, PHY_JOINT_TRANSLATION, 0},
        {rev, PHY_JOINT_ANCHOR_1_X, 1.5},
        {rev, PHY_JOINT_ANCHOR_2_X, 1.5},
        {pri, PHY_JOINT_MOTOR_SPEED, 0.5},
        {pri, PHY_JOINT_ANGLE, 0},
        {pri, PHY_JOINT_TRANSLATION, 0},
        {dist, PHY_JOINT_ANCHOR_2_X, 6},
        {dist, PHY_JOINT_ANCHOR_2_Y, 0.5},
        {dist, PHY_JOINT_MOTOR_SPEED, 0},
        {pul, PHY_JOINT_LENGTH_1, 4},
        {pul, PHY_JOINT_LENGTH_2, 3},
        {rev, PHY_JOINT_LENGTH_1, 0},
        {rev, 99, 0},
        {rev, -1, 0},
        {rev, PHY_JOINT_REACTION_FORCE_X, 0}, // no running world
    };
    for (const auto& r : rows)
        EXPECT_NEAR(t.Get(r.id, r.constant), r.value, 1e-5) << "joint " << r.id << " constant " << r.constant;

    // Writes that do not apply are ignored; those that do land.
    PhysicsJoint_Find(rev)->SetValue(PHY_JOINT_MAX_MOTOR_FORCE, 50);
    PhysicsJoint_Find(rev)->SetValue(PHY_JOINT_MOTOR_SPEED, -3);
    EXPECT_NEAR(t.Get(rev, PHY_JOINT_MOTOR_SPEED), -3, 1e-6);
    PhysicsJoint_Find(pri)->SetValue(PHY_JOINT_MAX_MOTOR_FORCE, 7);
    EXPECT_NEAR(static_cast<b2PrismaticJoint*>(PhysicsJoint_Find(pri)->joint)->GetMaxMotorForce(), 7, 1e-6);
    PhysicsJoint_Find(pri)->EnableMotor(false);
    EXPECT_FALSE(static_cast<b2PrismaticJoint*>(PhysicsJoint_Find(pri)->joint)->IsMotorEnabled());
    PhysicsJoint_Find(dist)->EnableMotor(true); // ignored

    // The motor works; its torque is the raw impulse of the last step.
    for (int i = 0; i < 10; ++i) t.w->Step(30);
    EXPECT_LT(t.Get(rev, PHY_JOINT_ANGLE), 0);
    EXPECT_NE(t.Get(rev, PHY_JOINT_MOTOR_TORQUE), 0);
    // The reaction values take the running world's update speed, 0 when it has none.
    t.h.running = t.w.get();
    t.w->updateSpeed = 0;
    EXPECT_EQ(t.Get(dist, PHY_JOINT_REACTION_FORCE_X), 0);
    t.w->updateSpeed = 30;
    EXPECT_TRUE(std::isfinite(t.Get(dist, PHY_JOINT_REACTION_FORCE_X)));
}

TEST(PhysicsJoints, IdsSurviveDeletionAndGearsNeedRevoluteOrPrismatic)
{
    JointWorld t;
    int32_t first = t.Revolute(t.a, t.b);
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(t.w->DeleteJoint(first));
    EXPECT_FALSE(t.w->DeleteJoint(first));
    EXPECT_EQ(PhysicsJoint_Find(first), nullptr);
    int32_t rev = t.Revolute(t.a, t.b);
    EXPECT_EQ(rev, 2);
    int32_t dist = t.w->CreateDistanceJoint(t.b->body, t.c->body, 3, 0, 6, 0, false);
    EXPECT_EQ(t.w->CreateGearJoint(t.b->body, t.c->body, rev, dist, 1), -1);
    int32_t pri = t.Prismatic(t.a, t.c);
    int32_t gear = t.w->CreateGearJoint(t.b->body, t.c->body, rev, pri, 2);
    ASSERT_GT(gear, pri);
    EXPECT_EQ(PhysicsJoint_FindByJoint(PhysicsJoint_Find(gear)->joint)->id, gear);
    // A joint a gear couples takes the gear with it.
    EXPECT_TRUE(t.w->DeleteJoint(rev));
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    EXPECT_NE(PhysicsJoint_Find(pri), nullptr);
    for (int i = 0; i < 3; ++i) t.w->Step(30);
}

TEST(PhysicsJoints, DestroyingABodyDropsItsJointWrappers)
{
    JointWorld t;
    int32_t rev = t.Revolute(t.a, t.b);
    int32_t pri = t.Prismatic(t.a, t.c);
    int32_t gear = t.w->CreateGearJoint(t.b->body, t.c->body, rev, pri, 1);
    int32_t keep = t.w->CreateDistanceJoint(t.b->body, t.c->body, 3, 0, 6, 0, false);
    ASSERT_GT(gear, 0);
    // a is the first body of both coupled joints: destroying it ends them and the gear.
    t.a->body->DestroyBody();
    EXPECT_EQ(PhysicsJoint_Find(rev), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(pri), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    ASSERT_NE(PhysicsJoint_Find(keep), nullptr);
    EXPECT_EQ(t.w->world->GetJointCount(), 1);
    for (int i = 0; i < 3; ++i) t.w->Step(30);
    // The instance destroyed with its body: nothing of it is left in the world.
    delete t.b->body;
    t.b->body = nullptr;
    EXPECT_EQ(PhysicsJoint_Find(keep), nullptr);
    EXPECT_EQ(t.w->world->GetBodyCount(), 1);
}
