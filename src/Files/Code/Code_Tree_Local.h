// Shared by the compiler phases and their tests only.
#pragma once

#include "Files/Code/Code_CompileError.h"

// Clears the compile-error flag (each phase does on entry).
void CodeTree_ClearError();
bool CodeTree_HasError();
