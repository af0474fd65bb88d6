/*
 * Checks Compile on source text and on a precompiled entry, and what Code_Execute then gives. An
 * outcome shows in the return value, in the compiled member and in the shared Code_Error state,
 * and these have to agree. The shared state outlasts a CCode, so it is reset between compiles.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Variable/Variable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
ScriptValue R(double v)
{
    return ScriptValue{VALUE_REAL, nullptr, v};
}

class CodeMain : public ::testing::Test
{
protected:
    void SetUp() override { Game_Reset(); }
    void TearDown() override { Game_Reset(); }
};

TEST_F(CodeMain, CompileKeepsItsNameAndRefusesToRecompile)
{
    CCode bad("x = ;", false);
    EXPECT_FALSE(bad.Compile("Object.my obj.step"));
    // The name is kept even though compiling failed, with its space turned into an underscore.
    EXPECT_STREQ(bad.name, "Object.my_obj.step");
    EXPECT_EQ(bad.compiled, 0);
    EXPECT_EQ(Code_Error_CompileFlag, 1);

    struct Case
    {
        const char* text;
        bool expression, ok;
        double value;
        const char* error;
    };
    const Case cases[] = {
        {"2 + 3", true, true, 5, nullptr},
        {"'a' + 1", true, false, 0, "Wrong type of arguments to +."},
        {"1 == '1'", true, false, 0, "Cannot compare arguments."},
    };
    for (const Case& c : cases)
    {
        Code_Error_Reset();
        CCode code(c.text, c.expression);
        EXPECT_EQ(code.Compile("case"), c.ok) << c.text;
        if (c.ok)
        {
            // 2 + 3 has been folded into the constant 5, which can be run without an instance.
            EXPECT_EQ(code.kind, CODE_CONSTANT) << c.text;
            ScriptValue out = R(0);
            EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &out));
            EXPECT_EQ(out.real, c.value) << c.text;
        }
        else
        {
            // Both operands are constants, so the wrong types are already found while compiling.
            EXPECT_EQ(code.compiled, 0) << c.text;
            ASSERT_NE(Code_Error_CompileText, nullptr) << c.text;
            EXPECT_NE(std::string(Code_Error_CompileText).find(c.error), std::string::npos)
                << c.text << ": " << Code_Error_CompileText;
        }
    }

    Code_Error_Reset();
    CCode text("x = 1;", false);
    EXPECT_TRUE(text.Compile("Object.my obj.create"));
    EXPECT_EQ(text.compiled, 1);
    EXPECT_EQ(Code_Error_CompileFlag, 0);

    Code_Error_Reset();
    CCode* pre = CCode::CCodeIndexed(99, false); // no such entry: compiled, nothing to run
    EXPECT_FALSE(pre->Compile("again"));
    EXPECT_NE(std::string(Code_Error_CompileText).find("Internal Error: Recompiling compiled code."),
              std::string::npos);
    EXPECT_EQ(pre->compiled, 1);
    // The 7 is a marker: the run succeeds with nothing to execute and has to leave the result as
    // it was.
    ScriptValue out = R(7);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, pre, &out));
    EXPECT_EQ(out.real, 7);
    delete pre;
}
} // namespace
