// Script functions called one after another on the same small world, each
// argument a hostile value, a value of the input or an earlier call's result,
// so the handles one call makes reach the next (see ScriptCalls.h for the
// record). The world is made afresh for every input.
#include "FuzzTarget.h"
#include "ScriptCalls.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace
{
constexpr int32_t kMaxCalls = 48;
// Calls that are each bounded can still add up (two dozen contact moves of
// 100,000 steps among two dozen instances take half a minute here), so an
// input makes no new call after this long: a timeout then names one slow call.
constexpr auto kCallTime = std::chrono::seconds(1);
constexpr size_t kKeptResults = 8;

struct Input
{
    const uint8_t* p;
    size_t left;
    bool Byte(uint8_t* out)
    {
        if (left == 0) return false;
        *out = *p++;
        --left;
        return true;
    }
    bool Bytes(size_t n, std::string* out)
    {
        if (left < n) return false;
        out->assign(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return true;
    }
};

// Programs and the browser stay off; the private folders come from Fuzz_Setup.
void SwitchOffOutsideEffects()
{
    static bool s_Done = false;
    if (s_Done) return;
    s_Done = true;
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string bin = std::string(data && *data ? data : "/nonexistent") + "/no_programs";
    setenv("PATH", bin.c_str(), 1);
    setenv("VANTALOOM_NO_BROWSER", "1", 1);
}

bool ReadArgument(Input& in, const std::vector<ScriptValue>& kept, ScriptValue* out)
{
    using namespace script_calls;
    uint8_t kind = 0, n = 0;
    if (!in.Byte(&kind)) return false;
    std::string raw;
    switch (kind % 5)
    {
        case 0:
            if (!in.Byte(&n)) return false;
            *out = ScriptValue{VALUE_REAL, nullptr, HostileReals()[n % HostileReals().size()]};
            return true;
        case 1:
        {
            if (!in.Bytes(8, &raw)) return false;
            double r = 0;
            std::memcpy(&r, raw.data(), 8);
            *out = ScriptValue{VALUE_REAL, nullptr, r};
            return true;
        }
        case 2:
            if (!in.Byte(&n)) return false;
            *out = TextValue(HostileStrings()[n % HostileStrings().size()]);
            return true;
        case 3:
            if (!in.Byte(&n) || !in.Bytes(n, &raw)) return false;
            *out = TextValue(raw);
            return true;
        default:
            if (!in.Byte(&n)) return false;
            if (kept.empty())
                *out = ScriptValue{VALUE_REAL, nullptr, 0};
            else
                *out = CopyValue(kept[kept.size() - 1 - n % kept.size()]);
            return true;
    }
}
} // namespace

VL_FUZZ_TARGET(calls)
{
    using namespace script_calls;
    Fuzz_Setup();
    SwitchOffOutsideEffects();
    if (!MakeWorld()) __builtin_trap(); // the world's own game file must load
    g_pConsole = &Quiet();
    Input in{data, data ? size : 0};
    std::vector<ScriptValue> kept;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t call = 0; call < kMaxCalls && std::chrono::steady_clock::now() - start < kCallTime; ++call)
    {
        uint8_t nameLength = 0, argc = 0;
        std::string name;
        if (!in.Byte(&nameLength) || !in.Bytes(nameLength, &name) || !in.Byte(&argc)) break;
        const int32_t id = EntryOf(name);
        if (id < 0) break;
        std::vector<ScriptValue> args;
        bool complete = true;
        for (int32_t i = 0; i < argc % 17 && complete; ++i)
        {
            ScriptValue v{VALUE_REAL, nullptr, 0};
            complete = ReadArgument(in, kept, &v);
            if (complete) args.push_back(v);
        }
        ScriptValue result = Call(id, args);
        for (ScriptValue& v : args) ScriptValue_FreeString(&v);
        if (kept.size() == kKeptResults)
        {
            ScriptValue_FreeString(&kept.front());
            kept.erase(kept.begin());
        }
        kept.push_back(result);
        if (!complete) break;
    }
    for (ScriptValue& v : kept) ScriptValue_FreeString(&v);
    Game_Reset();
    g_pConsole = &Quiet();
    return 0;
}
