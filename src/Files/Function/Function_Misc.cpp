#include "Files/Base/Console.h"
#include "Files/Function/Function_Value.h"

// A real has no text: it prints an empty line.
void F_ShowDebugMessage(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    const char* text = argc >= 1 && args[0].string ? args[0].string : "";
    g_pConsole->Output("%s\n", text);
}
