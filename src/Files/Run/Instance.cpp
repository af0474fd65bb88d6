/*
 * Carries one game instance through its life: its memory, its tie to an object, motion, paths,
 * collision tests, physics fixture and saved form. Velocity is held twice, as direction and speed
 * and as hspeed and vspeed, and a setter that changes one form recomputes the other. The bounding
 * box is a cache: code that moves or reshapes the instance sets bbox_dirty, and the collision
 * tests rebuild the box through ComputeBoundingBox before they use it. Construction marks the
 * address as live; destruction withdraws it from there, from the object's list and from the lookup
 * by id.
 */
#include "Files/Run/Instance.h"

#include "Files/Base/Base_Math.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Local.h"
#include "Files/Run/Run_SlotPool.h"
#include "Files/Run/Run_World.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
// A value within 0.0001 of an integer becomes that integer.
float Snap(double v)
{
    double r = std::nearbyint(v);
    return static_cast<float>(std::fabs(v - r) < 0.0001 ? r : v);
}

// Constructed instances outside the pool's blocks (on the stack, or every
// one under the address checker); those in the pool carry a bit in their block.
std::unordered_set<CInstance*>& LiveOutside()
{
    // Allocated and left to the process, so that an instance deleted during the static exit still
    // finds the set to erase itself from.
    static auto* s = new std::unordered_set<CInstance*>();
    return *s;
}

// Passed to both the global new and the global delete, which must agree on the alignment of a
// block.
constexpr std::align_val_t kAlign{alignof(CInstance)};

// Instances stand in a pool of their own (see Run_SlotPool.h), their variable
// lists in another beside it; the pool keeps a freed one poisoned under the
// address checker.
using InstancePool = TSlotPool<sizeof(CInstance), alignof(CInstance)>;
using VariablesPool = TSlotPool<sizeof(CVariableList), alignof(CVariableList)>;

// Chooses the source of instances and variable lists. Taking and giving back test the same
// constant, so a block returns to where it came from.
constexpr bool kPooled = true;

InstancePool& Pool()
{
    static auto* p = new InstancePool(); // outlives instances deleted during the static exit
    return *p;
}

VariablesPool& VariableLists()
{
    static auto* p = new VariablesPool();
    return *p;
}

CVariableList* NewVariableList()
{
    if (!kPooled) return new CVariableList();
    return new (VariableLists().Take()) CVariableList();
}

void DeleteVariableList(CVariableList* list)
{
    if (!kPooled)
    {
        delete list;
        return;
    }
    // The slot holds raw memory for the pool, so the destructor is called by hand, and before
    // Give, after which the slot may be handed out again.
    list->~CVariableList();
    VariableLists().Give(list);
}

// A missing sprite counts as 0 frames, which makes the callers' range checks put a non-negative
// image_index back to 0.
int32_t FrameCount(int32_t sprite)
{
    const CSprite* s = Sprite_Data(sprite);
    return s != nullptr ? s->frameCount : 0;
}
} // namespace

// The alarms start at -1, which is also what GetAlarm answers for an index out of range. The
// instance is marked live before SetObjectIndex copies the object's defaults, and enterLists
// decides whether the object's own list gets to know it. With enterLists false it can be filled
// from a stream or another instance first.
CInstance::CInstance(float px, float py, int32_t instanceId, int32_t objectIndex, bool enterLists)
    : id(instanceId), creation_stamp(static_cast<int64_t>(s_Run.dispatchCounter)), object_index(objectIndex),
      x(px), y(py), xprevious(px), yprevious(py), xstart(px), ystart(py), variables(NewVariableList())
{
    for (int32_t& a : alarm) a = -1;
    // SetLive fails for an address outside the pool's blocks, such as an instance on the stack;
    // the set records that one instead.
    if (!kPooled || !Pool().SetLive(this, true)) LiveOutside().insert(this);
    SetObjectIndex(objectIndex, enterLists);
}

void* CInstance::operator new(std::size_t size)
{
    // A pool slot fits exactly one CInstance, so a derived class of another size goes to the
    // global heap. The operator delete below makes the same test on the size and finds the same
    // source.
    if (!kPooled || size != sizeof(CInstance)) return ::operator new(size, kAlign);
    return Pool().Take();
}

void CInstance::operator delete(void* p, std::size_t size)
{
    if (p == nullptr) return;
    if (!kPooled || size != sizeof(CInstance))
        ::operator delete(p, kAlign);
    else
        Pool().Give(p);
}

void* CInstance::operator new(std::size_t, CInstanceSlot slot)
{
    return slot.at;
}

// Runs when a constructor throws after the placement new above, and gives the slot back so that it
// is not lost.
void CInstance::operator delete(void* p, CInstanceSlot)
{
    Instance_GiveSlot(p);
}

// Takes raw slots ahead of construction. The caller owns them: a slot either becomes an instance
// through the placement new or goes back through Instance_GiveSlot. What the vector held before is
// dropped.
void Instance_TakeSlots(size_t count, std::vector<void*>* out)
{
    out->clear();
    out->reserve(count);
    for (size_t k = 0; k < count; ++k)
        out->push_back(kPooled ? Pool().Take() : ::operator new(sizeof(CInstance), kAlign));
}

void Instance_GiveSlot(void* slot)
{
    // Called with the exact size, so the slot takes the same way back as a deleted instance, but
    // without a destructor run.
    CInstance::operator delete(slot, sizeof(CInstance));
}

bool Instance_IsLive(const CInstance* instance)
{
    bool live = false;
    // The pool answers for addresses inside its blocks, whether live or free. Another address is
    // looked up in the outside set, and one found in neither is not live.
    if (kPooled && Pool().IsLive(instance, &live)) return live;
    return LiveOutside().count(const_cast<CInstance*>(instance)) != 0;
}

namespace
{
size_t s_MarkedDestroyed = 0; // live instances marked destroyed
} // namespace

uint64_t Instance_Deleted = 0;

void Instance_SetDestroyed(CInstance* instance, bool value)
{
    // Setting the same value twice must not count twice, as s_MarkedDestroyed is a running total
    // that code writing the field directly would throw off. The destructor passes false to take a
    // marked instance out of the total.
    if (instance->destroyed == value) return;
    instance->destroyed = value;
    if (value)
        ++s_MarkedDestroyed;
    else if (s_MarkedDestroyed > 0)
        --s_MarkedDestroyed;
}

size_t Instance_MarkedDestroyed()
{
    return s_MarkedDestroyed;
}

void Instance_DropObject(const CObjectClass* o)
{
    // Cuts the instance's side of the tie, for one object or, with null, for all of them. The
    // object's own list is not touched, and with the pointer null and the flag down a later
    // LeaveObjectLists does not reach for the object.
    auto drop = [o](CInstance* i)
    {
        if (i->object != nullptr && (o == nullptr || i->object == o))
        {
            i->object = nullptr;
            i->in_object_lists = false;
        }
    };
    if (kPooled) Pool().ForEachLive([&](void* p) { drop(static_cast<CInstance*>(p)); });
    for (CInstance* i : LiveOutside()) drop(i);
}

CInstance::~CInstance()
{
    ++Instance_Deleted;
    // Has to come while the instance still counts as marked, so that the total of marked live
    // instances goes down with it.
    Instance_SetDestroyed(this, false);
    if (!kPooled || !Pool().SetLive(this, false)) LiveOutside().erase(this);
    // Needs the object pointer, so it comes before the rest of the instance is taken apart.
    LeaveObjectLists();
    World_Forget(this);
    if (physics_body != nullptr)
    {
        // The body is taken out of the physics simulation before the object that wraps it is
        // deleted.
        physics_body->DestroyBody();
        delete physics_body;
    }
    // Nothing may find this instance by its id once it is gone.
    Instance_Forget(this);
    DeleteVariableList(variables);
}

void CInstance::SetDepthInPlace(float value)
{
    // The list is told before the field changes, so it can still read the old depth from the
    // instance and compare it with the new one. A list the instance names itself comes before the
    // world's handling of room instances.
    if (room_list != nullptr)
        room_list->DepthChangedInPlace(this, value);
    else if (in_room)
        World_DepthChangedInPlace(this, value);
    depth = value;
}

void CInstance::LeaveObjectLists()
{
    // Works on the object the instance belongs to now, so callers run it before they change the
    // object pointer. The flag makes a second call harmless.
    if (in_object_lists && object != nullptr) object->RemoveInstance(this);
    in_object_lists = false;
}

// Moves the instance to another object and takes over that object's defaults. The old list is left
// before the pointer changes. For an index that names no object, the index is stored, the pointer
// becomes null and the other fields keep their values.
void CInstance::SetObjectIndex(int32_t objectIndex, bool enterLists)
{
    LeaveObjectLists();
    object_index = objectIndex;
    object = Object_Lookup(objectIndex);
    if (object == nullptr) return;
    if (enterLists)
    {
        object->AddInstance(this);
        in_object_lists = true;
    }
    mask_index = object->mask_index;
    SetDepthInPlace(static_cast<float>(object->depth));
    // The flags are single bits: a value of 6 gives a visible and persistent instance that is not
    // solid.
    solid = (object->flags & 1) != 0;
    visible = (object->flags & 2) != 0;
    persistent = (object->flags & 4) != 0;
    sprite_index = object->sprite_index;
    // The new sprite may be shorter: an image_index of 5.5 with 4 frames truncates to 5, which is
    // past the last frame, and starts over at 0.
    if (Math_TruncToInt(image_index) >= FrameCount(sprite_index)) image_index = 0;
    bbox_dirty = true;
}

// Makes this instance a copy of another, its id included, so two instances may share an id
// afterwards. The physics body, the room list and the creation stamp stay this instance's own.
// With enterLists false the copy knows its object without standing in the object's list.
void CInstance::Assign(const CInstance* s, bool enterLists)
{
    id = s->id;
    sprite_index = s->sprite_index;
    image_index = s->image_index;
    image_speed = s->image_speed;
    image_xscale = s->image_xscale;
    image_yscale = s->image_yscale;
    image_angle = s->image_angle;
    image_alpha = s->image_alpha;
    image_blend = s->image_blend;
    mask_index = s->mask_index;
    SetDepthInPlace(s->depth);
    precise = s->precise;
    x = s->x;
    y = s->y;
    xstart = s->xstart;
    ystart = s->ystart;
    xprevious = s->xprevious;
    yprevious = s->yprevious;
    direction = s->direction;
    speed = s->speed;
    friction = s->friction;
    gravity = s->gravity;
    gravity_direction = s->gravity_direction;
    hspeed = s->hspeed;
    vspeed = s->vspeed;
    // The box is copied together with its dirty mark: a current box stays usable and an outdated
    // one is still rebuilt on first use.
    bbox_dirty = s->bbox_dirty;
    bbox_left = s->bbox_left;
    bbox_top = s->bbox_top;
    bbox_right = s->bbox_right;
    bbox_bottom = s->bbox_bottom;
    visible = s->visible;
    solid = s->solid;
    persistent = s->persistent;
    // Has to run before the object pointer is overwritten, or the old object would keep this
    // instance in its list.
    LeaveObjectLists();
    object_index = s->object_index;
    object = Object_Lookup(object_index);
    if (object != nullptr && enterLists)
    {
        object->AddInstance(this);
        in_object_lists = true;
    }
    std::memcpy(alarm, s->alarm, sizeof alarm);
    variables->Assign(s->variables);
    // Goes through the setter to keep the count of marked instances right; a plain copy of the
    // flag would miss it.
    Instance_SetDestroyed(this, s->destroyed);
    deactivated = s->deactivated;
    path_index = s->path_index;
    path_position = s->path_position;
    path_positionprevious = s->path_positionprevious;
    path_speed = s->path_speed;
    path_scale = s->path_scale;
    path_orientation = s->path_orientation;
    path_endaction = s->path_endaction;
    path_xstart = s->path_xstart;
    path_ystart = s->path_ystart;
    timeline_index = s->timeline_index;
    timeline_position = s->timeline_position;
    timeline_speed = s->timeline_speed;
    timeline_running = s->timeline_running;
    timeline_loop = s->timeline_loop;
    creation_code = s->creation_code;
    carried_over = false;
}

// ---- accessors ----
void CInstance::SetSpriteIndex(int32_t sprite)
{
    sprite_index = sprite;
    if (Math_TruncToInt(image_index) >= FrameCount(sprite)) image_index = 0;
    bbox_dirty = true;
}

namespace
{
// Stores a value that shapes the box, marking the box dirty only when it changes.
template <typename T> void SetShaping(CInstance* i, T* field, T value)
{
    // An unchanged value keeps the cached box, which saves a rebuild when a script sets the same
    // scale or angle in every step.
    if (*field == value) return;
    *field = value;
    i->bbox_dirty = true;
}
} // namespace

void CInstance::SetMaskIndex(int32_t mask)
{
    SetShaping(this, &mask_index, mask);
}

void CInstance::SetImageXScale(float scale)
{
    SetShaping(this, &image_xscale, scale);
}

void CInstance::SetImageYScale(float scale)
{
    SetShaping(this, &image_yscale, scale);
}

void CInstance::SetImageAngle(float angle)
{
    SetShaping(this, &image_angle, angle);
}

void CInstance::SetDirection(float degrees)
{
    // A remainder in place of adding 360 step by step: huge values do not spin,
    // and a value with no place on the circle points along 0.
    double d = std::isfinite(degrees) ? std::fmod(static_cast<double>(degrees), 360.0) : 0.0;
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here, while 725 has already
    // become 5.
    if (d < 0) d += 360.0;
    float stored = static_cast<float>(d);
    // Rounding to float can reach 360 again, as for a tiny negative angle just below a full turn,
    // and -360 leaves a negative zero. Both are stored as plain 0, which keeps the direction from
    // 0 up to but not including 360.
    if (stored >= 360.0f || stored == 0.0f) stored = 0.0f;
    direction = stored;
    UpdateComponentSpeed();
}

void CInstance::SetSpeed(float s)
{
    if (s == speed) return;
    // The direction is kept, also at speed 0, so an instance that stops and starts again goes on
    // the same way.
    speed = s;
    UpdateComponentSpeed();
}

void CInstance::SetHSpeed(float s)
{
    if (s == hspeed) return;
    // Changing one component turns the instance: both direction and speed are derived anew from
    // the pair.
    hspeed = s;
    UpdatePolarSpeed();
}

void CInstance::SetVSpeed(float s)
{
    if (s == vspeed) return;
    vspeed = s;
    UpdatePolarSpeed();
}

int32_t CInstance::GetAlarm(int32_t index) const
{
    return index >= 0 && index < 12 ? alarm[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value)
{
    if (index >= 0 && index < 12) alarm[index] = value;
}

int32_t CInstance::GetImageNumber() const
{
    return FrameCount(sprite_index);
}

void CInstance::SetPathPosition(float p)
{
    path_position = std::clamp(p, 0.0f, 1.0f);
}

void CInstance::SetPathPositionPrevious(float p)
{
    path_positionprevious = std::clamp(p, 0.0f, 1.0f);
}

void CInstance::GetBoundingBox(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    if (bbox_dirty) ComputeBoundingBox();
    *left = bbox_left;
    *top = bbox_top;
    *right = bbox_right;
    *bottom = bbox_bottom;
}

void CInstance::ComputeBoundingBox()
{
    // A mask index of 0 or more wins over the sprite, even when it names no existing sprite; there
    // is no falling back to the drawn one.
    const CSprite* s = Sprite_Data(mask_index >= 0 ? mask_index : sprite_index);
    bbox_dirty = false;
    if (s == nullptr)
    {
        // Without a sprite the box shrinks to one far-off pixel, and the cleared dirty mark keeps
        // it from being computed again at the next question.
        bbox_left = bbox_top = bbox_right = bbox_bottom = -100000;
        precise = false;
        return;
    }
    double L = s->bboxLeft, T = s->bboxTop, R = s->bboxRight, B = s->bboxBottom;
    double xo = s->xOrigin, yo = s->yOrigin;
    if (image_angle == 0)
    {
        // Scales one axis about the origin, with both end pixels included. For a sprite from 0 to
        // 15 with origin 8, scale 2 and position 100, the low end is -8 * 2 + 100 = 84 and the
        // high end 8 * 2 + 100 - 1 = 115, which makes 32 pixels. A negative scale can reverse the
        // ends, hence the swap.
        auto along = [](double lo, double hi, double origin, float scale, float at, int32_t* a, int32_t* b)
        {
            *a = Math_RoundToInt(static_cast<double>(static_cast<float>(lo - origin)) * scale + at);
            *b = Math_RoundToInt(static_cast<double>(static_cast<float>(hi - origin + 1)) * scale + at - 1);
            if (*a > *b) std::swap(*a, *b);
        };
        along(L, R, xo, image_xscale, x, &bbox_left, &bbox_right);
        along(T, B, yo, image_yscale, y, &bbox_top, &bbox_bottom);
    }
    else
    {
        // The edges relative to the origin, scaled but not yet turned.
        double x0 = (std::min(L, R) - xo) * image_xscale, x1 = (std::max(L, R) - xo + 1) * image_xscale - 1;
        double y0 = (std::min(T, B) - yo) * image_yscale, y1 = (std::max(T, B) - yo + 1) * image_yscale - 1;
        float a = Math_DegreesToRadians(image_angle);
        double c = std::cos(a), sn = std::sin(a);
        // A corner (u, v) turns to (c * u + sn * v, c * v - sn * u), with y growing downward. As u
        // and v vary independently, the extremes of the two terms can be added, which gives the
        // box around all four turned corners without computing each one.
        bbox_left = Math_TruncToInt(x + std::min(c * x0, c * x1) + std::min(sn * y0, sn * y1));
        bbox_right = Math_TruncToInt(x + std::max(c * x0, c * x1) + std::max(sn * y0, sn * y1));
        bbox_top = Math_TruncToInt(y + std::min(c * y0, c * y1) - std::max(sn * x0, sn * x1));
        bbox_bottom = Math_TruncToInt(y + std::max(c * y0, c * y1) - std::min(sn * x0, sn * x1));
    }
    precise = s->precise != 0;
}

// ---- motion ----
void CInstance::UpdatePolarSpeed()
{
    double d;
    // Straight up and down are set exactly; an instance at rest gets direction 0.
    if (hspeed == 0)
        d = vspeed > 0 ? 270 : vspeed < 0 ? 90 : 0;
    else
    {
        double a = std::atan2(static_cast<double>(vspeed), static_cast<double>(hspeed)) * 180.0 / kPi;
        // Screen y grows downward and angles run counterclockwise, so the sign is turned. hspeed 3
        // and vspeed -4 give about -53.13, stored as 53.13, with speed 5; vspeed 4 gives 306.87.
        d = a <= 0 ? -a : 360 - a;
    }
    // Snapping can lift 359.99995 to 360, which the remainder brings back to 0.
    direction = static_cast<float>(std::fmod(static_cast<double>(Snap(d)), 360.0));
    speed = Snap(std::sqrt(static_cast<double>(vspeed) * vspeed + static_cast<double>(hspeed) * hspeed));
    bbox_dirty = true;
}

void CInstance::UpdateComponentSpeed()
{
    float a = Math_DegreesToRadians(direction);
    // Snapping removes the rest that the float angle leaves: direction 90 at speed 4 gives a
    // cosine of almost but not quite 0, and hspeed becomes exactly 0 and vspeed -4.
    hspeed = Snap(std::cos(a) * static_cast<double>(speed));
    vspeed = Snap(-(std::sin(a) * static_cast<double>(speed)));
    bbox_dirty = true;
}

void CInstance::AddMotion(float d, float s)
{
    // Adds the two movements as vectors. Moving right at 3 and adding 4 in direction 90 gives
    // about hspeed 3 and vspeed -4, so speed 5 in direction 53.13.
    float a = Math_DegreesToRadians(d);
    hspeed = static_cast<float>(hspeed + std::cos(a) * s);
    vspeed = static_cast<float>(vspeed - std::sin(a) * s);
    UpdatePolarSpeed();
}

void CInstance::ApplyFrictionGravity()
{
    if (friction != 0)
    {
        float s = speed;
        // Friction pulls towards 0 from either side. With friction 2, speed 5 goes to 3, then 1,
        // and then to 0 rather than to -1, since a change of sign ends the movement. A speed of 0
        // stays 0.
        float n = s > 0 ? s - friction : s + friction;
        if ((s > 0 && n < 0) || (s < 0 && n > 0))
        {
            speed = 0;
            UpdateComponentSpeed();
        }
        else if (s != 0 && n != s)
        {
            speed = n;
            UpdateComponentSpeed();
        }
    }
    // Comes after friction, so the push of gravity in this step is not slowed until the next one.
    if (gravity != 0) AddMotion(gravity_direction, gravity);
}

// Puts the instance on a path; a negative index takes it off. A missing path, one without length
// or a negative scale also ends with path_index at -1. The movement itself is left to AdvancePath.
void CInstance::StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative,
                          int32_t endAction)
{
    path_index = path;
    if (path < 0) return;
    const CPath* p = Path_Data(path);
    if (p == nullptr || !(p->GetLength() > 0))
    {
        path_index = -1;
        return;
    }
    path_speed = pathSpeed;
    // A negative speed runs the path backwards and so begins at its end.
    path_position = pathSpeed >= 0 ? 0.0f : 1.0f;
    path_positionprevious = path_position;
    path_scale = scale;
    if (scale < 0)
    {
        path_index = -1;
        return;
    }
    path_orientation = orientation;
    path_endaction = endAction;
    if (!relative) SetPosition(p->GetX(path_position), p->GetY(path_position));
    // Taken after the possible jump to the path. AdvancePath adds the path's offsets to this
    // point, so a relative path starts out from where the instance stands.
    path_xstart = x;
    path_ystart = y;
}

// Moves one step along the path and returns true when this step reached an end, also for the end
// actions that carry on. The new place is worked out from the anchor and the path position, not
// added to the old place, so rounding errors do not pile up along the path.
bool CInstance::AdvancePath()
{
    if (path_index < 0) return false;
    const CPath* p = Path_Data(path_index);
    if (p == nullptr || !(p->GetLength() > 0)) return false;
    float len = p->GetLength();
    float o = Math_DegreesToRadians(path_orientation);
    double c = std::cos(o), s = std::sin(o);
    // The path's own speed is a percentage. With path_speed 4, a path speed of 100, scale 1 and
    // length 200, the step is 4 * 100 / 100 / 200 = 0.02 of the path; at scale 2 the path is twice
    // as long and the step is 0.01.
    double ps = p->GetSpeed(path_position);
    // A scale of 0 leaves the quotient undefined: the instance stays where it is on the path.
    double step = path_scale != 0 ? path_speed * ps / (path_scale * 100.0) / len : 0.0;
    path_position = static_cast<float>(path_position + step);
    bool ended = false;
    if (path_position >= 1 || path_position <= 0)
    {
        ended = true;
        bool far = path_position >= 1;
        switch (path_endaction)
        {
            case 1:
                // Carries the overshoot over: 1.02 goes on at 0.02. The anchor stays, so the
                // instance returns to the path's other end.
                path_position = far ? path_position - 1 : path_position + 1;
                break;
            case 2:
            {
                // The vector from the path's start to its end, turned and scaled like the path.
                // Moving the anchor by it lets the next round begin where this one ended.
                double dx = p->GetX(1) - p->GetX(0), dy = p->GetY(1) - p->GetY(0);
                double vx = (c * dx + s * dy) * path_scale, vy = (c * dy - s * dx) * path_scale;
                double sign = far ? 1 : -1;
                path_xstart = static_cast<float>(path_xstart + sign * vx);
                path_ystart = static_cast<float>(path_ystart + sign * vy);
                path_position = far ? path_position - 1 : path_position + 1;
                break;
            }
            case 3:
                if (far)
                {
                    // Turns back by the overshoot: 1.02 becomes 0.98 with a negative speed, and at
                    // the other end -0.02 becomes 0.02 with a positive one.
                    path_position = 2 - path_position;
                    path_speed = -std::fabs(path_speed);
                }
                else
                {
                    path_position = -path_position;
                    path_speed = std::fabs(path_speed);
                }
                break;
            default:
                // A negative action names none: the instance stays on the end it reached.
                if (path_endaction < 0) break;
                // Leaves the path, but the code below still uses the path held in p to place the
                // instance exactly on the end.
                path_index = -1;
                path_position = far ? 1.0f : 0.0f;
                break;
        }
    }
    // Large steps may leave the position outside the path even after the end action.
    path_position = std::clamp(path_position, 0.0f, 1.0f);
    // Offsets count from the path's first point, so position 0 falls on the anchor whatever the
    // turn and scale.
    double px = p->GetX(path_position) - p->GetX(0), py = p->GetY(path_position) - p->GetY(0);
    float nx = static_cast<float>(path_xstart + (c * px + s * py) * path_scale);
    float ny = static_cast<float>(path_ystart + (c * py - s * px) * path_scale);
    // The step taken is stored as a velocity for a moment, so that UpdatePolarSpeed turns
    // direction the way the instance moves.
    if (hspeed != nx - x)
    {
        hspeed = nx - x;
        UpdatePolarSpeed();
    }
    if (vspeed != ny - y)
    {
        vspeed = ny - y;
        UpdatePolarSpeed();
    }
    if (speed != 0)
    {
        // The place is set directly below, so the velocity goes back to 0 and ordinary motion does
        // not add the same step again. The direction remains.
        speed = 0;
        UpdateComponentSpeed();
    }
    if (x != nx || y != ny)
    {
        x = nx;
        y = ny;
        bbox_dirty = true;
    }
    return ended;
}

// ---- collisions ----
namespace
{
// The mask sprite when it exists with frames, after bringing the box up to date.
const CSprite* MaskSprite(CInstance* i, SpritePlacement* place)
{
    // Has to come first: the placement copies the box, and the callers read the box and the
    // precise flag right after this call.
    if (i->bbox_dirty) i->ComputeBoundingBox();
    const CSprite* s = Sprite_Data(i->mask_index >= 0 ? i->mask_index : i->sprite_index);
    if (s == nullptr || s->frameCount <= 0) return nullptr;
    *place = SpritePlacement{Math_TruncToInt(i->image_index),
                             {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom},
                             Math_RoundToInt(i->x),
                             Math_RoundToInt(i->y),
                             i->image_xscale,
                             i->image_yscale,
                             i->image_angle};
    return s;
}

// False when the box cannot meet the rectangle (corners ordered).
bool BoxMeets(const CInstance* i, double l, double t, double r, double b)
{
    // A pixel reaches up to the next whole number. With bbox_right 107, a rectangle starting at
    // 107.5 still meets the box and one starting at 108 does not.
    return !(i->bbox_right + 1.0 <= l || i->bbox_left > r || i->bbox_bottom + 1.0 <= t || i->bbox_top > b);
}

void Order(float* a, float* b)
{
    if (*a > *b) std::swap(*a, *b);
}
} // namespace

bool CInstance::CollisionPoint(float px, float py, bool wantPrecise)
{
    if (destroyed) return false;
    SpritePlacement place;
    const CSprite* s = MaskSprite(this, &place);
    if (s == nullptr) return false;
    if (!(bbox_left <= px && px < bbox_right + 1.0 && bbox_top <= py && py < bbox_bottom + 1.0)) return false;
    // The box gives a quick no; the sprite's own mask is asked only for points that fall inside
    // it.
    if (wantPrecise && s->precise)
        return s->CollisionPoint(place, static_cast<float>(Math_RoundToInt(px)),
                                 static_cast<float>(Math_RoundToInt(py)));
    return true;
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool wantPrecise)
{
    if (destroyed) return false;
    SpritePlacement place;
    const CSprite* s = MaskSprite(this, &place);
    if (s == nullptr) return false;
    // Callers may pass any two opposite corners; the box test and the sprite test need them
    // ordered.
    Order(&x1, &x2);
    Order(&y1, &y2);
    if (!BoxMeets(this, x1, y1, x2, y2)) return false;
    // For a sprite without a precise mask the box is the shape, so the box test is already the
    // answer.
    if (!wantPrecise || !precise) return true;
    return s->CollisionRectangle(place, SpriteRect{Math_RoundToInt(x1), Math_RoundToInt(y1),
                                                   Math_RoundToInt(x2), Math_RoundToInt(y2)});
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool wantPrecise)
{
    if (destroyed) return false;
    SpritePlacement place;
    const CSprite* s = MaskSprite(this, &place);
    if (s == nullptr) return false;
    Order(&x1, &x2);
    Order(&y1, &y2);
    if (!BoxMeets(this, x1, y1, x2, y2)) return false;
    SpriteRect r{Math_RoundToInt(x1), Math_RoundToInt(y1), Math_RoundToInt(x2), Math_RoundToInt(y2)};
    // Without width or height after rounding there is no ellipse to divide by, so the area is
    // tested as a rectangle.
    if (r.left == r.right || r.top == r.bottom) return CollisionRectangle(x1, y1, x2, y2, wantPrecise);
    // Wider integers keep the sums and differences of far-off coordinates from overflowing.
    int64_t cx = (static_cast<int64_t>(r.left) + r.right) / 2,
            cy = (static_cast<int64_t>(r.top) + r.bottom) / 2;
    int64_t hx = (static_cast<int64_t>(r.right) - r.left) / 2,
            hy = (static_cast<int64_t>(r.bottom) - r.top) / 2;
    // Scales the point so that the ellipse becomes a unit circle. For an area from 0 to 20 both
    // ways, (17, 17) gives 0.49 + 0.49 and is inside, while (18, 18) gives 1.28 and is not.
    auto inside = [&](double u, double v)
    {
        if (hx == 0 || hy == 0) return false;
        double a = (u - static_cast<double>(cx)) / static_cast<double>(hx);
        double b = (v - static_cast<double>(cy)) / static_cast<double>(hy);
        return a * a + b * b <= 1;
    };
    // The box passes when it spans the centre on either axis or has a corner inside. A box from 18
    // to 30 both ways meets the rectangle around that same ellipse but fails here.
    bool pass = (cx >= bbox_left && cx <= bbox_right) || (cy >= bbox_top && cy <= bbox_bottom) ||
                inside(bbox_left, bbox_top) || inside(bbox_right, bbox_top) ||
                inside(bbox_left, bbox_bottom) || inside(bbox_right, bbox_bottom);
    if (!pass) return false;
    if (!wantPrecise || !precise) return true;
    return s->CollisionEllipse(place, r);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool wantPrecise)
{
    if (destroyed) return false;
    SpritePlacement place;
    const CSprite* s = MaskSprite(this, &place);
    if (s == nullptr) return false;
    float l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    if (!BoxMeets(this, l, t, r, b)) return false;
    double ax = x1, ay = y1, bx = x2, by = y2;
    // Ordered by x, so that the clipping below deals with a left and a right end.
    if (ax > bx)
    {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    double left = bbox_left, right = bbox_right + 1.0;
    // Cuts the line to the width of the box. A line from (0, 0) to (100, 100) and a box from 60 to
    // 69 across leave the piece from (60, 60) to (70, 70), which misses a box 0 to 9 high although
    // the surrounding rectangles meet. The test for equal x keeps vertical lines from dividing by
    // 0.
    if (ax < left && bx != ax)
    {
        ay += (by - ay) * (left - ax) / (bx - ax);
        ax = left;
    }
    if (bx > right && bx != ax)
    {
        by = ay + (by - ay) * (right - ax) / (bx - ax);
        bx = right;
    }
    if ((ay < bbox_top && by < bbox_top) || (ay >= bbox_bottom + 1.0 && by >= bbox_bottom + 1.0))
        return false;
    if (!wantPrecise || !precise) return true;
    return s->CollisionLine(place, Math_RoundToInt(ax), Math_RoundToInt(ay), Math_RoundToInt(bx),
                            Math_RoundToInt(by));
}

bool CInstance::CollisionInstance(CInstance* other, bool wantPrecise)
{
    if (other == nullptr || other == this || destroyed || other->destroyed) return false;
    if (bbox_dirty) ComputeBoundingBox();
    if (other->bbox_dirty) other->ComputeBoundingBox();
    if (other->bbox_left >= bbox_right + 1.0 || bbox_left >= other->bbox_right + 1.0 ||
        other->bbox_top >= bbox_bottom + 1.0 || bbox_top >= other->bbox_bottom + 1.0)
        return false;
    SpritePlacement mine, theirs;
    const CSprite* a = MaskSprite(this, &mine);
    const CSprite* b = MaskSprite(other, &theirs);
    // Two instances without sprites share the same far-off box and would pass the overlap test;
    // this is what keeps them from colliding.
    if (a == nullptr || b == nullptr) return false;
    // One precise mask is enough to compare the shapes; the boxes decide only when neither has
    // one.
    if (!wantPrecise || (!precise && !other->precise)) return true;
    return a->CollisionSprite(mine, b, theirs);
}

// ---- physics ----
bool CInstance::CreatePhysicsFixture(CRoom* room)
{
    if (object == nullptr || !object->physics || !Sprite_Exists(sprite_index) || room == nullptr ||
        room->physics_world == nullptr)
        return false;
    // Shape points are multiplied by the world's scale, which takes them from room pixels to the
    // units of the simulation.
    double k = room->physics_world->scale;
    CPhysicsFixture* f = PhysicsFixture_Create();
    if (object->physics_shape == 0)
    {
        // A circle keeps its radius as the x of its second point, so with fewer than two points
        // there is nothing to read. The error is reported and the fixture is still bound.
        if (object->physics_point_count < 2)
        {
            char message[512];
            std::snprintf(message, sizeof message, "Corrupt shape data for %s\n",
                          object->name ? object->name : "");
            Code_Error_Report(message, false);
            // No radius to take: the circle shrinks to nothing.
            f->SetCircleShape(0);
        }
        else
            f->SetCircleShape(object->physics_points[1].x * k);
    }
    else if (object->physics_shape == 1 || object->physics_shape == 2)
    {
        f->SetPolygonShape();
        for (int32_t p = 0; p < object->physics_point_count; ++p)
            f->AddPoint(object->physics_points[p].x * k, object->physics_points[p].y * k);
    }
    f->density = object->physics_density;
    f->linearDamping = object->physics_linear_damping;
    f->angularDamping = object->physics_angular_damping;
    return room->physics_world->BindFixture(f, this);
}

// ---- saved games ----
void CInstance::SaveToStream(CStream* s)
{
    // The box is stored as finished numbers and LoadFromStream takes it as current, so it has to
    // be up to date before it is written.
    if (bbox_dirty) ComputeBoundingBox();
    s->WriteInteger(id);
    s->WriteInteger(sprite_index);
    // The order of these lists is the save format. LoadFromStream repeats them with the same
    // names, including gravity_direction ahead of gravity and right ahead of top in the box.
    for (float v : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha})
        s->WriteReal(v);
    s->WriteInteger(image_blend);
    s->WriteInteger(mask_index);
    s->WriteReal(depth);
    s->WriteBoolean(precise);
    for (float v : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction,
                    gravity, hspeed, vspeed})
        s->WriteReal(v);
    for (int32_t v : {bbox_left, bbox_right, bbox_top, bbox_bottom}) s->WriteInteger(v);
    s->WriteBoolean(visible);
    s->WriteBoolean(solid);
    s->WriteBoolean(persistent);
    s->WriteInteger(object_index);
    for (int32_t a : alarm) s->WriteInteger(a);
    s->WriteBoolean(destroyed);
    s->WriteBoolean(deactivated);
    s->WriteInteger(path_index);
    for (float v : {path_position, path_positionprevious, path_speed, path_scale, path_orientation})
        s->WriteReal(v);
    s->WriteInteger(path_endaction);
    s->WriteReal(path_xstart);
    s->WriteReal(path_ystart);
    s->WriteInteger(timeline_index);
    s->WriteReal(timeline_position);
    s->WriteReal(timeline_speed);
    s->WriteBoolean(timeline_running);
    s->WriteBoolean(timeline_loop);
    // Holds a place in the record: the reader takes a string here before the variables.
    s->WriteString("");
    variables->Save(s);
}

// Overwrites an instance from the stream and joins the list of the stored object. Read errors are
// not looked at here: the caller checks the stream afterwards and deletes the instance, and its
// destructor leaves the list again.
void CInstance::LoadFromStream(CStream* s)
{
    LeaveObjectLists();
    carried_over = false;
    auto real = [s]() { return static_cast<float>(s->ReadReal()); };
    id = s->ReadInteger();
    sprite_index = s->ReadInteger();
    for (float* v : {&image_index, &image_speed, &image_xscale, &image_yscale, &image_angle, &image_alpha})
        *v = real();
    image_blend = s->ReadInteger();
    mask_index = s->ReadInteger();
    // Set through the method so that a list which already holds the instance learns of the new
    // depth.
    SetDepthInPlace(real());
    precise = s->ReadBoolean();
    for (float* v : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                     &gravity_direction, &gravity, &hspeed, &vspeed})
        *v = real();
    for (int32_t* v : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom}) *v = s->ReadInteger();
    // SaveToStream brought the box up to date before writing it, so it need not be computed again.
    bbox_dirty = false;
    visible = s->ReadBoolean();
    solid = s->ReadBoolean();
    persistent = s->ReadBoolean();
    object_index = s->ReadInteger();
    for (int32_t& a : alarm) a = s->ReadInteger();
    // Keeps the count of marked instances in step, as a save may hold instances already marked.
    Instance_SetDestroyed(this, s->ReadBoolean());
    deactivated = s->ReadBoolean();
    path_index = s->ReadInteger();
    for (float* v : {&path_position, &path_positionprevious, &path_speed, &path_scale, &path_orientation})
        *v = real();
    path_endaction = s->ReadInteger();
    path_xstart = real();
    path_ystart = real();
    timeline_index = s->ReadInteger();
    timeline_position = real();
    timeline_speed = real();
    timeline_running = s->ReadBoolean();
    timeline_loop = s->ReadBoolean();
    char* discarded = s->ReadString();
    // The string read belongs to this method, which has no use for it beyond moving the stream on.
    MemoryManager::Free(discarded);
    // Values from before the load must not remain among the loaded ones.
    variables->Clear();
    variables->Load(s);
    if (object_index == -1) object_index = 0;
    // Only the pointer and the list are set. SetObjectIndex would put the object's defaults over
    // the sprite, mask, depth and flags just read.
    object = Object_Lookup(object_index);
    if (object != nullptr)
    {
        object->AddInstance(this);
        in_object_lists = true;
    }
}
