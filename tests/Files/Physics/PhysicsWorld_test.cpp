// The world's step: sub-steps, free fall against the integrator, bodies back
// to instances, gravity waking, collision categories and the world's end.
#include "PhysicsFixture.h"

#include <box2d/box2d.h>

#include <memory>

using vl_test::FakeInstance;
using vl_test::PhysicsHarness;

namespace
{
// Where a body starting at rest falls under gravity g after the given steps of
// the library's integrator (velocity first, then position).
double FallAfter(const std::vector<double>& steps, double g)
{
    double v = 0, y = 0;
    for (double dt : steps)
    {
        v += g * dt;
        y += v * dt;
    }
    return y;
}

struct SubStepCase
{
    int32_t updateSpeed, roomSpeed;
    std::vector<double> steps; // of one frame
};
} // namespace

TEST(PhysicsWorld, SubStepsOfAFrameFollowTheUpdateSpeed)
{
    const SubStepCase cases[] = {
        {60, 30, {1.0 / 60, 1.0 / 60}},
        {45, 30, {1.0 / 45, 1.0 / 90}},
        {20, 30, {1.0 / 30}},
        {30, 30, {1.0 / 30}},
        {30, 0, {}},
        {30, -5, {}},
    };
    for (const SubStepCase& c : cases)
    {
        PhysicsHarness h;
        auto w = std::make_unique<CPhysicsWorld>(0.1, c.updateSpeed);
        FakeInstance* f = h.Box(w.get(), 0, 0, 0.5, 0.5, 1);
        w->Step(c.roomSpeed);
        double x, y;
        f->body->GetPosition(&x, &y);
        EXPECT_NEAR(y, FallAfter(c.steps, 10), 1e-6) << c.updateSpeed << " at " << c.roomSpeed;
        // Room speed 0 steps nothing, and the instance is not touched either.
        if (c.steps.empty())
            EXPECT_EQ(f->y, 0);
        else
            EXPECT_NEAR(f->y, y / 0.1, 1e-4);
        w.reset();
    }
}

TEST(PhysicsWorld, FreeFallOverFramesMovesTheInstanceInPixels)
{
    PhysicsHarness h;
    auto w = std::make_unique<CPhysicsWorld>(0.05, 60);
    FakeInstance* f = h.Box(w.get(), 100, 40, 0.25, 0.25, 2);
    std::vector<double> steps;
    for (int frame = 1; frame <= 20; ++frame)
    {
        w->Step(30);
        steps.push_back(1.0 / 60);
        steps.push_back(1.0 / 60);
        ASSERT_NEAR(f->y, 40 + FallAfter(steps, 10) / 0.05, 1e-2) << "frame " << frame;
        EXPECT_NEAR(f->x, 100, 1e-3);
    }
    // Paused: the body stays where it is.
    w->paused = true;
    double before = f->y;
    w->Step(30);
    EXPECT_EQ(f->y, before);
    w.reset();
}

TEST(PhysicsWorld, BodyAngleBecomesTheNegatedImageAngle)
{
    PhysicsHarness h;
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    FakeInstance* f = h.Add(10, 20);
    f->angle = 90; // image angle in degrees: the body starts at -pi/2
    CPhysicsFixture* fx = PhysicsFixture_Create();
    fx->SetCircleShape(1);
    ASSERT_TRUE(w->BindFixture(fx, PhysicsHarness::As(f)));
    EXPECT_NEAR(f->body->GetAngle(), -3.1415927 / 2, 1e-6);
    EXPECT_FALSE(f->body->IsDynamic()); // density 0 and not kinematic: static
    f->body->SetRotation(0.5 * 180 / 3.1415927);
    w->UpdateInstances();
    EXPECT_NEAR(f->angle, -28.65, 0.01);
    EXPECT_NEAR(f->x, 10, 1e-4);
    EXPECT_NEAR(f->y, 20, 1e-4);
    w.reset();
}

TEST(PhysicsWorld, OnlyNonZeroGravityWakesSleepingBodies)
{
    PhysicsHarness h;
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    FakeInstance* f = h.Box(w.get(), 0, 0, 0.5, 0.5, 1);
    f->body->body->SetAwake(false);
    w->SetGravity(0, 0);
    EXPECT_FALSE(f->body->IsAwake());
    w->SetGravity(0, 5);
    EXPECT_TRUE(f->body->IsAwake());
    EXPECT_EQ(w->gravityY, 5);
    // A copy keeps gravity, scale and speeds, never bodies or the paused flag.
    w->paused = true;
    w->iterations = 4;
    std::unique_ptr<CPhysicsWorld> copy(CPhysicsWorld::CopyConstruct(w.get()));
    EXPECT_EQ(copy->world->GetGravity().y, 5);
    EXPECT_EQ(copy->iterations, 4);
    EXPECT_FALSE(copy->paused);
    EXPECT_EQ(copy->world->GetBodyCount(), 0);
    copy.reset();
    w.reset();
}

TEST(PhysicsWorld, CategoriesFollowCollisionPairsAndParents)
{
    PhysicsHarness h;
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    // Objects 1 and 2 collide with 0; 2 is a child of 1 with as many pairs, so shares its slot.
    h.pairs = {{0, 1}, {0, 2}};
    h.parents = {-1, -1, 1};
    int32_t s1 = w->CategoryOfObject(1);
    int32_t s2 = w->CategoryOfObject(2);
    int32_t s0 = w->CategoryOfObject(0);
    EXPECT_EQ(s1, s2);
    EXPECT_NE(s0, s1);
    EXPECT_EQ(w->categories[s0].mask, w->categories[s1].bits);
    EXPECT_EQ(w->categories[s1].mask, w->categories[s0].bits);
    EXPECT_EQ(w->CategoryOfObject(7), -1); // no partners: collides with nothing

    // Sixteen slots; the seventeenth owner gets the error and no slot.
    h.pairs.clear();
    h.parents.clear();
    auto fresh = std::make_unique<CPhysicsWorld>(0.1, 30);
    for (int32_t o = 0; o < 17; ++o) h.pairs.emplace_back(o, o);
    for (int32_t o = 0; o < 16; ++o) EXPECT_EQ(fresh->CategoryOfObject(o), o);
    EXPECT_EQ(fresh->CategoryOfObject(16), -1);
    EXPECT_TRUE(h.Reported("Unable to assign a collision category for object obj."));
    // A parent chain that loops ends the walk rather than the program.
    h.pairs = {{20, 30}, {21, 30}};
    h.parents.assign(22, -1);
    h.parents[20] = 21;
    h.parents[21] = 20;
    auto looped = std::make_unique<CPhysicsWorld>(0.1, 30);
    EXPECT_GE(looped->CategoryOfObject(20), 0);
    looped.reset();
    fresh.reset();
    w.reset();
}

TEST(PhysicsWorld, DestroyingAWorldClearsItsInstancesBodies)
{
    PhysicsHarness h;
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    FakeInstance* a = h.Box(w.get(), 0, 0, 0.5, 0.5, 1);
    FakeInstance* b = h.Box(w.get(), 0, 20, 0.5, 0.5, 1);
    CPhysicsFixture* fx = PhysicsFixture_Create();
    fx->SetBoxShape(0.5, 0.5);
    ASSERT_TRUE(w->BindFixture(fx, PhysicsHarness::As(a))); // a second shape on the same body
    EXPECT_EQ(w->world->GetBodyCount(), 2);
    int32_t joint = w->CreateDistanceJoint(a->body, b->body, 0, 0, 0, 2, false);
    ASSERT_GT(joint, 0);
    w.reset(); // not the running world: its instances still lose their bodies
    EXPECT_EQ(a->body, nullptr);
    EXPECT_EQ(b->body, nullptr);
    EXPECT_EQ(PhysicsJoint_Find(joint), nullptr);
}
