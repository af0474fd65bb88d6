// The registrars of the script-function library, one per library file. Each
// enters its functions into the script-function table; the start-up calls them
// in this order once the game file's header has been read.
#pragma once

void Function_Game_Init();
void Function_Save_Init();
void Function_Math_Init();
void Function_Graphics_Init();
void Function_Graphics_II_Init();
void Function_Action_Init();
void Function_Action_II_Init();
void Function_File_Init();
void Function_Resource_Init();
void Function_Interaction_Init();
void Function_D3D_Init();
void Function_Particle_Init();
void Function_Misc_Init();
void Function_Data_Structures_Init();
void Function_Sound_Init();
void Function_DPlay_Init();
void Function_Physics_Init();
void Kibo_Functions_Init();
