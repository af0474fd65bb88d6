// JSON texts from game code: json_decode into maps and lists, json_encode of
// what it made, and the decode of that text again, which must be accepted.
#include "FuzzTarget.h"
#include "ScriptCalls.h"

#include <string>

namespace
{
constexpr int32_t kInputsPerWorld = 64; // then the maps and lists made so far go

double CallReal(int32_t id, std::vector<ScriptValue>& args, std::string* text = nullptr)
{
    ScriptValue r = script_calls::Call(id, args);
    const double real = r.kind == VALUE_STRING ? 0 : r.real;
    if (text) *text = r.kind == VALUE_STRING && r.string ? r.string : "";
    ScriptValue_FreeString(&r);
    for (ScriptValue& v : args) ScriptValue_FreeString(&v);
    return real;
}
} // namespace

VL_FUZZ_TARGET(json)
{
    using namespace script_calls;
    Fuzz_Setup();
    static int32_t s_Inputs = 0;
    int32_t decode = -1;
    if (s_Inputs++ % kInputsPerWorld == 0 || !Code_Function_Find("json_decode", &decode))
        if (!MakeWorld()) __builtin_trap();
    int32_t encode = -1, destroy = -1;
    if (!Code_Function_Find("json_decode", &decode) || !Code_Function_Find("json_encode", &encode) ||
        !Code_Function_Find("ds_map_destroy", &destroy))
        __builtin_trap();
    std::vector<ScriptValue> args = {
        TextValue(std::string(reinterpret_cast<const char*>(data), data ? size : 0))};
    const double map = CallReal(decode, args);
    if (map < 0) return 0;
    std::string text;
    args = {ScriptValue{VALUE_REAL, nullptr, map}};
    CallReal(encode, args, &text);
    args = {TextValue(text)};
    const double again = CallReal(decode, args);
    // What the encoder writes reads back, unless it holds an infinity or NaN,
    // which JSON has no numbers for.
    bool finite = true;
    for (const char* word : {"inf", "Inf", "nan", "NaN"})
        finite = finite && text.find(word) == std::string::npos;
    if (again < 0 && finite) __builtin_trap();
    for (double handle : {map, again})
    {
        args = {ScriptValue{VALUE_REAL, nullptr, handle}};
        CallReal(destroy, args);
    }
    return 0;
}
