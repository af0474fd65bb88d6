// Internals of the debugger shared by its files.
#pragma once

#include <cstdint>

struct DebugState
{
    const uint8_t* modeFlag = nullptr; // the entry's debug-mode flag; null: never debug mode
    bool updating = false;             // a refresh is under way; false
    int32_t instancesRow = 0;          // the instances window's selected row (kept module-wide); 0
};
extern DebugState s_Debug;

// The front end: opened with the form, drawn once per turn of the main loop,
// its user actions carried out after the frame.
void DebugView_Open();
void DebugView_Close();
void DebugView_Frame();
