#include "Files/TimeLine/TimeLine.h"

#include "Files/Sprite/Sprite_Table.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Trundor/Trundor_Pending.h"

#include <vector>

namespace
{
// Time lines are only read from the game file; the prefix names no slot.
TResourceTable<CTimeLine> s_Table("__newtimeline");

bool DefaultRunner(CInstance* self, int32_t timeline, int32_t moment)
{
    return Event_PerformTimeline(self, self, timeline, moment);
}
TimeLineMomentRunner s_Runner = DefaultRunner;

// While moments run, their code may delete moments or whole time lines,
// including the one whose code is running; what they delete is kept here
// until the outermost walk ends.
int32_t s_WalkDepth = 0;
std::vector<CEvent*> s_DeadEvents;
std::vector<CTimeLine*> s_DeadTimeLines;

void FlushDead()
{
    std::vector<CEvent*> events;
    std::vector<CTimeLine*> timeLines;
    events.swap(s_DeadEvents);
    timeLines.swap(s_DeadTimeLines);
    for (CEvent* e : events) Event_Destroy(e);
    for (CTimeLine* t : timeLines) delete t;
}

void DisposeEvent(CEvent* e)
{
    if (e == nullptr) return;
    if (s_WalkDepth > 0)
        s_DeadEvents.push_back(e);
    else
        Event_Destroy(e);
}

// True while the walk over tl for an instance running index may go on.
bool StillRunning(const CTimeLine* tl, int32_t index, int32_t instanceIndex)
{
    return instanceIndex == index && TimeLine_Data(index) == tl;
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
        CEvent* e = nullptr;
        if (!file.I32(pair, time) || !file.U32(pair + 4, record) || !Chunk_Relocate(file, record) ||
            (e = Event_CreateFromChunk(file, record)) == nullptr)
        {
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
        if (!Event_CompileEvent(events[i])) return false;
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
}

void TimeLine_Free()
{
    s_Table.Free();
}

bool TimeLine_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    return s_Table.LoadChunk(file, offset, length,
                             [](CTimeLine* t, const ByteReader& f, uint32_t entry)
                             { return t->LoadFromChunk(f, entry); });
}

bool TimeLine_Prepare()
{
    for (int32_t i = 0; i < s_Table.Count(); ++i)
    {
        CTimeLine* t = s_Table.Data(i);
        if (t == nullptr) continue;
        CurrentEvent.object = i;
        if (!t->Compile()) return false;
    }
    return true;
}

int32_t TimeLine_Count()
{
    return s_Table.Count();
}

bool TimeLine_Exists(int32_t index)
{
    return s_Table.Exists(index);
}

const char* TimeLine_Name(int32_t index)
{
    return s_Table.Name(index);
}

int32_t TimeLine_Find(const char* name)
{
    return s_Table.Find(name);
}

CTimeLine* TimeLine_Data(int32_t index)
{
    return s_Table.Data(index);
}

int32_t TimeLine_Add()
{
    return -1;
}

bool TimeLine_Delete(int32_t index)
{
    if (!s_Table.Exists(index)) return false;
    if (s_WalkDepth == 0) return s_Table.Delete(index);
    s_DeadTimeLines.push_back(s_Table.items.items[index]);
    s_Table.items.items[index] = nullptr;
    s_Table.names.FreeSlot(index);
    return true;
}

void TimeLine_SetMomentRunner(TimeLineMomentRunner runner)
{
    s_Runner = runner ? runner : DefaultRunner;
}

// ---- running ----
void TimeLine_Advance(CInstance* self, int32_t& index, double& position, double speed, bool running,
                      bool loop)
{
    const int32_t tlIndex = index;
    CTimeLine* tl = TimeLine_Data(tlIndex);
    if (!running || speed == 0 || tl == nullptr || tl->GetCount() == 0) return;

    // Positions are kept in single precision.
    const float oldPosition = float(position);
    const float newPosition = oldPosition + float(speed);
    const bool forward = speed > 0;
    int32_t i = forward ? tl->FindMomentAtOrAfter(oldPosition) : tl->FindMomentAtOrBefore(oldPosition);
    position = newPosition;

    ++s_WalkDepth;
    uint32_t seen = tl->changes;
    int32_t lastTime = 0;
    bool ranAny = false;
    while (StillRunning(tl, tlIndex, index))
    {
        if (tl->changes != seen)
        {
            // Moments were removed under the walk: go on from the last time run.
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
        s_Runner(self, tlIndex, i);
        i += forward ? 1 : -1;
    }
    const bool same = StillRunning(tl, tlIndex, index);
    if (same && loop && tl->GetCount() > 0)
    {
        const double last = double(tl->times[tl->GetCount() - 1]);
        if (forward && position > last)
            position = 0;
        else if (!forward && position < 0)
            position = last;
    }
    if (--s_WalkDepth == 0) FlushDead();
}
