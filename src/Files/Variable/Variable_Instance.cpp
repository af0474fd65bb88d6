#include "Files/Variable/Variable_BuiltIn.h"

// The instance variables (x, speed, ...) arrive with the instances.
void Variable_RegisterInstance() {}
