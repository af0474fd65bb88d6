/*
 * Keeps the first compile error in one file-wide record and drops later ones, without passing them
 * to Code_Error_Compile, until CodeTree_ClearError lets the next be stored.
 */
#include "Files/Code/Code_Tree_Local.h"

#include "Files/Code/Code_Error.h"

#include <cstdio>

namespace
{
CodeCompileError s_Error = {};
}

void CodeTree_ClearError()
{
    s_Error.m_Set = false;
    Code_Error_CompileFlag = 0;
}

void CodeTree_Error(CCode* code, int32_t position, const char* message)
{
    if (s_Error.m_Set) return;
    s_Error.m_Set = true;
    s_Error.m_Position = position;
    snprintf(s_Error.m_Message, sizeof(s_Error.m_Message), "%s", message);
    Code_Error_Compile(code, position, message);
}

bool CodeTree_HasError()
{
    return s_Error.m_Set;
}

const CodeCompileError& CodeTree_LastError()
{
    return s_Error;
}
