// Compiler phase 3, the parser: classified tokens become the syntax tree of a
// program or of one expression, built into a root node that the caller holds.
#pragma once

#include "Files/Code/Code_Phase2.h"
#include "Files/Code/Code_Tree.h"

class CCode;

// Both release whatever the root held first. Compile errors are recorded
// against code; false once one has been recorded.
bool Code_Phase3_ParseProgram(CCode* code, const CodeTokenList* tokens, CodeNode* root);
bool Code_Phase3_ParseExpression(CCode* code, const CodeTokenList* tokens, CodeNode* root);
