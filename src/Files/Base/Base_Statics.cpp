/*
 * Runs the table's init actions in row order and its exit actions in reverse. s_Armed counts the
 * rows already started, so a repeated call does nothing more.
 */
#include "Files/Base/Base_Statics.h"

#include <cstddef>

// Rows are added as their modules arrive; the order numbers are fixed.
static const StaticEntry s_Table[] = {
    {2, "global console", nullptr, nullptr},
};

static int s_Armed = 0;

const StaticEntry* Statics_Table(int* count)
{
    *count = static_cast<int>(sizeof s_Table / sizeof s_Table[0]);
    return s_Table;
}

void Statics_Init()
{
    int n = static_cast<int>(sizeof s_Table / sizeof s_Table[0]);
    for (int i = s_Armed; i < n; ++i)
    {
        // Either action may be null and is then skipped.
        if (s_Table[i].init) s_Table[i].init();
        s_Armed = i + 1;
    }
}

void Statics_Exit()
{
    while (s_Armed > 0)
    {
        --s_Armed;
        if (s_Table[s_Armed].exitAction) s_Table[s_Armed].exitAction();
    }
}
