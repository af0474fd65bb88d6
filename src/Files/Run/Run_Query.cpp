// Instance queries and the movement helpers game code calls: linear walks of
// the room's active list or of one object's instances, and one-pixel steps
// that stop at the first blocked one.
#include "Files/Run/Run_Query.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Local.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Instances whose destroy event is running now: destroying one again from
// inside that event must not run it a second time.
std::vector<const CInstance*> s_Destroying;
char s_Message[256];

// Null counts as not findable, so a failed Instance_Find can be passed straight in.
bool Findable(const CInstance* i)
{
    return i && !i->destroyed && !i->deactivated;
}

// The first instance the object argument picks for which the test holds.
template <typename Test> CInstance* FindFirst(CInstance* self, int32_t object, bool notSelf, Test test)
{
    CInstanceWalk walk;
    // An id names one instance, so there is no walk; it must still pass the same state check and
    // test as a walked one.
    if (object >= RUN_FIRST_INSTANCE_ID)
    {
        if (notSelf && self && self->id == object) return nullptr;
        CInstance* i = Instance_Find(object);
        return Findable(i) && test(i) ? i : nullptr;
    }
    // Of the negative values only RUN_ALL_INSTANCES selects anything; the others end in the branch
    // below and give null.
    if (object == RUN_ALL_INSTANCES)
    {
        if (!Room_WalkActive(&walk)) return nullptr;
    }
    else if (object < 0 || !Object_WalkInstances(object, &walk))
        return nullptr;
    while (CInstance* i = InstanceWalk_Next(&walk))
    {
        // The walk can hand out destroyed or deactivated instances, so each is checked before the
        // test sees it.
        if (!Findable(i) || (notSelf && i == self)) continue;
        // A test that returns false for each instance turns this into a full walk;
        // Run_InstanceNumber and ByDistance use it that way.
        if (test(i)) return i;
    }
    return nullptr;
}

float Radians(float degrees)
{
    // The constant is pi as a float holds it. The product is formed in double and rounded once at
    // the end.
    return static_cast<float>(degrees * 3.1415927410125732 / 180.0);
}

void UnitStep(float direction, float* sx, float* sy)
{
    // Directions run counter-clockwise while y grows downwards, hence the negated sine: direction
    // 90 gives a step of about (0, -1), one pixel up.
    float r = Radians(direction);
    *sx = static_cast<float>(std::cos(r));
    *sy = static_cast<float>(-std::sin(r));
}

// Past 2^24 a one-pixel step no longer moves a float position, so a huge
// distance would only spin; the cap is far beyond any room.
constexpr float kMaxContactSteps = 100000;

int32_t StepsAllowed(float maxDistance)
{
    if (!(maxDistance > 0)) return 1000; // NaN too
    // The cap comes before the conversion, because a float beyond the int32_t range has no defined
    // result. Rounding is to the nearest whole step, so 2.7 allows 3 steps and 0.3 allows none.
    return static_cast<int32_t>(std::nearbyint(std::min(maxDistance, kMaxContactSteps)));
}

bool Free(CInstance* self, float x, float y, int32_t all)
{
    return all == 1 ? Run_PlaceEmpty(self, x, y) : Run_PlaceFree(self, x, y);
}

float Add(float a, float b)
{
    return static_cast<float>(double(a) + double(b));
}

void Error(const char* text, int32_t n)
{
    Code_Error_Report(Run_MessageWithNumber(text, n), false);
}

// Walks the room's active list for the place tests: true when some instance passes.
template <typename Test> bool AnyActive(Test test)
{
    CInstanceWalk walk;
    if (!Room_WalkActive(&walk)) return false;
    while (CInstance* i = InstanceWalk_Next(&walk))
        if (!i->deactivated && test(i)) return true;
    return false;
}

// Self moved to (x, y) for the length of the test.
template <typename Test> auto AtPlace(CInstance* self, float x, float y, Test test)
{
    // Self really moves during the test, so the test must finish before the old position is put
    // back, and its result is held until then. The test must not keep self's temporary position
    // for later use.
    float ox = self->x, oy = self->y;
    self->SetPosition(x, y);
    auto result = test();
    self->SetPosition(ox, oy);
    return result;
}
} // namespace

// ---- shape queries ----
CInstance* Run_CollisionPoint(CInstance* self, float x, float y, int32_t object, bool precise, bool notSelf)
{
    return FindFirst(self, object, notSelf, [&](CInstance* i) { return i->CollisionPoint(x, y, precise); });
}

CInstance* Run_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t object,
                                  bool precise, bool notSelf)
{
    return FindFirst(self, object, notSelf,
                     [&](CInstance* i) { return i->CollisionRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Run_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t object,
                                bool precise, bool notSelf)
{
    return FindFirst(self, object, notSelf,
                     [&](CInstance* i) { return i->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Run_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t object,
                             bool precise, bool notSelf)
{
    return FindFirst(self, object, notSelf,
                     [&](CInstance* i) { return i->CollisionLine(x1, y1, x2, y2, precise); });
}

CInstance* Run_InstancePosition(float x, float y, int32_t object)
{
    // With no self there is nobody to leave out, so notSelf is false.
    return Run_CollisionPoint(nullptr, x, y, object, true, false);
}

bool Run_PositionMeeting(float x, float y, int32_t object)
{
    return Run_InstancePosition(x, y, object) != nullptr;
}

int32_t Run_InstanceNumber(int32_t object)
{
    int32_t n = 0;
    // The callback counts and then refuses each instance, so the search runs to the end and its
    // null result is ignored. For an instance id the count is 1 or 0.
    FindFirst(nullptr, object, false,
              [&](CInstance*)
              {
                  ++n;
                  return false;
              });
    return n;
}

namespace
{
CInstance* ByDistance(float x, float y, int32_t object, bool nearest)
{
    // Distance is asked among the instances of an object or of the whole room; a single instance
    // id gives null.
    if (object >= RUN_FIRST_INSTANCE_ID) return nullptr;
    // The values compared are squared distances. The nearest search starts at 10,000 squared, so
    // an instance 10,000 pixels away or more is not found; the furthest search starts below any
    // square, so the first instance is taken even at distance 0.
    float best = nearest ? 100000000.0f : -1.0f;
    CInstance* found = nullptr;
    FindFirst(nullptr, object, false,
              [&](CInstance* i)
              {
                  double dx = double(i->x) - double(x), dy = double(i->y) - double(y);
                  double d = dx * dx + dy * dy;
                  // Squares order the same way as distances, so no root is needed: offsets 3 and 4
                  // compare as 25. Both comparisons are strict, so the first of equally distant
                  // instances wins.
                  if (nearest ? d < best : d > best)
                  {
                      best = static_cast<float>(d);
                      found = i;
                  }
                  return false;
              });
    return found;
}
} // namespace

CInstance* Run_InstanceNearest(float x, float y, int32_t object)
{
    return ByDistance(x, y, object, true);
}

CInstance* Run_InstanceFurthest(float x, float y, int32_t object)
{
    return ByDistance(x, y, object, false);
}

// ---- place tests ----
CInstance* Run_InstancePlace(CInstance* self, float x, float y, int32_t object)
{
    // AtPlace reads self at once, so null has to be turned away before it.
    if (!self) return nullptr;
    return AtPlace(self, x, y,
                   [&] {
                       return FindFirst(self, object, false,
                                        [&](CInstance* i) { return self->CollisionInstance(i, true); });
                   });
}

bool Run_PlaceMeeting(CInstance* self, int32_t object, float x, float y)
{
    return Run_InstancePlace(self, x, y, object) != nullptr;
}

bool Run_PlaceEmpty(CInstance* self, float x, float y)
{
    // Without an instance to place, nothing can be in the way.
    if (!self) return true;
    return AtPlace(self, x, y,
                   [&]
                   { return !AnyActive([&](CInstance* i) { return self->CollisionInstance(i, true); }); });
}

bool Run_PlaceFree(CInstance* self, float x, float y)
{
    if (!self) return true;
    // The solid flag is tested first, which spares the collision test for instances that cannot
    // block.
    return AtPlace(
        self, x, y,
        [&]
        { return !AnyActive([&](CInstance* i) { return i->solid && self->CollisionInstance(i, true); }); });
}

// ---- movement ----
void Run_MoveContact(CInstance* self, float direction, float maxDistance, int32_t all)
{
    if (!self) return;
    int32_t n = StepsAllowed(maxDistance);
    // An instance that already stands in a collision is not moved at all; getting it out is the
    // work of Run_MoveOutside.
    if (!Free(self, self->x, self->y, all)) return;
    float sx, sy;
    UnitStep(direction, &sx, &sy);
    for (int32_t i = 0; i < n; ++i)
    {
        float nx = Add(self->x, sx), ny = Add(self->y, sy);
        // Each position is tried before it is taken, so self ends on the last free one. From x 10
        // in direction 0 with 5 steps and x 13 blocked, it moves to 11 and 12 and stops.
        if (!Free(self, nx, ny, all)) break;
        self->SetPosition(nx, ny);
    }
}

bool Run_MoveOutside(CInstance* self, float direction, float maxDistance, int32_t all)
{
    if (!self) return false;
    int32_t n = StepsAllowed(maxDistance);
    bool free = Free(self, self->x, self->y, all);
    // A free start counts as success without any movement.
    if (free) return true;
    float sx, sy;
    UnitStep(direction, &sx, &sy);
    for (int32_t i = 0; i < n && !free; ++i)
    {
        // Unlike Run_MoveContact this moves first and tests afterwards, since the positions on the
        // way out are expected to be blocked. When the steps run out, self stays where the last
        // one put it and the result is false.
        self->SetPosition(Add(self->x, sx), Add(self->y, sy));
        free = Free(self, self->x, self->y, all);
    }
    return free;
}

void Run_MoveBounce(CInstance* self, bool advanced, int32_t all)
{
    if (!self) return;
    int32_t collisions = 0;
    if (!Free(self, self->x, self->y, all))
    {
        // Self is already inside something, so the bounce is worked out from its previous
        // position. Counting this as a collision makes the advanced branch turn even if its first
        // probes are free.
        self->SetPosition(self->xprevious, self->yprevious);
        ++collisions;
    }
    const float x0 = self->x, y0 = self->y;
    if (!advanced)
    {
        // Three probes tell what is in the way: the horizontal part of the move, the vertical
        // part, and both together. With hspeed 4 and vspeed 3 against a wall on the right, only t1
        // and t3 fail and hspeed becomes -4.
        bool t1 = Free(self, Add(x0, self->hspeed), y0, all);
        bool t2 = Free(self, x0, Add(y0, self->vspeed), all);
        bool t3 = Free(self, Add(x0, self->hspeed), Add(y0, self->vspeed), all);
        if (!t1)
        {
            self->SetHSpeed(-self->hspeed);
            if (!t2) self->SetVSpeed(-self->vspeed);
        }
        else if (!t2)
            self->SetVSpeed(-self->vspeed);
        else if (!t3)
        {
            // Each part alone is free but the whole move is not, as when running into a corner
            // point, so both speeds turn round.
            self->SetHSpeed(-self->hspeed);
            self->SetVSpeed(-self->vspeed);
        }
        return;
    }
    // The search works on multiples of ten degrees: a direction of 47 becomes 50.
    const float d0 = static_cast<float>(std::nearbyint(double(self->direction) / 10.0) * 10.0);
    const float speed = self->speed;
    auto freeAt = [&](float a)
    {
        float r = Radians(a);
        float tx = static_cast<float>(static_cast<float>(std::cos(r)) * speed);
        float ty = static_cast<float>(static_cast<float>(std::sin(r)) * speed);
        // The probe looks a full step of the current speed ahead, not one pixel, and subtracts the
        // sine part because y grows downwards.
        return Free(self, Add(x0, tx), static_cast<float>(double(y0) - double(ty)), all);
    };
    // Search each way in steps of ten degrees; the last angle tried on each side counts.
    auto search = [&](float start, float step)
    {
        float a = start;
        for (int32_t t = 0; t < 35; ++t)
        {
            if (freeAt(a)) break;
            ++collisions;
            // No step follows the last try, so the returned angle is one that was probed. Starting
            // at d0 - 10, the 35th and last try is d0 - 350.
            if (t < 34) a += step;
        }
        return a;
    };
    float a1 = search(d0 - 10, -10), a2 = search(d0 + 10, 10);
    // Zero means the start and the first angle on both sides were free, and the direction stays as
    // it is.
    if (collisions == 0) return;
    // The two angles found run along the surface, and this mirrors d0 in it. Falling at 320 onto a
    // flat floor, the searches end at 180 and 360, and 180 + 360 + 180 - 320 = 400, the same
    // heading as 40.
    self->SetDirection(static_cast<float>(a1 + a2 + 180 - d0));
}

void Run_MoveSnap(CInstance* self, float hgrid, float vgrid)
{
    if (!self) return;
    float x = self->x, y = self->y;
    // A grid size of 0 or less leaves its axis alone. With a grid of 16, x 37 is 2.3125 cells,
    // which rounds to 2 and gives 32.
    if (hgrid > 0) x = static_cast<float>(std::nearbyint(double(x) / hgrid) * hgrid);
    if (vgrid > 0) y = static_cast<float>(std::nearbyint(double(y) / vgrid) * vgrid);
    self->SetPosition(x, y);
}

void Run_MoveWrap(CInstance* self, bool horizontal, bool vertical)
{
    if (!self || !CurrentRoom) return;
    // Without a sprite the size stays 0 and the instance wraps exactly at the room's edge.
    float w = 0, h = 0;
    if (Sprite_Exists(self->sprite_index))
    {
        const CSprite* s = Sprite_Data(self->sprite_index);
        w = static_cast<float>(s->width) * self->image_xscale;
        h = static_cast<float>(s->height) * self->image_yscale;
    }
    const float rw = static_cast<float>(CurrentRoom->width), rh = static_cast<float>(CurrentRoom->height);
    if (horizontal)
    {
        // Only an instance moving outwards wraps; otherwise one just placed beyond the far edge
        // would be sent straight back. In a room 640 wide with a sprite 32 wide, x -4 moving left
        // becomes 668, and x 642 moving right becomes -30.
        if (self->hspeed < 0 && self->x < 0) self->SetPosition(rw + self->x + w, self->y);
        if (self->hspeed > 0 && self->x >= rw) self->SetPosition(self->x - rw - w, self->y);
    }
    if (vertical)
    {
        if (self->vspeed < 0 && self->y < 0) self->SetPosition(self->x, rh + self->y + h);
        if (self->vspeed > 0 && self->y >= rh) self->SetPosition(self->x, self->y - rh - h);
    }
}

void Run_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    if (!self) return;
    // The offsets to the point give the heading, and their length is of no interest. They must be
    // set before SetSpeed, or the distance to the point would replace the requested speed.
    self->SetHSpeed(x - self->x);
    self->SetVSpeed(y - self->y);
    self->SetSpeed(speed);
}

// ---- life and change ----
void Run_PositionDestroy(float x, float y)
{
    CInstanceWalk walk;
    if (!Room_WalkActive(&walk)) return;
    // The walk reads the next instance before handing out this one.
    while (CInstance* i = InstanceWalk_Next(&walk))
        if (Findable(i) && i->CollisionPoint(x, y, true)) Run_InstanceDestroy(i);
}

void Run_PositionChange(float x, float y, int32_t object, bool perform)
{
    // Checked once up front, so a bad index gives one report and not one for each instance hit.
    if (!Object_Exists(object))
    {
        Error("Asking to change into non-existing object: ", object);
        return;
    }
    CInstanceWalk walk;
    if (!Room_WalkActive(&walk)) return;
    // The hits are collected before any is changed, because changing runs events and moves
    // instances between objects. An instance that such an event creates at the point is not
    // changed as well.
    std::vector<CInstance*> hit;
    while (CInstance* i = InstanceWalk_Next(&walk))
        if (Findable(i) && i->CollisionPoint(x, y, true)) hit.push_back(i);
    // The events of an earlier change may have removed a later hit, so each is checked before use.
    for (CInstance* i : hit)
        if (Instance_IsLive(i)) Run_InstanceChange(i, object, perform);
}

CInstance* Run_InstanceCreate(int32_t object, float x, float y)
{
    if (!Object_Exists(object))
    {
        Error("Creating instance for non-existing object: ", object);
        return nullptr;
    }
    CInstance* i =
        CurrentRoom ? CurrentRoom->CreateInstance(x, y, object) : World_CreateInstance(x, y, object);
    if (!i) return nullptr;
    Event_PerformSelf(i, i, EVENT_CREATE, 0);
    // The create event may have destroyed the instance, so it is checked before it is written to.
    if (Instance_IsLive(i)) i->created = true;
    return i;
}

void Run_InstanceDestroy(CInstance* self)
{
    if (!self || self->destroyed) return;
    if (std::find(s_Destroying.begin(), s_Destroying.end(), self) != s_Destroying.end()) return;
    s_Destroying.push_back(self);
    // The destroyed flag is still unset here, so queries made by the event can find the instance.
    // The entry in s_Destroying is what stops a second run.
    Event_PerformSelf(self, self, EVENT_DESTROY, 0);
    // Searched for again because destroying other instances inside the event may have reallocated
    // the vector, which would leave an earlier iterator invalid.
    s_Destroying.erase(std::find(s_Destroying.begin(), s_Destroying.end(), self));
    if (Instance_IsLive(self)) Instance_SetDestroyed(self, true);
}

void Run_InstanceChange(CInstance* self, int32_t object, bool perform)
{
    if (!Object_Exists(object))
    {
        Error("Asking to change into non-existing object: ", object);
        return;
    }
    if (!self || self->destroyed) return;
    // This runs before the object index changes and so uses the old object's event; the create
    // event further down uses the new object's.
    if (perform) Event_PerformSelf(self, self, EVENT_DESTROY, 0);
    // If the destroy event removed the instance, there is nothing left to change.
    if (!Instance_IsLive(self)) return;
    self->SetObjectIndex(object, true);
    self->creation_stamp = static_cast<int64_t>(s_Run.dispatchCounter); // what a new instance gets
    if (perform)
    {
        Event_PerformSelf(self, self, EVENT_CREATE, 0);
        self->created = true;
    }
}

void Run_InstanceSetSprite(CInstance* self, int32_t sprite)
{
    if (!Sprite_Exists(sprite))
    {
        Error("Setting instance to non-existing sprite: ", sprite);
        return;
    }
    if (self) self->SetSpriteIndex(sprite);
}

void Run_ScreenSave(const char* fileName)
{
    if (!fileName || !*fileName)
    {
        Code_Error_Report("Trying to save screen to empty image file name.", false);
        return;
    }
    int32_t w = GR_Window_GetPrefWidth(), h = GR_Window_GetPrefHeight();
    if (w <= 0 || h <= 0) return;
    // The pixels, and the encoded file made from them, belong to this function and are released at
    // its end, whether or not the encoding worked.
    uint32_t* pixels = Graphics::ReadBackBuffer(w, h, 0, 0, w, h);
    if (!pixels) return;
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(pixels, w, h, &size);
    if (bmp) LoadSave_WriteFile(fileName, bmp, size);
    VL_FREE(bmp);
    VL_FREE(pixels);
}

const char* Run_MessageWithNumber(const char* text, int32_t n)
{
    // Text and number are cut to 255 characters together, so a very long text loses its number. A
    // null text counts as empty.
    std::snprintf(s_Message, sizeof s_Message, "%s%d", text ? text : "", n);
    return s_Message;
}
