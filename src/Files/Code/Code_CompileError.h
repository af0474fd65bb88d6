// The first compile error of the compiler's passes (the phases and the
// bytecode generator), as raw message and text position; the same error also
// goes to the error recorder of the script engine.
#pragma once

#include <cstdint>

class CCode;

// Records a compile error; only the first one after a clear is kept.
void CodeTree_Error(CCode* code, int32_t position, const char* message);

struct CodeCompileError
{
    bool m_Set;          // an error has been recorded since the last clear; false
    int32_t m_Position;  // its text position; 0
    char m_Message[640]; // its message; empty
};
const CodeCompileError& CodeTree_LastError();
