// The one way the loader and the virtual machine end the process. In-process
// tests and fuzz drivers switch on catching, and the exit becomes an exception
// they can handle instead of the process dying.
#pragma once

struct ProcessExit
{
    int code; // the exit code the process would have ended with
};

[[noreturn]] void Process_Exit(int code);
// While catching is on, Process_Exit throws ProcessExit instead of ending the process.
void Process_SetExitCatching(bool on);
bool Process_IsExitCatching();
