// Source text that a game file carries as its code: compiled, through every
// phase and the bytecode generator, as the game is prepared. The generated code
// is listed but never run (an input may loop for ever).
//
// Input: one flag byte (bit 0: compile as an expression as well), then the
// text up to its first NUL. Each text is compiled for the bytecode machine and
// for the tree interpreter.
#include "FuzzTarget.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Trundor/Trundor.h"
#include "Files/VM/VM_List.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <string>

namespace
{
// What the compiler looks names up in: the script functions, the built-in
// variables and the constants, registered as the start-up does. Another target
// of the replay may empty the function table, so it is refilled when empty.
void StartCompiler()
{
    static bool s_Started = false;
    if (!s_Started)
    {
        s_Started = true;
        Code_Constant_Init();
        Variable_Init();
        Variable_Prepare();
    }
    if (g_FunctionCount > 0) return;
    InitKSLFunctions();
}

void CompileOnce(const char* text, bool expression, uint8_t useVM)
{
    Code_UseVM = useVM;
    CCode code(text, expression);
    try
    {
        if (code.Compile("fuzz")) VM_Disassemble(code.bytecode, g_pConsole);
    }
    catch (const ProcessExit&)
    {
        Code_Error_Reset();
    }
}
} // namespace

VL_FUZZ_TARGET(compile)
{
    Fuzz_Setup();
    StartCompiler();
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const uint8_t saved = Code_UseVM;
    for (uint8_t vm : {uint8_t(1), uint8_t(0)})
    {
        CompileOnce(text.c_str(), false, vm);
        if (data[0] & 1) CompileOnce(text.c_str(), true, vm);
    }
    Code_UseVM = saved;
    // Names the texts made up would otherwise pile up from one input to the next.
    Code_Variable_FreeNames();
    return 0;
}
