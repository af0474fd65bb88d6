// The bytecode machine: runs a code buffer for one self and one other
// instance. Calls of scripts stay inside a run as frames; calls of built-in
// and extension functions leave it and may start further runs.
#pragma once

#include "Files/Base/Console.h"

#include <cstdint>

struct ScriptValue;
class CInstance;
class CVariableList;
class VMBuffer;

// argument_count of the script call now running.
extern int32_t VM_ArgumentCount;
// "-trace": one console line per run, built-in function call and script call.
extern uint8_t VM_Trace;

// Runs the code. When out is given and the run leaves a value, out receives it
// (its string becomes owned by out; out's previous content is overwritten).
ScriptValue* VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, ScriptValue* out,
                        VMBuffer* lineTable, const char* source);
// A "-bp" breakpoint: code name and 1-based line; at most 10 are kept.
void VM_AddBreakpoint(const char* name, int32_t line);
void VM_ClearBreakpoints();
// Called at a breakpoint; without a debugger a console line says where the run stopped.
using VMBreakpointHook = void (*)(const char* name, int32_t line);
extern VMBreakpointHook g_VMBreakpointHook;
// Runs extension function id (the extension table's index) with argc argument
// slots, the first at args, into result. The module that loads extension
// packages installs it; without it every extension call leaves real 0.
using VMExtensionHook = void (*)(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result);
extern VMExtensionHook g_VMExtensionHook;
void VM_Free();
// The locals list of the next activation (cleared when taken).
CVariableList* VM_AcquireLocals();
// Number of locals-pool entries in use (runs and script frames alive).
int32_t VM_LocalsInUse();
// Puts the module state back after a run was left by a caught process exit.
void VM_Reset();

// A console that collects text (the machine's error reports).
class TErrStreamConsole : public tagIConsole
{
public:
    int32_t m_Capacity; // bytes of m_pText; 102,400
    char* m_pText;      // managed text; ""
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    bool Init(void*, void*) override { return true; }
    void Output(const char* fmt, ...) override VL_PRINTF_LIKE(2, 3);
};
