// The syntax tree that the parser builds and the tree pass folds: the common
// input of the bytecode generator and of the tree interpreter.
#pragma once

#include "Files/Support/Support_Value.h"

#include <cstdint>

class CCode;

enum NodeKind : int32_t
{
    NODE_EMPTY_PROGRAM = -2, // root of a program without tokens
    NODE_EMPTY = -1,         // a lone ";" (and every fresh node)
    NODE_CONSTANT = 5,       // m_Value
    NODE_CALL = 6,           // m_Op function index; children: the arguments
    NODE_VARIABLE = 7,       // m_Op variable id; children: instance, then 0 to 2 indices
    NODE_CONST_VARIABLE = 8, // m_Op variable id, m_Instance; child: the constant instance node
    NODE_BLOCK = 1000,       // children: the statements
    NODE_UNARY = 1010,       // m_Op operator token; child: operand
    NODE_BINARY = 1011,      // m_Op operator token; children: left, right
    NODE_IF = 13,            // condition, then, optional else
    NODE_WHILE = 16,         // condition, body
    NODE_DO = 17,            // body, condition
    NODE_FOR = 18,           // initial, condition, step, body
    NODE_REPEAT = 20,        // count, body
    NODE_EXIT = 21,
    NODE_BREAK = 22,
    NODE_CONTINUE = 23,
    NODE_WITH = 24,   // instance, body
    NODE_RETURN = 25, // value
    NODE_SWITCH = 26, // expression, then every statement of the body
    NODE_CASE = 27,   // case expression
    NODE_DEFAULT = 28,
    NODE_VAR = 29,           // one constant node per name, m_Op its variable id
    NODE_GLOBALVAR = 30,     // likewise
    NODE_CASE_CONSTANT = 31, // the constant node
    NODE_ASSIGN = 101,       // m_Op assignment token; children: target, value
};

struct CodeNode
{
    int32_t m_Kind;        // NodeKind; NODE_EMPTY
    int32_t m_Op;          // operator token, function index or variable id; 0
    int32_t m_Instance;    // constant instance of a NODE_CONST_VARIABLE; 0
    ScriptValue m_Value;   // a constant's value, its string owned by the node; real 0
    int32_t m_ChildCount;  // entries of m_pChildren; 0
    CodeNode* m_pChildren; // managed array owned by the node; null
    int32_t m_Position;    // byte offset into the code's text, for error messages; 0
};

// Deepest tree (and parser recursion) the compiler accepts; deeper code is a
// compile error so that every recursive walk of a tree stays within the stack.
constexpr int32_t kCodeMaxNesting = 1000;

// Releases the node's string and children, then makes it a fresh node at position.
void Code_Node_Reset(CodeNode* node, int32_t position);
// A zeroed node (kind NODE_EMPTY) at position; for nodes that hold nothing yet.
void Code_Node_Init(CodeNode* node, int32_t position);
// dest (whose contents are not released) becomes a deep copy of source.
void Code_Node_Copy(CodeNode* dest, const CodeNode* source);
// Releases every string and child array below and in node; the node itself
// (which may be a root held by value) is freed only when freeNode is set.
void Code_Node_Release(CodeNode* node, bool freeNode = false);
// Appends a fresh child (kind NODE_EMPTY at position) and returns it. Child
// pointers are invalidated by the next append to the same node.
CodeNode* Code_Node_AddChild(CodeNode* node, int32_t position);

// Phases 1 to 4 over text into root: lexer, classifier, parser (a program, or
// one expression when expression is set) and tree pass; the token lists are
// released whatever happens. False at the first compile error (recorded
// against code), with root left empty.
bool Code_Tree_Compile(CCode* code, const char* text, bool expression, CodeNode* root);
