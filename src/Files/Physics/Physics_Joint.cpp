// Joints: the wrapper list with ids, creation of each kind, values by constant,
// motors and deletion, kept in step when the library destroys joints itself.
#include "Files/Physics/Physics_Local.h"

// Box2D joints are reached from game code by integer id, through wrappers held in this one list
// shared by all worlds. A creation method checks bodies and values, wakes both bodies, fills a
// definition and hands it to CreateJoint, which returns the new id; a refusal returns -1. A
// wrapper owns no joint, so the joint and its wrapper have to go together: explicit deletion
// destroys the joint and then unlinks the wrapper, while joints that Box2D destroys along with a
// body come in through SayGoodbye. Gear joints refer to two other joints and must be destroyed
// before them.
SLinkedList<CPhysicsJoint> g_PhysicsJoints;

namespace
{
int32_t s_NextJointId = 0; // id of the last joint made; 0

// The world must be unlocked, which the callers check through JointBodies, because Box2D makes no
// joints during a step. The definition is only read during the call, so callers can keep it on the
// stack.
int32_t CreateJoint(CPhysicsWorld* w, const b2JointDef* def)
{
    CPhysicsJoint* wrapper = new CPhysicsJoint();
    wrapper->joint = w->world->CreateJoint(def);
    wrapper->world = w;
    // Incremented before use, so the first joint after a reset gets id 1 and an id is not reused
    // when its joint is deleted.
    wrapper->id = ++s_NextJointId;
    g_PhysicsJoints.Add(wrapper);
    return wrapper->id;
}

// Both objects have bodies in this world, they differ, and the world is not stepping.
bool JointBodies(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b)
{
    // The lock test comes first and ends the check on failure. Within the second test the null
    // checks precede the dereferences, so a missing object is reported as a refusal.
    return PhysicsGuard_Unlocked(w) &&
           PhysicsGuard(a && b && a->body && b->body && a->world == w && b->world == w && a->body != b->body,
                        "joint needs two different bodies of this world");
}

bool Finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!PhysicsGuard_Finite(v)) return false;
    return true;
}

b2Vec2 V(double x, double y)
{
    return b2Vec2(float(x), float(y));
}
} // namespace

void Physics_ResetJointIds()
{
    s_NextJointId = 0;
}

// Box2D calls this for joints that die with a body, not for an explicit DestroyJoint. The library
// frees the joint itself, so only the wrapper is dropped here; a joint without a wrapper is
// ignored.
void CPhysicsDestructionListener::SayGoodbye(b2Joint* joint)
{
    if (CPhysicsJoint* wrapper = PhysicsJoint_FindByJoint(joint)) Physics_UnlinkJoint(wrapper);
}

// Frees the wrapper and leaves the Box2D joint alone. The caller must have destroyed the joint
// already, or know that the library is doing so.
void Physics_UnlinkJoint(CPhysicsJoint* wrapper)
{
    g_PhysicsJoints.Remove(wrapper);
    delete wrapper;
}

// A b2GearJoint keeps pointers to both joints it couples and would be left with a dangling one if
// either went first. The walk restarts after a removal, and it ends because each restart leaves
// one gear fewer in the list.
void Physics_DropGearsOf(b2Joint* joint)
{
    for (SLinkedListNode<CPhysicsJoint>* n = g_PhysicsJoints.first; n;)
    {
        CPhysicsJoint* w = n->item;
        n = n->next;
        // The cast below is valid only for gear joints, so this type test has to precede it.
        if (w->joint->GetType() != e_gearJoint) continue;
        b2GearJoint* g = static_cast<b2GearJoint*>(w->joint);
        if (g->GetJoint1() != joint && g->GetJoint2() != joint) continue;
        w->world->world->DestroyJoint(w->joint);
        Physics_UnlinkJoint(w);
        n = g_PhysicsJoints.first; // the list changed under the walk
    }
}

// A linear search of all worlds' joints. Ids start at 1, so the -1 of a failed creation finds
// nothing and gives null.
CPhysicsJoint* PhysicsJoint_Find(int32_t id)
{
    for (SLinkedListNode<CPhysicsJoint>* n = g_PhysicsJoints.first; n; n = n->next)
        if (n->item->id == id) return n->item;
    return nullptr;
}

CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint)
{
    for (SLinkedListNode<CPhysicsJoint>* n = g_PhysicsJoints.first; n; n = n->next)
        if (n->item->joint == joint) return n->item;
    return nullptr;
}

bool PhysicsJoint_Delete(b2World* world, int32_t id)
{
    CPhysicsJoint* w = PhysicsJoint_Find(id);
    // Ids are shared between worlds, so one that belongs to another world is refused, as is any
    // deletion during a step.
    if (!w || w->world->world != world || world->IsLocked()) return false;
    // The order matters: dependent gears go first, then the joint, and the wrapper last because
    // w->joint is read until then.
    Physics_DropGearsOf(w->joint);
    world->DestroyJoint(w->joint);
    Physics_UnlinkJoint(w);
    return true;
}

void PhysicsJoint_ClearAll()
{
    // Wrappers only: their joints go with their worlds.
    for (SLinkedListNode<CPhysicsJoint>* n = g_PhysicsJoints.first; n; n = n->next) delete n->item;
    // The loop deleted the items but still needed the nodes to advance; the nodes are released
    // only here.
    g_PhysicsJoints.Clear();
}

bool CPhysicsWorld::DeleteJoint(int32_t id)
{
    return PhysicsJoint_Delete(world, id);
}

void CPhysicsWorld::DestroyAllJoints()
{
    // Gears first: each couples two joints that must outlive it.
    for (int pass = 0; pass < 2; ++pass)
        for (SLinkedListNode<CPhysicsJoint>* n = g_PhysicsJoints.first; n;)
        {
            CPhysicsJoint* w = n->item;
            // The next node is fetched before Physics_UnlinkJoint removes the current one.
            // Destroying a joint explicitly does not trigger SayGoodbye, so no other node vanishes
            // meanwhile.
            n = n->next;
            if (w->world != this || (pass == 0 && w->joint->GetType() != e_gearJoint)) continue;
            world->DestroyJoint(w->joint);
            Physics_UnlinkJoint(w);
        }
}

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, double ax, double ay,
                                           double bx, double by, bool collide)
{
    if (!JointBodies(this, a, b) || !PhysicsGuard(Finite({ax, ay, bx, by}), "joint anchor not finite"))
        return -1;
    a->body->SetAwake(true);
    b->body->SetAwake(true);
    b2DistanceJointDef def;
    // The anchors are world points, and their present distance becomes the rod's length: (0, 0)
    // and (3, 4) give 5.
    def.Initialize(a->body, b->body, V(ax, ay), V(bx, by));
    // A rigid rod: no spring.
    def.stiffness = 0;
    def.damping = 0;
    def.collideConnected = collide;
    return CreateJoint(this, &def);
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, double x, double y,
                                           double lower, double upper, bool limit, double maxTorque,
                                           double speed, bool motor, bool collide)
{
    // The limits must be in order even when limit is false, since they are stored in the
    // definition either way.
    if (!JointBodies(this, a, b) ||
        !PhysicsGuard(Finite({x, y, lower, upper, maxTorque, speed}) && lower <= upper,
                      "joint values invalid"))
        return -1;
    a->body->SetAwake(true);
    b->body->SetAwake(true);
    b2RevoluteJointDef def;
    // Initialize takes the bodies' present relative angle as zero, so the limits are radians
    // measured from the pose at creation.
    def.Initialize(a->body, b->body, V(x, y));
    def.lowerAngle = float(lower);
    def.upperAngle = float(upper);
    def.enableLimit = limit;
    def.enableMotor = motor;
    def.motorSpeed = float(speed);
    def.maxMotorTorque = float(maxTorque);
    def.collideConnected = collide;
    return CreateJoint(this, &def);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, double x, double y,
                                            double axisX, double axisY, double lower, double upper,
                                            bool limit, double maxForce, double speed, bool motor,
                                            bool collide)
{
    // The axis length is tested after narrowing to float, the form that is normalised below. An
    // axis too short to normalise would give the joint no direction.
    if (!JointBodies(this, a, b) ||
        !PhysicsGuard(Finite({x, y, axisX, axisY, lower, upper, maxForce, speed}) && lower <= upper &&
                          V(axisX, axisY).LengthSquared() > b2_epsilon * b2_epsilon,
                      "joint values invalid"))
        return -1;
    a->body->SetAwake(true);
    b->body->SetAwake(true);
    b2PrismaticJointDef def;
    b2Vec2 axis = V(axisX, axisY);
    // Made a unit vector so that the limits and motor speed are true distances: (3, 4) becomes
    // (0.6, 0.8).
    axis.Normalize();
    def.Initialize(a->body, b->body, V(x, y), axis);
    def.lowerTranslation = float(lower);
    def.upperTranslation = float(upper);
    def.enableLimit = limit;
    def.enableMotor = motor;
    def.motorSpeed = float(speed);
    def.maxMotorForce = float(maxForce);
    def.collideConnected = collide;
    return CreateJoint(this, &def);
}

// The two unnamed parameters are accepted but have no effect.
int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, double gax, double gay,
                                         double gbx, double gby, double lax, double lay, double lbx,
                                         double lby, double ratio, double, double, bool collide)
{
    if (!JointBodies(this, a, b) ||
        !PhysicsGuard(Finite({gax, gay, gbx, gby, lax, lay, lbx, lby, ratio}) && ratio > b2_epsilon,
                      "joint values invalid"))
        return -1;
    a->body->SetAwake(true);
    b->body->SetAwake(true);
    // The body anchors arrive in local coordinates, while Initialize expects world points, as the
    // ground anchors already are.
    b2Vec2 wa = b2Mul(a->body->GetTransform(), V(lax, lay));
    b2Vec2 wb = b2Mul(b->body->GetTransform(), V(lbx, lby));
    b2Vec2 ga = V(gax, gay), gb = V(gbx, gby);
    // The library divides by each rope's length.
    if (!PhysicsGuard((wa - ga).Length() > 10 * b2_linearSlop && (wb - gb).Length() > 10 * b2_linearSlop,
                      "pulley rope has no length"))
        return -1;
    b2PulleyJointDef def;
    // The rope lengths at creation fix the sum length A + ratio * length B: lengths 4 and 3 with
    // ratio 2 hold it at 10.
    def.Initialize(a->body, b->body, ga, gb, wa, wb, float(ratio));
    def.collideConnected = collide;
    return CreateJoint(this, &def);
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, int32_t joint1, int32_t joint2,
                                       double ratio)
{
    CPhysicsJoint* j1 = PhysicsJoint_Find(joint1);
    CPhysicsJoint* j2 = PhysicsJoint_Find(joint2);
    auto coupled = [](CPhysicsJoint* j)
    { return j && (j->joint->GetType() == e_revoluteJoint || j->joint->GetType() == e_prismaticJoint); };
    // An unknown id or another kind of joint returns -1 before any guard is consulted, so this
    // case is not reported. It also makes j1 and j2 non-null for the checks below.
    if (!coupled(j1) || !coupled(j2)) return -1;
    if (!JointBodies(this, a, b) ||
        !PhysicsGuard(j1 != j2 && j1->world == this && j2->world == this && Finite({ratio}),
                      "gear joint values invalid"))
        return -1;
    a->body->SetAwake(true);
    b->body->SetAwake(true);
    b2GearJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.joint1 = j1->joint;
    def.joint2 = j2->joint;
    // The gear holds coordinate 1 + ratio * coordinate 2 constant, a coordinate being an angle or
    // a translation. With ratio 2, turning joint 2 by 1 moves joint 1 by -2.
    def.ratio = float(ratio);
    def.collideConnected = false;
    return CreateJoint(this, &def);
}

// A constant that does not apply to this kind of joint gives 0, which a caller cannot tell from a
// real zero. Anchors are world positions in Box2D's units, not scaled to pixels.
double CPhysicsJoint::GetValue(int32_t constant) const
{
    const b2JointType type = joint->GetType();
    auto reaction = [&](int32_t which) -> double
    {
        CPhysicsWorld* running = Physics_Hooks.runningWorld ? Physics_Hooks.runningWorld() : nullptr;
        // Reactions read as 0 without a running world, and the test also keeps the division below
        // from meeting zero. The speed comes from the running world, not from the wrapper's own.
        if (!running || running->updateSpeed <= 0) return 0;
        float inv = 1.0f / float(running->updateSpeed);
        if (which == 2) return joint->GetReactionTorque(inv);
        b2Vec2 f = joint->GetReactionForce(inv);
        return which == 0 ? f.x : f.y;
    };
    // The motor getters take the inverse time step; 1 keeps the raw impulses.
    switch (constant)
    {
        case PHY_JOINT_ANCHOR_1_X:
            return joint->GetAnchorA().x;
        case PHY_JOINT_ANCHOR_1_Y:
            return joint->GetAnchorA().y;
        case PHY_JOINT_ANCHOR_2_X:
            return joint->GetAnchorB().x;
        case PHY_JOINT_ANCHOR_2_Y:
            return joint->GetAnchorB().y;
        case PHY_JOINT_REACTION_FORCE_X:
            return reaction(0);
        case PHY_JOINT_REACTION_FORCE_Y:
            return reaction(1);
        case PHY_JOINT_REACTION_TORQUE:
            return reaction(2);
        case PHY_JOINT_MOTOR_SPEED:
            if (type == e_revoluteJoint) return static_cast<b2RevoluteJoint*>(joint)->GetMotorSpeed();
            if (type == e_prismaticJoint) return static_cast<b2PrismaticJoint*>(joint)->GetMotorSpeed();
            return 0;
        case PHY_JOINT_ANGLE:
            return type == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint)->GetJointAngle() : 0;
        case PHY_JOINT_MOTOR_TORQUE:
            return type == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint)->GetMotorTorque(1.0f) : 0;
        case PHY_JOINT_TRANSLATION:
            return type == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(joint)->GetJointTranslation()
                                            : 0;
        case PHY_JOINT_SPEED:
            return type == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(joint)->GetJointSpeed() : 0;
        case PHY_JOINT_MOTOR_FORCE:
            return type == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(joint)->GetMotorForce(1.0f) : 0;
        case PHY_JOINT_LENGTH_1:
            return type == e_pulleyJoint ? static_cast<b2PulleyJoint*>(joint)->GetCurrentLengthA() : 0;
        case PHY_JOINT_LENGTH_2:
            return type == e_pulleyJoint ? static_cast<b2PulleyJoint*>(joint)->GetCurrentLengthB() : 0;
        default:
            return 0;
    }
}

// A non-finite value is refused before it reaches the solver. A constant that does not suit the
// joint's kind is silently ignored.
void CPhysicsJoint::SetValue(int32_t constant, double value)
{
    if (!PhysicsGuard(PhysicsGuard_Finite(value), "joint value not finite")) return;
    const b2JointType type = joint->GetType();
    switch (constant)
    {
        case PHY_JOINT_MOTOR_SPEED:
            if (type == e_revoluteJoint) static_cast<b2RevoluteJoint*>(joint)->SetMotorSpeed(float(value));
            if (type == e_prismaticJoint) static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(float(value));
            break;
        case PHY_JOINT_MAX_MOTOR_TORQUE:
            if (type == e_revoluteJoint)
                static_cast<b2RevoluteJoint*>(joint)->SetMaxMotorTorque(float(value));
            break;
        case PHY_JOINT_MAX_MOTOR_FORCE:
            if (type == e_prismaticJoint)
                static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(float(value));
            break;
        default:
            break;
    }
}

void CPhysicsJoint::EnableMotor(bool on)
{
    const b2JointType type = joint->GetType();
    // Other kinds leave before the wake calls, so asking for a motor they lack does not disturb
    // sleeping bodies.
    if (type != e_revoluteJoint && type != e_prismaticJoint) return;
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
    if (type == e_revoluteJoint)
        static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
    else
        static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
}
