// Events: the holder of one event's code, performing an event for an instance
// through its object's parents with the current-event record kept, the names
// of events and keys, and the action libraries' initialisation code.
#pragma once

#include "Files/Base/ByteReader.h"

#include <cstdint>

class CCode;
class CInstance;

// Event types (the numbering of the game file, the object tables and the scripts).
enum : int32_t
{
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TIMELINE = 100000,
};

class CEvent
{
public:
    CCode* code = nullptr; // the event's code, owned; null
    const char* text = ""; // code text inside the loaded file, "" with precompiled code

    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Fills the event from an event record {i32 subtype, u32 offset of its
    // action data} at file offset record; false when the action data or its
    // code text lie outside the file.
    bool LoadFromChunk(const ByteReader& file, uint32_t record);
    bool Compile();
    bool Execute(CInstance* self, CInstance* other);
    void Clear() {}
};

// The event now running, read by the error reporter and the event built-ins.
struct CurrentEventRecord
{
    int32_t object = 0;  // index of the object whose event runs; a time line's index for a moment
    int32_t type = 0;    // event type; 100000 for a time-line moment
    int32_t subtype = 0; // subtype; the moment's step for a time-line moment
    int32_t action = 0;  // action within the event; always 0
};
extern CurrentEventRecord CurrentEvent;

// The event of object o or its nearest ancestor that has it; for a collision,
// also through the other object's ancestors. found tells where it was found.
CEvent* Event_Find(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* found);
bool Event_Perform(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
bool Event_PerformSelf(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
void Event_PerformAll(int32_t type, int32_t subtype);
// A time line's moment; the time-line table answers through this hook until it lands.
using TimelineEventLookup = CEvent* (*)(int32_t timeline, int32_t moment, int32_t* step);
extern TimelineEventLookup g_TimelineEventLookup; // null: no time lines
bool Event_PerformTimeline(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);

// Names for messages; each returns a buffer that the next call overwrites.
const char* Event_Name(int32_t type, int32_t subtype);
const char* Event_ShortName(int32_t type, int32_t subtype);
const char* KeyName(int32_t key);
const char* Event_MouseName(int32_t subtype);
const char* Event_OtherName(int32_t subtype);
const char* Event_AsyncName(int32_t subtype);
const char* Event_StepPrefix(int32_t subtype);

// The action libraries' initialisation code (nothing fills the table).
bool Library_RunInitCode();
void Library_FreeInitCode();
