// Compiler phase 4, the tree pass: marks local variables, fixes variables
// whose instance is a constant and folds constant operations and case labels.
#pragma once

#include "Files/Code/Code_Tree.h"

class CCode;

// Slots of the table of names declared with var in one code object.
constexpr int32_t kCodeMaxLocals = 10001;

// False once a compile error has been recorded; the root is then left empty.
bool Code_Phase4_Process(CCode* code, CodeNode* root);
