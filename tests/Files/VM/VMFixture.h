// Runs assembled bytecode on the machine in-process and catches its fatal errors.
#pragma once

#include "Files/Trundor/Trundor.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Option/Option.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM.h"
#include "Files/VM/VM_Buffer.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/Assembler.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vl_test
{
// A value as the tests print it: strings quoted, reals to full precision.
inline std::string Show(const ScriptValue& v)
{
    if (v.kind == VALUE_STRING) return "'" + std::string(v.string != nullptr ? v.string : "") + "'";
    char b[64];
    std::snprintf(b, sizeof(b), "%.17g", v.real);
    return b;
}

class VMTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Process_SetExitCatching(true);
        g_GameOptions.displayErrors = 0;
        g_GameOptions.abortOnAllErrors = 0;
        g_GameOptions.undefinedAsZero = 0;
        Variable_Init();
        Variable_Prepare();
    }
    void TearDown() override
    {
        Game_Reset();
        m_Instances.clear();
    }

    // An instance of the room with its variable tag set, owned by the fixture.
    CInstance* Make(int32_t id, int32_t object, double tag)
    {
        m_Instances.emplace_back(new CInstance(0, 0, id, object, true));
        CInstance* i = m_Instances.back().get();
        World_AddActive(i);
        World_AddObjectInstance(object, i);
        SetVar(i, "tag", ScriptValue{VALUE_REAL, nullptr, tag});
        return i;
    }

    static void SetVar(CInstance* i, const char* name, ScriptValue v)
    {
        i->variables->Set(Code_Variable_Find(name), 0, &v);
    }

    // The variable's value as Show prints it; "unset" when it has none.
    static std::string GetVar(CInstance* i, const char* name)
    {
        ScriptValue v{VALUE_REAL, nullptr, 0};
        if (!i->variables->Get(Code_Variable_Find(name), 0, &v)) return "unset";
        std::string s = Show(v);
        ScriptValue_FreeString(&v);
        return s;
    }

    // Runs the code; the value it leaves (real -12345 when it leaves none).
    ScriptValue Run(const std::string& source, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        AsmLinked linked;
        EXPECT_TRUE(AsmLink(source, &linked)) << linked.error;
        VMBuffer code(linked.bytes.data(), int32_t(linked.bytes.size()), false);
        code.m_pStrings = linked.table.data();
        code.m_StringCount = int32_t(linked.table.size());
        ScriptValue out{VALUE_REAL, nullptr, -12345};
        VM_Execute("test", self, other, &code, &out, nullptr, "");
        return out;
    }

    // Runs code that must fail; the message of its report ("" when it did not fail).
    std::string RunError(const std::string& source, CInstance* self = nullptr)
    {
        ConsoleCapture cap;
        bool exited = false;
        try
        {
            ScriptValue v = Run(source, self);
            ScriptValue_FreeString(&v);
        }
        catch (const ProcessExit& e)
        {
            exited = e.code == -1;
        }
        VM_Reset();
        Code_Error_Reset();
        if (!exited) return "";
        const std::string& t = cap.Text();
        const std::string head = "VMError!! Occurred - ";
        size_t a = t.find(head);
        if (a == std::string::npos) return "<no report>";
        a += head.size();
        return t.substr(a, t.find('\n', a) - a);
    }

    // A script whose body is the given code, callable by name.
    void AddScript(const std::string& name, const std::string& source)
    {
        // Entered first, so that the script may call itself.
        auto* code = new CCode("", false);
        Script_Add(name.c_str(), code);
        m_Scripts.emplace_back(new AsmLinked());
        AsmLinked& l = *m_Scripts.back();
        ASSERT_TRUE(AsmLink(source, &l)) << l.error;
        code->bytecode = new VMBuffer(l.bytes.data(), int32_t(l.bytes.size()), false);
        code->bytecode->m_pStrings = l.table.data();
        code->bytecode->m_StringCount = int32_t(l.table.size());
        code->name = "script";
    }

    std::vector<std::unique_ptr<AsmLinked>> m_Scripts;
    std::vector<std::unique_ptr<CInstance>> m_Instances;
};

inline std::string Text(ScriptValue v)
{
    std::string s = v.kind == VALUE_STRING ? (v.string ? v.string : "<null>") : "<real>";
    ScriptValue_FreeString(&v);
    return s;
}
} // namespace vl_test
