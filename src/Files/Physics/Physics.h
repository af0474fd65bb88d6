// What rooms and instances ask of physics: worlds, fixtures, bodies and their
// module lists. The rigid-body simulation arrives with the physics subsystem;
// until then a world keeps its settings, binding makes no body and stepping
// moves nothing.
#pragma once

#include "Platform/Hash.h"
#include "Platform/SLinkedList.h"

#include <cstdint>

class CInstance;

class CPhysicsFixture
{
public:
    enum Shape
    {
        SHAPE_NONE = 0,
        SHAPE_CIRCLE = 1,
        SHAPE_POLYGON = 2,
    };
    int32_t id = 0;             // fixture id; 0
    int32_t shape = SHAPE_NONE; // shape kind; none
    double radius = 0;          // circle radius in metres; 0
    int32_t pointCount = 0;     // polygon points; 0
    double points[8][2] = {};   // polygon points in metres
    double density = 0;         // kg per square metre; 0
    bool kinematic = false;     // the body is kinematic; false
    double linearDamping = 0;   // 0
    double angularDamping = 0;  // 0

    virtual ~CPhysicsFixture() = default;
    void SetCircleShape(double r);
    void SetPolygonShape();
    bool AddPoint(double x, double y);
};

class CPhysicsObject
{
public:
    int32_t category = 0; // collision-category slot; 0

    virtual ~CPhysicsObject() = default;
    void DestroyBody();
    void SetAngularVelocity(double degreesPerSecond);
    void SetLinearVelocity(double vx, double vy);
    void SetPosition(double x, double y);
    void SetRotation(double degrees);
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
};

class CPhysicsWorld
{
public:
    double scale = 0.1;       // metres per room pixel; 0.1
    int32_t updateSpeed = 30; // sub-steps per second; the room speed
    double gravityX = 0;      // metres per second squared; 0
    double gravityY = 10;     // metres per second squared; 10
    bool paused = false;      // false

    CPhysicsWorld(double pixelsToMetres, int32_t roomSpeed);
    virtual ~CPhysicsWorld() = default;
    static CPhysicsWorld* CopyConstruct(const CPhysicsWorld* world);
    bool BindFixture(CPhysicsFixture* fixture, CInstance* instance);
    void SetGravity(double x, double y);
    void Step(int32_t roomSpeed);
    int32_t GetContactPointCount(CInstance* instance);
    bool GetContactPoint(CInstance* instance, int32_t index, double* x, double* y);
    bool GetContactNormal(CInstance* instance, int32_t index, double* x, double* y);
};

extern Hash<CPhysicsObject> Physics_Table;             // 128 buckets from the static table
extern SLinkedList<CPhysicsFixture> g_PhysicsFixtures; // every fixture made; empty
class CPhysicsJoint
{
public:
    virtual ~CPhysicsJoint() = default;
};
extern SLinkedList<CPhysicsJoint> g_PhysicsJoints; // every joint made; empty

CPhysicsFixture* PhysicsFixture_Create();
void PhysicsFixture_ClearAll();
void PhysicsJoint_ClearAll();
void InstallPhysicsAssertHook();
bool Physics_AssertHookInstalled();
const char* Physics_AssertContext(); // the context text, "" after installing

// Static rows.
void Physics_TableInit();
void Physics_TableExit();
// Program start: no physics objects, fixtures or joints; fixture ids from 0; no assert hook.
void Physics_Reset();
