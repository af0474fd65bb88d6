#include "Files/Base/Console.h"

#include "Platform/MemoryManager.h"

#include <csignal>
#include <cstdio>
#include <string>

TConsole g_Console;
tagIConsole* g_pConsole = &g_Console;
tagIConsole* g_pDebugConsole = &g_Console;
ConsoleMessageSink g_ConsoleMessageSink = nullptr;

static ConsoleTap s_Tap = nullptr;
static void* s_TapUser = nullptr;

void Console_SetTap(ConsoleTap tap, void* user)
{
    s_Tap = tap;
    s_TapUser = user;
}

void TConsole::Output(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    OutputV(fmt, args);
    va_end(args);
}

void TConsole::OutputV(const char* fmt, va_list args)
{
    if (!fmt) return;
    if (g_ConsoleMessageSink == nullptr && s_Tap == nullptr)
    {
        // Nobody else reads the text: it is formatted straight into the output's buffer.
        std::vfprintf(stdout, fmt, args);
        return;
    }
    // Most lines fit the stack; a longer one is formatted again into the heap.
    char small[1024];
    std::string large;
    const char* text = small;
    size_t size = 0;
    {
        va_list a;
        va_copy(a, args);
        int n = std::vsnprintf(small, sizeof small, fmt, a);
        va_end(a);
        if (n < 0) n = 0;
        size = static_cast<size_t>(n);
        if (size >= sizeof small)
        {
            large.resize(size + 1);
            va_list b;
            va_copy(b, args);
            std::vsnprintf(large.data(), large.size(), fmt, b);
            va_end(b);
            large.resize(size);
            text = large.c_str();
        }
    }
    Write(text, size);
}

void TConsole::Write(const char* text, size_t size)
{
    // Standard output keeps its own buffering (by line on a terminal, by block into a file or a pipe);
    // Console_Flush empties it wherever the game may stall or end.
    std::fwrite(text, 1, size, stdout);
    if (g_ConsoleMessageSink)
    {
        // The debugger's list keeps at most 4095 bytes of a message.
        if (size > 4095)
        {
            std::string shortText(text, 4095);
            g_ConsoleMessageSink(shortText.c_str());
        }
        else
            g_ConsoleMessageSink(text);
    }
    if (s_Tap) s_Tap(text, s_TapUser);
}

void Console_Write(const char* text, size_t size)
{
    if (g_pConsole == &g_Console)
        g_Console.Write(text, size);
    else
        g_pConsole->Output("%s", text);
}

bool Console_ReachesOutputOnly()
{
    return g_pConsole == &g_Console && g_ConsoleMessageSink == nullptr && s_Tap == nullptr;
}

void Console_Flush()
{
    std::fflush(stdout);
}

namespace
{
// The lines still buffered reach the output before the program dies of a signal.
extern "C" void FlushAndDie(int sig)
{
    std::fflush(stdout);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallCrashFlush()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGABRT, SIGSEGV, SIGFPE, SIGILL})
    {
        // A handler already there (a sanitizer's, a debugger's) is left alone.
        auto old = std::signal(sig, FlushAndDie);
        if (old != SIG_DFL && old != SIG_ERR) std::signal(sig, old);
    }
}
} // namespace

void Base_Shutdown()
{
    Console_Flush();
}

void Console_Init()
{
    MemoryManager::g_OnReport = [](const char* line) { g_pConsole->Output("%s", line); };
    InstallCrashFlush();
}
