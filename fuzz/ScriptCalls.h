// Script functions called the way game code reaches them, on a small running
// world: two objects, two rooms (an instance in the first), a path and a time
// line, with every registrar's functions in the table as at start-up. Shared by
// the hostile-argument harness, the calls fuzz target and its seed maker.
//
// A call record of the calls target: [name length][name][argument count] then
// per argument [kind][payload]: kind 0 a hostile real (1 byte: its index), 1 a
// real (8 bytes), 2 a hostile string (1 byte: its index), 3 a text (1 byte
// length, then the bytes), 4 an earlier call's result (1 byte: how far back).
// A name that is not in the table picks the entry its hash falls on.
#pragma once

#include "Files/Base/Base_Exit.h"
#include "Files/Base/Console.h"
#include "QuietConsole.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Base/ByteReader.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Query.h"
#include "Files/Run/Run_World.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/VM/VM.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"
#include "support/GameFileBuilder.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace script_calls
{
inline const std::vector<double>& HostileReals()
{
    static const std::vector<double> s_Reals = {0,
                                                -1,
                                                0.5,
                                                1e300,
                                                -1e300,
                                                std::numeric_limits<double>::quiet_NaN(),
                                                std::numeric_limits<double>::infinity(),
                                                -std::numeric_limits<double>::infinity(),
                                                2147483648.0,
                                                -2147483649.0,
                                                1,
                                                3};
    return s_Reals;
}

// As blocks: the text ends at the first NUL, the bytes after it stay in the block.
inline const std::vector<std::string>& HostileStrings()
{
    static const std::vector<std::string> s_Strings = {
        std::string(),
        std::string(70000, 'W'),
        std::string("\xFF\xFE\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80z\xE2\x82", 14),
        "../../vl_hostile_outside",
        std::string("name\0hidden", 11),
        "%s%n%x{0}[]\"\\",
        "3",
    };
    return s_Strings;
}

inline QuietConsole& Quiet()
{
    static QuietConsole s_Quiet;
    return s_Quiet;
}

inline std::vector<uint8_t> WorldGameFile()
{
    vl_test::ObjectDesc first, second;
    first.name = "obj_first";
    second.name = "obj_second";
    second.parent = 0;
    vl_test::RoomDesc start, other;
    start.name = "rm_start";
    vl_test::RoomInstanceDesc placed;
    placed.x = 32;
    placed.y = 48;
    placed.object = 0;
    placed.id = 100001;
    start.instances = {placed};
    other.name = "rm_other";
    vl_test::PathDesc path;
    path.name = "pth_line";
    path.points = {{0, 0, 100}, {64, 32, 100}, {10, 90, 50}};
    vl_test::TimeLineDesc line;
    line.name = "tl_empty";
    vl_test::GameFileBuilder b;
    b.Header({.roomOrder = {0, 1}});
    b.Options({});
    b.Paths({path});
    b.TimeLines({line});
    b.Objects({first, second});
    b.Rooms({start, other});
    return b.Build();
}

// A clock that every read moves on by a microsecond and every sleep by its
// length, so sleep and action_sleep (up to 3 s a call) return at once and
// still run their argument handling; the time functions keep seeing a clock
// that goes forward.
inline int64_t s_InstantClock = 0;
inline int64_t InstantNow()
{
    return ++s_InstantClock;
}
inline void InstantSleep(int32_t milliseconds)
{
    if (milliseconds > 0) s_InstantClock += int64_t(milliseconds) * 1000;
}

// Resets the program and makes the world; false when the game file is refused.
inline bool MakeWorld()
{
    static const std::vector<uint8_t> s_Bytes = WorldGameFile();
    Process_SetExitCatching(true);
    Game_Reset(); // puts the system clock back
    Timer_SetSource(InstantNow, InstantSleep);
    g_pConsole = &Quiet();
    g_pDebugConsole = &Quiet();
    Variable_Init();
    Variable_Prepare();
    Run_InitGlobals();
    ByteReader r(s_Bytes.data(), uint32_t(s_Bytes.size()));
    try
    {
        if (!ReadHeaderChunks(r) || !ProcessChunks(r) || !Object_Prepare()) return false;
        g_GameOptions.displayErrors = 0;
        g_GameOptions.abortOnAllErrors = 0;
        Run_Start();
    }
    catch (const ProcessExit&)
    {
        return false;
    }
    return true;
}

// The instances of the running room's active list, destroyed ones included.
inline int32_t ActiveInstances()
{
    CInstanceWalk walk;
    int32_t n = 0;
    if (Room_WalkActive(&walk))
        while (InstanceWalk_Next(&walk)) ++n;
    return n;
}

// The instance the calls run for: the world's own, or one made in its place
// once a call has destroyed it (game code always runs for a live instance).
inline CInstance* AnyInstance()
{
    static int32_t s_Id = 100001;
    CInstance* self = Instance_Find(s_Id);
    if (self == nullptr) self = Instance_Find(100001);
    if (self == nullptr || self->destroyed)
    {
        try
        {
            self = Run_InstanceCreate(0, 32, 48);
        }
        catch (const ProcessExit&)
        {
            self = nullptr;
        }
    }
    if (self != nullptr) s_Id = self->id;
    return self;
}

// A script value holding a copy of the text's bytes, the terminating NUL added.
inline ScriptValue TextValue(const std::string& bytes)
{
    ScriptValue v{VALUE_STRING, static_cast<char*>(VL_ALLOC(bytes.size() + 1, true)), 0};
    std::memcpy(v.string, bytes.data(), bytes.size());
    v.string[bytes.size()] = 0;
    return v;
}

inline ScriptValue CopyValue(const ScriptValue& v)
{
    if (v.kind == VALUE_STRING) return TextValue(v.string ? v.string : "");
    return ScriptValue{v.kind, nullptr, v.real};
}

// Calls the table entry as bytecode does; a fatal error (the exit seam) ends
// only this call. The arguments stay the caller's; the result is returned
// for the caller to free.
inline ScriptValue Call(int32_t id, std::vector<ScriptValue>& args)
{
    ScriptValue result{VALUE_REAL, nullptr, 0};
    CInstance* self = AnyInstance();
    // Functions may take over their argument blocks, as they may from the machine.
    std::vector<ScriptValue> passed;
    passed.reserve(args.size());
    for (const ScriptValue& a : args) passed.push_back(CopyValue(a));
    try
    {
        g_FunctionTable[id].function(&result, self, self, int32_t(passed.size()),
                                     passed.empty() ? nullptr : passed.data());
    }
    catch (const ProcessExit&)
    {
        VM_Reset();
    }
    for (ScriptValue& v : passed) ScriptValue_FreeString(&v);
    Code_Error_Reset();
    g_pConsole = &Quiet();
    g_pDebugConsole = &Quiet();
    return result;
}

inline uint32_t NameHash(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// The table entry of a name; an unknown one picks by its hash.
inline int32_t EntryOf(const std::string& name)
{
    if (g_FunctionCount <= 0) return -1;
    int32_t id = -1;
    if (name.find('\0') == std::string::npos && Code_Function_Find(name.c_str(), &id) && id >= 0 &&
        id < g_FunctionCount)
        return id;
    return int32_t(NameHash(name) % uint32_t(g_FunctionCount));
}

// Appends one call record (see the top of this file).
struct RecordWriter
{
    std::vector<uint8_t> bytes;
    void Function(const std::string& name, int32_t argc)
    {
        bytes.push_back(uint8_t(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(uint8_t(argc));
    }
    void HostileReal(int32_t index) { bytes.insert(bytes.end(), {0, uint8_t(index)}); }
    void HostileString(int32_t index) { bytes.insert(bytes.end(), {2, uint8_t(index)}); }
    void Text(const std::string& t)
    {
        bytes.insert(bytes.end(), {3, uint8_t(t.size())});
        bytes.insert(bytes.end(), t.begin(), t.end());
    }
    void Real(double r)
    {
        bytes.push_back(1);
        uint8_t raw[8];
        std::memcpy(raw, &r, 8);
        bytes.insert(bytes.end(), raw, raw + 8);
    }
    void Earlier(int32_t back) { bytes.insert(bytes.end(), {4, uint8_t(back)}); }
};
} // namespace script_calls
