// Compile errors and run-time errors: recording, putting in context, raising.
#pragma once

#include <cstdint>

class CCode;

extern uint8_t Code_Error_CompileFlag; // 1 once a compile error was recorded
extern char* Code_Error_CompileText;   // its text, owned; null
extern uint8_t Code_Error_FatalFlag;   // set by the first fatal error; never cleared
extern char* Code_Error_Last;          // the last run-time error (error_last); null
extern uint8_t Code_Error_Occurred;    // error_occurred; 0
extern uint8_t Code_Error_Quiet;       // 1 while the debugger evaluates a watch: no console line

// Records the first compile error of a compilation, with its line and column.
void Code_Error_Compile(const CCode* code, int32_t position, const char* message);
// A run-time error in the context of the event now running.
void Code_Error_Report(const char* text, bool fatal);
// Shows, logs and, when fatal, ends the game after the current frame.
void Code_Error_Raise(const char* text, bool fatal);
// Formats and shows the error dialog; true when the player chose Abort.
bool Code_Error_ShowDialog(const char* text, bool mayContinue);
// Forgets every error (a fresh game in tests).
void Code_Error_Reset();
