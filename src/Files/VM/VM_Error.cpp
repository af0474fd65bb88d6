// The machine's diagnostics: the error report, which ends the program, and
// the "-bp" breakpoints.
#include "Files/Base/Base.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Run/Instance.h"
#include "Files/VM/VM.h"
#include "Files/VM/VM_Frame_Local.h"
#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// Builds the text report of a runtime error and checks source-line breakpoints. VMError maps the
// current instruction to its byte offset, looks that up in the line table, and gathers the
// message, the variable dumps and the call chain in one TErrStreamConsole before reporting it and
// exiting. Breakpoints sit in a fixed table in g_VM, filled by VM_AddBreakpoint and compared with
// the running line by VM_CheckBreakpoints. That check also stores the line in the context, which
// VMError later prints for the stack frame.
VMBreakpointHook g_VMBreakpointHook = nullptr;

namespace
{
// An index at or past the instruction count, as on the end sentinel, gives the code size instead
// of an instruction's offset.
int32_t CurrentPc(const VMContext* c)
{
    return c->ip < c->info->count ? c->info->ins[c->ip].pc : c->info->codeSize;
}
} // namespace

TErrStreamConsole::TErrStreamConsole() : m_Capacity(102400)
{
    m_pText = static_cast<char*>(VL_ALLOC(size_t(m_Capacity), true));
}

TErrStreamConsole::~TErrStreamConsole()
{
    VL_FREE(m_pText);
}

void TErrStreamConsole::Output(const char* fmt, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (n < 0) return;
    // Output longer than 1023 characters is cut, and vsnprintf then returns the uncut length, so
    // the length is measured from the buffer itself.
    int32_t added = int32_t(std::strlen(buffer));
    int32_t length = int32_t(std::strlen(m_pText));
    if (length + added + 2 >= m_Capacity)
    {
        // With 102000 characters held and 500 to add, 102502 reaches the capacity of 102400, which
        // grows to 103924.
        m_Capacity = added + m_Capacity + 1024;
        m_pText = static_cast<char*>(VL_REALLOC(m_pText, size_t(m_Capacity)));
    }
    std::memcpy(m_pText + length, buffer, size_t(added) + 1);
}

void VMError(VMContext* c, const char* format, ...)
{
    // In quiet mode only the flag is set and control returns, so code after a VMError call can
    // still run.
    if (Code_Error_Quiet)
    {
        Code_Error_CompileFlag = 1;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    TErrStreamConsole out;
    std::string hashes(92, '#');
    int32_t pc = CurrentPc(c);
    const LineTableEntry* entry = DebugInfo_FindEntry(c->info->lineTable, pc);
    out.Output("%s\n", hashes.c_str());
    out.Output("VMError!! Occurred - ");
    out.Output("%s\n", message);
    out.Output(" at %s (line %d) - %s\n", c->info->name, DebugInfo_LineNumber(entry, c->info->source),
               DebugInfo_SourceLine(entry, c->info->source));
    out.Output("%s\n", hashes.c_str());
    if (c->locals != nullptr && c->locals->m_Count > 0)
    {
        out.Output("%s\n", hashes.c_str());
        out.Output("Local Variables : \n");
        c->locals->Dump(&out);
    }
    if (c->self != nullptr && c->self->variables != nullptr && c->self->variables->m_Count > 0)
    {
        out.Output("Self Variables : \n");
        c->self->variables->Dump(&out);
    }
    if (g_pGlobalVariables != nullptr && g_pGlobalVariables->m_Count > 0)
    {
        out.Output("Global Variables : \n");
        g_pGlobalVariables->Dump(&out);
    }
    if (c->depth >= 1)
    {
        out.Output("stack frame is\n%s (line %d)\n", c->info->name, c->line);
        // Callers are listed from the newest to the oldest: frameStart 3 and depth 2 visit frames
        // 4, then 3.
        for (int32_t k = c->frameStart + c->depth - 1; k >= c->frameStart; --k)
        {
            const VMCaller& at = g_VM.frames[size_t(k)].at;
            if (at.info == nullptr || at.info->code == nullptr) continue;
            const VMCodeInfo& ai = *at.info;
            ptrdiff_t ip = at.next - ai.ins;
            int32_t fpc = ip < ai.count ? ai.ins[ip].pc : ai.codeSize;
            const LineTableEntry* fe = DebugInfo_FindEntry(ai.lineTable, fpc);
            out.Output("called from - %s (line %d) - %s\n", ai.name, DebugInfo_LineNumber(fe, ai.source),
                       DebugInfo_SourceLine(fe, ai.source));
            if (at.locals != nullptr) at.locals->Dump(&out);
        }
    }
    Code_Error_Report(out.m_pText, true);
    Process_Exit(-1);
}

void VM_CheckBreakpoints(VMContext* c, int32_t pc)
{
    c->line = DebugInfo_LineNumber(DebugInfo_FindEntry(c->info->lineTable, pc), c->info->source);
    for (int32_t i = 0; i < g_VM.breakpointCount; ++i)
    {
        const VMBreakpoint& b = g_VM.breakpoints[i];
        if (b.active && b.line == c->line && std::strcmp(b.name, c->info->name) == 0)
        {
            if (g_VMBreakpointHook != nullptr)
                g_VMBreakpointHook(c->info->name, c->line);
            else
                g_pConsole->Output("Breakpoint at %s (line %d)\n", c->info->name, c->line + 1);
        }
    }
}

// Lines are kept one lower than given: 10 is stored as 9, matches a context line of 9 and is
// printed as 10, while the hook receives 9. Past ten entries, requests are silently ignored.
void VM_AddBreakpoint(const char* name, int32_t line)
{
    if (g_VM.breakpointCount >= 10) return;
    g_VM.breakpoints[g_VM.breakpointCount++] =
        VMBreakpoint{VL_STRDUP(name != nullptr ? name : ""), line - 1, true};
}

void VM_ClearBreakpoints()
{
    // The names are copies made by VM_AddBreakpoint, so the table owns them and they are freed
    // here.
    for (int32_t i = 0; i < g_VM.breakpointCount; ++i) VL_FREE(const_cast<char*>(g_VM.breakpoints[i].name));
    g_VM.breakpointCount = 0;
}
