// Fixtures and bodies: the fixture list, shapes and their checks, the body
// operations, the guard against calls the library would abort on, module state.
#include "Files/Physics/Physics_Local.h"

#include <cmath>
#include <cstdio>
#include <cstring>

Hash<CPhysicsObject> Physics_Table;
SLinkedList<CPhysicsFixture> g_PhysicsFixtures;
PhysicsHooks Physics_Hooks = {};

namespace
{
// The physics module's own state; Physics_Reset returns it to program start.
struct PhysicsState
{
    int32_t nextFixtureId = 0;    // id of the last fixture made; 0
    bool assertHook = false;      // refused calls are reported (debug mode); false
    char assertContext[512] = {}; // what the caller was doing; ""
};
PhysicsState s_Physics;

constexpr double kPi = 3.1415927;
} // namespace

// ---- reports and the guard ----
void Physics_Report(const char* text, bool fatal)
{
    // Without an installed hook the report is dropped silently.
    if (Physics_Hooks.report) Physics_Hooks.report(text, fatal);
}

// Hands ok back unchanged, so callers can use it directly inside a condition. A refusal is
// reported only while the assert hook is on, as the reason, a space and the context text. The
// caller must still skip the operation itself.
bool PhysicsGuard(bool ok, const char* what)
{
    if (ok) return true;
    if (s_Physics.assertHook)
    {
        char message[768];
        std::snprintf(message, sizeof message, "%s %s", what, s_Physics.assertContext);
        Physics_Report(message, false);
    }
    return false;
}

bool PhysicsGuard_Finite(double v)
{
    // Values are cast to float before they reach Box2D. A double such as 1e39 is finite yet too
    // large for a float, so the bound of 1e30 refuses it along with NaN and infinity.
    return std::isfinite(v) && std::fabs(v) < 1e30;
}

bool PhysicsGuard_Unlocked(const CPhysicsWorld* w)
{
    // A null wrapper or a wrapper without a Box2D world is refused with the same text as a locked
    // one.
    return PhysicsGuard(w && w->world && !w->world->IsLocked(), "physics world changed while it steps");
}

// Tests beforehand whether points can form a polygon shape: near-duplicates are welded, a hull is
// wrapped around the rest, and the hull needs at least three corners and a real area.
bool PhysicsGuard_PolygonPoints(const b2Vec2* points, int32_t count)
{
    // The upper bound also protects ps and hull, which have exactly this many slots.
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!PhysicsGuard_Finite(points[i].x) || !PhysicsGuard_Finite(points[i].y)) return false;
        bool unique = true;
        // A point closer than half the slop to one already kept is dropped. Distances are compared
        // squared, so the limit is squared too.
        for (int32_t j = 0; j < n; ++j)
            if (b2DistanceSquared(points[i], ps[j]) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop))
                unique = false;
        if (unique) ps[n++] = points[i];
    }
    if (n < 3) return false;
    // The hull's area, by the shoelace over the hull of the welded points
    // (gift wrapping, collinear points dropped, as the library builds it).
    int32_t i0 = 0;
    // The rightmost point, the lowest y on a tie, is certain to be a hull corner, so the walk can
    // start and end there.
    for (int32_t i = 1; i < n; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    int32_t hull[b2_maxPolygonVertices];
    int32_t m = 0, ih = i0;
    for (;;)
    {
        // Ends the walk if rounding keeps it from returning to its start before the hull array is
        // full.
        if (m >= b2_maxPolygonVertices) return false;
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j)
        {
            // The candidate is still the current corner, which gives no direction to compare
            // against, so the next point replaces it.
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[hull[m]];
            b2Vec2 v = ps[j] - ps[hull[m]];
            float c = b2Cross(r, v);
            // A negative cross product puts j to the right of the line to the candidate, so j is
            // further out. On a tie the farther point wins: from (2,0) with candidate (1,0), point
            // (0,0) takes over and (1,0) never becomes a corner.
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    // Points all on one line wrap into two corners only.
    if (m < 3) return false;
    double area = 0;
    for (int32_t i = 0; i < m; ++i)
    {
        const b2Vec2& a = ps[hull[i]];
        const b2Vec2& b = ps[hull[(i + 1) % m]];
        // Sums twice the signed area. Corners (1,0), (0,1), (0,0) add 1 + 0 + 0, which is halved
        // below to 0.5.
        area += double(a.x) * b.y - double(a.y) * b.x;
    }
    return std::fabs(area) * 0.5 > 4 * b2_epsilon;
}

// ---- fixtures ----
void CPhysicsFixture::SetCircleShape(double r)
{
    shape = SHAPE_CIRCLE;
    radius = r;
    pointCount = 0;
}

void CPhysicsFixture::SetBoxShape(double halfW, double halfH)
{
    shape = SHAPE_BOX;
    halfWidth = halfW;
    halfHeight = halfH;
    pointCount = 0;
}

void CPhysicsFixture::SetPolygonShape()
{
    shape = SHAPE_POLYGON;
    pointCount = 0;
}

bool CPhysicsFixture::AddPoint(double x, double y)
{
    if (shape != SHAPE_POLYGON || pointCount >= 8) return false;
    points[pointCount][0] = x;
    points[pointCount][1] = y;
    ++pointCount;
    // A failed check does not take the point back: it stays counted, and later calls test the
    // whole outline with it.
    return CheckPolygon();
}

bool CPhysicsFixture::CheckPolygon()
{
    // One or two points have no winding yet, so there is nothing to refuse.
    if (pointCount <= 2) return true;
    for (int32_t i = 0; i < pointCount; ++i)
    {
        int32_t k = (i + 1) % pointCount;
        for (int32_t j = 0; j < pointCount; ++j)
        {
            if (j == i || j == k) continue;
            // Cross product of edge i to k with the line from i to j; every other point must lie
            // on the positive side. For (0,0), (1,0), (1,1) the first edge gives 1*1 - 0*1 = 1.
            // With the last two points swapped it gives -1 and the polygon is refused.
            double c = (points[k][0] - points[i][0]) * (points[j][1] - points[i][1]) -
                       (points[k][1] - points[i][1]) * (points[j][0] - points[i][0]);
            // Written as a negation so that NaN fails too. Zero also fails, which rules out
            // repeated points and three in a line.
            if (!(c > 0))
            {
                char message[128];
                std::snprintf(message, sizeof message,
                              "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                              id);
                Physics_Report(message, false);
                return false;
            }
        }
    }
    return true;
}

CPhysicsFixture* PhysicsFixture_Create()
{
    CPhysicsFixture* f = new CPhysicsFixture();
    // Counts up before use, so the first fixture gets 1. Deleting a fixture does not give its id
    // back.
    f->id = ++s_Physics.nextFixtureId;
    g_PhysicsFixtures.Add(f);
    return f;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id)
{
    for (SLinkedListNode<CPhysicsFixture>* n = g_PhysicsFixtures.first; n; n = n->next)
        if (n->item->id == id) return n->item;
    return nullptr;
}

bool PhysicsFixture_Delete(int32_t id)
{
    CPhysicsFixture* f = PhysicsFixture_Find(id);
    if (!f) return false;
    // Unlinked before the delete, so the list never holds a freed fixture.
    g_PhysicsFixtures.Remove(f);
    delete f;
    return true;
}

void PhysicsFixture_ClearAll()
{
    // Only the items are freed in the loop; the nodes stay readable until Clear drops them.
    for (SLinkedListNode<CPhysicsFixture>* n = g_PhysicsFixtures.first; n; n = n->next) delete n->item;
    g_PhysicsFixtures.Clear();
}

// ---- bodies ----
CPhysicsObject::~CPhysicsObject()
{
    DestroyBody();
}

void CPhysicsObject::DestroyBody()
{
    // Both pointers are null once the world is gone, so an object that outlives its world can
    // still be deleted.
    if (world && body) world->DestroyBody(this);
}

void CPhysicsObject::SetPosition(double x, double y)
{
    // An object without a body returns before the guards, so it causes no report. Box2D does not
    // allow a transform change during a step, hence the lock test.
    if (!body || !PhysicsGuard(PhysicsGuard_Finite(x) && PhysicsGuard_Finite(y), "position not finite") ||
        !PhysicsGuard_Unlocked(world))
        return;
    body->SetTransform(b2Vec2(float(x), float(y)), body->GetAngle());
    // Setting the transform does not wake a sleeping body, so it is done here.
    body->SetAwake(true);
}

void CPhysicsObject::SetRotation(double degrees)
{
    if (!body || !PhysicsGuard(PhysicsGuard_Finite(degrees), "angle not finite") ||
        !PhysicsGuard_Unlocked(world))
        return;
    // Turns the body in place: 90 degrees becomes about 1.5708 radians.
    body->SetTransform(body->GetPosition(), float(degrees * kPi / 180));
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(double vx, double vy)
{
    if (!body || !PhysicsGuard(PhysicsGuard_Finite(vx) && PhysicsGuard_Finite(vy), "velocity not finite") ||
        !PhysicsGuard_Unlocked(world))
        return;
    bool moving = vx != 0 || vy != 0;
    // A static body cannot carry a velocity, so a nonzero one first makes it kinematic. A velocity
    // of (0,0) leaves it static. Changing the type needs an unlocked world, which the guard above
    // ensures.
    if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(float(vx), float(vy)));
    body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(double degreesPerSecond)
{
    if (!body || !PhysicsGuard(PhysicsGuard_Finite(degreesPerSecond), "angular velocity not finite")) return;
    // Unlike the linear setter, this leaves a static body static and the spin is ignored.
    if (body->GetType() != b2_staticBody) body->SetAngularVelocity(float(degreesPerSecond * kPi / 180));
    body->SetAwake(true);
}

namespace
{
// Checks a whole argument list at once, so a bad call yields a single report however many values
// are wrong.
bool FiniteAll(std::initializer_list<double> values)
{
    for (double v : values)
        if (!PhysicsGuard_Finite(v)) return false;
    return true;
}
} // namespace

void CPhysicsObject::ApplyForce(double px, double py, double fx, double fy)
{
    if (!body || !PhysicsGuard(FiniteAll({px, py, fx, fy}), "force not finite")) return;
    // Box2D moves only dynamic bodies by force. The final true wakes a sleeping one.
    if (body->GetType() == b2_dynamicBody)
        body->ApplyForce(b2Vec2(float(fx), float(fy)), b2Vec2(float(px), float(py)), true);
}

void CPhysicsObject::ApplyImpulse(double px, double py, double ix, double iy)
{
    if (!body || !PhysicsGuard(FiniteAll({px, py, ix, iy}), "impulse not finite")) return;
    if (body->GetType() == b2_dynamicBody)
        body->ApplyLinearImpulse(b2Vec2(float(ix), float(iy)), b2Vec2(float(px), float(py)), true);
}

// A point and a vector in body coordinates, moved and turned into the world.
void CPhysicsObject::ApplyLocal(double px, double py, double vx, double vy, bool impulse)
{
    // Tested here because the transform is read before ApplyForce or ApplyImpulse make their own
    // test. Those two also check that the converted values are finite.
    if (!body) return;
    const b2Transform& t = body->GetTransform();
    // The point is turned and moved, the vector only turned. For a body at (5,0) turned by 90
    // degrees, point (1,0) becomes (5,1) and vector (1,0) becomes (0,1).
    b2Vec2 p = b2Mul(t, b2Vec2(float(px), float(py)));
    b2Vec2 v = b2Mul(t.q, b2Vec2(float(vx), float(vy)));
    if (impulse)
        ApplyImpulse(p.x, p.y, v.x, v.y);
    else
        ApplyForce(p.x, p.y, v.x, v.y);
}

void CPhysicsObject::ApplyLocalForce(double px, double py, double fx, double fy)
{
    ApplyLocal(px, py, fx, fy, false);
}

void CPhysicsObject::ApplyLocalImpulse(double px, double py, double ix, double iy)
{
    ApplyLocal(px, py, ix, iy, true);
}

void CPhysicsObject::ApplyTorque(double torque)
{
    if (!body || !PhysicsGuard(PhysicsGuard_Finite(torque), "torque not finite")) return;
    if (body->GetType() == b2_dynamicBody) body->ApplyTorque(float(torque), true);
}

bool CPhysicsObject::SetMassProperties(double mass, double cx, double cy, double inertia)
{
    if (!body || !PhysicsGuard_Unlocked(world)) return false;
    // The library takes a mass of 0 or less as 1 and needs the inertia about
    // the centre of mass to stay above 0.
    double m = mass > 0 ? mass : 1;
    // The inertia is given about the body origin, so mass times squared centre distance comes off
    // it. With mass 2 and centre (1,0), inertia 3 leaves 1 and passes, while 2 leaves 0 and is
    // refused. The test is skipped where the library does not use the inertia.
    bool ok =
        FiniteAll({mass, cx, cy, inertia}) &&
        (inertia <= 0 || body->IsFixedRotation() || float(inertia) - float(m) * float(cx * cx + cy * cy) > 0);
    if (!PhysicsGuard(ok, "invalid mass data")) return false;
    b2MassData d;
    // The mass is passed as given; m above serves only the check. Box2D ignores the data for a
    // body that is not dynamic, and the result is still true.
    d.mass = float(mass);
    d.center = b2Vec2(float(cx), float(cy));
    d.I = float(inertia);
    body->SetMassData(&d);
    return true;
}

double CPhysicsObject::GetAngle() const
{
    return body ? body->GetAngle() : 0;
}
void CPhysicsObject::GetPosition(double* x, double* y) const
{
    // Without a body the origin is returned, so callers get defined values either way.
    b2Vec2 p = body ? body->GetPosition() : b2Vec2(0, 0);
    *x = p.x;
    *y = p.y;
}
double CPhysicsObject::GetAngularVelocity() const
{
    return body ? body->GetAngularVelocity() : 0;
}
void CPhysicsObject::GetLinearVelocity(double* vx, double* vy) const
{
    b2Vec2 v = body ? body->GetLinearVelocity() : b2Vec2(0, 0);
    *vx = v.x;
    *vy = v.y;
}
bool CPhysicsObject::IsBullet() const
{
    return body && body->IsBullet();
}
void CPhysicsObject::SetBullet(bool on)
{
    if (body) body->SetBullet(on);
}
bool CPhysicsObject::IsFixedRotation() const
{
    return body && body->IsFixedRotation();
}
void CPhysicsObject::SetFixedRotation(bool on)
{
    if (body && PhysicsGuard_Unlocked(world)) body->SetFixedRotation(on);
}
bool CPhysicsObject::IsActive() const
{
    return body && body->IsEnabled();
}
void CPhysicsObject::SetActive(bool on)
{
    // Enabling or disabling adds or removes the body's collision data, which must not happen
    // during a step.
    if (body && PhysicsGuard_Unlocked(world)) body->SetEnabled(on);
}
double CPhysicsObject::GetMass() const
{
    return body ? body->GetMass() : 0;
}
double CPhysicsObject::GetInertia() const
{
    return body ? body->GetInertia() : 0;
}
void CPhysicsObject::GetWorldCenter(double* x, double* y) const
{
    b2Vec2 c = body ? body->GetWorldCenter() : b2Vec2(0, 0);
    *x = c.x;
    *y = c.y;
}
bool CPhysicsObject::IsDynamic() const
{
    return body && body->GetType() == b2_dynamicBody;
}
bool CPhysicsObject::IsKinematic() const
{
    return body && body->GetType() == b2_kinematicBody;
}
bool CPhysicsObject::IsAwake() const
{
    return body && body->IsAwake();
}

// ---- the assert hook and module state ----
void InstallPhysicsAssertHook()
{
    s_Physics.assertHook = true;
    s_Physics.assertContext[0] = 0;
}

bool Physics_AssertHookInstalled()
{
    return s_Physics.assertHook;
}

void SetPhysicsAssertContext(const char* text)
{
    // While the hook is off the text is not stored, as PhysicsGuard would not print it.
    if (!s_Physics.assertHook) return;
    // Null is stored as an empty text, and anything beyond 511 characters is cut off.
    std::snprintf(s_Physics.assertContext, sizeof s_Physics.assertContext, "%s", text ? text : "");
}

const char* Physics_AssertContext()
{
    return s_Physics.assertContext;
}

void Physics_TableInit()
{
    Physics_Table.Init(128);
}
void Physics_TableExit()
{
    Physics_Table.Release(HASH_DELETE);
}

void Physics_Reset()
{
    // Fixtures and joints go before the table is released and set up again. Joint ids have their
    // own reset call because their counter is not part of s_Physics, which is cleared last.
    // Physics_Hooks is left as installed.
    PhysicsFixture_ClearAll();
    PhysicsJoint_ClearAll();
    Physics_ResetJointIds();
    Physics_TableExit();
    Physics_TableInit();
    s_Physics = PhysicsState();
}
