// The physics world a room may carry: rigid bodies that move its instances,
// script-level fixtures, contact records that become collision events, joints.
// Below the game world: instances are opaque here, and what is needed of them
// reaches the module through the hook table the world installs at start-up.
#pragma once

#include "Platform/Hash.h"
#include "Platform/SLinkedList.h"

#include <cstdint>
#include <vector>

class CInstance;
class CPhysicsWorld;
class CPhysicsObject;
class b2Body;
class b2Joint;
class b2World;

// What physics asks of the game world; installed by the world (Run) at start-up.
// Any entry may be null: the operation that needs it then does nothing.
struct PhysicsHooks
{
    // Position in room pixels, image angle in degrees and object index.
    void (*getPose)(CInstance* i, double* x, double* y, double* imageAngle, int32_t* objectIndex);
    // The body moved the instance: position in pixels, image angle in degrees.
    void (*setPose)(CInstance* i, double x, double y, double imageAngle);
    // Hangs a physics object on the instance (null detaches and frees its old one).
    void (*setBody)(CInstance* i, CPhysicsObject* body);
    // Runs self's collision event with other (subtype other's object).
    void (*collision)(CInstance* self, CInstance* other);
    // Instances on paths advance and carry non-dynamic bodies (first part of a step).
    void (*followPaths)(CPhysicsWorld* world);
    // The world of the running room, or null.
    CPhysicsWorld* (*runningWorld)();
    // The collision pair list: count and pair n (members may be -1).
    int32_t (*pairCount)();
    void (*pairAt)(int32_t n, int32_t* a, int32_t* b);
    // The parent of an object, -1 when it has none or it does not exist.
    int32_t (*objectParent)(int32_t object);
    const char* (*objectName)(int32_t object);
    const char* (*instanceObjectName)(CInstance* i);
    // Reports a run-time error of game code.
    void (*report)(const char* text, bool fatal);
    // Debug drawing through the 2D primitives: room pixels, script colours (0x00BBGGRR).
    void (*drawSetColour)(uint32_t colour);
    void (*drawLine)(double x1, double y1, double x2, double y2);
    void (*drawTriangle)(double x1, double y1, double x2, double y2, double x3, double y3); // filled
    void (*drawEllipse)(double x1, double y1, double x2, double y2, bool outline);
};
extern PhysicsHooks Physics_Hooks; // all null until the world installs them

// A script-level fixture: a shape, material values and flags, bound to instances.
class CPhysicsFixture
{
public:
    enum Shape
    {
        SHAPE_NONE = 0,
        SHAPE_CIRCLE = 1,
        SHAPE_POLYGON = 2,
        SHAPE_BOX = 3,
    };
    int32_t id = 0;             // fixture id, 1 for the first made; 0
    int32_t shape = SHAPE_NONE; // shape kind; none
    double radius = 0;          // circle radius in metres; 0
    double halfWidth = 0;       // box half extents in metres; 0
    double halfHeight = 0;      // 0
    int32_t pointCount = 0;     // polygon points given so far; 0
    double points[8][2] = {};   // polygon points in metres
    double density = 0;         // kg per square metre; 0
    double friction = 0.2;      // 0.2
    double restitution = 0;     // 0
    bool sensor = false;        // reports overlaps, never collides; false
    int32_t group = 0;          // collision group index (16-bit); 0
    bool kinematic = false;     // the body is kinematic when not dynamic; false
    bool awake = true;          // the body made by binding starts awake; true
    double linearDamping = 0;   // 0
    double angularDamping = 0;  // 0

    virtual ~CPhysicsFixture() = default;
    void SetCircleShape(double r);
    void SetBoxShape(double halfW, double halfH);
    void SetPolygonShape();
    // True when the point was added and the polygon so far is convex and clockwise on screen.
    bool AddPoint(double x, double y);
    bool CheckPolygon();
};

// The body of one instance in one world.
class CPhysicsObject
{
public:
    b2Body* body = nullptr;         // the Box2D body, user data the instance; null once its world is gone
    CPhysicsWorld* world = nullptr; // the world holding the body; null once it is gone
    CInstance* instance = nullptr;  // the instance the object hangs on
    int32_t category = -1;          // collision-category slot, -1 none
    int32_t worldIndex = -1;        // place in the world's object list

    virtual ~CPhysicsObject();
    void DestroyBody();
    // Positions and points in metres; angles in degrees where the name says so.
    void SetAngularVelocity(double degreesPerSecond);
    void SetLinearVelocity(double vx, double vy);
    void SetPosition(double x, double y);
    void SetRotation(double degrees);
    void ApplyForce(double px, double py, double fx, double fy);
    void ApplyImpulse(double px, double py, double ix, double iy);
    void ApplyLocalForce(double px, double py, double fx, double fy);
    void ApplyLocalImpulse(double px, double py, double ix, double iy);
    void ApplyLocal(double px, double py, double vx, double vy, bool impulse);
    void ApplyTorque(double torque);
    bool SetMassProperties(double mass, double cx, double cy, double inertia);
    // The body's state in metres, radians and seconds.
    double GetAngle() const;
    void GetPosition(double* x, double* y) const;
    double GetAngularVelocity() const;
    void GetLinearVelocity(double* vx, double* vy) const;
    bool IsBullet() const;
    void SetBullet(bool on);
    bool IsFixedRotation() const;
    void SetFixedRotation(bool on);
    bool IsActive() const;
    void SetActive(bool on);
    double GetMass() const;
    double GetInertia() const;
    void GetWorldCenter(double* x, double* y) const;
    bool IsDynamic() const;
    bool IsKinematic() const;
    bool IsAwake() const;
    // Its shapes and joints in the current draw colour, metres times the factor.
    void DrawDebug(double pixelsPerMetre) const;
};

// One collision category slot.
struct PhysicsCategory
{
    int32_t object = -1; // owning object, -1 free
    int32_t bits = 0;    // 1 shifted left by the slot number
    int32_t mask = 0;    // the category bits this category collides with; 0
};

struct PhysicsContact;
class CTrundorContactListener;
class CPhysicsDestructionListener;

class CPhysicsWorld
{
public:
    std::vector<PhysicsContact> contacts;               // records of the frame; capacity 10
    PhysicsContact* currentContact = nullptr;           // the record whose events run; null
    b2World* world = nullptr;                           // owned
    CTrundorContactListener* listener = nullptr;        // owned
    CPhysicsDestructionListener* destruction = nullptr; // owned
    int32_t updateSpeed = 30;                           // simulation steps per second; the room speed
    int32_t iterations = 10;                            // velocity and position iterations; 10
    double scale = 0.1;                                 // metres per room pixel; the room's
    double gravityX = 0;                                // metres per second squared; 0
    double gravityY = 10;                               // metres per second squared; 10
    bool paused = false;                                // false
    PhysicsCategory categories[16];                     // all free
    std::vector<CPhysicsObject*> objects;               // the bodies this world made

    CPhysicsWorld(double pixelsToMetres, int32_t speed);
    virtual ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
    static CPhysicsWorld* CopyConstruct(const CPhysicsWorld* other);
    void Init();
    bool BindFixture(CPhysicsFixture* fixture, CInstance* instance);
    void SetGravity(double x, double y);
    void Step(int32_t roomSpeed);
    void UpdateInstances();
    void DispatchCollisions();
    int32_t CategoryOfObject(int32_t object);
    int32_t ChooseCategoryOwner(int32_t object, int32_t partners);
    int32_t AssignCollisionCategory(int32_t object);
    void ApplyCategoryFilters();
    // x, y in metres, angle in radians.
    bool TestOverlap(CPhysicsObject* a, CPhysicsObject* b, double x, double y, double angle);
    void DestroyBody(CPhysicsObject* object);
    void DestroyAllBodies();
    void RecordContact(void* b2contact);
    // Forgets every record naming the body: it is about to be destroyed.
    void ForgetBody(b2Body* body);
    int32_t GetContactPointCount(CInstance* instance);
    bool GetContactPoint(CInstance* instance, int32_t index, double* x, double* y);
    bool GetContactNormal(CInstance* instance, int32_t index, double* x, double* y);
    // Joints; positions in metres, angles in radians. Each returns the new id, or -1.
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, double ax, double ay, double bx,
                                double by, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, double x, double y, double lower,
                                double upper, bool limit, double maxTorque, double speed, bool motor,
                                bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, double x, double y, double axisX,
                                 double axisY, double lower, double upper, bool limit, double maxForce,
                                 double speed, bool motor, bool collide);
    // The maximum lengths are accepted and not used: the library knows none.
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, double gax, double gay, double gbx,
                              double gby, double lax, double lay, double lbx, double lby, double ratio,
                              double maxLengthA, double maxLengthB, bool collide);
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, int32_t joint1, int32_t joint2,
                            double ratio);
    bool DeleteJoint(int32_t id);
    void DestroyAllJoints();
    // Box2D's debug walk of the whole world for the script flags (phy_debug_render_*),
    // drawn in room pixels; the draw colour is left as the walk last set it.
    void DrawDebug(int32_t flags);
};

extern Hash<CPhysicsObject> Physics_Table;             // 128 buckets from the static table
extern SLinkedList<CPhysicsFixture> g_PhysicsFixtures; // every fixture made; empty

// Joint value constants.
enum PhysicsJointValue
{
    PHY_JOINT_ANCHOR_1_X = 0,
    PHY_JOINT_ANCHOR_1_Y = 1,
    PHY_JOINT_ANCHOR_2_X = 2,
    PHY_JOINT_ANCHOR_2_Y = 3,
    PHY_JOINT_REACTION_FORCE_X = 4,
    PHY_JOINT_REACTION_FORCE_Y = 5,
    PHY_JOINT_REACTION_TORQUE = 6,
    PHY_JOINT_MOTOR_SPEED = 7,
    PHY_JOINT_ANGLE = 8,
    PHY_JOINT_MOTOR_TORQUE = 9,
    PHY_JOINT_MAX_MOTOR_TORQUE = 10,
    PHY_JOINT_TRANSLATION = 11,
    PHY_JOINT_SPEED = 12,
    PHY_JOINT_MOTOR_FORCE = 13,
    PHY_JOINT_MAX_MOTOR_FORCE = 14,
    PHY_JOINT_LENGTH_1 = 15,
    PHY_JOINT_LENGTH_2 = 16,
};

class CPhysicsJoint
{
public:
    b2Joint* joint = nullptr;       // the Box2D joint
    CPhysicsWorld* world = nullptr; // the world whose Box2D world made it
    int32_t id = 0;                 // 1 for the first made; never reused

    virtual ~CPhysicsJoint() = default;
    double GetValue(int32_t constant) const;
    void SetValue(int32_t constant, double value);
    void EnableMotor(bool on);
};
extern SLinkedList<CPhysicsJoint> g_PhysicsJoints; // every joint wrapper; empty

CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
void PhysicsFixture_ClearAll();
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
bool PhysicsJoint_Delete(b2World* world, int32_t id);
void PhysicsJoint_ClearAll();

// Debug mode: calls the guard refuses are reported as run-time errors.
void InstallPhysicsAssertHook();
bool Physics_AssertHookInstalled();
void SetPhysicsAssertContext(const char* text);
const char* Physics_AssertContext(); // the context text, "" after installing

// Static rows.
void Physics_TableInit();
void Physics_TableExit();
// Program start: no physics objects, fixtures or joints; ids from 0; no assert hook.
void Physics_Reset();
