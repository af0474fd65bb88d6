/*
 * Runs the table's initialisers from the first row to the last and its exit actions from the last
 * to the first. The two directions share s_Armed, the number of rows whose turn has come, so
 * teardown covers just those rows.
 */
#include "Files/Trundor/Trundor_Statics.h"

#include "Files/Base/Console.h"
#include "Files/Function/Function_Services.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Physics/Physics.h"
#include "Files/Sound/Sound.h"

#include <cstddef>

// Rows are added as their modules arrive; the order numbers are fixed.
static const StaticEntry s_Table[] = {
    {2, "global console", Console_Init, nullptr},
    {7, "room order", nullptr, Room_OrderRelease},
    {8, "playing-sound records", nullptr, Audio_ClearPlaying},
    {9, "sound emitters", nullptr, Audio_ClearEmitters},
    {10, "audio sounds", nullptr, Audio_ClearSounds},
    {11, "next play id of the audio engine", Audio_InitNextPlayId, nullptr},
    {12, "legacy sound slot table", nullptr, Sound_ClearSlots},
    {13, "legacy sound list", nullptr, Sound_ClearSounds},
    {14, "legacy sound names", nullptr, Sound_ClearNames},
    {18, "registry name list", nullptr, RegistryList::Clear},
    {19, "physics table", Physics_TableInit, Physics_TableExit},
    {20, "physics fixture list", nullptr, PhysicsFixture_ClearAll},
    {21, "physics joint list", nullptr, PhysicsJoint_ClearAll},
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
    // Starting at s_Armed makes a second call do nothing until Statics_Exit has run.
    for (int i = s_Armed; i < n; ++i)
    {
        if (s_Table[i].init) s_Table[i].init();
        // A row without an initialiser is counted too, so its exit action still runs.
        s_Armed = i + 1;
    }
}

void Statics_Exit()
{
    while (s_Armed > 0)
    {
        // Lowered before the action runs, so a nested call to Statics_Exit goes on with the row
        // below instead of repeating this one.
        --s_Armed;
        if (s_Table[s_Armed].exitAction) s_Table[s_Armed].exitAction();
    }
}
