#include "Files/Function/Function_Value.h"
#include "Files/Run/Run_Room.h"

void F_RoomGoto(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    Run_RoomGoto(argc >= 1 ? ScriptValue_RoundToInt(args[0].real) : 0);
}

void F_RoomGotoPrevious(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_RoomGotoPrevious();
}

void F_RoomGotoNext(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_RoomGotoNext();
}

void F_RoomRestart(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_RoomRestart();
}

void F_GameEnd(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_GameEnd();
}

void F_GameRestart(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_GameRestart();
}
