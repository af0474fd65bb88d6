// The program's console: every module logs through g_pConsole.
#pragma once

#include <cstdarg>
#include <cstddef>

#define VL_PRINTF_LIKE(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))

struct tagIConsole
{
    virtual ~tagIConsole() = default;
    virtual bool Init(void* a, void* b) = 0;
    virtual void Output(const char* fmt, ...) VL_PRINTF_LIKE(2, 3) = 0;
};

class TConsole : public tagIConsole
{
public:
    int m_Unused = 0; // always 0

    bool Init(void*, void*) override { return true; }
    void Output(const char* fmt, ...) override VL_PRINTF_LIKE(2, 3);
    void OutputV(const char* fmt, va_list args);
    // A line already formatted (size bytes, a zero byte after them), sent where Output sends its lines.
    void Write(const char* text, size_t size);
};

// Receives each console message (truncated to 4095 bytes) while the debugger
// window exists; null otherwise.
using ConsoleMessageSink = void (*)(const char* text);
extern ConsoleMessageSink g_ConsoleMessageSink;

// Optional tap that sees every message whole, for tests that capture the log.
using ConsoleTap = void (*)(const char* text, void* user);
void Console_SetTap(ConsoleTap tap, void* user);

extern TConsole g_Console;
extern tagIConsole* g_pConsole;      // diagnostics console
extern tagIConsole* g_pDebugConsole; // show_debug_message output

// Sends text (size bytes, a zero byte after them) to g_pConsole as Output("%s", text)
// would, without formatting it again when g_pConsole is the program's own console.
void Console_Write(const char* text, size_t size);

// Whether what the console is sent goes to standard output alone: no tap, no debugger window and
// no console of another kind sees it, so lines gathered ahead may go out in one write.
bool Console_ReachesOutputOnly();

// Writes out what the console holds buffered; called wherever the game may
// wait, hand the terminal to another program, or end.
void Console_Flush();

// Routes the lower layers' reports (the memory manager's) through the console,
// and flushes what is buffered when a crash signal ends the program.
void Console_Init();
void Base_Shutdown();
