// What the physics world asks of the game world: instance poses, bodies,
// collision events, path following and the object table, as one hook table.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"

namespace
{
void GetPose(CInstance* i, double* x, double* y, double* imageAngle, int32_t* objectIndex)
{
    *x = i->x;
    *y = i->y;
    *imageAngle = i->image_angle;
    *objectIndex = i->object_index;
}

void SetPose(CInstance* i, double x, double y, double imageAngle)
{
    i->SetPosition(float(x), float(y));
    i->SetImageAngle(float(imageAngle));
}

void SetBody(CInstance* i, CPhysicsObject* body)
{
    // The instance owns its body: a replaced one is deleted here, and passing null frees it. The
    // comparison keeps setting the same body again from deleting the one in use.
    if (i->physics_body != body) delete i->physics_body;
    i->physics_body = body;
}

void Collision(CInstance* self, CInstance* other)
{
    // The event number is the other instance's object index, which picks self's collision event
    // for that object. One call serves self's side only.
    Event_PerformSelf(self, other, EVENT_COLLISION, other->object_index);
}

void FollowPaths(CPhysicsWorld* world)
{
    uint64_t d = Run_BeginDispatch();
    Room_ForEachActive(
        [d, world](CInstance* i)
        {
            if (i->path_index < 0) return;
            // AdvancePath stands first in the condition, so an instance that this dispatch does
            // not admit still moves along its path and misses only the event.
            if (i->AdvancePath() && Run_DispatchAdmits(i, d)) Event_PerformSelf(i, i, EVENT_OTHER, 8);
            // Read after the event, which may have changed the body. A body that is not dynamic is
            // placed from its instance in world units: x 320 with a scale of 0.1 becomes 32.
            if (i->physics_body && !i->physics_body->IsDynamic())
                i->physics_body->SetPosition(i->x * world->scale, i->y * world->scale);
        });
}

CPhysicsWorld* RunningWorld()
{
    return CurrentRoom ? CurrentRoom->physics_world : nullptr;
}

int32_t PairCount()
{
    return int32_t(Object_CollisionPairs().size());
}

void PairAt(int32_t n, int32_t* a, int32_t* b)
{
    const CollisionPair& p = Object_CollisionPairs()[size_t(n)];
    *a = p.a;
    *b = p.b;
}

int32_t ObjectParent(int32_t object)
{
    const CObjectClass* o = Object_Lookup(object);
    // The result is -1 for an unknown object, for one without a parent and for a parent index that
    // no longer exists, so a caller climbing the chain has one end value to test.
    return o && o->parent_index >= 0 && Object_Exists(o->parent_index) ? o->parent_index : -1;
}

const char* InstanceObjectName(CInstance* i)
{
    return Object_Name(i->object_index);
}

void DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3)
{
    // GR_Draw_Triangle takes a seventh argument that the hook has no place for; the other drawing
    // hooks need no such wrapper.
    GR_Draw_Triangle(x1, y1, x2, y2, x3, y3, false);
}
} // namespace

void Run_InstallPhysicsHooks()
{
    Physics_Hooks.getPose = GetPose;
    Physics_Hooks.setPose = SetPose;
    Physics_Hooks.setBody = SetBody;
    Physics_Hooks.collision = Collision;
    Physics_Hooks.followPaths = FollowPaths;
    Physics_Hooks.runningWorld = RunningWorld;
    Physics_Hooks.pairCount = PairCount;
    Physics_Hooks.pairAt = PairAt;
    Physics_Hooks.objectParent = ObjectParent;
    Physics_Hooks.objectName = Object_Name;
    Physics_Hooks.instanceObjectName = InstanceObjectName;
    Physics_Hooks.report = Code_Error_Report;
    Physics_Hooks.drawSetColour = GR_Set_Color;
    Physics_Hooks.drawLine = GR_Draw_Line;
    Physics_Hooks.drawTriangle = DrawTriangle;
    Physics_Hooks.drawEllipse = GR_Draw_Ellipse;
}
