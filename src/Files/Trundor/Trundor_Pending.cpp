#include "Files/Trundor/Trundor_Pending.h"

#include "Files/Trundor/Trundor_Window.h"

void Code_Parser_Free() {}

void Motion_GridFreeAll() {}

bool DebugForm_Exists()
{
    return false;
}
void DebugForm_Update() {}

bool Debug_PreTranslateMessage(uint32_t, uint64_t, int64_t)
{
    return false;
}
