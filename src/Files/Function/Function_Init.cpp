// The library files fill these in as their functions arrive; the table they
// register into is the script engine's.
#include "Files/Function/Function_Init.h"

#include "Files/Function/Function_Services.h"

void Function_Game_Init() {}
void Function_Math_Init() {}
void Function_Graphics_Init() {}
void Function_Action_Init()
{
    Function_Action_ResetParticles();
}
void Function_File_Init()
{
    FileSlots_Clear();
}
void Function_Resource_Init() {}
void Function_Interaction_Init() {}
void Function_D3D_Init() {}
void Function_Particle_Init() {}
void Function_Misc_Init() {}
void Function_Data_Structures_Init() {}
void Function_Sound_Init() {}
void Function_DPlay_Init() {}
void Function_Physics_Init() {}
void Kibo_Functions_Init() {}
