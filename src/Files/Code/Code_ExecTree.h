// The tree interpreter: runs a compiled code object by walking its syntax tree
// (the executor of "-oldexec"). Code_Execute hands it every code object while
// the bytecode machine is off.
#pragma once

#include <cstdint>

struct CodeNode;
struct ScriptValue;
class CCode;
class CInstance;
class CVariableList;

// Result codes of a statement; expressions give only the first two.
constexpr int32_t kTreeGoOn = 0;
constexpr int32_t kTreeError = -1;
constexpr int32_t kTreeExit = -2; // exit or return
constexpr int32_t kTreeBreak = -3;
constexpr int32_t kTreeContinue = -4;

// One execution: the instances it runs for, its locals (made at the first
// write to a local and deleted when the execution ends) and its code object,
// whose text and error record receive the messages.
struct TreeContext
{
    CInstance* self;
    CInstance* other;
    CVariableList* locals;
    CCode* code;
};

// The tree half of Code_Execute: a compiled code object for self and other;
// false only when the run ended with an error (recorded as a compile error).
bool Code_ExecTree_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* out);

int32_t Code_Exec_Program(TreeContext* ctx, const CodeNode* root, ScriptValue* result);
int32_t Code_Exec_Statement(TreeContext* ctx, const CodeNode* node, ScriptValue* result);
int32_t Code_Exec_Expression(TreeContext* ctx, const CodeNode* node, ScriptValue* result);
int32_t Code_Exec_Call(TreeContext* ctx, const CodeNode* node, ScriptValue* result);
int32_t Code_Exec_Assign(TreeContext* ctx, const CodeNode* node, ScriptValue* result);
// The designator, variable id and flattened index of a variable node.
int32_t Code_Exec_VariableRef(TreeContext* ctx, const CodeNode* node, int32_t* instance, int32_t* id,
                              int32_t* index);
