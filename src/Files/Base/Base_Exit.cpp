/*
 * Throws or ends the process; _Exit skips atexit handlers and static destructors, so stdout is
 * flushed by hand.
 */
#include "Files/Base/Base_Exit.h"

#include <cstdio>
#include <cstdlib>

static bool s_Catching = false;

void Process_SetExitCatching(bool on)
{
    s_Catching = on;
}
bool Process_IsExitCatching()
{
    return s_Catching;
}

void Process_Exit(int code)
{
    if (s_Catching) throw ProcessExit{code};
    std::fflush(stdout);
    std::_Exit(code);
}
