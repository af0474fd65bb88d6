#include "Files/Function/Function_Value.h"

#include <cmath>
#include <cstdio>

void F_String(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    ScriptValue_SetString(result, "");
    if (argc < 1) return;
    if (args[0].kind == VALUE_STRING)
    {
        ScriptValue_SetString(result, args[0].string ? args[0].string : "");
        return;
    }
    double x = args[0].real;
    char text[256];
    int32_t n = ScriptValue_RoundToInt(x);
    if (static_cast<double>(n) == x)
        std::snprintf(text, sizeof text, "%d", n);
    else
        std::snprintf(text, sizeof text, "%.2f", x); // cut to 255 characters
    ScriptValue_SetString(result, text);
}
