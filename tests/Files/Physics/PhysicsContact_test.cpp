// Contact records and the collision events they become: one record per pair
// per frame, sensors only when the overlap begins, points across manifolds.
#include "PhysicsFixture.h"

#include <box2d/box2d.h>

#include <memory>

using vl_test::FakeInstance;
using vl_test::PhysicsHarness;

TEST(PhysicsContacts, RestingBoxesGiveOneRecordAndOneEventEachPerFrame)
{
    PhysicsHarness h;
    h.pairs = {{0, 1}};
    auto w = std::make_unique<CPhysicsWorld>(0.1, 60); // two sub-steps a frame at room speed 30
    h.inEvent = w.get();
    FakeInstance* floor = h.Box(w.get(), 0, 10, 5, 0.5, 0, 0);
    FakeInstance* box = h.Box(w.get(), 0, 0, 0.5, 0.5, 1, 1);
    // The box starts on the floor; a few frames settle it, well before it sleeps.
    for (int i = 0; i < 5; ++i) w->Step(30);
    floor->hits.clear();
    box->hits.clear();
    w->Step(30);
    ASSERT_EQ(box->hits.size(), 1u);
    ASSERT_EQ(floor->hits.size(), 1u);
    EXPECT_EQ(box->hits[0], floor);
    EXPECT_EQ(floor->hits[0], box);
    // Two manifolds of two points each, seen from both sides.
    EXPECT_EQ(box->pointsSeen, 4);
    EXPECT_EQ(floor->pointsSeen, 4);
    EXPECT_TRUE(w->contacts.empty());
    // Outside the events there is no current contact.
    double x, y;
    EXPECT_EQ(w->GetContactPointCount(PhysicsHarness::As(box)), 0);
    EXPECT_FALSE(w->GetContactPoint(PhysicsHarness::As(box), 0, &x, &y));
    // Objects without a collision pair collide with nothing.
    h.pairs.clear();
    auto apart = std::make_unique<CPhysicsWorld>(0.1, 30);
    FakeInstance* f2 = h.Box(apart.get(), 0, 10, 5, 0.5, 0, 0);
    FakeInstance* b2 = h.Box(apart.get(), 0, 0, 0.5, 0.5, 1, 1);
    for (int i = 0; i < 30; ++i) apart->Step(30);
    EXPECT_TRUE(b2->hits.empty());
    EXPECT_GT(b2->y, f2->y); // fell through the floor
    apart.reset();
    w.reset();
}

TEST(PhysicsContacts, PointsAndNormalsAreReadInsideTheEvent)
{
    PhysicsHarness h;
    h.pairs = {{0, 1}};
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    FakeInstance* floor = h.Box(w.get(), 0, 10, 5, 0.5, 0, 0);
    FakeInstance* box = h.Box(w.get(), 0, 0, 0.5, 0.5, 1, 1);
    struct Seen
    {
        int32_t count = 0;
        bool below = false, past = false, ok = false;
        double x = 0, y = 0, nx = 0, ny = 0;
    };
    static Seen seen;
    static CPhysicsWorld* world;
    world = w.get();
    seen = Seen();
    Physics_Hooks.collision = [](CInstance* self, CInstance*)
    {
        if (PhysicsHarness::Of(self)->object != 1) return;
        seen.count = world->GetContactPointCount(self);
        seen.below = world->GetContactPoint(self, -1, &seen.x, &seen.y);
        seen.past = world->GetContactPoint(self, seen.count, &seen.x, &seen.y);
        seen.ok = world->GetContactPoint(self, seen.count - 1, &seen.x, &seen.y) &&
                  world->GetContactNormal(self, seen.count - 1, &seen.nx, &seen.ny);
    };
    for (int i = 0; i < 15 && seen.count == 0; ++i) w->Step(30);
    ASSERT_GT(seen.count, 0);
    EXPECT_FALSE(seen.below);
    EXPECT_FALSE(seen.past);
    ASSERT_TRUE(seen.ok);
    // The points lie on the floor's top face, in pixels.
    EXPECT_NEAR(seen.y, 5, 0.5);
    EXPECT_NEAR(seen.nx * seen.nx + seen.ny * seen.ny, 1, 1e-5);
    EXPECT_NEAR(std::abs(seen.ny), 1, 1e-3);
    (void)floor;
    (void)box;
    w.reset();
}

TEST(PhysicsContacts, ASensorRaisesItsEventOnlyWhenTheOverlapBegins)
{
    PhysicsHarness h;
    h.pairs = {{0, 1}};
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    w->SetGravity(0, 0);
    FakeInstance* box = h.Box(w.get(), 20, 0, 0.5, 0.5, 1, 0);
    FakeInstance* sensor = h.Add(0, 0, 1);
    CPhysicsFixture* fx = PhysicsFixture_Create();
    fx->SetCircleShape(0.5);
    fx->sensor = true;
    fx->kinematic = true;
    ASSERT_TRUE(w->BindFixture(fx, PhysicsHarness::As(sensor)));
    sensor->body->SetLinearVelocity(3, 0); // passes through the box over several frames
    std::vector<int> framesWithEvents;
    for (int frame = 0; frame < 40; ++frame)
    {
        size_t before = sensor->hits.size();
        w->Step(30);
        if (sensor->hits.size() != before) framesWithEvents.push_back(frame);
    }
    ASSERT_EQ(framesWithEvents.size(), 1u);
    EXPECT_EQ(box->hits.size(), 1u);
    EXPECT_NEAR(box->x, 20, 1e-3); // a sensor pushes nothing
    EXPECT_GT(sensor->x, 30);
    w.reset();
}

TEST(PhysicsContacts, AnEventDestroyingABodySkipsItsRemainingRecords)
{
    PhysicsHarness h;
    h.pairs = {{0, 1}};
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    static FakeInstance* doomed;
    static CPhysicsWorld* world;
    world = w.get();
    h.Box(w.get(), 0, 10, 5, 0.5, 0, 0);
    doomed = h.Box(w.get(), -20, 0, 0.5, 0.5, 1, 1);
    FakeInstance* other = h.Box(w.get(), 20, 0, 0.5, 0.5, 1, 1);
    static int events;
    events = 0;
    // The first event destroys the doomed body: its records and the second half
    // of its pair's events go with it, and nothing reads freed memory.
    Physics_Hooks.collision = [](CInstance* self, CInstance* o)
    {
        ++events;
        FakeInstance* s = PhysicsHarness::Of(self);
        FakeInstance* t = PhysicsHarness::Of(o);
        for (FakeInstance* f : {s, t})
            if (f == doomed && f->body)
            {
                world->DestroyBody(f->body);
                EXPECT_EQ(world->GetContactPointCount(self), 0);
            }
    };
    for (int i = 0; i < 15; ++i) w->Step(30);
    EXPECT_GT(events, 0);
    EXPECT_EQ(doomed->body->body, nullptr);
    EXPECT_NE(other->body->body, nullptr);
    w.reset();
}
