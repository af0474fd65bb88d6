// Contact records: what the listener gathers during the step, the collision
// events they become after it, and the queries the collision variables read.
#include "Files/Physics/Physics_Local.h"

#include "Files/Base/Console.h"

// Contacts are gathered while Box2D steps and become game events afterwards. Both callbacks feed
// RecordContact, sensors through BeginContact because Box2D sends no PostSolve for them, and it
// merges the manifolds of one fixture pair into one record. DispatchCollisions takes records off
// the end and points currentContact at the one in hand, which the point and normal queries read.
// ForgetBody must run while the body's fixtures still exist, since it follows their pointers.
void CTrundorContactListener::BeginContact(b2Contact* contact)
{
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        world->RecordContact(contact);
}

void CTrundorContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    world->RecordContact(contact);
}

void CPhysicsWorld::RecordContact(void* b2contact)
{
    b2Contact* c = static_cast<b2Contact*>(b2contact);
    b2Fixture* fa = c->GetFixtureA();
    b2Fixture* fb = c->GetFixtureB();
    b2WorldManifold wm;
    // World points are worked out now, because the bodies may have moved by the time the event
    // runs. A sensor's manifold has no points, so nothing is computed for it.
    wm.Initialize(c->GetManifold(), fa->GetBody()->GetTransform(), fa->GetShape()->m_radius,
                  fb->GetBody()->GetTransform(), fb->GetShape()->m_radius);
    for (PhysicsContact& r : contacts)
        if ((r.fixtureA == fa && r.fixtureB == fb) || (r.fixtureA == fb && r.fixtureB == fa))
        {
            // A pair can be solved more than once in a step; a ninth manifold is dropped and the
            // first eight stay.
            if (r.manifoldCount >= 8)
            {
                g_pConsole->Output("WARNING: Too many manifolds in collision\n");
                return;
            }
            r.manifolds[r.manifoldCount] = *c->GetManifold();
            r.worldManifolds[r.manifoldCount] = wm;
            ++r.manifoldCount;
            return;
        }
    if (contacts.size() == contacts.capacity()) contacts.reserve(contacts.capacity() + 10);
    PhysicsContact r;
    r.manifoldCount = 1;
    r.fixtureA = fa;
    r.fixtureB = fb;
    r.manifolds[0] = *c->GetManifold();
    r.worldManifolds[0] = wm;
    contacts.push_back(r);
}

void CPhysicsWorld::ForgetBody(b2Body* body)
{
    // Walking backwards keeps k valid: erasing index 3 shifts only the records above it, which
    // were checked already.
    for (size_t k = contacts.size(); k-- > 0;)
        if (contacts[k].fixtureA->GetBody() == body || contacts[k].fixtureB->GetBody() == body)
            contacts.erase(contacts.begin() + std::ptrdiff_t(k));
    // The record whose events run keeps its points but names no body any more.
    if (currentContact && ((currentContact->fixtureA && currentContact->fixtureA->GetBody() == body) ||
                           (currentContact->fixtureB && currentContact->fixtureB->GetBody() == body)))
        currentContact->fixtureA = currentContact->fixtureB = nullptr;
}

void CPhysicsWorld::DispatchCollisions()
{
    // The last recorded first; an event may destroy bodies, which takes their
    // records out of the array, so the array is read afresh each time.
    while (!contacts.empty())
    {
        PhysicsContact record = contacts.back();
        contacts.pop_back();
        currentContact = &record;
        CInstance* a = Physics_InstanceOf(record.fixtureA->GetBody());
        CInstance* b = Physics_InstanceOf(record.fixtureB->GetBody());
        if (a && b && Physics_Hooks.collision)
        {
            // If this event destroys either body, ForgetBody clears both fixtures of record
            // through currentContact, and the mirrored event is not sent.
            Physics_Hooks.collision(a, b);
            if (record.fixtureA && record.fixtureB) Physics_Hooks.collision(b, a);
        }
        currentContact = nullptr;
    }
}

namespace
{
bool InContact(const PhysicsContact* c, CInstance* i)
{
    return c && c->fixtureA && c->fixtureB && i &&
           (Physics_InstanceOf(c->fixtureA->GetBody()) == i ||
            Physics_InstanceOf(c->fixtureB->GetBody()) == i);
}

// The manifold holding point n and the point's index in it; false past the last.
bool FindPoint(const PhysicsContact* c, int32_t n, int32_t* manifold, int32_t* index)
{
    // With point counts 2 and 1, n = 2 passes manifold 0, whose total of 2 is not above n, and
    // gives manifold 1, index 0. A manifold without points is stepped over.
    if (n < 0) return false;
    int32_t before = 0;
    for (int32_t m = 0; m < c->manifoldCount; ++m)
    {
        int32_t total = before + c->manifolds[m].pointCount;
        if (total > n)
        {
            *manifold = m;
            *index = n - before;
            return true;
        }
        before = total;
    }
    return false;
}
} // namespace

int32_t CPhysicsWorld::GetContactPointCount(CInstance* instance)
{
    if (!InContact(currentContact, instance)) return 0;
    int32_t total = 0;
    for (int32_t m = 0; m < currentContact->manifoldCount; ++m)
        total += currentContact->manifolds[m].pointCount;
    return total;
}

bool CPhysicsWorld::GetContactPoint(CInstance* instance, int32_t index, double* x, double* y)
{
    int32_t m, k;
    // InContact goes first because FindPoint dereferences the record. With scale 0.1 a coordinate
    // of 3.2 metres becomes 32 pixels; on failure x and y stay untouched.
    if (!InContact(currentContact, instance) || !FindPoint(currentContact, index, &m, &k) || !(scale > 0))
        return false;
    *x = currentContact->worldManifolds[m].points[k].x * (1 / scale);
    *y = currentContact->worldManifolds[m].points[k].y * (1 / scale);
    return true;
}

bool CPhysicsWorld::GetContactNormal(CInstance* instance, int32_t index, double* x, double* y)
{
    int32_t m, k;
    // A normal is a direction, so it is returned without scaling and needs no check of scale.
    if (!InContact(currentContact, instance) || !FindPoint(currentContact, index, &m, &k)) return false;
    *x = currentContact->worldManifolds[m].normal.x;
    *y = currentContact->worldManifolds[m].normal.y;
    return true;
}
