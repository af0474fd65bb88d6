// Time lines: code at moments in time that an instance runs as its position
// advances by its speed every frame.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Platform/cARRAY.h"

#include <cstdint>

class CEvent;
class CInstance;

class CTimeLine
{
public:
    cARRAY_STRUCTURE<CEvent*> events; // the code of each moment, owned; empty
    cARRAY_STRUCTURE<int32_t> times;  // moment times in ascending order, parallel to events; empty
    uint32_t changes = 0;             // counts removals of moments, so that a walk notices them; 0

    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Reads a chunk entry {name, n, n x (time, event record)}; false for a bad entry.
    bool LoadFromChunk(const ByteReader& file, uint32_t entry);
    bool Compile();
    int32_t GetCount() const { return times.length; }
    int32_t GetTime(int32_t i) const { return i >= 0 && i < times.length ? times[i] : 0; }
    CEvent* GetEvent(int32_t i) const { return i >= 0 && i < events.length ? events[i] : nullptr; }
    // First moment whose time is at least position; the count when there is none.
    int32_t FindMomentAtOrAfter(double position) const;
    // Last moment whose time is at most position; -1 when there is none.
    int32_t FindMomentAtOrBefore(double position) const;
    // Removes the moment at exactly that time (the first such), if any.
    void DeleteMoment(int32_t time);
    void Clear();

private:
    void RemoveAt(int32_t i);
};

void TimeLine_Init();
bool TimeLine_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "TMLN"
bool TimeLine_Prepare();
void TimeLine_Free();
// Program start: no time lines, nothing waiting to be deleted, the default moment runner.
void TimeLine_Reset();
int32_t TimeLine_Count(); // slots in the table
bool TimeLine_Exists(int32_t index);
const char* TimeLine_Name(int32_t index); // "<undefined>" for one that does not exist
int32_t TimeLine_Find(const char* name);  // lowest index, exact name; -1
CTimeLine* TimeLine_Data(int32_t index);
int32_t TimeLine_Add(); // -1: time lines cannot be made while the game runs
// Empties the slot (later time lines keep their indices); false when it does
// not exist. Instances that run it stop running moments.
bool TimeLine_Delete(int32_t index);

// One frame of an instance's time line: its position advances by its speed
// and the moments passed run with the instance as self and other.
void TimeLine_RunInstance(CInstance* self);
// The time-line phase of a frame: every instance of the room's active list
// that the phase's dispatch admits, in list order.
void Run_TimeLines();

// Runs one moment; the default performs the moment's event.
using TimeLineMomentRunner = bool (*)(CInstance* self, int32_t timeline, int32_t moment);
void TimeLine_SetMomentRunner(TimeLineMomentRunner runner); // null restores the default
