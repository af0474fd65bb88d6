/*
 * Turns a code object's source text into something runnable, and returns the code module to its
 * starting state. Compiling goes from text to syntax tree and, unless the tree interpreter is in
 * use, on to bytecode and a line table. An expression that comes out as a single constant skips
 * the generator.
 */
#include "Files/Code/Code_Main.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Tree_Local.h"
#include "Files/Code/Code_Variable.h"
#include "Files/VM/VM_Generate.h"
#include "Platform/MemoryManager.h"

#include <cstring>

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
    Code_Node_Release(&tree);
    Code_Node_Init(&tree, 0);
    if (!Code_Tree_Compile(this, text, kind == CODE_EXPRESSION, &tree)) return false;
    // The kind changes to CODE_CONSTANT here, which is what makes the later test return before
    // VM_Generate, leaving bytecode as it was.
    if (kind == CODE_EXPRESSION && tree.m_Kind == NODE_CONSTANT)
    {
        ScriptValue_Copy(&constant, &tree.m_Value);
        kind = CODE_CONSTANT;
    }
    compiled = 1;
    // Without the machine ("-oldexec") the tree interpreter runs the tree itself.
    if (!Code_UseVM) return true;
    if (ownsSourceCopy) VL_FREE(const_cast<char*>(sourceCopy));
    sourceCopy = VL_STRDUP(text);
    ownsSourceCopy = true;
    if (kind == CODE_CONSTANT) return true;
    if (!VM_Generate(this, &tree, kind == CODE_EXPRESSION, &bytecode, &lineTable))
    {
        // The flag was set before generation, so a failure must clear it; otherwise the object
        // would count as executable and another Compile would be refused.
        compiled = 0;
        return false;
    }
    return true;
}

void Code_Reset()
{
    Code_LoadFree();
    Code_Function_Free();
    Code_Argument_Free();
    Code_Constant_Free();
    Code_Variable_FreeNames();
    Library_FreeInitCode();
    Code_Error_Reset();
    CodeTree_ClearError();
}
