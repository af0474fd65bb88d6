// A console that formats every message, as the real one does (so bad
// arguments to it still show), and prints none.
#pragma once

#include "Files/Base/Console.h"

#include <cstdarg>
#include <cstdio>

class QuietConsole : public tagIConsole
{
public:
    bool Init(void*, void*) override { return true; }
    void Output(const char* fmt, ...) override VL_PRINTF_LIKE(2, 3)
    {
        if (!fmt) return;
        char text[512];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
    }
};
