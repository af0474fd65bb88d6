#include "Files/Code/Code_Main.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Tree.h"
#include "Platform/MemoryManager.h"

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
    Code_Error_CompileFlag = 0;
    CodeNode root;
    Code_Node_Init(&root, 0);
    if (!Code_Tree_Compile(this, text, kind == CODE_EXPRESSION, &root)) return false;
    if (kind == CODE_EXPRESSION && root.m_Kind == NODE_CONSTANT)
    {
        // Folded to one value: nothing is left for an executor.
        ScriptValue_Copy(&constant, &root.m_Value);
        kind = CODE_CONSTANT;
        compiled = 1;
        Code_Node_Release(&root);
        return true;
    }
    Code_Node_Release(&root);
    // Code that must run needs the bytecode generator, which this build does
    // not have yet: refusing it beats a code object that silently does nothing.
    Code_Error_Compile(
        this, 0, "Compiling source text to bytecode is not available; the game needs precompiled code.");
    return false;
}
