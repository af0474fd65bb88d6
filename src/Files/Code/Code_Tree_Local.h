// Shared by the compiler phases and their tests only.
#pragma once

#include <cstdint>

class CCode;

// Clears the compile-error flag (each phase does on entry).
void CodeTree_ClearError();
// Records a compile error; only the first one after a clear is kept.
void CodeTree_Error(CCode* code, int32_t position, const char* message);
bool CodeTree_HasError();

// The first compile error of the phases, as raw message and text position;
// the same error also goes to the error recorder of the script engine.
struct CodeCompileError
{
    bool m_Set;          // an error has been recorded since the last clear; false
    int32_t m_Position;  // its text position; 0
    char m_Message[640]; // its message; empty
};
const CodeCompileError& CodeTree_LastError();
