#include "Files/Code/Code_Event.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Particle/Particle.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Local.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Window.h"
#include "Files/Run/Run_World.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_File.h"
#include "Files/Variable/Variable_Rows.h"
#include "Host/Http/HostHttp.h"
#include "Host/Window/HostWindow.h"

#include <cmath>
#include <vector>

namespace
{
// The ids of an object's own instances, taken before any event runs: an event
// may create or destroy instances, and one that is gone is not found again.
void ObjectInstanceIds(int32_t objectIndex, std::vector<int32_t>* ids)
{
    ids->clear();
    CObjectClass* o = Object_Lookup(objectIndex);
    if (!o) return;
    for (CInstance* i : o->InstancesInOrder()) ids->push_back(i->id);
}

// Every admitted instance of one object, for one dispatch.
template <typename Visit> void ForObject(int32_t objectIndex, uint64_t dispatch, Visit visit)
{
    Run_ForObjectInstances(objectIndex, dispatch, [&](CInstance* i) { visit(i, objectIndex); });
}

// Visits, for one dispatch, every admitted instance of the objects listed for (type, subtype).
template <typename Visit> void ForListed(int32_t type, int32_t subtype, uint64_t dispatch, Visit visit)
{
    for (int32_t objectIndex : Object_EventList(type, subtype)) ForObject(objectIndex, dispatch, visit);
}

// As ForListed, with a dispatch of its own for each object visited.
template <typename Visit> void ForListedEach(int32_t type, int32_t subtype, Visit visit)
{
    for (int32_t objectIndex : Object_EventList(type, subtype))
        ForObject(objectIndex, Run_BeginDispatch(), visit);
}

bool HasShape(const CInstance* i)
{
    return Sprite_Exists(i->sprite_index) || Sprite_Exists(i->mask_index);
}

// Outside (strict = false) or past the boundary (strict = true) of a rectangle.
bool Outside(CInstance* i, double left, double top, double right, double bottom, bool boundary)
{
    if (!HasShape(i)) return !(i->x >= left && i->x <= right && i->y >= top && i->y <= bottom);
    int32_t l, t, r, b;
    i->GetBoundingBox(&l, &t, &r, &b);
    if (boundary) return !(l >= left && r <= right && t >= top && b <= bottom);
    return !(r >= left && l <= right && b >= top && t <= bottom);
}

void RectangleEvents(uint64_t d, int32_t subtype, double left, double top, double right, double bottom,
                     bool boundary)
{
    ForListed(EVENT_OTHER, subtype, d,
              [&](CInstance* i, int32_t objectIndex)
              {
                  if (Outside(i, left, top, right, bottom, boundary))
                      Event_Perform(i, i, objectIndex, EVENT_OTHER, subtype);
              });
}

bool UnderMouse(CInstance* i, int32_t x, int32_t y)
{
    return i->CollisionPoint(static_cast<float>(x), static_cast<float>(y), true);
}

// Event (6, subtype) on the instances under the mouse, one dispatch per object.
void MouseOn(int32_t subtype, int32_t x, int32_t y)
{
    ForListedEach(EVENT_MOUSE, subtype,
                  [&](CInstance* i, int32_t objectIndex)
                  {
                      if (UnderMouse(i, x, y)) Event_Perform(i, i, objectIndex, EVENT_MOUSE, subtype);
                  });
}

// Event (6, subtype) on every instance of the objects that have it.
void MouseGlobal(int32_t subtype)
{
    ForListedEach(EVENT_MOUSE, subtype,
                  [&](CInstance* i, int32_t objectIndex)
                  { Event_Perform(i, i, objectIndex, EVENT_MOUSE, subtype); });
}

void KeepPrevious(CInstance* i)
{
    i->xprevious = i->x;
    i->yprevious = i->y;
    i->path_positionprevious = i->path_position;
}

void KeepPreviousPositions()
{
    if (!CurrentRoom) return;
    const std::vector<CInstance*>& order = Room_ActiveInOrder();
    for (size_t k = 0; k < order.size(); ++k)
    {
        if (k + kInstancePrefetchAhead < order.size()) Instance_Prefetch(order[k + kInstancePrefetchAhead]);
        KeepPrevious(order[k]);
    }
}

bool AnyListed(int32_t type, int32_t subtypes)
{
    for (int32_t s = 0; s < subtypes; ++s)
        if (!Object_EventList(type, s).empty()) return true;
    return false;
}

bool AnyObjectHas(int32_t type, int32_t subtype)
{
    for (int32_t k = 0; k < Object_Count; ++k)
        if (const CObjectClass* o = Object_Lookup(k); o != nullptr && o->HasEvent(type, subtype)) return true;
    return false;
}

bool AnyMoments()
{
    for (int32_t k = 0; k < TimeLine_Count(); ++k)
        if (const CTimeLine* t = TimeLine_Data(k); t != nullptr && t->GetCount() > 0) return true;
    return false;
}

// Finds again, after any change of events, which of them a frame may meet.
void LearnFrameEvents()
{
    if (s_Run.frameEventsGeneration == Object_EventGeneration) return;
    s_Run.frameEventsGeneration = Object_EventGeneration;
    // The passes dispatch from these lists; a path's end is performed directly.
    s_Run.codeBeforeMotion = AnyListed(EVENT_STEP, 3) || AnyListed(EVENT_ALARM, 12) ||
                             AnyListed(EVENT_KEYBOARD, 256) || AnyListed(EVENT_KEYPRESS, 256) ||
                             AnyListed(EVENT_KEYRELEASE, 256) || AnyListed(EVENT_MOUSE, 256) ||
                             AnyObjectHas(EVENT_OTHER, 8);
    s_Run.animationEndEvents = AnyObjectHas(EVENT_OTHER, 7);
}

// Whether the passes from the frame's start up to and through motion can run
// no code: then the positions at the start are those motion finds, and the
// previous positions are kept in motion's own walk instead of one of their own.
bool NoCodeUpToMotion()
{
    LearnFrameEvents();
    return !s_Run.codeBeforeMotion && RoomChangeRequest == ROOM_CHANGE_NONE && CurrentRoom != nullptr &&
           CurrentRoom->physics_world == nullptr && !AnyMoments();
}

void Animate()
{
    LearnFrameEvents();
    // Without the event anywhere the walk would only look it up for nothing.
    const bool endEvents = s_Run.animationEndEvents;
    // The frame's fields lie in the second line; the object's index, in the
    // first, is read only for the event.
    Run_ForEachActive<2>(
        [endEvents](CInstance* i)
        {
            i->image_index += i->image_speed;
            int32_t frames = i->GetImageNumber();
            if (std::trunc(i->image_index) >= frames)
            {
                i->image_index -= static_cast<float>(frames);
                if (endEvents) Event_Perform(i, i, i->object_index, EVENT_OTHER, 7);
            }
        });
}

// Motion of every active instance; keepPrevious keeps each one's previous
// position first, for a frame whose earlier passes ran no code.
void Motion_Walk(bool keepPrevious)
{
    uint64_t d = Run_BeginDispatch();
    // Instances created or destroyed in this frame are moved as well.
    Run_ForEachActive(
        [d, keepPrevious](CInstance* i)
        {
            if (keepPrevious) KeepPrevious(i);
            if (i->friction != 0 || i->gravity != 0) i->ApplyFrictionGravity();
            if (i->path_index >= 0 && i->AdvancePath() && Run_DispatchAdmits(i, d))
                Event_Perform(i, i, i->object_index, EVENT_OTHER, 8);
            i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
        });
}

void BackToPrevious(CInstance* i)
{
    i->SetPosition(i->xprevious, i->yprevious);
    i->path_position = i->path_positionprevious;
}
} // namespace

void Run_StepEvents(int32_t kind)
{
    Run_DispatchEvent(EVENT_STEP, kind);
}

void Run_AlarmEvents()
{
    uint64_t d = Run_BeginDispatch();
    for (int32_t a = 0; a < 12; ++a)
        ForListed(EVENT_ALARM, a, d,
                  [&](CInstance* i, int32_t objectIndex)
                  {
                      if (i->alarm[a] < 0) return;
                      if (--i->alarm[a] == 0) Event_Perform(i, i, objectIndex, EVENT_ALARM, a);
                  });
}

void Run_KeyEvents()
{
    bool anyDown = false, anyPressed = false, anyReleased = false;
    for (int32_t k = 8; k <= 255; ++k)
    {
        bool down = IO_KeyDown(k), pressed = IO_KeyPressed(k), released = IO_KeyReleased(k);
        if (down || released) Run_DispatchEvent(EVENT_KEYBOARD, k);
        if (pressed) Run_DispatchEvent(EVENT_KEYPRESS, k);
        if (released) Run_DispatchEvent(EVENT_KEYRELEASE, k);
        anyDown = anyDown || down || released;
        anyPressed = anyPressed || pressed;
        anyReleased = anyReleased || released;
    }
    Run_DispatchEvent(EVENT_KEYBOARD, anyDown ? 1 : 0);
    Run_DispatchEvent(EVENT_KEYPRESS, anyPressed ? 1 : 0);
    Run_DispatchEvent(EVENT_KEYRELEASE, anyReleased ? 1 : 0);
}

void Joystick_Events()
{
    for (int32_t pad = 0; pad < 2; ++pad)
    {
        HostJoystickState j;
        if (!HostWindow_GetJoystick(pad, &j)) continue;
        const int32_t base = pad == 0 ? 16 : 31;
        if (j.axes[0] < 20000) MouseGlobal(base);
        if (j.axes[0] > 44000) MouseGlobal(base + 1);
        if (j.axes[1] < 20000) MouseGlobal(base + 2);
        if (j.axes[1] > 44000) MouseGlobal(base + 3);
        for (int32_t n = 1; n <= 8; ++n)
            if (j.buttons & (1u << (n - 1))) MouseGlobal(base + 4 + n);
    }
}

void Run_MouseEvents()
{
    static int32_t s_X = 0, s_Y = 0;
    int32_t px = s_X, py = s_Y;
    s_X = GR_Mouse_GetRoomX(0);
    s_Y = GR_Mouse_GetRoomY(0);
    bool any = false;
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_ButtonDown(b, 0) || IO_ButtonPressed(b, 0))
        {
            any = true;
            MouseOn(b - 1, s_X, s_Y);
            MouseGlobal(49 + b);
        }
    // With no button down: the no-button event on the instances under the mouse.
    if (!any) MouseOn(3, s_X, s_Y);
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_ButtonPressed(b, 0))
        {
            MouseOn(3 + b, s_X, s_Y);
            MouseGlobal(12);
            MouseGlobal(52 + b);
        }
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_ButtonReleased(b, 0))
        {
            MouseOn(6 + b, s_X, s_Y);
            MouseGlobal(13);
            MouseGlobal(55 + b);
        }
    for (int32_t subtype : {10, 11})
    {
        ForListedEach(EVENT_MOUSE, subtype,
                      [&](CInstance* i, int32_t objectIndex)
                      {
                          bool now = UnderMouse(i, s_X, s_Y), before = UnderMouse(i, px, py);
                          if (subtype == 10 ? (now && !before) : (before && !now))
                              Event_Perform(i, i, objectIndex, EVENT_MOUSE, subtype);
                      });
    }
    if (IO_WheelUp(0)) MouseGlobal(60);
    if (IO_WheelDown(0)) MouseGlobal(61);
}

bool Run_Motion()
{
    if (CurrentRoom && CurrentRoom->physics_world)
    {
        CurrentRoom->physics_world->Step(CurrentRoom->speed);
        return true;
    }
    Motion_Walk(false);
    return false;
}

void Run_OtherEvents()
{
    if (!CurrentRoom) return;
    const double w = CurrentRoom->width, h = CurrentRoom->height;
    RectangleEvents(Run_BeginDispatch(), 0, 0, 0, w, h, false);
    RectangleEvents(Run_BeginDispatch(), 1, 0, 0, w, h, true);
    // The views' checks are one dispatch each for all eight views.
    for (bool boundary : {false, true})
    {
        uint64_t d = Run_BeginDispatch();
        if (!CurrentRoom->views_enabled) continue;
        for (int32_t v = 0; v < 8; ++v)
        {
            const RoomViewRecord* view = CurrentRoom->views[v];
            if (!view->visible) continue;
            RectangleEvents(d, (boundary ? 50 : 40) + v, view->xview, view->yview, view->xview + view->wview,
                            view->yview + view->hview, boundary);
        }
    }
    Run_AsyncEvents();
}

void Run_AsyncEvents()
{
    // Requests made by these events are answered already, but wait for the next
    // frame: a game that asks again from its answer's event must not loop here.
    const int32_t limit = Http_NextId();
    while (HTTP_REQ_CONTEXT* r = Http_TakeFinished(limit))
    {
        int32_t map = -1;
        if (r->process)
        {
            const int32_t subtype = r->process(r, r->userData, &map);
            if (subtype >= 60)
            {
                const int32_t before = Variable_AsyncLoad;
                Variable_AsyncLoad = map;
                ForListed(EVENT_OTHER, subtype, Run_BeginDispatch(),
                          [subtype](CInstance* i, int32_t object)
                          { Event_Perform(i, i, object, EVENT_OTHER, subtype); });
                Variable_AsyncLoad = before;
            }
            if (CDS_Map* m = g_DSMaps.Get(map))
            {
                delete m;
                g_DSMaps.items[map] = nullptr;
            }
        }
        if (r->finish) r->finish(r);
        delete r;
    }
}

void Run_CollisionEvents()
{
    std::vector<int32_t> as, bs;
    for (const CollisionPair& pair : Object_CollisionPairs())
    {
        uint64_t d = Run_BeginDispatch();
        ObjectInstanceIds(pair.a, &as);
        ObjectInstanceIds(pair.b, &bs);
        for (int32_t ia : as)
            for (int32_t ib : bs)
            {
                CInstance* I = Instance_Find(ia);
                CInstance* J = Instance_Find(ib);
                if (!I || !J || I == J || !Run_DispatchAdmits(I, d) || !Run_DispatchAdmits(J, d)) continue;
                if (!I->CollisionInstance(J, true)) continue;
                if (I->solid || J->solid)
                {
                    BackToPrevious(I);
                    BackToPrevious(J);
                }
                Event_Perform(I, J, I->object_index, EVENT_COLLISION, J->object_index);
                // The first event may have ended either instance's life.
                I = Instance_Find(ia);
                J = Instance_Find(ib);
                if (!I || !J) continue;
                Event_Perform(J, I, J->object_index, EVENT_COLLISION, I->object_index);
                I = Instance_Find(ia);
                J = Instance_Find(ib);
                if (!I || !J || !(I->solid || J->solid)) continue;
                I->AdvancePath();
                J->AdvancePath();
                I->SetPosition(I->x + I->hspeed, I->y + I->vspeed);
                J->SetPosition(J->x + J->hspeed, J->y + J->vspeed);
                if (I->CollisionInstance(J, true))
                {
                    BackToPrevious(I);
                    BackToPrevious(J);
                }
            }
    }
}

void Run_Frame()
{
    int64_t now = Timer_Get();
    Run_DeltaTime = now - Run_PreviousFrameTime;
    Run_PreviousFrameTime = now;
    IO_Start_Frame();
    Kibo_FrameUpdate();
    if (g_GameOptions.freezeWhenInactive && !(g_Window.hasFocus && g_Window.appActive)) return;
    bool keepPending = NoCodeUpToMotion();
    if (!keepPending) KeepPreviousPositions();

    auto stopped = [&keepPending]
    {
        if (RoomChangeRequest == ROOM_CHANGE_NONE) return false;
        // Nothing has moved since the start: the positions are kept as they were there.
        if (keepPending) KeepPreviousPositions();
        keepPending = false;
        return true;
    };
    Run_StepEvents(1);
    if (stopped()) return;
    Run_TimeLines();
    if (stopped()) return;
    Run_AlarmEvents();
    if (stopped()) return;
    Run_KeyEvents();
    if (stopped()) return;
    Joystick_Events();
    if (stopped()) return;
    Run_MouseEvents();
    if (stopped()) return;
    Run_StepEvents(0);
    if (stopped()) return;
    bool physics = false;
    if (keepPending)
    {
        keepPending = false;
        Motion_Walk(true);
    }
    else
        physics = Run_Motion();
    if (stopped()) return;
    Run_OtherEvents();
    if (stopped()) return;
    if (!physics) Run_CollisionEvents();
    if (stopped()) return;
    Run_StepEvents(2);
    if (stopped()) return;

    ParticleSystem_UpdateAll();
    if (CurrentRoom)
    {
        // Most frames destroy nothing: the room is only searched when some are marked.
        if (Instance_MarkedDestroyed() != 0) CurrentRoom->RemoveDestroyedInstances();
        if (Run_AutomaticDraw) Room_Draw();
        CurrentRoom->ScrollBackgrounds();
    }
    Animate();
    ++Run_StepCounter;
}
