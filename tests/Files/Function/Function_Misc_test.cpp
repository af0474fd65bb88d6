/*
 * Tests functions that reach into the rest of the engine: performing events of objects, defining
 * external functions, executing strings and files as code, and accessing variables by name. The
 * event test builds objects with compiled code and compares what that code prints; the others
 * compare results and error text. Much of the state involved is global, such as the script
 * arguments, the last error, the game options, the room change request and the game directory
 * hook. A test that changes one of these puts it back or clears it at its end.
 */
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/Support_File.h"
#include "FunctionFixture.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using vl_test::Arg;
using vl_test::ConsoleCapture;

class MiscFunctions : public vl_test::FunctionTest
{
protected:
    // Objects are global, so those a test defines are dropped here, before the base fixture cleans
    // up.
    void TearDown() override
    {
        Object_Free();
        FunctionTest::TearDown();
    }
    // An event of the object whose code is compiled from text (kept for the test).
    void AddEvent(int32_t object, int32_t type, int32_t subtype, const char* text)
    {
        // An object that exists is reused, so a second call adds another event to it instead of
        // defining it again.
        CObjectClass* o = Object_Lookup(object) ? Object_Lookup(object) : Object_Define(object);
        auto* e = new CEvent();
        e->code = new CCode(text, false);
        // A failed ASSERT leaves this helper but not the calling test: the slot is then not
        // assigned and the test carries on without the event.
        ASSERT_TRUE(e->code->Compile("event")) << text;
        *o->EventSlot(type, subtype) = e;
    }
    // The console lines the code printed, joined by "|".
    static std::string Lines(const std::string& out)
    {
        // The newline after the last message is replaced too, which is why expected texts end with
        // "|".
        std::string s = out;
        for (char& c : s)
            if (c == '\n') c = '|';
        return s;
    }
};

TEST_F(MiscFunctions, EventsArePerformedForSelfAndInheritedFromTheNearestAncestor)
{
    // 0 is the grandparent of 2 through 1, which has no step event of its own.
    AddEvent(0, EVENT_STEP, 0, "show_debug_message('grand step');");
    // User events are numbered from 10, so event_user(3) looks for number 13.
    AddEvent(0, EVENT_OTHER, 13, "show_debug_message('user 3');");
    Object_Define(1);
    AddEvent(2, EVENT_STEP, 0, "show_debug_message('child step'); event_inherited();");
    AddEvent(3, EVENT_STEP, 0, "show_debug_message('orphan'); event_inherited();");
    ASSERT_TRUE(Object_SetParent(1, 0));
    ASSERT_TRUE(Object_SetParent(2, 1));
    CInstance* child = Make(100001, 2, 0);
    CInstance* orphan = Make(100002, 3, 0);

    RoomChangeRequest = ROOM_CHANGE_NONE; // as while a room runs
    ConsoleCapture c;
    // Prints "child step", then event_inherited passes over object 1, which has no step event, and
    // prints "grand step" from object 0.
    Call("event_perform", {EVENT_STEP, 0}, child);
    Call("event_user", {3}, child); // type 7, number 13, found in the grandparent
    // Runs the step event of object 0 for an instance of object 3, although the two are unrelated.
    Call("event_perform_object", {0, EVENT_STEP, 0}, orphan);
    Call("event_perform", {EVENT_STEP, 0}, orphan); // no parent: the inherited call does nothing
    // The event number 0.4 becomes 0, so the same step event runs a second time.
    Call("event_perform", {EVENT_STEP, 0.4}, orphan);
    EXPECT_EQ(Lines(c.Text()), "child step|grand step|user 3|grand step|orphan|orphan|");
    EXPECT_EQ(LastError(), "");
    RoomChangeRequest = 0;
}

TEST_F(MiscFunctions, ExternalFunctionsAreCheckedThenFailCleanly)
{
    // The argument arrays live as long as the cases array: initialising an initializer_list member
    // this way extends its temporary array like a reference would.
    struct Case
    {
        const char* name;
        std::initializer_list<Arg> args;
        double out;
        const char* error;
    } cases[] = {
        {"external_define", {"lib.so", "f", 0, 0}, 0, "Wrong number of arguments to external_define()"},
        {"external_define", {"lib.so", "f", 0, 0, 2, 0}, 0, "Wrong number of arguments to external_define()"},
        {"external_define",
         {"lib.so", "f", 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         "Wrong number of arguments to external_define()"},
        {"external_define",
         {"lib.so", "f", 0, 0, 5, 0, 0, 1, 0, 0},
         0,
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {"external_define", {"lib.so", "f", 0, 1, 2, 1, 0}, -1, "Error defining an external function."},
        {"external_define0", {"lib.so", "f", 0}, -1, "Error defining an external function."},
        {"external_define4", {"lib.so", "f", 1, 1, 0, 0, 1}, -1, "Error defining an external function."},
        {"external_define8", {"lib.so", "f", 0}, -1, "Error defining an external function."},
        {"external_call", {0, 1, "a"}, 0, ""},
        {"external_call3", {0, 1, 2, 3}, 0, ""},
        {"external_free", {"lib.so"}, 0, ""},
    };
    // Each row pairs a result with its report. The fifth argument of external_define is the number
    // of parameters, and their types follow it, so a 2 followed by one type is refused, as is a 17
    // with too few types. Well-formed definitions get as far as -1 with the general error, while
    // external_call and external_free answer 0 and report nothing.
    for (const Case& k : cases)
    {
        EXPECT_EQ(Real(k.name, k.args), k.out) << k.name << " " << k.args.size();
        EXPECT_EQ(LastError(), k.error) << k.name << " " << k.args.size();
    }
    // More than 16 arguments cannot reach a source call; from bytecode the count rule holds first.
    std::vector<ScriptValue> many(5 + 17, ScriptValue{VALUE_REAL, nullptr, 0});
    // Five leading values plus 17 types make the count agree with the declared number, so the call
    // passes the count check and reaches the limit of 16.
    many[4].real = 17;
    ScriptValue result{VALUE_REAL, nullptr, 0};
    // Goes straight to the registered function, with no instances. All values are reals, even the
    // library name, so the limit has to be reported before the names matter.
    Find("external_define")(&result, nullptr, nullptr, int32_t(many.size()), many.data());
    EXPECT_EQ(LastError(), "DLL functions can have at most 16 arguments");
}

TEST_F(MiscFunctions, ExecutedCodeGetsItsOwnArgumentsAndGivesTheCallersBack)
{
    // Stands for a script that is already running: slots 0 and 3 must survive all the nested
    // executions below.
    Code_Argument_Set(0, VALUE_STRING, 0, "caller's");
    Code_Argument_Set(3, VALUE_REAL, 33, nullptr);
    // The code text is not counted, so argument0 is 4 and argument1 is 2: 4 * 10 + 2 = 42. The
    // caller's argument3 is 33; had it leaked in, the result would be 75.
    EXPECT_EQ(Call("execute_string", {"return argument0 * 10 + argument1 + argument3", 4, 2}).shown, "42");
    // Assigning argument0 inside the string must change the nested copy and not the caller's slot,
    // which is compared right after.
    EXPECT_EQ(Call("execute_string", {"argument0 = 9; return argument0"}).shown, "9");
    EXPECT_STREQ(Code_Arguments[0].string, "caller's");
    EXPECT_EQ(Code_Arguments[3].real, 33);
    EXPECT_EQ(Call("execute_string", {"return 'text'"}).shown, "'text'");
    EXPECT_EQ(LastError(), "");

    EXPECT_EQ(Call("execute_string", {"x = ;"}).shown, "0");
    // The raw text is copied before LastError() is called to discard the report, so the
    // comparisons below work on their own copy.
    const std::string error = Code_Error_Last ? Code_Error_Last : "";
    LastError();
    // rfind with position 0 can match at the very start and nowhere else, which makes this a
    // prefix test; the compiler's details after it are left open.
    EXPECT_EQ(error.rfind("COMPILATION ERROR in string to be executed\n", 0), 0u) << error;
    EXPECT_EQ(error.find("action number"), std::string::npos) << "raised without the event's context";
    // The caller's arguments must come back on the path where compilation fails, too.
    EXPECT_STREQ(Code_Arguments[0].string, "caller's");

    EXPECT_EQ(Call("execute_string").shown, "0");
    EXPECT_EQ(Run("return execute_string('return argument0 + 1', 41)"), "42");
    Code_Argument_Free();
}

TEST_F(MiscFunctions, ExecutedFilesAreReadThroughTheSandboxInTextMode)
{
    namespace fs = std::filesystem;
    // Static because the hook below is a lambda without captures, turned into a plain function
    // pointer, and the characters it returns must outlive the call. The trailing slash lets a file
    // name be appended directly.
    static std::string s_Folder;
    s_Folder = (fs::temp_directory_path() / "vl_execute_file_test").string() + "/";
    fs::create_directories(s_Folder);
    // Written in binary mode so that the "\r\n" pairs reach the disk unchanged on any platform;
    // the code must still compile, and 21 * 2 gives 42.
    std::ofstream(s_Folder + "code.txt", std::ios::binary) << "var a;\r\na = argument0 * 2;\r\nreturn a + 0";
    std::ofstream(s_Folder + "bad.txt", std::ios::binary) << "return ;;(";
    LoadSave_SetGameDirectoryHook([]() { return s_Folder.c_str(); });

    EXPECT_EQ(Call("execute_file", {"code.txt", 21}).shown, "42");
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Call("execute_file", {"bad.txt"}).shown, "0");
    const std::string error = Code_Error_Last ? Code_Error_Last : "";
    LastError();
    EXPECT_EQ(error.rfind("COMPILATION ERROR in file to be executed\n", 0), 0u) << error;
    // A missing file, an absolute path, a step to the parent folder and a drive path get the same
    // answer. "../code.txt" must not fall back to the code.txt that exists in the folder.
    for (const char* name : {"missing.txt", "/etc/hostname", "../code.txt", "C:\\code.txt"})
    {
        EXPECT_EQ(Call("execute_file", {name}).shown, "0") << name;
        EXPECT_EQ(LastError(), "Trying to execute non-existing file.") << name;
    }
    // A number in place of a file name is reported like a missing file.
    Call("execute_file", {5});
    EXPECT_EQ(LastError(), "Trying to execute non-existing file.");
    LoadSave_SetGameDirectoryHook(nullptr);
    fs::remove_all(s_Folder);
}

TEST_F(MiscFunctions, VariablesByNameWithRowsOf32000)
{
    // Existence is what a read finds: with the option that makes reads of unset
    // variables fail, an unset variable does not exist.
    g_GameOptions.undefinedAsZero = 1;
    EXPECT_EQ(Real("variable_global_exists", {"points"}), 0);
    Call("variable_global_set", {"points", 12});
    EXPECT_EQ(Real("variable_global_exists", {"points"}), 1);
    EXPECT_EQ(Call("variable_global_get", {"points"}).shown, "12");
    // The index is rounded, so 31999.4 lands on 31999, the last one allowed.
    Call("variable_global_array_set", {"names", 31999.4, "last"});
    EXPECT_EQ(Call("variable_global_array_get", {"names", 31999}).shown, "'last'");
    // Cell [1, 2] is stored at 1 * 32000 + 2 = 32002. The one-dimensional read of 32002 below is
    // refused all the same, because the limit applies to the index as given.
    Call("variable_global_array2_set", {"board", 1, 2, "b"});
    EXPECT_EQ(Call("variable_global_array_get", {"board", 32002}).shown, "0") << "beyond the row limit";
    EXPECT_EQ(LastError(), "Array index >= 32000");
    EXPECT_EQ(Call("variable_global_array2_get", {"board", 1, 2}).shown, "'b'");
    EXPECT_EQ(Call("variable_global_get", {"nothing"}).shown, "0");
    EXPECT_EQ(LastError(), "");

    // Indices out of range are refused with a report; nothing is read or written.
    Call("variable_global_array_set", {"names", 32000, 1});
    EXPECT_EQ(LastError(), "Array index >= 32000");
    // -0.6 rounds to -1 and is refused; truncation would have made it a valid 0.
    Call("variable_global_array_set", {"names", -0.6, 1});
    EXPECT_EQ(LastError(), "Negative array index");
    Call("variable_global_array2_get", {"board", -1, 2});
    EXPECT_EQ(LastError(), "Negative array index");
    Call("variable_global_array2_get", {"board", 1, 32000});
    EXPECT_EQ(LastError(), "Array index >= 32000");
    // Row 0 with column -1 would give the flat index -1, so the column needs its own check; a
    // column of 32000 would likewise run into the next row.
    Call("variable_global_array2_set", {"board", 0, -1, "x"});
    EXPECT_EQ(LastError(), "Negative array index");
    EXPECT_EQ(Call("variable_global_array2_get", {"board", 1, 2}).shown, "'b'");

    CInstance* self = Make(100001, 0, 5);
    // The last argument of Make is what the instance holds in its variable "tag".
    EXPECT_EQ(Call("variable_local_get", {"tag"}, self).shown, "5");
    Call("variable_local_array2_set", {"cells", 1, 2, 7}, self);
    ScriptValue v{VALUE_REAL, nullptr, 0};
    // Reads the instance's storage directly at 1 * 32000 + 2, so the row layout is checked without
    // relying on the matching get function.
    ASSERT_TRUE(self->variables->Get(Code_Variable_Find("cells"), 32002, &v));
    EXPECT_EQ(v.real, 7);
    EXPECT_EQ(Real("variable_local_exists", {"cells"}, self), 1);
    EXPECT_EQ(Real("variable_local_exists", {"points"}, self), 0);
    // With the option off, a read of an unset variable succeeds, so "points", which was set as a
    // global and not on this instance, now counts as existing.
    g_GameOptions.undefinedAsZero = 0;
    EXPECT_EQ(Real("variable_local_exists", {"points"}, self), 1) << "every read succeeds";
    Call("variable_local_set", {"x", 64}, self); // a built-in variable by its name
    EXPECT_EQ(Call("variable_local_get", {"x"}, self).shown, "64");
    EXPECT_EQ(Real("variable_local_get", {"tag"}), 0) << "no instance: nothing to read";
    EXPECT_EQ(Run("variable_global_set('from_code', 'yes'); return variable_global_get('from_code')"),
              "'yes'");
}
} // namespace
