// Runs the compiler phases over source text and prints the tree in a compact
// form, for the parser and tree-pass tests.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Phase2.h"
#include "Files/Code/Code_Phase3.h"
#include "Files/Code/Code_Phase4.h"
#include "Files/Code/Code_Tree_Local.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vl_test
{
// Gives the source spelling of an operator token for the printed tree. Assignment and equality
// stay apart as = and ==, so a dump shows how the parser took an equals sign.
inline const char* OperatorSpelling(int32_t op)
{
    switch (op)
    {
        case TOKEN_ASSIGN:
            return "=";
        case TOKEN_ASSIGN_PLUS:
            return "+=";
        case TOKEN_ASSIGN_MINUS:
            return "-=";
        case TOKEN_ASSIGN_TIMES:
            return "*=";
        case TOKEN_ASSIGN_DIVIDE:
            return "/=";
        case TOKEN_ASSIGN_OR:
            return "|=";
        case TOKEN_ASSIGN_AND:
            return "&=";
        case TOKEN_ASSIGN_XOR:
            return "^=";
        case TOKEN_AND:
            return "&&";
        case TOKEN_OR:
            return "||";
        case TOKEN_NOT:
            return "!";
        case TOKEN_LESS:
            return "<";
        case TOKEN_LESS_EQUAL:
            return "<=";
        case TOKEN_EQUAL:
            return "==";
        case TOKEN_NOT_EQUAL:
            return "!=";
        case TOKEN_GREATER_EQUAL:
            return ">=";
        case TOKEN_GREATER:
            return ">";
        case TOKEN_PLUS:
            return "+";
        case TOKEN_MINUS:
            return "-";
        case TOKEN_TIMES:
            return "*";
        case TOKEN_DIVIDE:
            return "/";
        case TOKEN_DIV:
            return "div";
        case TOKEN_MOD:
            return "mod";
        case TOKEN_XOR:
            return "^^";
        case TOKEN_BIT_OR:
            return "|";
        case TOKEN_BIT_AND:
            return "&";
        case TOKEN_BIT_XOR:
            return "^";
        case TOKEN_BIT_NOT:
            return "~";
        case TOKEN_SHIFT_LEFT:
            return "<<";
        case TOKEN_SHIFT_RIGHT:
            return ">>";
        // A token without a spelling shows up as ? in the dump.
        default:
            return "?";
    }
}

// 17 significant digits tell any two different doubles apart, so comparing the text is as strict
// as comparing the values. 5 prints as 5, but 0.1 prints as 0.10000000000000001.
inline std::string Number(double v)
{
    char b[64];
    snprintf(b, sizeof(b), "%.17g", v);
    return b;
}

// Constants print as numbers or 'strings'; a variable as name<instance>[indices]
// and with a constant instance as name#instance; operators in parentheses;
// statements as keyword(children) and a block as {a; b}.
inline std::string Dump(const CodeNode& n)
{
    // Joins the dumps of the children from the given index on, with sep between them, and gives an
    // empty string when there are none. It calls Dump again, so nested nodes are followed all the
    // way down.
    auto children = [&](int32_t from, const char* sep)
    {
        std::string s;
        for (int32_t i = from; i < n.m_ChildCount; ++i)
        {
            if (i > from) s += sep;
            s += Dump(n.m_pChildren[i]);
        }
        return s;
    };
    auto statement = [&](const char* word) { return std::string(word) + "(" + children(0, ", ") + ")"; };
    switch (n.m_Kind)
    {
        case NODE_EMPTY_PROGRAM:
            return "EMPTY";
        case NODE_EMPTY:
            return "nop";
        case NODE_CONSTANT:
            // A string constant that holds null prints as '', the same as an empty one.
            if (n.m_Value.kind == VALUE_STRING)
                return "'" + std::string(n.m_Value.string ? n.m_Value.string : "") + "'";
            return Number(n.m_Value.real);
        case NODE_CALL:
            // m_Op indexes g_FunctionTable, so the function has to be registered still when the
            // tree is printed. A call without arguments prints as f0().
            return std::string(g_FunctionTable[n.m_Op].name) + "(" + children(0, ", ") + ")";
        case NODE_VARIABLE:
        {
            // Child 0 is the instance and the children after it are the array indices. A variable
            // a with instance -1 and index 2 prints as a<-1>[2].
            std::string s = std::string(Code_Variable_GetName(n.m_Op)) + "<" + Dump(n.m_pChildren[0]) + ">";
            if (n.m_ChildCount > 1) s += "[" + children(1, ",") + "]";
            return s;
        }
        case NODE_CONST_VARIABLE:
            // Here the instance is a number in the node itself and not a child, so a with instance
            // -1 prints as a#-1 and a test can tell the two forms apart.
            return std::string(Code_Variable_GetName(n.m_Op)) + "#" + std::to_string(n.m_Instance);
        case NODE_UNARY:
            return std::string("(") + OperatorSpelling(n.m_Op) + Dump(n.m_pChildren[0]) + ")";
        case NODE_BINARY:
            // Each binary node gets its own parentheses, which makes precedence visible: 1 + 2 * 3
            // parses to (1 + (2 * 3)).
            return "(" + Dump(n.m_pChildren[0]) + " " + OperatorSpelling(n.m_Op) + " " +
                   Dump(n.m_pChildren[1]) + ")";
        case NODE_BLOCK:
            return "{" + children(0, "; ") + "}";
        case NODE_ASSIGN:
            // An assignment is a statement and goes without parentheses, as in a<-1> += 5.
            return Dump(n.m_pChildren[0]) + " " + OperatorSpelling(n.m_Op) + " " + Dump(n.m_pChildren[1]);
        case NODE_IF:
            return statement("if");
        case NODE_WHILE:
            return statement("while");
        case NODE_DO:
            return statement("do");
        case NODE_FOR:
            return statement("for");
        case NODE_REPEAT:
            return statement("repeat");
        case NODE_EXIT:
            return "exit";
        case NODE_BREAK:
            return "break";
        case NODE_CONTINUE:
            return "continue";
        case NODE_WITH:
            return statement("with");
        case NODE_RETURN:
            return statement("return");
        case NODE_SWITCH:
            return statement("switch");
        case NODE_CASE:
            return statement("case");
        case NODE_CASE_CONSTANT:
            // Spelled differently from a plain case, so a test can see which of the two kinds the
            // tree holds.
            return statement("caseK");
        case NODE_DEFAULT:
            return "default";
        case NODE_VAR:
        case NODE_GLOBALVAR:
        {
            std::string s = n.m_Kind == NODE_VAR ? "var(" : "globalvar(";
            // The children are read only for the name behind their m_Op and are not dumped, so no
            // instance is printed for a declared name.
            for (int32_t i = 0; i < n.m_ChildCount; ++i)
                s += (i ? ", " : "") + std::string(Code_Variable_GetName(n.m_pChildren[i].m_Op));
            return s + ")";
        }
        default:
            // A kind not handled above prints its number, which makes it easy to spot in a failed
            // comparison.
            return "kind" + std::to_string(n.m_Kind);
    }
}

// Returns false and leaves the result alone. That is enough here, since the fixture compiles and
// prints code but does not run it.
inline bool NoGetter(CInstance*, int32_t, ScriptValue*)
{
    return false;
}
inline void Nop(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

// The designator constants, an object index and a string constant.
inline bool TestConstants(const char* name, ScriptValue* out)
{
    static const struct
    {
        const char* name;
        double value;
    } reals[] = {{"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"obj", 3}};
    for (const auto& r : reals)
    {
        if (std::string(name) != r.name) continue;
        *out = ScriptValue{VALUE_REAL, nullptr, r.value};
        return true;
    }
    // Static, because the caller keeps using the pointer after the return. Each lookup of greeting
    // hands out the same buffer.
    static char text[] = "text";
    // For any other name the result is false and out is left untouched.
    if (std::string(name) != "greeting") return false;
    *out = ScriptValue{VALUE_STRING, text, 0};
    return true;
}

// Registers the functions the tests call and two built-in variables (x, y);
// tests use other names unless they mean a built-in variable.
class CompileTest : public testing::Test
{
public:
    // Other tests of this program may empty the tables, so each test checks them.
    void SetUp() override
    {
        // Runs only on an empty table, so built-in variables that are already registered are left
        // as they are.
        if (g_BuiltinVariableCount == 0) Variable_Init();
        for (const char* name : {"x", "y"})
            if (Variable_BuiltIn_Find(name) < 0) Variable_BuiltIn_Add(name, NoGetter, nullptr, false);
        const struct
        {
            const char* name;
            int32_t count;
        } functions[] = {{"f", -1}, {"f0", 0}, {"f2", 2}};
        for (const auto& fn : functions)
        {
            // Looked up before it is added, because the registrations outlive a single test and a
            // name must not be entered twice. f0 takes no arguments and f2 takes two, while f with
            // -1 has no fixed count.
            int32_t id;
            if (!Code_Function_Find(fn.name, &id)) Code_Function_Add(fn.name, Nop, fn.count);
        }
        // The lookup is shared by the whole program, so each test sets it again in case another
        // one has changed it.
        Code_Phase2_SetConstantLookup(TestConstants);
    }

protected:
    enum Stop
    {
        PARSE, // phases 1 to 3
        FOLD,  // phases 1 to 4
    };
    // Starts zeroed, because Compile releases it before its first use. The tree stays here until
    // the next Compile or TearDown, so a test can still look at the nodes after reading the dump.
    CodeNode m_Root = {};

    void TearDown() override { Code_Node_Release(&m_Root); }

    // The printed tree, or "error@position: message" for the first compile error.
    std::string Compile(const std::string& text, Stop stop, bool expression = false)
    {
        // Drops the tree of an earlier call, so a test may compile several texts in a row.
        Code_Node_Release(&m_Root);
        Code_Node_Init(&m_Root, 0);
        bool ok;
        // FOLD goes through Code_Tree_Compile, while PARSE runs the first three phases by hand to
        // show the tree as it is before folding.
        if (stop == FOLD)
            ok = Code_Tree_Compile(nullptr, text.c_str(), expression, &m_Root);
        else
        {
            // Both lists start zeroed because both are released below whatever happens: when
            // lexing fails, the second phase has not run and tokens is still empty.
            LexTokenList lexed = {};
            CodeTokenList tokens = {};
            ok = Code_Phase1_Lex(nullptr, text.c_str(), &lexed) &&
                 Code_Phase2_Classify(nullptr, &lexed, &tokens);
            // A failure in an earlier phase skips the parser, so the first error is the one
            // reported.
            if (ok)
                ok = expression ? Code_Phase3_ParseExpression(nullptr, &tokens, &m_Root)
                                : Code_Phase3_ParseProgram(nullptr, &tokens, &m_Root);
            Code_Phase1_Release(&lexed);
            Code_Phase2_Release(&tokens);
        }
        if (!ok)
        {
            // Both routes report through the same last error. Whatever part of the tree was built
            // stays in m_Root until the next release.
            const CodeCompileError& e = CodeTree_LastError();
            return "error@" + std::to_string(e.m_Position) + ": " + e.m_Message;
        }
        // The token lists are already released at this point, so printing can rely only on what
        // the tree itself holds.
        return Dump(m_Root);
    }
};
} // namespace vl_test
