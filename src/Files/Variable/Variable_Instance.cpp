// The built-in variables of an instance: its position, motion, sprite and
// image, alarms, flags, depth, bounding box, path and time-line state and its
// physics body, in the slot order the compiled code relies on.
#include "Files/Base/Base_Math.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Rows.h"

#include <cmath>
#include <string_view>

namespace
{
// Returns true unconditionally, so a getter can end with it, and a row that can fail puts its
// checks in front with &&. The int32 and float members passed in widen to double without loss.
// Just kind and real are written; the string member stays as the caller had it.
bool Put(ScriptValue* out, double v)
{
    out->kind = VALUE_REAL;
    out->real = v;
    return true;
}

// Reads real without looking at kind. The instance's float members hold single precision, so a
// script that stores 0.1 reads back about 0.10000000149.
float Single(const ScriptValue* v)
{
    return static_cast<float>(v->real);
}

// Single precision first, then to nearest with halves to even.
int32_t Rounded(const ScriptValue* v)
{
    // Narrowing first can change the result: 16777217 has no exact float, becomes 16777216 and is
    // stored as that. Whole numbers up to 16777216 pass unchanged, which covers every 24-bit value
    // written to image_blend.
    return Variable_RoundInt(double(Single(v)));
}

// The test for solid, visible and persistent. Negative numbers count as true: -1 rounds to -1,
// which is not zero. 0.3 rounds to 0 and is false, 0.7 rounds to 1 and is true.
bool NonzeroFlag(const ScriptValue* v)
{
    return Rounded(v) != 0;
}

// The test for timeline_running and timeline_loop. It differs from NonzeroFlag in two ways: the
// double is rounded without passing through single precision, and negative numbers are false. So
// -1 turns a time line off but would make an instance solid.
bool AtLeastOneFlag(const ScriptValue* v)
{
    return Variable_RoundInt(v->real) >= 1;
}

// The test for the writable physics flags. Nothing is rounded: 0.5 is false, 0.51 is true, and
// negative numbers and NaN are false. The three flag tests disagree on some inputs, so swapping
// one for another changes what scripts see.
bool AboveHalf(const ScriptValue* v)
{
    return v->real > 0.5;
}

// An index outside 0 to 11 falls back to alarm 0 instead of failing, so alarm[12] and alarm[-1]
// both read and write alarm[0]. The getter and the setter both use it, which keeps them on the
// same alarm.
int32_t AlarmIndex(int32_t index)
{
    return index >= 0 && index < 12 ? index : 0;
}

// Looked up on each read, so the size and offset rows follow the current sprite_index. The result
// can be null, and those rows then give 0. With a sprite, the scale is applied: a width of 32 at
// an image_xscale of -2 reads as -64.
const CSprite* SpriteOf(const CInstance* i)
{
    return Sprite_Data(i->sprite_index);
}

// The body of the instance and, for the rows that need it, the world of the
// current room; false when either is missing.
bool Body(CInstance* i, CPhysicsObject** body)
{
    *body = i->physics_body;
    // The pointer is stored before this test, so after a false result it is null, and the row must
    // return without using it.
    return *body != nullptr;
}

// The world comes from the current room, not from the instance. With no room, or a room without a
// physics world, the result is false and the row reports a failed read or store.
bool World(CPhysicsWorld** world)
{
    // The global is copied once so that the null test and the member access use the same pointer.
    CRoom* room = CurrentRoom;
    *world = room != nullptr ? room->physics_world : nullptr;
    return *world != nullptr;
}

// The body is checked first, and when it is missing World does not run and leaves *world unset.
// The rows declare both pointers without a value, so neither may be used until this returns true.
bool BodyAndWorld(CInstance* i, CPhysicsObject** body, CPhysicsWorld** world)
{
    return Body(i, body) && World(world);
}

double RoomSpeed()
{
    CRoom* room = CurrentRoom;
    // The rows that call this have already passed BodyAndWorld, which needs a current room, so the
    // 30 applies just to a call made without one.
    return room != nullptr ? double(room->speed) : 30.0;
}

// The rows of an instance fail (a read or store error) where code runs
// without the instance they name, as an other that was never given.
#define GET(...)                                                                                             \
    [](CInstance* i, int32_t index, ScriptValue* out) -> bool                                                \
    {                                                                                                        \
        (void)index;                                                                                         \
        if (i == nullptr) return false;                                                                      \
        __VA_ARGS__                                                                                          \
    }
// Variadic because the bodies contain commas of their own, as in "double px, py", which would
// otherwise split the argument. The null test runs before the body, so a body may use i freely.
// Each body must return on all paths, with false for a failed store. The lambda captures nothing,
// which lets it convert to a plain function pointer.
#define SET(...)                                                                                             \
    [](CInstance* i, int32_t index, const ScriptValue* v) -> bool                                            \
    {                                                                                                        \
        (void)index;                                                                                         \
        if (i == nullptr) return false;                                                                      \
        __VA_ARGS__                                                                                          \
    }
// A game-wide value in this run of slots: no instance needed.
#define GAME_GET(...) [](CInstance*, int32_t, ScriptValue* out) -> bool { __VA_ARGS__ }
// A null setter is how Variable_RegisterInstance recognises a row that scripts may not write.
#define RO nullptr
// A plain float of the instance: the machine may read and write the field
// itself, so the getter and setter are made from the same member.
#define FIELD(member)                                                                                        \
    {                                                                                                        \
#member, GET(return Put(out, i->member);), SET(i->member = Single(v); return true;),                 \
            &CInstance::member                                                                               \
    }

// The two member pointers default to null, so a row that must go through its getter and setter
// simply leaves them out.
struct Row
{
    // Points at a string literal, so it stays valid for the whole run.
    const char* name;
    // Fills out and returns true, or returns false when the value cannot be read, for example when
    // a physics row finds no body.
    BuiltinGetter getter;
    // Null for a variable that scripts can only read.
    BuiltinSetter setter;
    float CInstance::*field = nullptr;   // FIELD rows, x and y: the member both read and write
    float CInstance::*partner = nullptr; // x and y: the other coordinate of the position
};

// Registration goes from top to bottom, so a row's place here decides its slot: inserting,
// removing or moving one shifts all the rows after it. Members whose change needs more than a
// store, such as speed, depth or image_angle, go through a method and have no field pointer. Rows
// that set one half of a physics pair first read both halves and write both back, so the other
// half is kept. Positions are multiplied by the world's scale on a write and divided by it on a
// read: at 0.1, 320 is stored as 32.
const Row kRows[] = {
    // Position and motion.
    {"x", GET(return Put(out, i->x);), SET(i->SetPosition(Single(v), i->y); return true;), &CInstance::x,
     &CInstance::y},
    {"y", GET(return Put(out, i->y);), SET(i->SetPosition(i->x, Single(v)); return true;), &CInstance::y,
     &CInstance::x},
    FIELD(xprevious),
    FIELD(yprevious),
    FIELD(xstart),
    FIELD(ystart),
    {"hspeed", GET(return Put(out, i->hspeed);), SET(i->SetHSpeed(Single(v)); return true;)},
    {"vspeed", GET(return Put(out, i->vspeed);), SET(i->SetVSpeed(Single(v)); return true;)},
    {"direction", GET(return Put(out, i->direction);), SET(i->SetDirection(Single(v)); return true;)},
    {"speed", GET(return Put(out, i->speed);), SET(i->SetSpeed(Single(v)); return true;)},
    FIELD(friction),
    FIELD(gravity),
    FIELD(gravity_direction),
    // Identity, alarms, flags, depth, bounding box.
    {"object_index", GET(return Put(out, i->object_index);), RO},
    {"id", GET(return Put(out, i->id);), RO},
    {"alarm", GET(return Put(out, i->GetAlarm(AlarmIndex(index)));),
     SET(i->SetAlarm(AlarmIndex(index), Rounded(v)); return true;)},
    {"solid", GET(return Put(out, i->solid ? 1 : 0);), SET(i->solid = NonzeroFlag(v); return true;)},
    {"visible", GET(return Put(out, i->visible ? 1 : 0);), SET(i->visible = NonzeroFlag(v); return true;)},
    {"persistent", GET(return Put(out, i->persistent ? 1 : 0);),
     SET(i->persistent = NonzeroFlag(v); return true;)},
    {"depth", GET(return Put(out, i->depth);), SET({
         const float d = Single(v);
         if (d == i->depth) return true;
         CRoom* room = i->deactivated ? nullptr : CurrentRoom;
         if (room != nullptr)
             room->ChangeDepth(i, d);
         else
             i->SetDepthInPlace(d);
         return true;
     })},
    {"bbox_left", GET(int32_t l, t, r, b; i->GetBoundingBox(&l, &t, &r, &b); return Put(out, l);), RO},
    {"bbox_right", GET(int32_t l, t, r, b; i->GetBoundingBox(&l, &t, &r, &b); return Put(out, r);), RO},
    {"bbox_top", GET(int32_t l, t, r, b; i->GetBoundingBox(&l, &t, &r, &b); return Put(out, t);), RO},
    {"bbox_bottom", GET(int32_t l, t, r, b; i->GetBoundingBox(&l, &t, &r, &b); return Put(out, b);), RO},
    // Sprite and image.
    {"sprite_index", GET(return Put(out, i->sprite_index);),
     SET(i->SetSpriteIndex(Rounded(v)); return true;)},
    FIELD(image_index),
    {"image_single", GET(return Put(out, i->image_speed != 0 ? -1.0 : double(i->image_index));), SET({
         if (v->real < 0)
             i->image_speed = 1;
         else
         {
             // Zero or more picks a frame and stops the animation: writing 3 reads back as 3. A
             // negative number sets the speed to 1 and leaves image_index alone, so writing -5
             // reads back as -1.
             i->image_index = Single(v);
             // The getter returns image_index just when the speed is 0; without this line it would
             // go on answering -1 for an animated instance.
             i->image_speed = 0;
         }
         return true;
     })},
    {"image_number", GET(return Put(out, i->GetImageNumber());), RO},
    {"sprite_width",
     GET(const CSprite* s = SpriteOf(i); return Put(out, s ? s->width * i->image_xscale : 0);), RO},
    {"sprite_height",
     GET(const CSprite* s = SpriteOf(i); return Put(out, s ? s->height * i->image_yscale : 0);), RO},
    {"sprite_xoffset",
     GET(const CSprite* s = SpriteOf(i); return Put(out, s ? s->xOrigin * i->image_xscale : 0);), RO},
    {"sprite_yoffset",
     GET(const CSprite* s = SpriteOf(i); return Put(out, s ? s->yOrigin * i->image_yscale : 0);), RO},
    {"image_xscale", GET(return Put(out, i->image_xscale);), SET(i->SetImageXScale(Single(v)); return true;)},
    {"image_yscale", GET(return Put(out, i->image_yscale);), SET(i->SetImageYScale(Single(v)); return true;)},
    {"image_angle", GET(return Put(out, i->image_angle);), SET(i->SetImageAngle(Single(v)); return true;)},
    FIELD(image_alpha),
    {"image_blend", GET(return Put(out, double(static_cast<uint32_t>(i->image_blend)));),
     SET(i->image_blend = Rounded(v); return true;)},
    FIELD(image_speed),
    {"mask_index", GET(return Put(out, i->mask_index);), SET(i->SetMaskIndex(Rounded(v)); return true;)},
    // Paths and time lines.
    {"path_index", GET(return Put(out, i->path_index);), RO},
    {"path_position", GET(return Put(out, i->path_position);),
     SET(i->SetPathPosition(Single(v)); return true;)},
    {"path_positionprevious", GET(return Put(out, i->path_positionprevious);),
     SET(i->SetPathPositionPrevious(Single(v)); return true;)},
    FIELD(path_speed),
    FIELD(path_scale),
    FIELD(path_orientation),
    {"path_endaction", GET(return Put(out, i->path_endaction);),
     SET(i->path_endaction = Rounded(v); return true;)},
    {"timeline_index", GET(return Put(out, i->timeline_index);),
     SET(i->timeline_index = Rounded(v); return true;)},
    FIELD(timeline_position),
    FIELD(timeline_speed),
    {"timeline_running", GET(return Put(out, i->timeline_running ? 1 : 0);),
     SET(i->timeline_running = AtLeastOneFlag(v); return true;)},
    {"timeline_loop", GET(return Put(out, i->timeline_loop ? 1 : 0);),
     SET(i->timeline_loop = AtLeastOneFlag(v); return true;)},
    // The physics body.
    {"phy_rotation", GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->GetAngle() * 180 / kPi);),
     SET(CPhysicsObject* b; if (!Body(i, &b)) return false; b->SetRotation(v->real); return true;)},
    {"phy_position_x",
     GET(CPhysicsObject* b; CPhysicsWorld * w; double px, py;
         return BodyAndWorld(i, &b, &w) && (b->GetPosition(&px, &py), Put(out, px / w->scale));),
     SET(CPhysicsObject* b; CPhysicsWorld * w; double px, py; if (!BodyAndWorld(i, &b, &w)) return false;
         b->GetPosition(&px, &py); b->SetPosition(v->real * w->scale, py); return true;)},
    {"phy_position_y",
     GET(CPhysicsObject* b; CPhysicsWorld * w; double px, py;
         return BodyAndWorld(i, &b, &w) && (b->GetPosition(&px, &py), Put(out, py / w->scale));),
     SET(CPhysicsObject* b; CPhysicsWorld * w; double px, py; if (!BodyAndWorld(i, &b, &w)) return false;
         b->GetPosition(&px, &py); b->SetPosition(px, v->real * w->scale); return true;)},
    {"phy_angular_velocity",
     GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->GetAngularVelocity() * 180 / kPi);),
     SET(CPhysicsObject* b; if (!Body(i, &b)) return false; b->SetAngularVelocity(v->real); return true;)},
    {"phy_linear_velocity_x",
     GET(CPhysicsObject* b; CPhysicsWorld * w; double vx, vy;
         return BodyAndWorld(i, &b, &w) && (b->GetLinearVelocity(&vx, &vy), Put(out, vx / w->scale));),
     SET(CPhysicsObject* b; CPhysicsWorld * w; double vx, vy; if (!BodyAndWorld(i, &b, &w)) return false;
         b->GetLinearVelocity(&vx, &vy); b->SetLinearVelocity(v->real * w->scale, vy); return true;)},
    {"phy_linear_velocity_y",
     GET(CPhysicsObject* b; CPhysicsWorld * w; double vx, vy;
         return BodyAndWorld(i, &b, &w) && (b->GetLinearVelocity(&vx, &vy), Put(out, vy / w->scale));),
     SET(CPhysicsObject* b; CPhysicsWorld * w; double vx, vy; if (!BodyAndWorld(i, &b, &w)) return false;
         b->GetLinearVelocity(&vx, &vy); b->SetLinearVelocity(vx, v->real * w->scale); return true;)},
    {"phy_speed_x",
     GET(CPhysicsObject* b; CPhysicsWorld * w; double vx, vy;
         return BodyAndWorld(i, &b, &w) &&
                (b->GetLinearVelocity(&vx, &vy), Put(out, vx / w->scale / RoomSpeed()));),
     SET(CPhysicsObject* b; CPhysicsWorld * w; double vx, vy; if (!BodyAndWorld(i, &b, &w)) return false;
         b->GetLinearVelocity(&vx, &vy); b->SetLinearVelocity(v->real * w->scale * RoomSpeed(), vy);
         return true;)},
    {"phy_speed_y",
     GET(CPhysicsObject* b; CPhysicsWorld * w; double vx, vy;
         return BodyAndWorld(i, &b, &w) &&
                (b->GetLinearVelocity(&vx, &vy), Put(out, vy / w->scale / RoomSpeed()));),
     SET(CPhysicsObject* b; CPhysicsWorld * w; double vx, vy; if (!BodyAndWorld(i, &b, &w)) return false;
         b->GetLinearVelocity(&vx, &vy); b->SetLinearVelocity(vx, v->real * w->scale * RoomSpeed());
         return true;)},
    {"phy_bullet", GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->IsBullet() ? 1 : 0);),
     SET(CPhysicsObject* b; if (!Body(i, &b)) return false; b->SetBullet(AboveHalf(v)); return true;)},
    {"phy_fixed_rotation",
     GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->IsFixedRotation() ? 1 : 0);),
     SET(CPhysicsObject* b; if (!Body(i, &b)) return false; b->SetFixedRotation(AboveHalf(v)); return true;)},
    {"phy_active", GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->IsActive() ? 1 : 0);),
     SET(CPhysicsObject* b; if (!Body(i, &b)) return false; b->SetActive(AboveHalf(v)); return true;)},
    {"phy_mass", GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->GetMass());), RO},
    {"phy_inertia", GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->GetInertia());), RO},
    {"phy_com_x",
     GET(CPhysicsObject* b; CPhysicsWorld * w; double cx, cy;
         return BodyAndWorld(i, &b, &w) && (b->GetWorldCenter(&cx, &cy), Put(out, cx / w->scale));),
     RO},
    {"phy_com_y",
     GET(CPhysicsObject* b; CPhysicsWorld * w; double cx, cy;
         return BodyAndWorld(i, &b, &w) && (b->GetWorldCenter(&cx, &cy), Put(out, cy / w->scale));),
     RO},
    {"phy_dynamic", GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->IsDynamic() ? 1 : 0);), RO},
    {"phy_kinematic", GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->IsKinematic() ? 1 : 0);), RO},
    {"phy_sleeping", GET(CPhysicsObject* b; return Body(i, &b) && Put(out, b->IsAwake() ? 0 : 1);), RO},
    {"phy_collision_points", GET(CPhysicsWorld* w; return World(&w) && Put(out, w->GetContactPointCount(i));),
     RO},
    {"phy_collision_x",
     GET(CPhysicsWorld* w; double px, py;
         return World(&w) && w->GetContactPoint(i, index, &px, &py) && Put(out, px);),
     RO},
    {"phy_collision_y",
     GET(CPhysicsWorld* w; double px, py;
         return World(&w) && w->GetContactPoint(i, index, &px, &py) && Put(out, py);),
     RO},
    {"phy_col_normal_x",
     GET(CPhysicsWorld* w; double nx, ny;
         return World(&w) && w->GetContactNormal(i, index, &nx, &ny) && Put(out, nx);),
     RO},
    {"phy_col_normal_y",
     GET(CPhysicsWorld* w; double nx, ny;
         return World(&w) && w->GetContactNormal(i, index, &nx, &ny) && Put(out, ny);),
     RO},
    // Game-wide values that share this run of slots.
    {"async_load", GAME_GET(return Put(out, Variable_AsyncLoad);), RO},
    {"display_aa", GAME_GET(return Put(out, GR_AALevels);), RO},
    {"delta_time", GAME_GET(return Put(out, double(Run_DeltaTime));), RO},
    {"webgl_enabled", GAME_GET(return Put(out, 1);), RO},
};

#undef FIELD
#undef GET
#undef SET
#undef GAME_GET
#undef RO
} // namespace

// Holds -1 until other code assigns it. Scripts see it through the async_load row, which reads it
// afresh each time and has no setter.
int32_t Variable_AsyncLoad = -1;

// The one rounding shared by Rounded and AtLeastOneFlag. It takes a double so that the caller
// decides whether to narrow first: 16777217 passed straight in keeps its last digit, while through
// Rounded it loses it.
int32_t Variable_RoundInt(double v)
{
    return Math_RoundToInt(v);
}

// Appends the rows to the table of built-in variables, so the slots they get depend on how many
// were registered before. A call at another point in the start-up order, or a second call, would
// give the rows different slots.
void Variable_RegisterInstance()
{
    for (const Row& r : kRows)
    {
        // async_load is marked writable but has no setter, so writes are refused.
        Variable_BuiltIn_Add(r.name, r.getter, r.setter,
                             r.setter != nullptr || std::string_view(r.name) == "async_load");
        // The slot just added is the last one, hence the count less one: with 40 variables before
        // the call to Add, the new one is slot 40 and the count is 41. This must therefore follow
        // Add directly, with no other registration between. The partner is null except for x and
        // y, whose setters need both coordinates for SetPosition.
        if (r.field != nullptr)
            Variable_BuiltIn_SetField(g_BuiltinVariableCount - 1, r.getter, r.field, r.partner);
    }
}
