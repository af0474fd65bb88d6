// The library files fill these in as their functions arrive; the table they
// register into is the script engine's.
#include "Files/Function/Function_Init.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Services.h"
#include "Files/Function/Function_Value.h"

void Function_D3D_Init() {}
