#include "Files/Variable/Variable_BuiltIn.h"

// The game-wide built-in variables.
void Variable_RegisterGame() {}
