// The physics world: creation, copy and destruction, the per-frame step,
// bodies back to instances, collision categories, binding and the overlap test.
#include "Files/Physics/Physics_Local.h"

#include <cmath>
#include <cstdio>

namespace
{
// Both directions use this one value, degrees to radians in BindFixture and back again in
// UpdateInstances, so an angle survives the round trip.
constexpr double kPi = 3.1415927;
// Parent chains are short; a walk longer than this has met a loop.
constexpr int32_t kOwnerWalkLimit = 10000;

// Box2D gets gravity narrowed to float, while the world object keeps the doubles for CopyConstruct
// to read later.
void NewBox2DWorld(CPhysicsWorld* w, double gx, double gy)
{
    w->world = new b2World(b2Vec2(float(gx), float(gy)));
    w->world->SetAllowSleeping(true);
    // Forces hold for every sub-step of a frame and are cleared after them.
    w->world->SetAutoClearForces(false);
    w->gravityX = gx;
    w->gravityY = gy;
}
} // namespace

// Every world starts with gravity (0, 10) until SetGravity or CopyConstruct replaces it. Init
// comes last because it attaches its listeners to the Box2D world made just before.
CPhysicsWorld::CPhysicsWorld(double pixelsToMetres, int32_t speed) : updateSpeed(speed), scale(pixelsToMetres)
{
    contacts.reserve(10);
    NewBox2DWorld(this, 0, 10);
    Init();
}

// Copies settings only: scale, update speed, iterations and gravity. Bodies, joints, contacts and
// category slots start out empty and the copy is not paused, so instances have to be bound to it
// anew. The caller owns the result; a null source gives null.
CPhysicsWorld* CPhysicsWorld::CopyConstruct(const CPhysicsWorld* other)
{
    if (!other) return nullptr;
    CPhysicsWorld* w = new CPhysicsWorld(other->scale, other->updateSpeed);
    w->iterations = other->iterations;
    w->world->SetGravity(b2Vec2(float(other->gravityX), float(other->gravityY)));
    w->gravityX = other->gravityX;
    w->gravityY = other->gravityY;
    return w;
}

void CPhysicsWorld::Init()
{
    paused = false;
    currentContact = nullptr;
    delete listener;
    listener = new CTrundorContactListener(this);
    world->SetContactListener(listener);
    delete destruction;
    destruction = new CPhysicsDestructionListener();
    world->SetDestructionListener(destruction);
    // There are sixteen slots because a Box2D filter holds its category and mask in sixteen bits,
    // one bit for each slot.
    for (int32_t s = 0; s < 16; ++s) categories[s] = PhysicsCategory();
}

// The contact listener is detached first, because destroying a body ends its touching contacts and
// Box2D would report them to a deleted object. The destruction listener stays attached until the
// bodies are gone, since Box2D tells it about joints that vanish along with a body.
CPhysicsWorld::~CPhysicsWorld()
{
    world->SetContactListener(nullptr);
    delete listener;
    // Whichever room holds the world, nothing may keep a body or joint of it.
    DestroyAllJoints();
    DestroyAllBodies();
    world->SetDestructionListener(nullptr);
    delete destruction;
    delete world;
}

void CPhysicsWorld::DestroyAllBodies()
{
    while (!objects.empty())
    {
        // Taking the last entry turns the swap in DestroyBody into a plain pop. The loop relies on
        // that call to shorten the list.
        CPhysicsObject* o = objects.back();
        // DestroyBody leaves the object itself and its instance pointer alone, so both can still
        // be used below.
        DestroyBody(o);
        // The instance drops its physics object; without the hook the object
        // stays on it with no body.
        if (Physics_Hooks.setBody && o->instance)
            Physics_Hooks.setBody(o->instance, nullptr);
        else
            delete o;
    }
}

// Releases the Box2D body and takes the object out of the list, but does not delete the object;
// that is left to the caller. A null object or one of another world is ignored, and since world is
// cleared at the end, a second call for the same object does nothing.
void CPhysicsWorld::DestroyBody(CPhysicsObject* o)
{
    if (!o || o->world != this) return;
    if (o->body)
    {
        // Box2D does not allow a body to be destroyed in the middle of a step. Returning here
        // comes before any change, so the object keeps its body and its place in the list.
        if (!PhysicsGuard_Unlocked(this)) return;
        ForgetBody(o->body);
        for (;;)
        {
            // Gears coupling a joint of this body go first; each deletion may
            // change the body's joint list, so the walk starts over.
            bool dropped = false;
            // A gear joint keeps pointers to the two joints it couples. If one of those went with
            // the body first, the gear would be left pointing at freed memory.
            for (b2JointEdge* e = o->body->GetJointList(); e && !dropped; e = e->next)
                for (SLinkedListNode<CPhysicsJoint>* n = g_PhysicsJoints.first; n; n = n->next)
                {
                    b2Joint* j = n->item->joint;
                    if (j->GetType() == e_gearJoint && j != e->joint &&
                        (static_cast<b2GearJoint*>(j)->GetJoint1() == e->joint ||
                         static_cast<b2GearJoint*>(j)->GetJoint2() == e->joint))
                    {
                        PhysicsJoint_Delete(world, n->item->id);
                        dropped = true;
                        break;
                    }
                }
            if (!dropped) break;
        }
        // Box2D destroys the remaining joints and the fixtures together with the body, so this
        // must follow the gear search.
        world->DestroyBody(o->body);
        o->body = nullptr;
    }
    o->world = nullptr;
    // Removal swaps in the last entry instead of shifting the rest. With A, B, C in the list,
    // removing A moves C to place 0, sets its worldIndex to 0 and leaves C, B. Order is therefore
    // not kept, and no one may rely on it.
    if (o->worldIndex >= 0 && o->worldIndex < int32_t(objects.size()) && objects[o->worldIndex] == o)
    {
        objects[o->worldIndex] = objects.back();
        objects[o->worldIndex]->worldIndex = o->worldIndex;
        objects.pop_back();
    }
    o->worldIndex = -1;
}

void CPhysicsWorld::SetGravity(double x, double y)
{
    if (!PhysicsGuard(PhysicsGuard_Finite(x) && PhysicsGuard_Finite(y), "gravity not finite")) return;
    world->SetGravity(b2Vec2(float(x), float(y)));
    gravityX = x;
    gravityY = y;
    // Box2D does not move sleeping bodies, so without waking them they would hang still under the
    // new gravity. Static and kinematic bodies ignore gravity, and zero gravity gives no reason to
    // wake anything.
    if (x != 0 || y != 0)
        for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
            if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

// Runs one room frame. Paths are followed even while the world is paused; everything after that
// waits. The contact list is emptied once before the sub-steps, not between them, and poses are
// written back before collisions are dispatched.
void CPhysicsWorld::Step(int32_t roomSpeed)
{
    if (roomSpeed <= 0) return;
    if (Physics_Hooks.followPaths) Physics_Hooks.followPaths(this);
    if (paused) return;
    contacts.clear();
    if (updateSpeed > 0)
    {
        // n is the number of sub-steps in this frame, and its fraction becomes a shorter last
        // step. With updateSpeed 60 and roomSpeed 40, n is 1.5: one step of 1/60 s and one of
        // 0.5/60 s, together 1/40 s. With 30 and 60, n is 0.5 and a single step covers 1/60 s.
        float n = float(updateSpeed) / float(roomSpeed);
        float dt = 1.0f / float(updateSpeed);
        for (; n > 0; n -= 1) world->Step(n > 1 ? dt : n * dt, iterations, iterations);
    }
    world->ClearForces();
    UpdateInstances();
    DispatchCollisions();
}

void CPhysicsWorld::UpdateInstances()
{
    if (!Physics_Hooks.setPose || !(scale > 0)) return;
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
    {
        CInstance* i = Physics_InstanceOf(b);
        if (!i) continue;
        b2Vec2 p = b->GetPosition();
        // Undoes the conversion made in BindFixture: dividing by scale gives pixels, and the sign
        // of the angle flips. With scale 0.1, a body at x = 3.2 puts its instance at 32, and an
        // angle of pi/2 becomes -90 degrees.
        Physics_Hooks.setPose(i, p.x * (1 / scale), p.y * (1 / scale), -(b->GetAngle() * 180 / kPi));
    }
}

// ---- collision categories ----
namespace
{
// Counts the collision pairs that name the object on either side, where -1 means no partner. A
// pair of the object with itself counts once. Without the pairCount hook the count is 0.
int32_t PartnerCount(int32_t object)
{
    int32_t n = Physics_Hooks.pairCount ? Physics_Hooks.pairCount() : 0, count = 0;
    for (int32_t k = 0; k < n; ++k)
    {
        int32_t a, b;
        Physics_Hooks.pairAt(k, &a, &b);
        if ((a == object && b != -1) || (b == object && a != -1)) ++count;
    }
    return count;
}
} // namespace

// Climbs the parents for as long as each has the same number of partners, so that relatives can
// share one of the sixteen slots. Only the counts are compared, not who the partners are. If
// object 7 has 2 partners, its parent 4 has 2 and the next parent 1 has 3, the owner is 4.
int32_t CPhysicsWorld::ChooseCategoryOwner(int32_t object, int32_t partners)
{
    int32_t owner = object;
    int32_t at = object;
    for (int32_t steps = 0; steps < kOwnerWalkLimit && Physics_Hooks.objectParent; ++steps)
    {
        int32_t parent = Physics_Hooks.objectParent(at);
        if (parent < 0 || PartnerCount(parent) != partners) break;
        owner = parent;
        at = parent;
    }
    return owner;
}

// The first pass looks for a slot the object already has, so that it never claims a second one.
// Otherwise the first free slot s is taken with bit 1 << s, so slot 3 gets 8, and an empty mask.
// When all are taken, the failure is reported and -1 returned.
int32_t CPhysicsWorld::AssignCollisionCategory(int32_t object)
{
    for (int32_t s = 0; s < 16; ++s)
        if (categories[s].object == object) return s;
    for (int32_t s = 0; s < 16; ++s)
        if (categories[s].object == -1)
        {
            categories[s] = {object, 1 << s, 0};
            return s;
        }
    char message[256];
    std::snprintf(message, sizeof message,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                  "collision overheads where possible.",
                  Physics_Hooks.objectName ? Physics_Hooks.objectName(object) : "");
    Physics_Report(message, false);
    return -1;
}

// Finds the slot for an object and links it with the slots of its partners. An object without
// partners takes no slot and gets -1.
int32_t CPhysicsWorld::CategoryOfObject(int32_t object)
{
    std::vector<int32_t> partners;
    int32_t n = Physics_Hooks.pairCount ? Physics_Hooks.pairCount() : 0;
    for (int32_t k = 0; k < n; ++k)
    {
        int32_t a, b;
        Physics_Hooks.pairAt(k, &a, &b);
        if (a == object && b != -1)
            partners.push_back(b);
        else if (b == object && a != -1)
            partners.push_back(a);
    }
    if (partners.empty()) return -1;
    int32_t slot = AssignCollisionCategory(ChooseCategoryOwner(object, int32_t(partners.size())));
    if (slot < 0) return -1;
    for (int32_t p : partners)
        for (int32_t s = 0; s < 16; ++s)
            if (categories[s].object == p && categories[s].object != -1)
            {
                // Box2D lets two fixtures collide only if each mask accepts the category of the
                // other, so both sides are set. Slots 0 and 2 have bits 1 and 4: slot 0 gains 4 in
                // its mask and slot 2 gains 1.
                categories[s].mask |= categories[slot].bits;
                categories[slot].mask |= categories[s].bits;
            }
    return slot;
}

// Fixtures hold copies of the masks, so those made earlier miss any bit a later binding adds to
// their slot. Each filter is read before it is changed, which preserves its group index.
void CPhysicsWorld::ApplyCategoryFilters()
{
    for (CPhysicsObject* o : objects)
    {
        if (!o->body || o->category < 0) continue;
        for (b2Fixture* f = o->body->GetFixtureList(); f; f = f->GetNext())
        {
            b2Filter filter = f->GetFilterData();
            filter.categoryBits = uint16_t(categories[o->category].bits);
            filter.maskBits = uint16_t(categories[o->category].mask);
            f->SetFilterData(filter);
        }
    }
}

// ---- binding ----
bool CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance)
{
    // Without the world's hooks no instance could own the body.
    if (!fixture || !instance || !Physics_Hooks.setBody || !PhysicsGuard_Unlocked(this)) return false;
    // Every refusal in this method comes before CreateBody, so a failed binding leaves no
    // half-made body behind.
    if (!PhysicsGuard(scale > 0 && PhysicsGuard_Finite(scale), "world scale must be above 0")) return false;
    char message[256];
    const char* objectName =
        Physics_Hooks.instanceObjectName ? Physics_Hooks.instanceObjectName(instance) : "";
    // The shapes may live on the stack because CreateFixture clones the shape it is given.
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2Shape* shape = nullptr;
    switch (fixture->shape)
    {
        case CPhysicsFixture::SHAPE_CIRCLE:
            if (!PhysicsGuard(PhysicsGuard_Finite(fixture->radius) && fixture->radius >= 0,
                              "circle radius invalid"))
                return false;
            circle.m_radius = float(fixture->radius);
            shape = &circle;
            break;
        case CPhysicsFixture::SHAPE_BOX:
            if (!PhysicsGuard(PhysicsGuard_Finite(fixture->halfWidth) &&
                                  PhysicsGuard_Finite(fixture->halfHeight) &&
                                  float(fixture->halfWidth) * float(fixture->halfHeight) > 4 * b2_epsilon,
                              "box half extents must be above 0"))
                return false;
            polygon.SetAsBox(float(fixture->halfWidth), float(fixture->halfHeight));
            shape = &polygon;
            break;
        case CPhysicsFixture::SHAPE_POLYGON:
        {
            if (fixture->pointCount < 3)
            {
                std::snprintf(message, sizeof message, "Too few vertices in polygon shape fixture for %s",
                              objectName);
                Physics_Report(message, true);
                return false;
            }
            b2Vec2 ps[8];
            for (int32_t p = 0; p < fixture->pointCount; ++p)
                ps[p].Set(float(fixture->points[p][0]), float(fixture->points[p][1]));
            if (!PhysicsGuard(PhysicsGuard_PolygonPoints(ps, fixture->pointCount),
                              "polygon needs 3 to 8 points with area"))
                return false;
            polygon.Set(ps, fixture->pointCount);
            polygon.m_radius = 0.01f;
            shape = &polygon;
            break;
        }
        default:
            std::snprintf(message, sizeof message, "Fixture %d has no shape to bind", fixture->id);
            Physics_Report(message, false);
            return false;
    }
    // Restitution only has to be finite, while the other values may not be below 0 either. Zero
    // density is allowed and later selects a body that is not dynamic.
    if (!PhysicsGuard(PhysicsGuard_Finite(fixture->density) && fixture->density >= 0 &&
                          PhysicsGuard_Finite(fixture->friction) && fixture->friction >= 0 &&
                          PhysicsGuard_Finite(fixture->restitution) &&
                          PhysicsGuard_Finite(fixture->linearDamping) && fixture->linearDamping >= 0 &&
                          PhysicsGuard_Finite(fixture->angularDamping) && fixture->angularDamping >= 0,
                      "fixture material invalid"))
        return false;

    int32_t objectIndex = -1;
    double x = 0, y = 0, imageAngle = 0;
    if (Physics_Hooks.getPose) Physics_Hooks.getPose(instance, &x, &y, &imageAngle, &objectIndex);
    // This has to run before the filter is filled in below, because it may add bits to the slot's
    // mask.
    int32_t slot = CategoryOfObject(objectIndex);

    b2FixtureDef def;
    def.shape = shape;
    def.friction = float(fixture->friction);
    def.restitution = float(fixture->restitution);
    def.density = float(fixture->density);
    def.isSensor = fixture->sensor;
    def.filter.groupIndex = int16_t(fixture->group);
    // Without a slot both fields are 0, so the fixture collides only with fixtures that share its
    // positive group index.
    def.filter.categoryBits = slot >= 0 ? uint16_t(categories[slot].bits) : 0;
    def.filter.maskBits = slot >= 0 ? uint16_t(categories[slot].mask) : 0;

    // An instance has one body at most. A further fixture joins the existing one, and its damping,
    // awake and kinematic settings are not used.
    CPhysicsObject* existing = nullptr;
    for (CPhysicsObject* o : objects)
        if (o->instance == instance && o->body) existing = o;
    if (existing)
    {
        existing->body->CreateFixture(&def);
        return true;
    }
    b2BodyDef bd;
    // Density decides first: above 0 the body is dynamic even if the kinematic flag is set.
    bd.type = fixture->density > 0 ? b2_dynamicBody : fixture->kinematic ? b2_kinematicBody : b2_staticBody;
    // Pixels become metres and degrees become radians with the sign flipped. With scale 0.1, x =
    // 320 gives 32, and an image angle of 90 gives about -1.5708.
    double px = x * scale, py = y * scale, angle = -imageAngle * kPi / 180;
    if (!PhysicsGuard(PhysicsGuard_Finite(px) && PhysicsGuard_Finite(py) && PhysicsGuard_Finite(angle),
                      "body position not finite"))
        return false;
    bd.position.Set(float(px), float(py));
    bd.angle = float(angle);
    bd.linearDamping = float(fixture->linearDamping);
    bd.angularDamping = float(fixture->angularDamping);
    bd.awake = fixture->awake;
    bd.allowSleep = true;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    CPhysicsObject* o = new CPhysicsObject();
    o->body = world->CreateBody(&bd);
    o->body->CreateFixture(&def);
    o->world = this;
    o->instance = instance;
    o->category = slot;
    // Taken before push_back, so it equals the place the object is about to get; DestroyBody
    // depends on the two agreeing.
    o->worldIndex = int32_t(objects.size());
    objects.push_back(o);
    if (Physics_Hooks.setBody) Physics_Hooks.setBody(instance, o);
    ApplyCategoryFilters();
    return true;
}

// Asks whether a would touch b if a stood at the given place, in metres and radians, while b is
// tested where it is now. Neither body is moved, and filters and sensor flags play no part.
bool CPhysicsWorld::TestOverlap(CPhysicsObject* a, CPhysicsObject* b, double x, double y, double angle)
{
    if (!a || !b || !a->body || !b->body) return false;
    if (!PhysicsGuard(PhysicsGuard_Finite(x) && PhysicsGuard_Finite(y) && PhysicsGuard_Finite(angle),
                      "overlap place not finite"))
        return false;
    b2Transform xa;
    xa.Set(b2Vec2(float(x), float(y)), float(angle));
    const b2Transform& xb = b->body->GetTransform();
    // Child index 0 is enough, since the circles and polygons made by BindFixture have just one
    // child each.
    for (b2Fixture* fa = a->body->GetFixtureList(); fa; fa = fa->GetNext())
        for (b2Fixture* fb = b->body->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, xa, xb)) return true;
    return false;
}
