/*
 * Owns the physics object table and the fixture and joint lists, along with the id counter and
 * debug flag behind them. Fixtures are made here, numbered from the counter and put on the list,
 * which owns them until it is cleared. A world keeps its scale, speed and gravity, while body
 * queries answer with fixed values. Physics_Reset brings lists, table and state back to their
 * starting point together.
 */
#include "Files/Physics/Physics.h"

Hash<CPhysicsObject> Physics_Table;
SLinkedList<CPhysicsFixture> g_PhysicsFixtures;
SLinkedList<CPhysicsJoint> g_PhysicsJoints;

namespace
{
// The physics module's own state; Physics_Reset returns it to program start.
struct PhysicsState
{
    int32_t nextFixtureId = 0;    // id of the next fixture made; 0
    bool assertHook = false;      // refused calls are reported (debug mode); false
    char assertContext[256] = {}; // what the last refused call was doing; ""
};
PhysicsState s_Physics;
} // namespace

void CPhysicsFixture::SetCircleShape(double r)
{
    shape = SHAPE_CIRCLE;
    radius = r;
}

void CPhysicsFixture::SetPolygonShape()
{
    shape = SHAPE_POLYGON;
    // Starts a new outline: old coordinates stay in the array but no longer count, and AddPoint
    // overwrites them from slot 0.
    pointCount = 0;
}

bool CPhysicsFixture::AddPoint(double x, double y)
{
    // The points array has 8 slots, so a ninth point is refused and nothing is written.
    if (shape != SHAPE_POLYGON || pointCount >= 8) return false;
    points[pointCount][0] = x;
    points[pointCount][1] = y;
    ++pointCount;
    return true;
}

void CPhysicsObject::DestroyBody() {}
void CPhysicsObject::SetAngularVelocity(double) {}
void CPhysicsObject::SetLinearVelocity(double, double) {}
void CPhysicsObject::SetPosition(double, double) {}
void CPhysicsObject::SetRotation(double) {}
// Until bodies simulate, a body rests at the origin with no mass.
double CPhysicsObject::GetAngle() const
{
    return 0;
}
void CPhysicsObject::GetPosition(double* x, double* y) const
{
    *x = *y = 0;
}
double CPhysicsObject::GetAngularVelocity() const
{
    return 0;
}
void CPhysicsObject::GetLinearVelocity(double* vx, double* vy) const
{
    *vx = *vy = 0;
}
bool CPhysicsObject::IsBullet() const
{
    return false;
}
void CPhysicsObject::SetBullet(bool) {}
bool CPhysicsObject::IsFixedRotation() const
{
    return false;
}
void CPhysicsObject::SetFixedRotation(bool) {}
bool CPhysicsObject::IsActive() const
{
    return true;
}
void CPhysicsObject::SetActive(bool) {}
double CPhysicsObject::GetMass() const
{
    return 0;
}
double CPhysicsObject::GetInertia() const
{
    return 0;
}
void CPhysicsObject::GetWorldCenter(double* x, double* y) const
{
    *x = *y = 0;
}
bool CPhysicsObject::IsDynamic() const
{
    return false;
}
bool CPhysicsObject::IsKinematic() const
{
    return false;
}
bool CPhysicsObject::IsAwake() const
{
    return true;
}

CPhysicsWorld::CPhysicsWorld(double pixelsToMetres, int32_t roomSpeed)
    : scale(pixelsToMetres), updateSpeed(roomSpeed)
{
}

CPhysicsWorld* CPhysicsWorld::CopyConstruct(const CPhysicsWorld* world)
{
    if (!world) return nullptr;
    // Only settings are carried over: scale and speed through the constructor, gravity by hand
    // because the constructor does not take it. Bodies and contacts are not copied, and the new
    // world starts unpaused. The caller receives the only pointer to it.
    CPhysicsWorld* w = new CPhysicsWorld(world->scale, world->updateSpeed);
    w->gravityX = world->gravityX;
    w->gravityY = world->gravityY;
    return w;
}

bool CPhysicsWorld::BindFixture(CPhysicsFixture*, CInstance*)
{
    return false;
}

void CPhysicsWorld::SetGravity(double x, double y)
{
    gravityX = x;
    gravityY = y;
}

void CPhysicsWorld::Step(int32_t) {}
int32_t CPhysicsWorld::GetContactPointCount(CInstance*)
{
    return 0;
}
bool CPhysicsWorld::GetContactPoint(CInstance*, int32_t, double*, double*)
{
    return false;
}
bool CPhysicsWorld::GetContactNormal(CInstance*, int32_t, double*, double*)
{
    return false;
}

CPhysicsFixture* PhysicsFixture_Create()
{
    CPhysicsFixture* f = new CPhysicsFixture();
    // The id is read before the counter moves, so the fixtures made after a reset get 0, 1, 2.
    f->id = s_Physics.nextFixtureId++;
    g_PhysicsFixtures.Add(f);
    return f;
}

void PhysicsFixture_ClearAll()
{
    // Deletes the fixtures but not the list nodes, so n->next can still be read. Clear must
    // follow, since the nodes now hold pointers to freed fixtures.
    for (SLinkedListNode<CPhysicsFixture>* n = g_PhysicsFixtures.first; n; n = n->next) delete n->item;
    g_PhysicsFixtures.Clear();
}

void PhysicsJoint_ClearAll()
{
    for (SLinkedListNode<CPhysicsJoint>* n = g_PhysicsJoints.first; n; n = n->next) delete n->item;
    g_PhysicsJoints.Clear();
}

void InstallPhysicsAssertHook()
{
    s_Physics.assertHook = true;
    s_Physics.assertContext[0] = 0;
}

bool Physics_AssertHookInstalled()
{
    return s_Physics.assertHook;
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
    // The table is released before it is set up again, so it is ready for use on return. The state
    // goes last, which restarts the fixture ids and turns the debug flag off.
    PhysicsFixture_ClearAll();
    PhysicsJoint_ClearAll();
    Physics_TableExit();
    Physics_TableInit();
    s_Physics = PhysicsState();
}
