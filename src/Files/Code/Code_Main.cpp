#include "Files/Code/Code_Main.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Phase1.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <string>

bool CCode::Compile(const char* codeName)
{
    if (codeName == nullptr) codeName = "";
    if (ownsName) VL_FREE(const_cast<char*>(name));
    char* copy = VL_STRDUP(codeName);
    for (char* c = copy; *c != '\0'; ++c)
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\v' || *c == '\f' || *c == '\r') *c = '_';
    name = copy;
    ownsName = true;
    if (compiled)
    {
        Code_Error_Compile(this, 0, "Internal Error: Recompiling compiled code.");
        return false;
    }
    // Source text needs the parser and the bytecode generator, which this
    // build does not have: only precompiled code runs.
    Code_Error_CompileFlag = 0;
    Code_Error_Compile(this, 0, "Compiling source text is not available; the game needs precompiled code.");
    return false;
}
