#include "Files/Base/Console.h"

#include "Platform/MemoryManager.h"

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
    std::string text;
    {
        va_list a;
        va_copy(a, args);
        int n = std::vsnprintf(nullptr, 0, fmt, a);
        va_end(a);
        if (n > 0)
        {
            text.resize(static_cast<size_t>(n) + 1);
            va_list b;
            va_copy(b, args);
            std::vsnprintf(text.data(), text.size(), fmt, b);
            va_end(b);
            text.resize(static_cast<size_t>(n));
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (g_ConsoleMessageSink)
    {
        // The debugger's list keeps at most 4095 bytes of a message.
        std::string shortText = text.size() > 4095 ? text.substr(0, 4095) : text;
        g_ConsoleMessageSink(shortText.c_str());
    }
    if (s_Tap) s_Tap(text.c_str(), s_TapUser);
    std::fflush(stdout);
}

void Base_Shutdown() {}

void Console_Init()
{
    MemoryManager::g_OnReport = [](const char* line) { g_pConsole->Output("%s", line); };
}
