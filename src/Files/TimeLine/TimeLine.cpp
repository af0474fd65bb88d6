#include "Files/TimeLine/TimeLine.h"

#include "Files/Code/Code_Event.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/GameFile/GameFile_Table.h"
#include "Files/GameFile/GameFile.h"

#include <vector>

namespace
{
bool DefaultRunner(CInstance* self, int32_t timeline, int32_t moment)
{
    return Event_PerformTimeline(self, self, timeline, moment);
}

// The time-line module's state; TimeLine_Reset returns it to program start.
struct TimeLineState
{
    // Time lines are only read from the game file; the prefix names no slot.
    TResourceTable<CTimeLine> table{"__newtimeline"}; // the time lines by index; empty
    TimeLineMomentRunner runner = DefaultRunner;      // what runs a moment's code; DefaultRunner
    // While moments run, their code may delete moments or whole time lines,
    // including the one whose code is running; what they delete is kept here
    // until the outermost walk ends.
    int32_t walkDepth = 0;                 // walks running; 0
    std::vector<CEvent*> deadEvents;       // moments deleted during a walk (owned); empty
    std::vector<CTimeLine*> deadTimeLines; // time lines deleted during a walk (owned); empty
};
TimeLineState s_TimeLine;

void FlushDead()
{
    std::vector<CEvent*> events;
    std::vector<CTimeLine*> timeLines;
    events.swap(s_TimeLine.deadEvents);
    timeLines.swap(s_TimeLine.deadTimeLines);
    for (CEvent* e : events) delete e;
    for (CTimeLine* t : timeLines) delete t;
}

void DisposeEvent(CEvent* e)
{
    if (e == nullptr) return;
    if (s_TimeLine.walkDepth > 0)
        s_TimeLine.deadEvents.push_back(e);
    else
        delete e;
}

// The event behind moment m of a time line, for performing it.
CEvent* MomentEvent(int32_t timeline, int32_t moment, int32_t* step)
{
    CTimeLine* t = TimeLine_Data(timeline);
    if (t == nullptr || t->GetEvent(moment) == nullptr) return nullptr;
    *step = t->GetTime(moment);
    return t->GetEvent(moment);
}

// True while the walk over tl for the instance may go on: it still exists
// (ids are never reused), still runs tl and tl is still in the table.
bool StillRunning(const CTimeLine* tl, int32_t index, CInstance* self, int32_t id)
{
    return Instance_Find(id) == self && self->timeline_index == index && TimeLine_Data(index) == tl;
}

bool AnyMoments()
{
    for (int32_t k = 0; k < s_TimeLine.table.Count(); ++k)
        if (const CTimeLine* t = s_TimeLine.table.Data(k); t != nullptr && t->GetCount() > 0) return true;
    return false;
}
} // namespace

// ---- CTimeLine ----
CTimeLine::~CTimeLine()
{
    Clear();
}

void CTimeLine::RemoveAt(int32_t i)
{
    DisposeEvent(events[i]);
    for (int32_t j = i + 1; j < times.length; ++j)
    {
        events[j - 1] = events[j];
        times[j - 1] = times[j];
    }
    events.SetLength(events.length - 1);
    times.SetLength(times.length - 1);
    ++changes;
}

void CTimeLine::Clear()
{
    for (int32_t i = 0; i < events.length; ++i) DisposeEvent(events[i]);
    if (events.length > 0) ++changes;
    events.Clear();
    times.Clear();
}

bool CTimeLine::LoadFromChunk(const ByteReader& file, uint32_t entry)
{
    Clear();
    uint32_t count = 0;
    if (!file.U32(entry + 4, count)) return false;
    // Each pair takes 8 bytes that must lie inside the file.
    if (uint64_t(entry) + 8 + uint64_t(count) * 8 > file.size) return false;
    events.SetLength(int32_t(count));
    times.SetLength(int32_t(count));
    for (int32_t i = 0; i < int32_t(count); ++i) events[i] = nullptr;
    for (int32_t i = 0; i < int32_t(count); ++i)
    {
        int32_t time = 0;
        uint32_t record = 0;
        const uint32_t pair = entry + 8 + uint32_t(i) * 8;
        auto* e = new CEvent();
        if (!file.I32(pair, time) || !file.U32(pair + 4, record) || !Chunk_Relocate(file, record) ||
            !e->LoadFromChunk(file, record))
        {
            delete e;
            events.SetLength(i);
            times.SetLength(i);
            Clear();
            return false;
        }
        times[i] = time;
        events[i] = e;
    }
    return true;
}

bool CTimeLine::Compile()
{
    CurrentEvent.type = 100000;
    for (int32_t i = 0; i < events.length; ++i)
    {
        CurrentEvent.subtype = times[i];
        if (!events[i]->Compile()) return false;
    }
    return true;
}

int32_t CTimeLine::FindMomentAtOrAfter(double position) const
{
    int32_t i = 0;
    while (i < times.length && double(times[i]) < position) ++i;
    return i;
}

int32_t CTimeLine::FindMomentAtOrBefore(double position) const
{
    int32_t i = times.length - 1;
    while (i >= 0 && double(times[i]) > position) --i;
    return i;
}

void CTimeLine::DeleteMoment(int32_t time)
{
    if (times.length == 0) return;
    int32_t i = FindMomentAtOrAfter(double(time));
    if (i >= times.length) i = times.length - 1;
    if (times[i] == time) RemoveAt(i);
}

// ---- the table ----
void TimeLine_Init()
{
    TimeLine_Free();
    g_TimelineEventLookup = MomentEvent;
}

void TimeLine_Free()
{
    s_TimeLine.table.Free();
}

void TimeLine_Reset()
{
    s_TimeLine.table.Free();
    s_TimeLine.walkDepth = 0;
    FlushDead();
    s_TimeLine.runner = DefaultRunner;
    g_TimelineEventLookup = nullptr;
}

bool TimeLine_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_TimelineEventLookup = MomentEvent;
    return s_TimeLine.table.LoadChunk(file, offset, length,
                                      [](CTimeLine* t, const ByteReader& f, uint32_t entry)
                                      { return t->LoadFromChunk(f, entry); });
}

bool TimeLine_Prepare()
{
    for (int32_t i = 0; i < s_TimeLine.table.Count(); ++i)
    {
        CTimeLine* t = s_TimeLine.table.Data(i);
        if (t == nullptr) continue;
        CurrentEvent.object = i;
        if (!t->Compile()) return false;
    }
    return true;
}

int32_t TimeLine_Count()
{
    return s_TimeLine.table.Count();
}

bool TimeLine_Exists(int32_t index)
{
    return s_TimeLine.table.Exists(index);
}

const char* TimeLine_Name(int32_t index)
{
    return s_TimeLine.table.Name(index);
}

int32_t TimeLine_Find(const char* name)
{
    return s_TimeLine.table.Find(name);
}

CTimeLine* TimeLine_Data(int32_t index)
{
    return s_TimeLine.table.Data(index);
}

int32_t TimeLine_Add()
{
    return -1;
}

bool TimeLine_Delete(int32_t index)
{
    if (!s_TimeLine.table.Exists(index)) return false;
    if (s_TimeLine.walkDepth == 0) return s_TimeLine.table.Delete(index);
    s_TimeLine.deadTimeLines.push_back(s_TimeLine.table.Take(index));
    return true;
}

void TimeLine_SetMomentRunner(TimeLineMomentRunner runner)
{
    s_TimeLine.runner = runner ? runner : DefaultRunner;
}

// ---- running ----
void TimeLine_RunInstance(CInstance* self)
{
    const int32_t tlIndex = self->timeline_index;
    CTimeLine* tl = TimeLine_Data(tlIndex);
    const float speed = self->timeline_speed;
    if (!self->timeline_running || speed == 0 || tl == nullptr || tl->GetCount() == 0) return;

    const int32_t id = self->id;
    const float oldPosition = self->timeline_position;
    const float newPosition = oldPosition + speed;
    const bool forward = speed > 0;
    int32_t i = forward ? tl->FindMomentAtOrAfter(oldPosition) : tl->FindMomentAtOrBefore(oldPosition);
    self->timeline_position = newPosition;

    ++s_TimeLine.walkDepth;
    uint32_t seen = tl->changes;
    int32_t lastTime = 0;
    bool ranAny = false;
    while (StillRunning(tl, tlIndex, self, id))
    {
        if (tl->changes != seen)
        {
            // Moments were removed under the walk: go on after the last time run.
            seen = tl->changes;
            if (ranAny)
                i = forward ? tl->FindMomentAtOrAfter(double(lastTime) + 0.5)
                            : tl->FindMomentAtOrBefore(double(lastTime) - 0.5);
            else
                i = forward ? tl->FindMomentAtOrAfter(oldPosition) : tl->FindMomentAtOrBefore(oldPosition);
        }
        if (forward ? (i >= tl->GetCount() || double(tl->times[i]) >= newPosition)
                    : (i < 0 || double(tl->times[i]) <= newPosition))
            break;
        lastTime = tl->times[i];
        ranAny = true;
        s_TimeLine.runner(self, tlIndex, i);
        i += forward ? 1 : -1;
    }
    if (StillRunning(tl, tlIndex, self, id) && self->timeline_loop && tl->GetCount() > 0)
    {
        const float last = float(tl->times[tl->GetCount() - 1]);
        if (forward && self->timeline_position > last)
            self->timeline_position = 0;
        else if (!forward && self->timeline_position < 0)
            self->timeline_position = last;
    }
    if (--s_TimeLine.walkDepth == 0) FlushDead();
}

void Run_TimeLines()
{
    const uint64_t dispatch = Run_BeginDispatch();
    // Without a moment in any time line no instance has one to run, and the
    // walk would visit every instance for nothing.
    if (!AnyMoments()) return;
    CInstanceWalk walk;
    if (!Room_WalkActive(&walk)) return;
    // Taken by id first: a moment may create or delete instances.
    std::vector<int32_t> ids;
    for (CInstance* i = InstanceWalk_Next(&walk); i != nullptr; i = InstanceWalk_Next(&walk))
        ids.push_back(i->id);
    for (int32_t id : ids)
    {
        CInstance* i = Instance_Find(id);
        if (i != nullptr && !i->destroyed && !i->deactivated && Run_DispatchAdmits(i, dispatch))
            TimeLine_RunInstance(i);
    }
}
