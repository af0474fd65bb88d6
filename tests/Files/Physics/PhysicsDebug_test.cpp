// Debug drawing of the physics state through the drawing hooks: the script
// flags, the colour conversion that keeps 1.0 full, shapes drawn at their true
// place by the world walk and about the body by the per-instance drawing, and
// joints in the per-instance drawing.
#include "Files/Physics/Physics_Local.h"
#include "PhysicsFixture.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using vl_test::FakeInstance;
using vl_test::PhysicsHarness;

namespace
{
std::vector<std::string> g_Drawn; // what the hooks were asked to draw, in order

std::string Fmt(const char* f, double a, double b, double c, double d)
{
    char s[160];
    std::snprintf(s, sizeof s, f, a, b, c, d);
    return s;
}

struct DebugWorld
{
    PhysicsHarness h;
    std::unique_ptr<CPhysicsWorld> w = std::make_unique<CPhysicsWorld>(0.1, 30);
    DebugWorld()
    {
        g_Drawn.clear();
        Physics_Hooks.drawSetColour = [](uint32_t c) { g_Drawn.push_back("colour " + std::to_string(c)); };
        Physics_Hooks.drawLine = [](double x1, double y1, double x2, double y2)
        { g_Drawn.push_back(Fmt("line %g %g %g %g", x1, y1, x2, y2)); };
        Physics_Hooks.drawTriangle = [](double x1, double y1, double x2, double y2, double, double)
        { g_Drawn.push_back(Fmt("triangle %g %g %g %g", x1, y1, x2, y2)); };
        Physics_Hooks.drawEllipse = [](double x1, double y1, double x2, double y2, bool outline)
        { g_Drawn.push_back(Fmt(outline ? "ellipse %g %g %g %g" : "disc %g %g %g %g", x1, y1, x2, y2)); };
        w->SetGravity(0, 0);
    }
    ~DebugWorld() { w.reset(); }
    // A circle body at (x, y) pixels whose circle sits `offset` metres right of the body's centre.
    FakeInstance* Ball(double x, double y, double radius, float offset)
    {
        FakeInstance* f = h.Add(x, y);
        CPhysicsFixture* fx = PhysicsFixture_Create();
        fx->SetCircleShape(radius);
        fx->density = 1;
        EXPECT_TRUE(w->BindFixture(fx, PhysicsHarness::As(f)));
        b2Shape* s = f->body->body->GetFixtureList()->GetShape();
        static_cast<b2CircleShape*>(s)->m_p.Set(offset, 0);
        return f;
    }
    static int Count(const char* prefix)
    {
        int n = 0;
        for (const std::string& s : g_Drawn) n += s.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST(PhysicsDebug, ColourChannelsAreTimes256AndHeldTo255)
{
    struct
    {
        float channel;
        uint32_t byte;
    } rows[] = {{1.0f, 255}, {0.9f, 230}, {0.5f, 128}, {0.7f, 179}, {0, 0}, {-0.2f, 0}, {1.5f, 255}};
    for (const auto& r : rows)
    {
        EXPECT_EQ(Physics_DebugColour(r.channel, 0, 0), r.byte) << r.channel;
        EXPECT_EQ(Physics_DebugColour(0, 0, r.channel), r.byte << 16) << r.channel;
    }
}

TEST(PhysicsDebug, WorldFlagsChooseWhatBox2DWalks)
{
    DebugWorld t;
    FakeInstance* a = t.Ball(100, 50, 0.5, 0);
    FakeInstance* b = t.Ball(200, 50, 0.5, 0);
    t.w->CreateDistanceJoint(a->body, b->body, 10, 5, 20, 5, false);
    struct
    {
        int32_t flags;
        int discs, lines;
    } rows[] = {{16, 0, 0}, {32, 0, 0}, {1, 2, 0}, {2, 0, 1}, {3, 2, 1}};
    for (const auto& r : rows)
    {
        g_Drawn.clear();
        t.w->DrawDebug(r.flags);
        EXPECT_EQ(DebugWorld::Count("disc"), r.discs) << r.flags;
        EXPECT_EQ(DebugWorld::Count("line"), r.lines) << r.flags;
    }
    g_Drawn.clear();
    t.w->DrawDebug(1);
    // An awake dynamic body is drawn in Box2D's (0.9, 0.7, 0.7).
    EXPECT_EQ(g_Drawn.front(), "colour " + std::to_string(230 | 179 << 8 | 179 << 16));
    g_Drawn.clear();
    t.w->DrawDebug(4); // centres of mass: each body's axes, x red and y blue, 0.4 m long (newest body first)
    const std::vector<std::string> axes = {"colour 255",         "line 200 50 204 50", "colour 16711680",
                                           "line 200 50 200 54", "colour 255",         "line 100 50 104 50",
                                           "colour 16711680",    "line 100 50 100 54"};
    EXPECT_EQ(g_Drawn, axes);
}

TEST(PhysicsDebug, AnOffCentreCircleIsAtItsPlaceInTheWorldAndAboutTheBodyPerInstance)
{
    DebugWorld t;
    FakeInstance* f = t.Ball(100, 50, 0.5, 1);
    t.w->DrawDebug(1);
    ASSERT_EQ(DebugWorld::Count("disc"), 1);
    EXPECT_EQ(g_Drawn.back(), "disc 105 45 115 55");
    g_Drawn.clear();
    f->body->DrawDebug(1 / t.w->scale);
    ASSERT_EQ(g_Drawn.size(), 1u) << "the per-instance drawing sets no colour";
    EXPECT_EQ(g_Drawn[0], "ellipse 95 45 105 55");
}

TEST(PhysicsDebug, PerInstanceDrawingShowsTurnedPolygonsAndAttachedJoints)
{
    DebugWorld t;
    FakeInstance* a = t.h.Box(t.w.get(), 0, 0, 1, 0.5, 1);
    FakeInstance* b = t.h.Box(t.w.get(), 30, 0, 0.5, 0.5, 1);
    a->body->SetRotation(90);
    t.w->CreateRevoluteJoint(a->body, b->body, 1.5, 0, -1, 1, false, 0, 0, false, false);
    g_Drawn.clear();
    a->body->DrawDebug(10);
    ASSERT_EQ(g_Drawn.size(), 6u);
    for (int i = 0; i < 4; ++i)
    {
        double x1, y1, x2, y2;
        ASSERT_EQ(std::sscanf(g_Drawn[size_t(i)].c_str(), "line %lf %lf %lf %lf", &x1, &y1, &x2, &y2), 4);
        // Turned a quarter, the 2 x 1 metre box stands 10 pixels wide and 20 high.
        EXPECT_NEAR(std::fabs(x1), 5, 1e-3) << g_Drawn[size_t(i)];
        EXPECT_NEAR(std::fabs(y1), 10, 1e-3) << g_Drawn[size_t(i)];
    }
    EXPECT_EQ(g_Drawn[4], "line 13 -2 17 2") << "a cross about the revolute anchor";
    EXPECT_EQ(g_Drawn[5], "line 13 2 17 -2");
}
} // namespace
