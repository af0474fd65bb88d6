// The game window as the game world sees it: its state, written by the
// entry's window procedure and read by frames and functions, and the entry's
// message pump, which the run loop empties between frames.
#pragma once

#include <cstdint>

struct GameWindowState
{
    uint32_t style = 0;       // HOSTWINDOW_STYLE_* from the header's window flags; 0
    int32_t clientWidth = 0;  // requested size limited to the screen; 0
    int32_t clientHeight = 0; // requested size limited to the screen; 0
    int32_t windowWidth = 0;  // client size plus the frame; 0
    int32_t windowHeight = 0; // client size plus the frame; 0
    uint8_t hasFocus = 1;     // 1
    uint8_t appActive = 1;    // 1
    int32_t cursorState = 0;  // 0 arrow shown, -1 none; 0
    int32_t mouseX = 0;       // client x of the last mouse move; 0
    int32_t mouseY = 0;       // client y of the last mouse move; 0
};
extern GameWindowState g_Window;

// Installed by the entry at start-up; without one nothing is pumped.
using RunMessagePump = void (*)();
void Run_SetMessagePump(RunMessagePump pump);
void Run_PumpMessages(); // runs the installed pump
