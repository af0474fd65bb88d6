// The library files fill these in as their functions arrive; the table they
// register into is the script engine's.
#include "Files/Function/Function_Init.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Services.h"
#include "Files/Function/Function_Value.h"

void Function_Graphics_Init() {}
void Function_Resource_Init() {}
void Function_D3D_Init() {}
void Function_Particle_Init() {}
void Function_DPlay_Init() {}
void Kibo_Functions_Init() {}
