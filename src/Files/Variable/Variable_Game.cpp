#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_BuiltIn.h"

// The game-wide built-in variables.
void Variable_RegisterGame()
{
    Code_Argument_RegisterVariables();
}
