// The library files fill these in as their functions arrive; the table they
// register into is the script engine's.
#include "Files/Function/Function_Init.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Services.h"
#include "Files/Function/Function_Value.h"

void Function_Game_Init()
{
    Code_Function_Add("room_goto", F_RoomGoto, 1);
    Code_Function_Add("room_goto_previous", F_RoomGotoPrevious, 0);
    Code_Function_Add("room_goto_next", F_RoomGotoNext, 0);
    Code_Function_Add("room_restart", F_RoomRestart, 0);
    Code_Function_Add("game_end", F_GameEnd, 0);
    Code_Function_Add("game_restart", F_GameRestart, 0);
}
void Function_Action_Init()
{
    Function_Action_ResetParticles();
}
void Function_Interaction_Init() {}
void Function_D3D_Init() {}
