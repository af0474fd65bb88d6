// The input module's own state, shared by its files and nowhere else.
#pragma once

#include "Files/IO/IO_Main.h"

#include <cstdio>

// What the window procedure has written since the last input update.
struct IOPendingState
{
    uint8_t lastChar = 0;               // low byte of the last character; 0
    uint16_t keyboardString[1025] = {}; // typed text, zero-terminated; empty
    int32_t stringLength = 0;           // units in keyboardString; 0
    int32_t lastKey = 0, currentKey = 0;
    uint8_t keyDown[256] = {}, keyPressed[256] = {}, keyReleased[256] = {};
    int32_t lastButton = 0, currentButton = 0; // device 0 only
    uint8_t buttonDown[3] = {}, buttonPressed[3] = {}, buttonReleased[3] = {};
    uint8_t wheelUp = 0, wheelDown = 0;
    int32_t mouseX = 0, mouseY = 0; // client pixels
};

struct IOState
{
    IOLiveState live;
    IOPendingState pending;
    bool firstUpdate = true;            // the first update copies live into pending first; true
    int32_t keyMap[256];                // every window key passes through it; identity
    int32_t steps = 0;                  // input updates; 0
    bool recording = false;             // a recording file is written each step; false
    bool playback = false;              // steps come from the playback file; false
    std::FILE* file = nullptr;          // the open recording or playback file; null
    int32_t playbackStep = 0;           // records read so far; 0
    IOVirtualButton* buttons = nullptr; // IO_VIRTUAL_BUTTONS entries (memory manager); null until first use
    IOTouchPoint touches[IO_TOUCH_POINTS];
    uint32_t hitMask = 0;     // virtual buttons hit in the previous step; 0
    char text[3096] = {};     // keyboard_string as UTF-8
    bool loginQueued = false; // the login dialog's answer waits on the pending list; false
    IOState();
};
extern IOState g_IO;

// Creates the virtual-button table on first use.
void IO_EnsureVirtualButtons();
void IO_FreeVirtualButtons();
// Playback and recording of one step (IO_Record.cpp).
void IO_ReadPlayback();
void IO_WriteRecord();
// The live mouse position becomes device 0's pointer for the drawing side.
void IO_PublishPointer();
void IO_OpenFile(bool recording, bool playback, const char* fileName);
void IO_CloseFile();
