// The physics functions of game code: the running room's world, fixtures,
// forces on the calling instance's body, overlap tests and joints. Lengths
// come in pixels and become metres by the world's scale; angles in degrees.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"

#include <cstdio>
#include <functional>

namespace
{
// Pi is cut to seven decimals, about 0.00000005 above the true value. 90 degrees becomes roughly
// 1.5707964 radians. Using more digits would slightly change every angle passed to the world.
constexpr double kDegToRad = 3.1415927 / 180;
// Splits the meaning of a target number: 100000 and up is an instance id, anything smaller is an
// object index or one of the negative special values. So 7 names an object and 100007 an instance.
constexpr int32_t kFirstInstanceId = 100000;

const char* const kNoRoom = "No room is available to create a physics world for";
const char* const kNoWorld = "The current room does not have a physics world representation";
const char* const kNoFixture = "The physics fixture does not exist";
const char* const kNoBody = "The instance does not have an associated physics representation";
const char* const kNoJoint = "A joint does not exist";

// Unlike the particle wrappers, these name self and other, because body, bind and joint functions
// need the caller. Functions that ignore a parameter cast it to void to avoid warnings.
#define PHYS_FN(name)                                                                                        \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

// Reporting and bailing out are separate: callers follow a report with their own return or a null
// result and do not count on this call to stop them.
void Report(const char* text)
{
    Code_Error_Report(text, false);
}

// The running room's world; reports E1 or E2 (as asked) when there is none.
CPhysicsWorld* World(bool roomFirst = false)
{
    // roomFirst changes just the wording, and only when no room is running. With a room but no
    // world, both kinds of caller get kNoWorld.
    if (!CurrentRoom)
    {
        Report(roomFirst ? kNoRoom : kNoWorld);
        return nullptr;
    }
    // No return is needed after this report, because physics_world is null in that case and the
    // next line hands the null back.
    if (!CurrentRoom->physics_world) Report(kNoWorld);
    return CurrentRoom->physics_world;
}

// For callers that report a missing world themselves, so that the script does not get two messages
// for one mistake.
CPhysicsWorld* WorldQuiet()
{
    return CurrentRoom ? CurrentRoom->physics_world : nullptr;
}

// The comparison is strict: exactly 0.5 is false and 0.51 is true.
bool Flag(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgReal(argc, args, i) > 0.5;
}

// Joint and motor flags are rounded first: true from 0.5 up only when that rounds to 1 or more.
bool RoundedFlag(int32_t argc, const ScriptValue* args, int32_t i)
{
    // Higher numbers count as true as well, so 2 switches a flag on; 0.4 rounds to 0 and is false,
    // and so are negative numbers.
    return Function_ArgInt(argc, args, i) >= 1;
}

// The fixture id is argument 0 in the functions that use this lookup. A null result has already
// been reported, so callers just leave.
CPhysicsFixture* Fixture(int32_t argc, const ScriptValue* args)
{
    CPhysicsFixture* f = PhysicsFixture_Find(Function_ArgInt(argc, args, 0));
    if (!f) Report(kNoFixture);
    return f;
}

// -1 self, -2 other, an object index (its first instance) or an instance id.
CInstance* ResolveInstance(int32_t value, CInstance* self, CInstance* other)
{
    if (value == -1) return self;
    if (value == -2) return other;
    if (value >= kFirstInstanceId) return Instance_Find(value);
    CObjectClass* o = Object_Lookup(value);
    // A joint needs one body at each end, so an object stands for its first instance only. An
    // unknown object and an object without instances both give null, which JointBodies reports as
    // an instance it cannot find.
    return o && o->instances.first ? o->instances.first->item : nullptr;
}

// Every candidate a target names: -3 the room's active instances, an object's
// instances, or one instance by id (null when there is none).
bool ForTargets(int32_t target, CInstance* self, const std::function<bool(CInstance*)>& visit)
{
    // A visitor returns true to stop the walk, and that true becomes the result. self is passed on
    // unchecked, so visitors must accept null.
    if (target == -1) return visit(self);
    if (target == -3)
    {
        // The instances are collected first and visited afterwards, so no visitor runs while the
        // room is still iterating. The destroyed flag is read just before each visit, so an
        // instance marked by an earlier visit is skipped.
        std::vector<CInstance*> all;
        Room_ForEachActive([&all](CInstance* i) { all.push_back(i); });
        for (CInstance* i : all)
            if (!i->destroyed && visit(i)) return true;
        return false;
    }
    // An id that matches nothing is visited as null. Both callers look the id up beforehand so
    // that they can report it.
    if (target >= kFirstInstanceId) return visit(Instance_Find(target));
    CObjectClass* o = Object_Lookup(target);
    if (!o) return false;
    std::vector<CInstance*> all;
    // Copies the object's list before the first visit, so a visitor that changes the list cannot
    // break the walk. With three instances and a visitor that accepts the second, the third is not
    // visited.
    for (SLinkedListNode<CInstance>* n = o->instances.first; n; n = n->next) all.push_back(n->item);
    for (CInstance* i : all)
        if (!i->destroyed && visit(i)) return true;
    return false;
}

// ---- world ----
PHYS_FN(F_WorldCreate)
{
    (void)self, (void)other, (void)result;
    if (!CurrentRoom)
    {
        Report(kNoRoom);
        return;
    }
    double scale = Function_ArgReal(argc, args, 0);
    // Written as a negated comparison so that NaN is refused too; scale <= 0 would be false for
    // NaN and let it through. A positive scale also matters later, when F_DrawDebug divides by it.
    if (!(scale > 0))
    {
        Report("physics_world_create: the scale must be above 0");
        return;
    }
    // A second call keeps the existing world and refreshes its scale and speed. Later pixel
    // arguments use the new scale; nothing here converts lengths that were passed in earlier.
    if (CurrentRoom->physics_world)
    {
        CurrentRoom->physics_world->scale = scale;
        CurrentRoom->physics_world->updateSpeed = CurrentRoom->speed;
    }
    else
        CurrentRoom->physics_world = new CPhysicsWorld(scale, CurrentRoom->speed);
}

PHYS_FN(F_WorldGravity)
{
    (void)self, (void)other, (void)result;
    // Gravity goes in as given. It is not multiplied by the world's scale, unlike positions and
    // sizes.
    if (CPhysicsWorld* w = World(true))
        w->SetGravity(Function_ArgReal(argc, args, 0), Function_ArgReal(argc, args, 1));
}

PHYS_FN(F_WorldUpdateSpeed)
{
    (void)self, (void)other, (void)result;
    // Replaces the speed that F_WorldCreate took from the room. Calling physics_world_create again
    // sets it back to the room's speed.
    if (CPhysicsWorld* w = World(true)) w->updateSpeed = Function_ArgInt(argc, args, 0);
}

PHYS_FN(F_WorldUpdateIterations)
{
    (void)self, (void)other, (void)result;
    if (CPhysicsWorld* w = World(true)) w->iterations = Function_ArgInt(argc, args, 0);
}

PHYS_FN(F_WorldDrawDebug)
{
    (void)self, (void)other, (void)result;
    // Truncated, where other integer arguments are rounded: 3.9 gives 3 and not 4.
    if (CPhysicsWorld* w = World()) w->DrawDebug(Function_TruncToInt(Function_ArgReal(argc, args, 0)));
}

PHYS_FN(F_PauseEnable)
{
    (void)self, (void)other, (void)result;
    // Uses the quiet lookup because the message below names the script function, which the shared
    // text does not.
    CPhysicsWorld* w = WorldQuiet();
    if (!w)
    {
        Report("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    w->paused = Flag(argc, args, 0);
}

// ---- fixtures ----
PHYS_FN(F_FixtureCreate)
{
    (void)self, (void)other, (void)argc, (void)args;
    // Fixtures can be made before any world exists. The plain setters do not ask for a world
    // either, but circle, box and point calls do, since they need its scale.
    Function_SetReal(result, PhysicsFixture_Create()->id);
}

// The statement is pasted into the body and may use f, v, argc and args by name. v is argument 1
// as a real, and the cast to void covers setters that ignore it. A comma outside parentheses in
// the statement would be taken as a further macro argument.
#define FIXTURE_SETTER(name, statement)                                                                      \
    PHYS_FN(name)                                                                                            \
    {                                                                                                        \
        (void)self, (void)other, (void)result;                                                               \
        CPhysicsFixture* f = Fixture(argc, args);                                                            \
        if (!f) return;                                                                                      \
        double v = Function_ArgReal(argc, args, 1);                                                          \
        (void)v;                                                                                             \
        statement;                                                                                           \
    }

// Kinematic has no value argument: the call can only turn it on. Among the setters below, the
// collision group ignores v and reads argument 1 again as an integer.
FIXTURE_SETTER(F_FixtureSetKinematic, f->kinematic = true)
FIXTURE_SETTER(F_FixtureSetAwake, f->awake = v > 0.5)
FIXTURE_SETTER(F_FixtureSetDensity, f->density = v)
FIXTURE_SETTER(F_FixtureSetRestitution, f->restitution = v)
FIXTURE_SETTER(F_FixtureSetFriction, f->friction = v)
FIXTURE_SETTER(F_FixtureSetCollisionGroup, f->group = Function_ArgInt(argc, args, 1))
FIXTURE_SETTER(F_FixtureSetSensor, f->sensor = v > 0.5)
FIXTURE_SETTER(F_FixtureSetLinearDamping, f->linearDamping = v)
FIXTURE_SETTER(F_FixtureSetAngularDamping, f->angularDamping = v)
FIXTURE_SETTER(F_FixtureSetPolygonShape, f->SetPolygonShape())

PHYS_FN(F_FixtureSetCircleShape)
{
    (void)self, (void)other, (void)result;
    CPhysicsFixture* f = Fixture(argc, args);
    // The world is looked up only once the fixture is found, so a call with both missing gives one
    // report, not two. The same pattern is used below for boxes, points and bodies.
    CPhysicsWorld* w = f ? World() : nullptr;
    // Converts the radius from pixels to metres: 32 at a scale of 0.1 becomes 3.2.
    if (w) f->SetCircleShape(Function_ArgReal(argc, args, 1) * w->scale);
}

PHYS_FN(F_FixtureSetBoxShape)
{
    (void)self, (void)other, (void)result;
    CPhysicsFixture* f = Fixture(argc, args);
    CPhysicsWorld* w = f ? World() : nullptr;
    if (w)
        f->SetBoxShape(Function_ArgReal(argc, args, 1) * w->scale,
                       Function_ArgReal(argc, args, 2) * w->scale);
}

PHYS_FN(F_FixtureAddPoint)
{
    (void)self, (void)other, (void)result;
    CPhysicsFixture* f = Fixture(argc, args);
    CPhysicsWorld* w = f ? World() : nullptr;
    // The order of the test matters: without a world, already reported, AddPoint is not called and
    // no second message appears. A refused point gives one message that covers every rule,
    // whichever was broken.
    if (w &&
        !f->AddPoint(Function_ArgReal(argc, args, 1) * w->scale, Function_ArgReal(argc, args, 2) * w->scale))
        Report(
            "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

PHYS_FN(F_FixtureBind)
{
    (void)other, (void)result;
    CPhysicsFixture* f = Fixture(argc, args);
    if (!f) return;
    CPhysicsWorld* w = WorldQuiet();
    if (!w)
    {
        Report("Cannot bind a fixture if no physics world exists for the current room");
        return;
    }
    int32_t target = Function_ArgInt(argc, args, 1);
    // Checked here because ForTargets would visit null for an unknown id and the visitor would
    // skip it without a word.
    if (target >= kFirstInstanceId && !Instance_Find(target))
    {
        Report("  is not valid.");
        return;
    }
    // The visitor returns false so that the walk reaches every target: an object with three live
    // instances gets the same fixture bound three times, once for each.
    ForTargets(target, self,
               [&](CInstance* i)
               {
                   if (i) w->BindFixture(f, i);
                   return false;
               });
}

PHYS_FN(F_FixtureDelete)
{
    (void)self, (void)other, (void)result;
    // Does not go through Fixture, so an unknown id gives no report from here.
    PhysicsFixture_Delete(Function_ArgInt(argc, args, 0));
}

// ---- the calling instance's body ----
CPhysicsObject* SelfBody(CInstance* self)
{
    // A call without an instance and an instance without a body look the same to the script: both
    // give null and the same message.
    CPhysicsObject* b = self ? self->physics_body : nullptr;
    if (!b) Report(kNoBody);
    return b;
}

using PointCall = void (CPhysicsObject::*)(double, double, double, double);
// Shared by the four force and impulse functions, which differ only in the member function they
// pass. Arguments 0 and 1 are a position and get scaled, while 2 and 3 go in unchanged. At a scale
// of 0.05, x = 100 becomes 5, but a force of 10 stays 10.
void ApplyAt(CInstance* self, int32_t argc, const ScriptValue* args, PointCall call)
{
    CPhysicsObject* b = SelfBody(self);
    CPhysicsWorld* w = b ? World() : nullptr;
    if (!w) return;
    (b->*call)(Function_ArgReal(argc, args, 0) * w->scale, Function_ArgReal(argc, args, 1) * w->scale,
               Function_ArgReal(argc, args, 2), Function_ArgReal(argc, args, 3));
}

PHYS_FN(F_ApplyForce)
{
    (void)other, (void)result;
    ApplyAt(self, argc, args, &CPhysicsObject::ApplyForce);
}
PHYS_FN(F_ApplyImpulse)
{
    (void)other, (void)result;
    ApplyAt(self, argc, args, &CPhysicsObject::ApplyImpulse);
}
PHYS_FN(F_ApplyLocalForce)
{
    (void)other, (void)result;
    ApplyAt(self, argc, args, &CPhysicsObject::ApplyLocalForce);
}
PHYS_FN(F_ApplyLocalImpulse)
{
    (void)other, (void)result;
    ApplyAt(self, argc, args, &CPhysicsObject::ApplyLocalImpulse);
}

PHYS_FN(F_ApplyTorque)
{
    (void)other, (void)result;
    // Torque carries no position to convert, so no world is looked up and none has to exist in the
    // running room.
    if (CPhysicsObject* b = SelfBody(self)) b->ApplyTorque(Function_ArgReal(argc, args, 0));
}

PHYS_FN(F_MassProperties)
{
    (void)other, (void)result;
    // Only the two middle arguments are lengths and are scaled; the first and last are handed over
    // as given.
    CPhysicsObject* b = SelfBody(self);
    CPhysicsWorld* w = b ? World() : nullptr;
    if (w)
        b->SetMassProperties(Function_ArgReal(argc, args, 0), Function_ArgReal(argc, args, 1) * w->scale,
                             Function_ArgReal(argc, args, 2) * w->scale, Function_ArgReal(argc, args, 3));
}

PHYS_FN(F_DrawDebug)
{
    (void)other, (void)result, (void)argc, (void)args;
    CPhysicsWorld* w = World();
    // Bypasses SelfBody, so an instance without a body is skipped with no report, though a missing
    // world is still reported. The inverse scale turns metres back into pixels: 0.1 gives 10
    // pixels per metre.
    if (w && self && self->physics_body && w->scale > 0) self->physics_body->DrawDebug(1 / w->scale);
}

PHYS_FN(F_TestOverlap)
{
    (void)other;
    // Set before any check, so each early return leaves a defined answer of no overlap.
    Function_SetReal(result, 0);
    CPhysicsObject* b = SelfBody(self);
    CPhysicsWorld* w = b ? World() : nullptr;
    if (!w) return;
    int32_t target = Function_ArgInt(argc, args, 3);
    if (target >= kFirstInstanceId && !Instance_Find(target))
    {
        Report("physics_test_overlap:   is not valid.");
        return;
    }
    // The position is scaled like any other length and the angle turned into radians, so the world
    // receives one unit system. The instance itself is not moved here.
    double x = Function_ArgReal(argc, args, 0) * w->scale, y = Function_ArgReal(argc, args, 1) * w->scale;
    double angle = Function_ArgReal(argc, args, 2) * kDegToRad;
    // Stops at the first overlap, since one is enough for the answer. A null candidate counts as a
    // miss.
    bool hit = ForTargets(target, self,
                          [&](CInstance* i) { return i && w->TestOverlap(b, i->physics_body, x, y, angle); });
    Function_SetReal(result, hit ? 1 : 0);
}

// ---- joints ----
// The two instances' bodies for a joint of the named kind; false after the report.
bool JointBodies(const char* kind, CInstance* self, CInstance* other, int32_t argc, const ScriptValue* args,
                 CPhysicsWorld** w, CPhysicsObject** a, CPhysicsObject** b)
{
    char message[160];
    CInstance* inst[2];
    for (int32_t k = 0; k < 2; ++k)
    {
        int32_t value = Function_ArgInt(argc, args, k);
        // Instances are resolved before the world or bodies are looked at, so a wrong instance is
        // the first thing reported. The message repeats the number the script passed, after
        // rounding.
        inst[k] = ResolveInstance(value, self, other);
        if (!inst[k])
        {
            std::snprintf(message, sizeof message, "Unable to find instance: %d", value);
            Report(message);
            return false;
        }
    }
    *w = WorldQuiet();
    // w, a and b may be used only after a true result: on this path a and b have not been written
    // at all.
    if (!*w)
    {
        Report(kNoWorld);
        return false;
    }
    *a = inst[0]->physics_body;
    *b = inst[1]->physics_body;
    if (!*a || !*b)
    {
        std::snprintf(message, sizeof message,
                      "%s: An instance does not have an associated physics representation", kind);
        Report(message);
        return false;
    }
    return true;
}

// Stores -1 first, so the hidden return on failure leaves the script with an invalid joint id. It
// declares w, a, b, k and R in the calling function, so it can appear once per scope and those
// names are taken. The last line has no semicolon; the place of use supplies it.
#define JOINT_PREAMBLE(kind)                                                                                 \
    Function_SetReal(result, -1);                                                                            \
    CPhysicsWorld* w;                                                                                        \
    CPhysicsObject *a, *b;                                                                                   \
    if (!JointBodies(kind, self, other, argc, args, &w, &a, &b)) return;                                     \
    const double k = w->scale;                                                                               \
    auto R = [&](int32_t i) { return Function_ArgReal(argc, args, i); }

PHYS_FN(F_JointDistanceCreate)
{
    JOINT_PREAMBLE("physics_joint_distance_create");
    // Arguments 2 to 5 are pixel coordinates and each is multiplied by k; the last argument is a
    // rounded flag.
    Function_SetReal(result, w->CreateDistanceJoint(a, b, R(2) * k, R(3) * k, R(4) * k, R(5) * k,
                                                    RoundedFlag(argc, args, 6)));
}

PHYS_FN(F_JointRevoluteCreate)
{
    JOINT_PREAMBLE("physics_joint_revolute_create");
    // Arguments 4 and 5 are angles, so they take the degree factor and not the scale: 45 becomes
    // about 0.785. Arguments 7 and 8 are passed without conversion.
    Function_SetReal(result, w->CreateRevoluteJoint(a, b, R(2) * k, R(3) * k, R(4) * kDegToRad,
                                                    R(5) * kDegToRad, RoundedFlag(argc, args, 6), R(7), R(8),
                                                    RoundedFlag(argc, args, 9), RoundedFlag(argc, args, 10)));
}

PHYS_FN(F_JointPrismaticCreate)
{
    JOINT_PREAMBLE("physics_joint_prismatic_create");
    // Arguments 2, 3, 6 and 7 are lengths and get scaled. Arguments 4, 5, 9 and 10 must stay as
    // they are, so check the position of a value before adding or removing k.
    Function_SetReal(result,
                     w->CreatePrismaticJoint(a, b, R(2) * k, R(3) * k, R(4), R(5), R(6) * k, R(7) * k,
                                             RoundedFlag(argc, args, 8), R(9), R(10),
                                             RoundedFlag(argc, args, 11), RoundedFlag(argc, args, 12)));
}

PHYS_FN(F_JointPulleyCreate)
{
    JOINT_PREAMBLE("physics_joint_pulley_create");
    // From argument 2 to 12 everything is scaled except argument 10, which is a plain factor and
    // not a length.
    Function_SetReal(result, w->CreatePulleyJoint(a, b, R(2) * k, R(3) * k, R(4) * k, R(5) * k, R(6) * k,
                                                  R(7) * k, R(8) * k, R(9) * k, R(10), R(11) * k, R(12) * k,
                                                  RoundedFlag(argc, args, 13)));
}

PHYS_FN(F_JointGearCreate)
{
    JOINT_PREAMBLE("physics_joint_gear_create");
    int32_t j1 = Function_ArgInt(argc, args, 2), j2 = Function_ArgInt(argc, args, 3);
    // A gear links two joints that already exist, so scripts must create those first. If either is
    // missing, the -1 from the preamble remains the result.
    if (!PhysicsJoint_Find(j1) || !PhysicsJoint_Find(j2))
    {
        Report(kNoJoint);
        return;
    }
    (void)k;
    Function_SetReal(result, w->CreateGearJoint(a, b, j1, j2, R(4)));
}

// Used by the motor and value functions, with the joint id in argument 0. Null means the report
// has been made.
CPhysicsJoint* Joint(int32_t argc, const ScriptValue* args)
{
    CPhysicsJoint* j = PhysicsJoint_Find(Function_ArgInt(argc, args, 0));
    if (!j) Report(kNoJoint);
    return j;
}

PHYS_FN(F_JointEnableMotor)
{
    (void)self, (void)other, (void)result;
    if (CPhysicsJoint* j = Joint(argc, args)) j->EnableMotor(RoundedFlag(argc, args, 1));
}

PHYS_FN(F_JointGetValue)
{
    (void)self, (void)other;
    // An unknown joint reads as 0, so a script cannot tell it from a real value of 0 except by the
    // report.
    Function_SetReal(result, 0);
    if (CPhysicsJoint* j = Joint(argc, args))
        Function_SetReal(result, j->GetValue(Function_ArgInt(argc, args, 1)));
}

PHYS_FN(F_JointSetValue)
{
    (void)self, (void)other, (void)result;
    // Values are passed in the joint's own units: unlike the create functions, neither this nor
    // F_JointGetValue applies the scale or the degree factor.
    if (CPhysicsJoint* j = Joint(argc, args))
        j->SetValue(Function_ArgInt(argc, args, 1), Function_ArgReal(argc, args, 2));
}

PHYS_FN(F_JointDelete)
{
    (void)self, (void)other, (void)result;
    // Deletion goes through the running room's world, so it needs one to exist. The id is not
    // looked up here, and a wrong one gives no report from this function.
    if (CPhysicsWorld* w = World()) w->DeleteJoint(Function_ArgInt(argc, args, 0));
}
} // namespace

void Function_Physics_Init()
{
    // Counts follow the highest index a function uses: the pulley joint's flag is argument 13, so
    // its row says 14. The kinematic and polygon setters are listed with 1 although FIXTURE_SETTER
    // also reads argument 1; their statements ignore that value, so it has no effect.
    static const FunctionEntry kEntries[] = {
        {"physics_world_create", F_WorldCreate, 1},
        {"physics_world_gravity", F_WorldGravity, 2},
        {"physics_world_update_speed", F_WorldUpdateSpeed, 1},
        {"physics_world_update_iterations", F_WorldUpdateIterations, 1},
        {"physics_world_draw_debug", F_WorldDrawDebug, 1},
        {"physics_pause_enable", F_PauseEnable, 1},
        {"physics_fixture_create", F_FixtureCreate, 0},
        {"physics_fixture_set_kinematic", F_FixtureSetKinematic, 1},
        {"physics_fixture_set_awake", F_FixtureSetAwake, 2},
        {"physics_fixture_set_density", F_FixtureSetDensity, 2},
        {"physics_fixture_set_restitution", F_FixtureSetRestitution, 2},
        {"physics_fixture_set_friction", F_FixtureSetFriction, 2},
        {"physics_fixture_set_collision_group", F_FixtureSetCollisionGroup, 2},
        {"physics_fixture_set_sensor", F_FixtureSetSensor, 2},
        {"physics_fixture_set_linear_damping", F_FixtureSetLinearDamping, 2},
        {"physics_fixture_set_angular_damping", F_FixtureSetAngularDamping, 2},
        {"physics_fixture_set_circle_shape", F_FixtureSetCircleShape, 2},
        {"physics_fixture_set_box_shape", F_FixtureSetBoxShape, 3},
        {"physics_fixture_set_polygon_shape", F_FixtureSetPolygonShape, 1},
        {"physics_fixture_add_point", F_FixtureAddPoint, 3},
        {"physics_fixture_bind", F_FixtureBind, 2},
        {"physics_fixture_delete", F_FixtureDelete, 1},
        {"physics_apply_force", F_ApplyForce, 4},
        {"physics_apply_impulse", F_ApplyImpulse, 4},
        {"physics_apply_local_force", F_ApplyLocalForce, 4},
        {"physics_apply_local_impulse", F_ApplyLocalImpulse, 4},
        {"physics_apply_torque", F_ApplyTorque, 1},
        {"physics_mass_properties", F_MassProperties, 4},
        {"physics_draw_debug", F_DrawDebug, 0},
        {"physics_test_overlap", F_TestOverlap, 4},
        {"physics_joint_distance_create", F_JointDistanceCreate, 7},
        {"physics_joint_revolute_create", F_JointRevoluteCreate, 11},
        {"physics_joint_prismatic_create", F_JointPrismaticCreate, 13},
        {"physics_joint_pulley_create", F_JointPulleyCreate, 14},
        {"physics_joint_gear_create", F_JointGearCreate, 5},
        {"physics_joint_enable_motor", F_JointEnableMotor, 2},
        {"physics_joint_get_value", F_JointGetValue, 2},
        {"physics_joint_set_value", F_JointSetValue, 3},
        {"physics_joint_delete", F_JointDelete, 1},
    };
    Function_AddAll(kEntries);
}
