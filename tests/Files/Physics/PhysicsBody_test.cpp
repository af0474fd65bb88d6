// Fixtures, shapes and bodies, and the guard that refuses the calls the
// library would abort on, reporting them in debug mode.
#include "PhysicsFixture.h"

#include "Files/Physics/Physics_Local.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using vl_test::FakeInstance;
using vl_test::PhysicsHarness;

namespace
{
// One row of the polygon table: the points to add, the answer expected from each AddPoint call and
// whether the finished fixture may bind. The test reads added[p] for each index of points, so the
// two lists must have the same length.
struct PolygonCase
{
    const char* name;
    std::vector<std::pair<double, double>> points; // pixels, scale 0.1
    std::vector<bool> added;                       // AddPoint's answers
    bool binds;
};
} // namespace

TEST(PhysicsFixtures, PolygonPointsAreCheckedAsTheyAreAdded)
{
    // The sign of the cross product of two successive edges decides the order. With y pointing
    // down, edges (10,0) and (0,10) give 100, which is accepted; edges (0,10) and (10,0) give
    // -100, which is refused. A refused answer does not settle the binding: the anticlockwise
    // triangle still binds, and so do the eight points left after a ninth is turned away. The
    // welded case is the reverse: each point is accepted, but two lie about 0.00001 metres apart
    // on each axis and count as one, leaving too few.
    const PolygonCase cases[] = {
        {"clockwise on screen", {{0, 0}, {10, 0}, {10, 10}}, {true, true, true}, true},
        {"anticlockwise", {{0, 0}, {0, 10}, {10, 10}}, {true, true, false}, true},
        {"collinear", {{0, 0}, {10, 0}, {20, 0}}, {true, true, false}, false},
        {"welded to two points", {{0, 0}, {10, 0}, {10.0001, 0.0001}}, {true, true, true}, false},
        {"eight and a ninth",
         {{0, -10}, {7, -7}, {10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}, {-8, -8}},
         {true, true, true, true, true, true, true, true, false},
         true},
        {"too few", {{0, 0}, {10, 0}}, {true, true}, false},
    };
    for (const PolygonCase& c : cases)
    {
        // A fresh harness for each row resets the physics state. It is declared before the world
        // so that its hooks outlive it.
        PhysicsHarness h;
        auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
        CPhysicsFixture* fx = PhysicsFixture_Create();
        fx->SetPolygonShape();
        for (size_t p = 0; p < c.points.size(); ++p)
            EXPECT_EQ(fx->AddPoint(c.points[p].first * 0.1, c.points[p].second * 0.1), c.added[p])
                << c.name << " point " << p;
        FakeInstance* f = h.Add(0, 0);
        fx->density = 1;
        EXPECT_EQ(w->BindFixture(fx, PhysicsHarness::As(f)), c.binds) << c.name;
        EXPECT_EQ(f->body != nullptr, c.binds) << c.name;
        w.reset();
    }
    {
        PhysicsHarness h;
        CPhysicsFixture* fx = PhysicsFixture_Create();
        fx->SetPolygonShape();
        // In metres the edges are (0,1) and (1,0), whose cross product is -1, so the third point
        // triggers the report. The message can name fixture 1 because the harness has just reset
        // the ids.
        fx->AddPoint(0, 0);
        fx->AddPoint(0, 1);
        fx->AddPoint(1, 1);
        EXPECT_TRUE(
            h.Reported("ERROR: The polygon shape for fixture 1 is concave or ordered anti-clockwise"));
        // Setting the shape again discards the points.
        fx->SetPolygonShape();
        EXPECT_EQ(fx->pointCount, 0);
        auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
        FakeInstance* f = h.Add(0, 0);
        // The second SetPolygonShape left no points, so binding must fail here even though three
        // had been added before.
        EXPECT_FALSE(w->BindFixture(fx, PhysicsHarness::As(f)));
        ASSERT_FALSE(h.reports.empty());
        EXPECT_EQ(h.reports.back().first, "Too few vertices in polygon shape fixture for obj_box");
        EXPECT_TRUE(h.reports.back().second); // fatal
        w.reset();
    }
}

TEST(PhysicsFixtures, IdsCountOnAfterDeletion)
{
    PhysicsHarness h;
    CPhysicsFixture* a = PhysicsFixture_Create();
    EXPECT_EQ(a->id, 1);
    EXPECT_TRUE(PhysicsFixture_Delete(1));
    EXPECT_FALSE(PhysicsFixture_Delete(1));
    EXPECT_EQ(PhysicsFixture_Create()->id, 2);
    EXPECT_EQ(PhysicsFixture_Find(1), nullptr);
    EXPECT_NE(PhysicsFixture_Find(2), nullptr);
}

TEST(PhysicsBodies, BindingChoosesTheBodyTypeAndAddsShapes)
{
    PhysicsHarness h;
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    // The kinematic flag counts only at density 0: with density 1 the body is dynamic although the
    // flag is set.
    struct
    {
        double density;
        bool kinematic;
        b2BodyType type;
    } rows[] = {{0, true, b2_kinematicBody}, {1, true, b2_dynamicBody}, {0, false, b2_staticBody}};
    for (const auto& r : rows)
    {
        CPhysicsFixture* fx = PhysicsFixture_Create();
        fx->SetCircleShape(0.5);
        fx->density = r.density;
        fx->kinematic = r.kinematic;
        FakeInstance* f = h.Add(50, 60);
        ASSERT_TRUE(w->BindFixture(fx, PhysicsHarness::As(f)));
        EXPECT_EQ(f->body->body->GetType(), r.type);
        // A second fixture joins the same body and keeps its type.
        CPhysicsFixture* more = PhysicsFixture_Create();
        more->SetBoxShape(0.2, 0.2);
        // Density 5 would make a new body dynamic. On the static and kinematic rows this shows
        // that only the first fixture chooses the type.
        more->density = 5;
        ASSERT_TRUE(w->BindFixture(more, PhysicsHarness::As(f)));
        EXPECT_EQ(f->body->body->GetType(), r.type);
        int shapes = 0;
        for (b2Fixture* bf = f->body->body->GetFixtureList(); bf; bf = bf->GetNext()) ++shapes;
        EXPECT_EQ(shapes, 2);
        double x, y;
        f->body->GetPosition(&x, &y);
        // GetPosition answers in metres: the instance at (50, 60) pixels times the scale 0.1 gives
        // (5, 6).
        EXPECT_NEAR(x, 5, 1e-6);
        EXPECT_NEAR(y, 6, 1e-6);
    }
    // A fixture without a shape binds nothing, and says so.
    FakeInstance* f = h.Add(0, 0);
    EXPECT_FALSE(w->BindFixture(PhysicsFixture_Create(), PhysicsHarness::As(f)));
    EXPECT_EQ(f->body, nullptr);
    EXPECT_TRUE(h.Reported("has no shape"));
    w.reset();
}

TEST(PhysicsBodies, VelocityMakesAStaticBodyKinematicOnlyWhenItMoves)
{
    PhysicsHarness h;
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    // Density 0 gives a static body, the starting point for the change of type below.
    FakeInstance* f = h.Box(w.get(), 0, 0, 0.5, 0.5, 0);
    f->body->SetLinearVelocity(0, 0);
    EXPECT_FALSE(f->body->IsKinematic());
    f->body->SetLinearVelocity(1, 0);
    EXPECT_TRUE(f->body->IsKinematic());
    w->Step(30);
    // One step of 1/30 second at 1 metre per second moves the body 0.0333 metres, which is 0.333
    // pixels at scale 0.1. The fake instance's x changes through the setPose hook.
    EXPECT_NEAR(f->x, 1.0 / 30 / 0.1, 1e-3);
    // Forces move dynamic bodies only.
    FakeInstance* d = h.Box(w.get(), 100, 0, 0.5, 0.5, 1);
    w->SetGravity(0, 0);
    // The body is put to sleep by hand so that the force alone can explain its being awake
    // afterwards.
    d->body->body->SetAwake(false);
    d->body->ApplyForce(10, 0, 30, 0);
    EXPECT_TRUE(d->body->IsAwake()); // a force wakes the body
    // The body is kinematic by now, so even an impulse of 100 must leave its velocity at the 1 set
    // earlier.
    f->body->ApplyImpulse(0, 0, 100, 0);
    double vx, vy;
    f->body->GetLinearVelocity(&vx, &vy);
    EXPECT_NEAR(vx, 1, 1e-6);
    w.reset();
}

TEST(PhysicsGuard, CallsTheLibraryWouldAbortOnAreRefusedAndReported)
{
    PhysicsHarness h;
    InstallPhysicsAssertHook();
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    FakeInstance* a = h.Box(w.get(), 0, 0, 0.5, 0.5, 1);
    FakeInstance* b = h.Box(w.get(), 50, 0, 0.5, 0.5, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Starts from a valid box and lets the caller spoil one property, so a refused binding can be
    // blamed on that property alone. Each call uses a new fixture and a new instance, which keeps
    // the rows independent.
    auto bindWith = [&](const std::function<void(CPhysicsFixture*)>& set)
    {
        CPhysicsFixture* fx = PhysicsFixture_Create();
        fx->SetBoxShape(0.5, 0.5);
        set(fx);
        return w->BindFixture(fx, PhysicsHarness::As(h.Add(0, 0)));
    };
    struct Row
    {
        const char* name;
        std::function<bool()> call; // true when the call went through
    };
    const Row rows[] = {
        {"box of zero extent", [&] { return bindWith([](CPhysicsFixture* f) { f->SetBoxShape(0, 1); }); }},
        {"negative density", [&] { return bindWith([](CPhysicsFixture* f) { f->density = -1; }); }},
        {"damping not a number",
         [&] { return bindWith([&](CPhysicsFixture* f) { f->linearDamping = nan; }); }},
        {"negative friction", [&] { return bindWith([](CPhysicsFixture* f) { f->friction = -0.5; }); }},
        {"negative circle", [&] { return bindWith([](CPhysicsFixture* f) { f->SetCircleShape(-1); }); }},
        {"position not finite",
         [&]
         {
             // The row looks at the Box2D body itself to learn whether the value got through: a
             // single NaN stored there would make this true.
             a->body->SetPosition(nan, 0);
             return std::isnan(a->body->body->GetPosition().x);
         }},
        {"velocity infinite",
         [&]
         {
             a->body->SetLinearVelocity(std::numeric_limits<double>::infinity(), 0);
             return !std::isfinite(a->body->body->GetLinearVelocity().x);
         }},
        {"inertia below the centre's share", [&] { return a->body->SetMassProperties(1, 2, 0, 0.5); }},
        {"joint to its own body",
         [&] { return w->CreateDistanceJoint(a->body, a->body, 0, 0, 1, 1, false) > 0; }},
        {"limits reversed",
         [&] { return w->CreateRevoluteJoint(a->body, b->body, 0, 0, 1, -1, true, 0, 0, false, false) > 0; }},
        {"pulley ratio 0", [&]
         { return w->CreatePulleyJoint(a->body, b->body, 0, -5, 5, -5, 0, 0, 0, 0, 0, 0, 0, false) > 0; }},
        {"prismatic without an axis",
         [&] {
             return w->CreatePrismaticJoint(a->body, b->body, 0, 0, 0, 0, 0, 1, false, 0, 0, false, false) >
                    0;
         }},
    };
    // The count is taken afresh for each row, so a report left by an earlier row cannot stand in
    // for a missing one.
    for (const Row& r : rows)
    {
        size_t before = h.reports.size();
        EXPECT_FALSE(r.call()) << r.name;
        EXPECT_GT(h.reports.size(), before) << r.name << ": not reported in debug mode";
    }
    // Inertia is given about the body's origin and must exceed mass times the squared distance of
    // the centre. Here 2 * 0.1 * 0.1 = 0.02 is below 1, so it passes; the refused row had 1 * 2 *
    // 2 = 4 against 0.5.
    EXPECT_TRUE(a->body->SetMassProperties(2, 0.1, 0, 1)); // valid mass data goes through
    EXPECT_NEAR(a->body->GetMass(), 2, 1e-6);
    // Outside debug mode the refusal is silent.
    Physics_Reset();
    size_t before = h.reports.size();
    // The world and its bodies stay alive across Physics_Reset, so this call still reaches a real
    // body.
    a->body->SetPosition(nan, nan);
    EXPECT_EQ(h.reports.size(), before);

    // A world of scale 0 binds nothing.
    auto flat = std::make_unique<CPhysicsWorld>(0, 30);
    CPhysicsFixture* fx = PhysicsFixture_Create();
    fx->SetCircleShape(1);
    EXPECT_FALSE(flat->BindFixture(fx, PhysicsHarness::As(h.Add(0, 0))));
    flat.reset();
    w.reset();
}

namespace
{
// Changes the world from inside the library's callback, as game code must never do.
struct MeddlingListener : b2ContactListener
{
    CPhysicsObject* body = nullptr;
    CPhysicsWorld* world = nullptr;
    int refused = 0;
    // Box2D calls this in the middle of a step, while its world is locked against changes.
    void BeginContact(b2Contact*) override
    {
        size_t before = PhysicsHarness::Current()->reports.size();
        body->SetPosition(100, 100);
        body->SetActive(false);
        world->DestroyBody(body);
        // Each of the three calls must add exactly one report, for example from 4 to 7. If one
        // went through silently, the contact would not be counted as refused.
        if (PhysicsHarness::Current()->reports.size() == before + 3) ++refused;
    }
};
} // namespace

TEST(PhysicsGuard, TheWorldCannotChangeInsideACallback)
{
    PhysicsHarness h;
    InstallPhysicsAssertHook();
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    // Both boxes are of object 0, so the pair must name that object twice for them to collide.
    h.pairs = {{0, 0}};
    // The floor's centre is at 1 metre and its top at 0.5, exactly where the bottom of the box
    // lies, so contact can begin within the first steps.
    FakeInstance* floor = h.Box(w.get(), 0, 10, 5, 0.5, 0);
    FakeInstance* box = h.Box(w.get(), 0, 0, 0.5, 0.5, 1);
    MeddlingListener listener;
    listener.body = box->body;
    listener.world = w.get();
    // This replaces the world's own listener, so the contacts of these steps go to the meddling
    // one instead.
    w->world->SetContactListener(&listener);
    for (int i = 0; i < 10; ++i) w->Step(30);
    EXPECT_GT(listener.refused, 0);
    // DestroyBody clears this pointer when it succeeds, so a non-null value shows that the body
    // survived.
    EXPECT_NE(box->body->body, nullptr);
    EXPECT_TRUE(box->body->IsActive());
    // The world gets its own listener back before it is torn down, and no longer points at a local
    // object of this test.
    w->world->SetContactListener(w->listener);
    (void)floor;
    w.reset();
}

TEST(PhysicsBodies, LocalImpulsesTurnWithTheBody)
{
    PhysicsHarness h;
    auto w = std::make_unique<CPhysicsWorld>(0.1, 30);
    w->SetGravity(0, 0);
    FakeInstance* f = h.Box(w.get(), 0, 0, 0.5, 0.5, 1); // mass 1
    f->body->SetRotation(90);
    f->body->ApplyLocalImpulse(0, 0, 2, 0); // along the body's x axis, now the world's y
    double vx, vy;
    f->body->GetLinearVelocity(&vx, &vy);
    // A quarter turn takes the local impulse (2, 0) to (0, 2) in the world. Divided by mass 1,
    // that is the velocity itself.
    EXPECT_NEAR(vx, 0, 1e-5);
    EXPECT_NEAR(vy, 2, 1e-5);
    // A local force off the centre also turns the body.
    f->body->ApplyLocalForce(0, 0.5, 10, 0);
    w->Step(30);
    EXPECT_NE(f->body->GetAngularVelocity(), 0);
    w.reset();
}
