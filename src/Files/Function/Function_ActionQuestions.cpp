// The editor's actions, part two: the questions (each answers 1 or 0), the
// code actions, and the registrar of the action functions.
#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Local.h"
#include "Files/Function/Function_Services.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Dialog.h"
#include "Files/Run/Run_Query.h"
#include "Files/Script/Script.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace
{
// Gives each action the one signature that the function table can call; result, self, other, argc
// and args are the names its body works with.
#define ACTION_FN(name)                                                                                      \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

double Arg(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgReal(argc, args, i);
}

// Shared by the two questions below. The third argument picks the test: 0 asks Run_PlaceFree, any
// other value Run_PlaceEmpty. It passes self on unchecked, so a caller must rule out null first.
bool IfEmpty(CInstance* self, int32_t argc, const ScriptValue* args)
{
    const float x = Action_ArgX(self, argc, args, 0), y = Action_ArgY(self, argc, args, 1);
    return Function_ArgInt(argc, args, 2) == 0 ? Run_PlaceFree(self, x, y) : Run_PlaceEmpty(self, x, y);
}

ACTION_FN(F_ActionIfEmpty)
{
    (void)other;
    if (self) Function_SetReal(result, IfEmpty(self, argc, args));
}

// The exact opposite of action_if_empty for the same arguments. With no self, neither question
// writes an answer and the result stays as it came in.
ACTION_FN(F_ActionIfCollision)
{
    (void)other;
    if (self) Function_SetReal(result, !IfEmpty(self, argc, args));
}

// Copies the argument unchanged, kind included, so the answer is not forced to 1 or 0.
ACTION_FN(F_ActionIf)
{
    (void)self, (void)other;
    Function_SetCopy(result, Function_Arg(argc, args, 0));
}

ACTION_FN(F_ActionIfNumber)
{
    (void)self, (void)other;
    // The third argument picks the comparison: 1 is less, 2 is greater, anything else is equal.
    // With 3 instances, number 5 and choice 1, 3 < 5 answers 1.
    const double count = Run_InstanceNumber(Function_ArgInt(argc, args, 0)), number = Arg(argc, args, 1);
    switch (Function_ArgInt(argc, args, 2))
    {
        case 1:
            Function_SetReal(result, count < number);
            break;
        case 2:
            Function_SetReal(result, count > number);
            break;
        default:
            Function_SetReal(result, count == number);
    }
}

ACTION_FN(F_ActionIfObject)
{
    (void)other;
    if (!self) return;
    // The object comes first here, so the position is read from arguments 1 and 2, not 0 and 1.
    Function_SetReal(result,
                     Run_PlaceMeeting(self, Function_ArgInt(argc, args, 0), Action_ArgX(self, argc, args, 1),
                                      Action_ArgY(self, argc, args, 2)));
}

ACTION_FN(F_ActionIfQuestion)
{
    (void)self, (void)other;
    // Text_HashToNewline edits the text in place, so it works on a copy and the caller's argument
    // stays intact. A null text becomes an empty one.
    char* copy = VL_STRDUP(Function_ArgText(argc, args, 0) ? Function_ArgText(argc, args, 0) : "");
    Text_HashToNewline(copy);
    Function_SetReal(result, ShowQuestion("", copy));
    VL_FREE(copy);
    // Comes after the dialog has returned, so that input state gathered up to then is dropped.
    IO_Clear();
}

ACTION_FN(F_ActionIfDice)
{
    (void)self, (void)other;
    const double sides = Arg(argc, args, 0);
    // Written as a negation so that NaN also lands here, along with one side or fewer: such a die
    // answers 1 without a draw.
    if (!(sides > 1))
    {
        Function_SetReal(result, 1);
        return;
    }
    // Scaling by 1000 keeps fractions of a side: 2.5 sides draw with 2500. Six sides draw with
    // 6000 and compare with 1000, about one chance in six.
    Function_SetReal(result, Random_Int(ScriptValue_RoundToInt(sides * 1000)) <= 1000);
}

ACTION_FN(F_ActionIfMouse)
{
    (void)self, (void)other;
    const int32_t button = Function_ArgInt(argc, args, 0);
    // A button counts while held and also when just released. Any number outside 1 to 3 asks
    // instead whether no button is current.
    if (button >= 1 && button <= 3)
        Function_SetReal(result, IO_ButtonDown(button, 0) || IO_ButtonReleased(button, 0));
    else
        Function_SetReal(result, IO_GetCurrentButton(0) == 0);
}

ACTION_FN(F_ActionIfAligned)
{
    (void)other;
    if (!self) return;
    Function_SetReal(result, Function_OnGrid(self->x, Arg(argc, args, 0)) &&
                                 Function_OnGrid(self->y, Arg(argc, args, 1)));
}

ACTION_FN(F_ActionIfVariable)
{
    (void)self, (void)other;
    const ScriptValue* a = Function_Arg(argc, args, 0);
    const ScriptValue* b = Function_Arg(argc, args, 1);
    // A string and a real have no order between them: the mismatch is reported and no answer is
    // written.
    if (a->kind != b->kind)
    {
        Code_Error_Report("Cannot compare arguments.", false);
        return;
    }
    double diff;
    if (a->kind == VALUE_STRING)
    {
        int c = std::strcmp(ScriptValue_Text(a), ScriptValue_Text(b)); // bytes compared as unsigned
        // Reduced to -1, 0 or 1 so that strings and reals share the switch below. "apple" against
        // "pear" gives -1, so choice 1 (less) answers 1.
        diff = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    else
        diff = a->real - b->real;
    bool answer;
    switch (Function_ArgInt(argc, args, 2))
    {
        case 1:
            answer = diff < 0;
            break;
        case 2:
            answer = diff > 0;
            break;
        case 3:
            answer = diff <= 0;
            break;
        case 4:
            answer = diff >= 0;
            break;
        default:
            answer = diff == 0;
    }
    Function_SetReal(result, answer);
}

// ---- code ----
ACTION_FN(F_ActionExecuteScript)
{
    // Exactly five arguments reach the script: the five after its index.
    ScriptValue five[5];
    for (int32_t k = 0; k < 5; ++k)
    {
        five[k] = ScriptValue{VALUE_REAL, nullptr, 0};
        const ScriptValue* v = Function_Arg(argc, args, k + 1);
        five[k].kind = v->kind;
        five[k].real = v->real;
        // Strings are duplicated because all five values are freed after the call; sharing the
        // pointer would free the caller's own string.
        five[k].string = v->kind == VALUE_STRING && v->string ? VL_STRDUP(v->string) : nullptr;
    }
    ScriptValue out{VALUE_REAL, nullptr, 0};
    const bool ok = Script_Execute(Function_ArgInt(argc, args, 0), self, other, 5, &out, five);
    for (ScriptValue& v : five) ScriptValue_FreeString(&v);
    // The result takes its copy before out is freed, and it is set even when the script failed.
    Function_SetCopy(result, &out);
    ScriptValue_FreeString(&out);
    // A failed run is reported only when there is a compile text to show.
    if (!ok && Code_Error_CompileText && *Code_Error_CompileText)
        Code_Error_Report(Code_Error_CompileText, false);
}

ACTION_FN(F_ActionInherited)
{
    // event_inherited is registered later, by the miscellaneous functions.
    int32_t id = -1;
    // The lookup by name happens at each call, so registration order does not matter. Ids from
    // kScriptFunctionBase up are turned away before the table is indexed; if nothing is found, the
    // action does nothing.
    if (Code_Function_Find("event_inherited", &id) && id >= 0 && id < kScriptFunctionBase)
        g_FunctionTable[id].function(result, self, other, argc, args);
}
} // namespace

void Function_Action_Init()
{
    Function_Action_ResetParticles();
    Function_Action_RegisterState();
    // The last number is the argument count: action_execute_script has 6, the script's index and
    // the five values passed on.
    static const FunctionEntry kEntries[] = {
        {"action_if_empty", F_ActionIfEmpty, 3},
        {"action_if_collision", F_ActionIfCollision, 3},
        {"action_if", F_ActionIf, 1},
        {"action_if_number", F_ActionIfNumber, 3},
        {"action_if_object", F_ActionIfObject, 3},
        {"action_if_question", F_ActionIfQuestion, 1},
        {"action_if_dice", F_ActionIfDice, 1},
        {"action_if_mouse", F_ActionIfMouse, 1},
        {"action_if_aligned", F_ActionIfAligned, 2},
        {"action_if_variable", F_ActionIfVariable, 3},
        {"action_execute_script", F_ActionExecuteScript, 6},
        {"action_inherited", F_ActionInherited, 0},
    };
    Function_AddAll(kEntries);
    // The sound, score, particle, drawing and media actions join here as they arrive.
}
