// Code objects: one piece of game code, made from source text or from an
// entry of the game file's precompiled code, executed for a self and other.
#pragma once

#include "Files/Code/Code_Tree.h"
#include "Files/Code/Code_TreeOperators.h" // the value operators of folding and the tree interpreter
#include "Files/Support/Support_Value.h"

#include <cstdint>

class VMBuffer;
class CInstance;

constexpr int32_t CODE_PROGRAM = 1;
constexpr int32_t CODE_EXPRESSION = 2;
constexpr int32_t CODE_CONSTANT = 3;

class CCode
{
public:
    int32_t kind = CODE_PROGRAM;                  // CODE_PROGRAM, CODE_EXPRESSION or CODE_CONSTANT
    uint8_t compiled = 0;                         // 1 once the code may be executed; 0
    const char* text = "";                        // source text (held, not copied); ""
    ScriptValue constant{VALUE_REAL, nullptr, 0}; // value of a constant; real 0
    VMBuffer* bytecode = nullptr;                 // the instructions, owned; null
    VMBuffer* lineTable = nullptr;                // code offsets to text positions, owned; null
    const char* sourceCopy = nullptr;             // the text the machine shows in messages; null
    const char* name = nullptr;                   // name in run-time messages; null
    bool ownsName = false;                        // the name is a managed copy; false
    CodeNode tree = {};                           // syntax tree of compiled text; zeroed
    bool ownsSourceCopy = false;                  // sourceCopy is a managed copy; false

    CCode(const char* sourceText, bool expression);
    // A code object for entry index of the precompiled code table.
    static CCode* CCodeIndexed(int32_t index, bool expression);
    // Compiles the text under name (blanks become '_'); false, with the compile
    // error recorded, when it cannot.
    bool Compile(const char* name);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;
};

// 1: code runs on the bytecode machine; 0: the tree interpreter ("-oldexec").
extern uint8_t Code_UseVM;

// Executes the code for self and other, leaving its result in out.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* out);
// As Code_Execute; a failure is reported as a non-fatal run-time error.
bool Code_Execute_Report(CInstance* self, CInstance* other, CCode* code, ScriptValue* out);
// As Code_Execute; on failure out becomes the string "ERROR".
bool Code_Execute_Value(CInstance* self, CInstance* other, CCode* code, ScriptValue* out);

// Program start for the code module: no code entries, strings or side file, no
// built-in functions, arguments, constants or variable names, no library code,
// no error pending.
void Code_Reset();
