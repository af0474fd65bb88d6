// Saved games read into a small running world: two rooms, two objects and
// the global variables. A refused file must leave the world as it was; an
// accepted one must replace it and save back to a file that loads again.
#include "FuzzTarget.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Code/Code_Error.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Save.h"
#include "Files/Variable/Variable.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Made again whenever another target has reset the program in between.
void MakeWorld()
{
    if (g_pGlobalVariables == nullptr) Variable_Prepare();
    while (Room_Count() < 2) Room_Add();
    for (int32_t object = 0; object < 2; ++object)
        if (Object_Lookup(object) == nullptr) Object_Define(object);
    g_GameHeader.gameId = 0;
    g_GameOptions.displayErrors = 0;
}
} // namespace

VL_FUZZ_TARGET(savedgame)
{
    Fuzz_Setup();
    MakeWorld();
    if (size > 0x7FFFFFFF) return 0;
    try
    {
        CRoom* before = CurrentRoom;
        bool loaded = Game_LoadFromBytes(data, static_cast<int32_t>(size));
        Code_Error_Reset();
        if (!loaded && CurrentRoom != before) __builtin_trap();
        if (loaded)
        {
            // What was read saves and loads again.
            const char* temp = std::getenv("TMPDIR"); // the private folder of the set-up
            std::string path = std::string(temp && *temp ? temp : "/tmp") + "/vl_fuzz_saved_game.sav";
            if (Game_Save(path.c_str()) && !Game_Load(path.c_str())) __builtin_trap();
            std::remove(path.c_str());
            Code_Error_Reset();
        }
    }
    catch (const ProcessExit&)
    {
    }
    return 0;
}
