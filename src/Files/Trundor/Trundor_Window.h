// The game window and the message pump: creating the window, its window
// procedure, and emptying the message queue between frames and in every wait.
#pragma once

#include "Files/Run/Run_Window.h"

#include <cstdint>

// Creates the game window with the header's flags; false when it cannot be made.
bool MainWindow_Create(int32_t width, int32_t height);
// The window procedure: handles one message, returns its result.
int64_t MainWindowProc(uint32_t message, uint64_t wParam, int64_t lParam);
void PumpMessages();
void PostQuitToWindow();
// A quit message has been taken from the queue since start-up; the main loop ends.
bool Window_QuitReceived();
// The key code handed to the input layer: Shift, Control and Alt become their left or right key.
int32_t Window_SpecificKey(uint64_t wParam, int64_t lParam);
void Window_KeyDown(uint64_t wParam, int64_t lParam);
void Window_KeyUp(uint64_t wParam, int64_t lParam);
void Window_ButtonDown(int32_t button, int64_t lParam);
void Window_ButtonUp(int32_t button, int64_t lParam);
// Returns the window procedure's result: 1 when no wheel handler took it, else 0.
int64_t Window_Wheel(uint64_t wParam, int64_t lParam);

// The window state (g_Window) is declared with the run loop.
// Forgets the window state and a received quit (tests that start over).
void Window_Reset();
