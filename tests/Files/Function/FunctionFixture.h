// Calls script functions the two ways game code reaches them: through the
// function table with argument arrays, and from source text compiled by the
// project's compiler and run on the machine.
#pragma once

#include "Files/Trundor/Trundor.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Init.h"
#include "Files/VM/VMFixture.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vl_test
{
// One argument: a real, a text, or a string value without text (NoText()).
struct Arg
{
    int32_t kind;
    double real;
    const char* text;
    Arg(double r) : kind(VALUE_REAL), real(r), text(nullptr) {}
    Arg(int r) : kind(VALUE_REAL), real(r), text(nullptr) {}
    Arg(const char* t) : kind(VALUE_STRING), real(0), text(t) {}
    static Arg NoText()
    {
        Arg a("");
        a.text = nullptr;
        return a;
    }
};

// A result copied out of its script value.
struct Out
{
    int32_t kind = VALUE_REAL;
    double real = 0;
    std::string text;
    std::string shown; // as Show prints it
};

class FunctionTest : public VMTest
{
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        Function_Game_Init();
        Function_Math_Init();
        Function_Misc_Init();
        Function_Data_Structures_Init();
    }

    static ScriptFunction Find(const char* name)
    {
        int32_t id = -1;
        if (!Code_Function_Find(name, &id) || id >= kScriptFunctionBase)
        {
            ADD_FAILURE() << "no function " << name;
            return nullptr;
        }
        return g_FunctionTable[id].function;
    }

    // Calls the registered function with exactly these arguments, as bytecode does.
    Out Call(const char* name, std::initializer_list<Arg> list = {}, CInstance* self = nullptr)
    {
        std::vector<ScriptValue> args;
        for (const Arg& a : list)
        {
            ScriptValue v{a.kind, nullptr, a.real};
            if (a.text)
            {
                v.string = static_cast<char*>(VL_ALLOC(std::strlen(a.text) + 1, true));
                std::memcpy(v.string, a.text, std::strlen(a.text) + 1);
            }
            args.push_back(v);
        }
        ScriptValue result{VALUE_REAL, nullptr, 0};
        Out out;
        if (ScriptFunction f = Find(name))
            f(&result, self, self, int32_t(args.size()), args.empty() ? nullptr : args.data());
        for (ScriptValue& v : args) ScriptValue_FreeString(&v);
        out.kind = result.kind;
        out.real = result.real;
        if (result.kind == VALUE_STRING && result.string) out.text = result.string;
        out.shown = Show(result);
        ScriptValue_FreeString(&result);
        return out;
    }
    double Real(const char* name, std::initializer_list<Arg> list = {}, CInstance* self = nullptr)
    {
        Out o = Call(name, list, self);
        EXPECT_EQ(o.kind, VALUE_REAL) << name;
        return o.real;
    }
    std::string Str(const char* name, std::initializer_list<Arg> list = {})
    {
        Out o = Call(name, list);
        EXPECT_EQ(o.kind, VALUE_STRING) << name;
        return o.text;
    }

    // Compiles the program text and runs it on the machine for self; the value
    // it returns as Show prints it, "compile: <message>" or "vmerror".
    std::string Run(const std::string& text, CInstance* self = nullptr)
    {
        Code_UseVM = 1;
        CCode code(text.c_str(), false);
        if (!code.Compile("test"))
            return std::string("compile: ") + (Code_Error_CompileText ? Code_Error_CompileText : "");
        ScriptValue out{VALUE_REAL, nullptr, 0};
        try
        {
            Code_Execute(self, self, &code, &out);
        }
        catch (const ProcessExit&)
        {
            VM_Reset();
            Code_Error_Reset();
            return "vmerror";
        }
        std::string s = Show(out);
        ScriptValue_FreeString(&out);
        return s;
    }

    // The message of the last error reported, without the event's context; ""
    // when none. Forgets the error.
    static std::string LastError()
    {
        std::string s = Code_Error_Occurred && Code_Error_Last ? Code_Error_Last : "";
        Code_Error_Reset();
        size_t at = s.rfind("\n\n\n");
        return at == std::string::npos ? s : s.substr(at + 3);
    }
};
} // namespace vl_test
