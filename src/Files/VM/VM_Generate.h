// The bytecode generator: turns a finished syntax tree into instructions for
// the machine. It follows the type of every value the code leaves on the
// machine stack, inserting conversions where an instruction needs another
// type, and resolves jumps through labels with fix-up lists.
#pragma once

#include "Files/Code/Code_Tree.h"
#include "Files/VM/VM_Buffer.h"

#include <cstdint>
#include <vector>

class CCode;

// Entries of the generator's type stack; deeper code is a compile error.
constexpr int32_t kVMTypeStackSize = 1024;

// The code writer of generated code. It keeps its own copies of the strings
// that push.s names (by index), so the buffer handed to a code object carries
// them for as long as it lives.
class VMCodeWriter : public VMWriteBuffer
{
public:
    char** m_pOwnedStrings = nullptr; // managed array of managed strings (an entry may be null); null
    int32_t m_StringCapacity = 0;     // entries allocated in m_pOwnedStrings; 0

    explicit VMCodeWriter(int32_t capacity);
    ~VMCodeWriter() override;
    // Appends a copy of text (null stays null) and returns its index.
    int32_t AddString(const char* text);
};

// A jump target. Branches to it before it is placed wait in its pending list.
struct VMLabel
{
    VMLabel* m_pEnclosing;          // the label of the same role before this one; null
    const char* m_pName;            // "Else", "End", "Repeat", ... (a debugging aid)
    int32_t m_Position;             // code offset once placed; 0
    std::vector<int32_t> m_Pending; // code offsets of branches waiting for it
    uint8_t m_Placed;               // 1 once placed; 0
    int32_t m_BreakCount;           // break instructions emitted to it; 0
    int32_t m_SwitchDepth;          // switch statements open when its statement began; 0

    explicit VMLabel(const char* name)
        : m_pEnclosing(nullptr), m_pName(name), m_Position(0), m_Placed(0), m_BreakCount(0), m_SwitchDepth(0)
    {
    }
};

// The state of one generation.
class VMGenerator
{
public:
    VMCodeWriter* m_pCode;              // the instructions; 16 bytes at first
    VMWriteBuffer* m_pLines;            // the line table; nothing is written into it
    uint8_t m_Types[kVMTypeStackSize];  // type of every value on the machine stack, deepest first
    int32_t m_TypeDepth;                // entries of m_Types in use; 0
    VMLabel* m_pContinue;               // where continue jumps; null outside loops
    VMLabel* m_pBreak;                  // where break jumps; null outside loops and switches
    std::vector<uint8_t> m_SwitchTypes; // value types of the switch statements now open, outermost first
    CCode* m_pCodeObject;               // compile errors are recorded against it; may be null
    int32_t m_Position;                 // text position of the node being generated; 0
    bool m_Failed;                      // a compile error was recorded; false

    explicit VMGenerator(CCode* code);
    ~VMGenerator();
    VMGenerator(const VMGenerator&) = delete;
    VMGenerator& operator=(const VMGenerator&) = delete;

    // Ends writing and hands over the buffers (the caller owns them).
    VMBuffer* TakeCode();
    VMBuffer* TakeLineTable();
};

// A block root generates each statement in order; any other root nothing.
// False when the code cannot be generated (a compile error was recorded).
bool VM_CompileProgram(VMGenerator* g, const CodeNode* root);
// The expression, ending with one variant on the stack.
bool VM_CompileExpression(VMGenerator* g, const CodeNode* root);
void VM_CompileStatement(VMGenerator* g, const CodeNode* node);
void VM_CompileExpressionNode(VMGenerator* g, const CodeNode* node);

// Generates root (a program, or an expression when expression is set) for
// code. bytecode becomes null when no instruction was written; lineTable is
// an empty table. False (and both null) on a compile error.
bool VM_Generate(CCode* code, const CodeNode* root, bool expression, VMBuffer** bytecode,
                 VMBuffer** lineTable);
