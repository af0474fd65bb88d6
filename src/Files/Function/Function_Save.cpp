// Saving and loading the game from game code: game_save writes at once,
// game_load asks the main loop to read the file after the current frame.
#include "Files/Base/Console.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Run/Run_Save.h"

namespace
{
// Both take exactly one string; anything else does nothing and reports nothing.
const char* OnlyName(int32_t argc, const ScriptValue* args)
{
    if (argc != 1 || args[0].kind != VALUE_STRING) return nullptr;
    return ScriptValue_Text(&args[0]);
}

void F_GameLoad(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    Function_SetReal(result, -1);
    const char* name = OnlyName(argc, args);
    if (name == nullptr) return;
    if (Game_RequestLoad(name))
    {
        Function_SetReal(result, 1);
        return;
    }
    g_pConsole->Output("game_load - unable to find file %s\n", name);
    Function_SetReal(result, 0);
}

void F_GameSave(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    Function_SetReal(result, -1);
    if (const char* name = OnlyName(argc, args)) Game_SaveNamed(name);
}
} // namespace

void Function_Save_Init()
{
    Code_Function_Add("game_load", F_GameLoad, 1);
    Code_Function_Add("game_save", F_GameSave, 1);
}
