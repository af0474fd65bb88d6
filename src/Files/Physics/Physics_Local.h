// Internals of the physics module: contact records, the listeners it installs
// on a Box2D world, and the guard that refuses calls the library would abort on.
#pragma once

#include "Files/Physics/Physics.h"

#include <box2d/box2d.h>

struct PhysicsContact
{
    int32_t manifoldCount = 0;     // 1 to 8
    b2Fixture* fixtureA = nullptr; // in the order the library gave them
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[8];           // the first manifoldCount used
    b2WorldManifold worldManifolds[8]; // each from the manifold of the same index
};

class CTrundorContactListener : public b2ContactListener
{
public:
    explicit CTrundorContactListener(CPhysicsWorld* w) : world(w) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    CPhysicsWorld* world;
};

// Keeps the joint wrappers in step when the library destroys joints with their bodies.
class CPhysicsDestructionListener : public b2DestructionListener
{
public:
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}
};

// The guard: each returns true when the call may go on; otherwise the refusal
// is reported through the assert hook (debug mode) and the call is skipped.
bool PhysicsGuard(bool ok, const char* what);
bool PhysicsGuard_Finite(double v);
bool PhysicsGuard_Unlocked(const CPhysicsWorld* w);
// True when the points, welded as the library welds them, make a polygon with area.
bool PhysicsGuard_PolygonPoints(const b2Vec2* points, int32_t count);

// A debug-draw colour (channels 0 to 1) as a script colour: each channel x 256,
// truncated and held to 0..255, so 1.0 is full.
uint32_t Physics_DebugColour(float r, float g, float b);

// Reports a run-time error of game code through the hook table.
void Physics_Report(const char* text, bool fatal);
void Physics_UnlinkJoint(CPhysicsJoint* wrapper);
// Deletes the gear joints that couple the joint: they must go before it.
void Physics_DropGearsOf(b2Joint* joint);
// Joint ids count from 0 again (program start).
void Physics_ResetJointIds();

inline CInstance* Physics_InstanceOf(b2Body* body)
{
    return body ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}
