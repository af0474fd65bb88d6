/*
 * Loads, compiles, finds and runs the code attached to object events, and gives events and keys
 * their readable names. To perform an event, its code is looked up through the object's ancestors,
 * the current-event record is set to the place where it was found, and the code runs with the
 * given self and other. That record is shared state: code names and error reports are built from
 * it, so it is put back when an event that ran inside another one ends. A pending room change
 * stops further events from starting. Library initialisation texts are compiled and run apart from
 * this, on a scratch instance.
 */
#include "Files/Code/Code_Event.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <vector>

// The event now running. Code_Error_Report takes the heading of its message from here, and
// CEvent::Compile takes the name of the code.
CurrentEventRecord CurrentEvent;
// Finds the code for a time line moment and reports its step; while null, no time line event runs.
TimelineEventLookup g_TimelineEventLookup = nullptr;

namespace
{
// Shared by Event_Name and Event_ShortName, so a formatted result lasts only until the next call
// of either. KeyName writes to a buffer of its own, which lets its text be printed into this one.
char s_EventName[512];
char s_KeyName[64];

int32_t s_LibraryCount = 0;
char** s_LibraryTexts = nullptr; // s_LibraryCount texts (memory manager), may hold null

void ReleaseResult(ScriptValue* v)
{
    ScriptValue_FreeString(v);
}

// Runs code with the current-event record set to (object, type, subtype) and put back afterwards.
bool RunWithRecord(CEvent* e, CInstance* self, CInstance* other, int32_t object, int32_t type,
                   int32_t subtype)
{
    // Events nest when code performs another event, so the outer event's values wait here until
    // the inner one returns. The action number is not set here.
    CurrentEventRecord saved = CurrentEvent;
    CurrentEvent.object = object;
    CurrentEvent.type = type;
    CurrentEvent.subtype = subtype;
    bool ok = e->Execute(self, other);
    CurrentEvent.object = saved.object;
    CurrentEvent.type = saved.type;
    CurrentEvent.subtype = saved.subtype;
    return ok;
}

// The first of o and its ancestors that has the event; found names it. The
// object keeps what its chain resolved to until events or parents change.
CEvent* FindInChain(int32_t o, int32_t type, int32_t subtype, int32_t* found)
{
    *found = o;
    const CObjectClass* c = Object_Lookup(o);
    return c != nullptr ? c->ResolveEvent(type, subtype, found) : nullptr;
}
} // namespace

// ---- CEvent ----
CEvent::~CEvent()
{
    delete code;
}

bool CEvent::LoadFromChunk(const ByteReader& file, uint32_t record)
{
    uint32_t action = 0;
    // The record holds the action's offset at byte 4. Checking 64 bytes once covers both reads
    // below, the entry at 32 to 35 and the text offset at 60 to 63.
    if (!file.U32(record + 4, action) || !file.Has(action, 64)) return false;
    CCode* made = nullptr;
    if (Code_HasCompiledCode())
    {
        int32_t entry = 0;
        file.I32(action + 32, entry);
        // Compiled code comes by entry number and has no source to keep, so the text is left
        // empty.
        text = "";
        made = CCode::CCodeIndexed(entry, false);
    }
    else
    {
        uint32_t textOffset = 0;
        file.U32(action + 60, textOffset);
        const char* source = Chunk_Text(file, textOffset);
        // Failing here leaves the event's earlier code and text as they were, because neither has
        // been replaced yet.
        if (source == nullptr) return false;
        text = source;
        made = new CCode(source, false);
    }
    // A record loaded into a slot that already held one replaces its code.
    delete code;
    // The event owns this code from now on and deletes it in its destructor or at the next load.
    code = made;
    return true;
}

// The caller sets CurrentEvent to the event being compiled first, since both the code's name and
// the error report are taken from it.
bool CEvent::Compile()
{
    // Code that was loaded already compiled needs no work, so this succeeds even when the event
    // holds none.
    if (Code_HasCompiledCode()) return true;
    if (code == nullptr) return false;
    char name[256];
    std::snprintf(name, sizeof name, "Object.%s.%s.%d", Object_Name(CurrentEvent.object),
                  Event_ShortName(CurrentEvent.type, CurrentEvent.subtype), CurrentEvent.action);
    bool ok = code->Compile(name);
    if (!ok)
    {
        char message[1024];
        std::snprintf(message, sizeof message, "COMPILATION ERROR in code action\n%s",
                      Code_Error_CompileText ? Code_Error_CompileText : "");
        // Reported as fatal, so a compile error in an event ends the game instead of leaving the
        // event out.
        Code_Error_Report(message, true);
    }
    return ok;
}

bool CEvent::Execute(CInstance* self, CInstance* other)
{
    uint8_t relative = Argument_Relative;
    // The code starts with the relative flag off, whatever action led to it, and the caller's
    // setting returns afterwards.
    Argument_Relative = 0;
    ScriptValue result{VALUE_REAL, nullptr, 0};
    bool ok = Code_Execute_Report(self, other, code, &result);
    // An event's result is not used, but it may own a string that has to be released.
    ReleaseResult(&result);
    Argument_Relative = relative;
    return ok;
}

// ---- finding and performing ----
CEvent* Event_Find(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* found)
{
    int32_t where = objectIndex;
    CEvent* e = FindInChain(objectIndex, type, subtype, &where);
    // The object's own chain is searched for the exact other object first. If object 5 meets
    // object 9, whose parent is 4, the search is for a collision with 9 and then for one with 4,
    // each through 5 and its ancestors.
    if (e == nullptr && type == EVENT_COLLISION && Object_Exists(subtype))
    {
        // Collision events for an ancestor of the other object serve its descendants.
        int32_t limit = Object_ChainLimit();
        for (CObjectClass* a = Object_Lookup(Object_Lookup(subtype)->parent_index);
             a != nullptr && limit-- >= 0; a = Object_Lookup(a->parent_index))
            if ((e = FindInChain(objectIndex, type, a->index, &where)) != nullptr) break;
    }
    // On a miss the caller gets back the object it asked about, not the last one tried.
    if (found != nullptr) *found = e != nullptr ? where : objectIndex;
    return e;
}

bool Event_Perform(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype)
{
    // Once a room change is requested no further event starts, but one already running goes on to
    // its end.
    if (RoomChangeRequest != ROOM_CHANGE_NONE) return false;
    int32_t found = objectIndex;
    CEvent* e = Event_Find(objectIndex, type, subtype, &found);
    if (e == nullptr) return false;
    // The record names the object that holds the code, which can be an ancestor of the instance's
    // own object. The subtype stays the one asked for, even when a collision was matched through
    // the other object's parent.
    return RunWithRecord(e, self, other, found, type, subtype);
}

bool Event_PerformSelf(CInstance* self, CInstance* other, int32_t type, int32_t subtype)
{
    if (self == nullptr) return false;
    return Event_Perform(self, other, self->object_index, type, subtype);
}

void Event_PerformAll(int32_t type, int32_t subtype)
{
    // Event_Perform makes the same test, so a room change requested by one instance's event also
    // stops the event for the instances after it.
    if (RoomChangeRequest != ROOM_CHANGE_NONE) return;
    if (CurrentRoom != nullptr)
    {
        Room_ForEachActive(
            [&](CInstance* i)
            {
                // An earlier event in this same pass may have destroyed the instance, so the mark
                // is read just before its turn.
                if (!i->destroyed) Event_Perform(i, i, i->object_index, type, subtype);
            });
        return;
    }
    CInstanceWalk walk;
    if (!Room_WalkActive(&walk)) return;
    // Taken by id first: an event may delete instances that come later in the list.
    std::vector<int32_t> ids;
    for (CInstance* i = InstanceWalk_Next(&walk); i != nullptr; i = InstanceWalk_Next(&walk))
        ids.push_back(i->id);
    for (int32_t id : ids)
    {
        // Each id is looked up again because the instance may be gone by now; a pointer kept from
        // the walk could refer to a deleted instance.
        CInstance* i = Instance_Find(id);
        if (i != nullptr && !i->destroyed) Event_Perform(i, i, i->object_index, type, subtype);
    }
}

bool Event_PerformTimeline(CInstance* self, CInstance* other, int32_t timeline, int32_t moment)
{
    if (RoomChangeRequest != ROOM_CHANGE_NONE || g_TimelineEventLookup == nullptr) return false;
    int32_t step = 0;
    CEvent* e = g_TimelineEventLookup(timeline, moment, &step);
    if (e == nullptr) return false;
    // The record's object field carries the time line's index here, and its subtype is the step
    // given by the lookup, not the moment passed in.
    return RunWithRecord(e, self, other, timeline, EVENT_TIMELINE, step);
}

// ---- names ----
const char* Event_StepPrefix(int32_t subtype)
{
    return subtype == 1 ? "Begin" : subtype == 2 ? "End" : "";
}

// Fixed names are returned directly, numbered ones from a static buffer that the next numbered
// name overwrites. Subtype 43 gives "Outside View 3"; values in the gaps, such as 26, give
// "<unknown>".
const char* Event_OtherName(int32_t s)
{
    static const char* const kFirst[] = {
        "Outside Room", "Intersect Boundary", "Game Start",    "Game End",    "Room Start",
        "Room End",     "No More Lives",      "Animation End", "End Of Path", "No More Health"};
    static char buffer[32];
    if (s >= 0 && s <= 9) return kFirst[s];
    if (s >= 10 && s <= 25)
        std::snprintf(buffer, sizeof buffer, "User Defined %d", s - 10);
    else if (s == 30)
        return "Close Button";
    else if (s >= 40 && s <= 47)
        std::snprintf(buffer, sizeof buffer, "Outside View %d", s - 40);
    else if (s >= 50 && s <= 57)
        std::snprintf(buffer, sizeof buffer, "Boundary View %d", s - 50);
    else
        return "<unknown>";
    return buffer;
}

const char* Event_AsyncName(int32_t s)
{
    return s == 60 ? "Image Loaded" : s == 61 ? "Sound Loaded" : "<unknown>";
}

const char* Event_MouseName(int32_t s)
{
    static const char* const kButtons[] = {"Left Button",     "Right Button",  "Middle Button",
                                           "No Button",       "Left Pressed",  "Right Pressed",
                                           "Middle Pressed",  "Left Released", "Right Released",
                                           "Middle Released", "Mouse Enter",   "Mouse Leave"};
    static const char* const kGlob[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
    static const char* const kDirections[] = {"Left", "Right", "Up", "Down"};
    static char buffer[32];
    if (s >= 0 && s <= 11) return kButtons[s];
    if (s >= 50 && s <= 58) return kGlob[s - 50];
    if (s == 60) return "Mouse Wheel Up";
    if (s == 61) return "Mouse Wheel Down";
    // Each joystick has four directions from its base and eight buttons from base + 5; base + 4
    // has no name. For the second one, base 31, subtype 34 is "Joystick 2 Down" and 36 is
    // "Joystick 2 Button 1".
    for (int32_t pad = 0; pad < 2; ++pad)
    {
        int32_t base = pad == 0 ? 16 : 31;
        if (s >= base && s < base + 4)
        {
            std::snprintf(buffer, sizeof buffer, "Joystick %d %s", pad + 1, kDirections[s - base]);
            return buffer;
        }
        if (s >= base + 5 && s <= base + 12)
        {
            std::snprintf(buffer, sizeof buffer, "Joystick %d Button %d", pad + 1, s - base - 4);
            return buffer;
        }
    }
    return "<unknown>";
}

const char* KeyName(int32_t key)
{
    struct Named
    {
        int32_t key;
        const char* name;
    };
    static const Named kNamed[] = {
        {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
        {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
        {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
        {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
        {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
    };
    // Special keys come from the table, and the ranges below cover only regular runs of codes.
    for (const Named& n : kNamed)
        if (n.key == key) return n.name;
    // Codes for digits and capital letters equal their ASCII characters, so 65 gives "A-key".
    // Further down, 96 gives "Keypad-0" and 112 gives "F1".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
        std::snprintf(s_KeyName, sizeof s_KeyName, "%c-key", static_cast<char>(key));
    else if (key >= 96 && key <= 105)
        std::snprintf(s_KeyName, sizeof s_KeyName, "Keypad-%d", key - 96);
    else if (key >= 112 && key <= 123)
        std::snprintf(s_KeyName, sizeof s_KeyName, "F%d", key - 111);
    else
        return "<unknown>";
    return s_KeyName;
}

const char* Event_Name(int32_t type, int32_t s)
{
    char* b = s_EventName;
    size_t n = sizeof s_EventName;
    switch (type)
    {
        case 0:
            return "Create Event";
        case 1:
            return "Destroy Event";
        case 2:
            std::snprintf(b, n, "Alarm Event for alarm %d", s);
            break;
        case 3:
            std::snprintf(b, n, " Step Event%d", s);
            break;
        case 4:
            std::snprintf(b, n, " Step Event%s", Object_Name(s));
            break;
        case 5:
            std::snprintf(b, n, "Keyboard Event for %s Key", KeyName(s));
            break;
        case 6:
            std::snprintf(b, n, "Mouse Event for %s", Event_MouseName(s));
            break;
        case 7:
            // Type 7 covers two families of events, divided at subtype 60: 30 is named "Other
            // Event: Close Button" and 60 "Web Event: Image Loaded".
            if (s < 60)
                std::snprintf(b, n, "Other Event: %s", Event_OtherName(s));
            else
                std::snprintf(b, n, "Web Event: %s", Event_AsyncName(s));
            break;
        case 8:
            return "Draw Event";
        case 9:
            std::snprintf(b, n, "Key Press Event for %s Key", KeyName(s));
            break;
        case 10:
            std::snprintf(b, n, "Key Release Event for %s Key", KeyName(s));
            break;
        default:
            return "<Unknown Event>";
    }
    return b;
}

// The result is used in names of compiled code. Copy or print it before asking for another event
// name, since the buffer is shared with Event_Name.
const char* Event_ShortName(int32_t type, int32_t s)
{
    char* b = s_EventName;
    size_t n = sizeof s_EventName;
    switch (type)
    {
        case 0:
            return "Create";
        case 1:
            return "Destroy";
        case 2:
            std::snprintf(b, n, "Alarm %d", s);
            break;
        case 3:
            // The prefix is empty for an ordinary step, so subtypes 0, 1 and 2 give "Step",
            // "BeginStep" and "EndStep".
            std::snprintf(b, n, "%sStep", Event_StepPrefix(s));
            break;
        case 4:
            std::snprintf(b, n, "%s", Object_Name(s));
            break;
        case 5:
            std::snprintf(b, n, "%s", KeyName(s));
            break;
        case 6:
            std::snprintf(b, n, "%s", Event_MouseName(s));
            break;
        case 7:
            // The same division as in Event_Name, written as above 59.
            std::snprintf(b, n, "%s", s > 59 ? Event_AsyncName(s) : Event_OtherName(s));
            break;
        case 8:
            return "Draw";
        case 9:
            std::snprintf(b, n, "press %s", KeyName(s));
            break;
        case 10:
            std::snprintf(b, n, "release %s", KeyName(s));
            break;
        default:
            return "<Unknown Event>";
    }
    return b;
}

// ---- library initialisation code ----
bool Library_RunInitCode()
{
    if (s_LibraryTexts == nullptr) return false;
    for (int32_t i = 0; i < s_LibraryCount; ++i)
    {
        const char* text = s_LibraryTexts[i];
        // Empty slots are skipped but still counted, so the number in a code's name is the
        // library's place in the table.
        if (text == nullptr || text[0] == '\0') continue;
        auto* code = new CCode(text, false);
        char name[32];
        std::snprintf(name, sizeof name, "Library.%d", i);
        if (code->Compile(name))
        {
            // The code needs a self and an other, and no room instance takes part. What it sets on
            // this instance is lost when the block ends.
            CInstance scratch(0, 0, 0, 0, false);
            ScriptValue value{VALUE_REAL, nullptr, 0};
            Code_Execute_Report(&scratch, &scratch, code, &value);
            ReleaseResult(&value);
        }
        else
        {
            char message[1024];
            std::snprintf(message, sizeof message, "COMPILATION ERROR in library initialization code\n%s",
                          Code_Error_CompileText ? Code_Error_CompileText : "");
            // A compile error is raised as fatal, yet the loop goes on to the next text; errors
            // raised after it are dropped by Code_Error_Raise.
            Code_Error_Raise(message, true);
        }
        delete code;
    }
    return true;
}

void Library_FreeInitCode()
{
    // Only the texts are released; the table and its count stay. The null slots make a later run
    // skip them and a second call find nothing left to free.
    for (int32_t i = 0; i < s_LibraryCount; ++i)
    {
        VL_FREE(s_LibraryTexts[i]);
        s_LibraryTexts[i] = nullptr;
    }
}
