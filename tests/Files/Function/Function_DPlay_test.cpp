/*
 * Runs a table of mplay_ calls against the registered function table and checks that they give the
 * answers of an unconnected layer: real 0, or a fixed string for the name and address queries. A
 * row is looked up by name, its arguments are turned into script values, and the function pointer
 * is called directly. The rows share one global state and run in order, so the session mode and
 * data write at the top precede the rest.
 */
#include "Files/Base/Base.h"
#include "Files/DPlay/DPlay.h"
#include "FunctionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using vl_test::Arg;

class DPlayFunctions : public vl_test::FunctionTest
{
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        // Registers the mplay_ functions; the lookups by name in the test depend on it.
        Function_DPlay_Init();
    }
};

// Every mplay_ function answers as a layer that is not connected, with any
// arguments, and whatever was called before (session mode, a data write).
TEST_F(DPlayFunctions, EveryFunctionAnswersThatNothingIsConnected)
{
    struct Case
    {
        const char* name;
        std::vector<Arg> args;
        int32_t kind;
        // Null marks a row that answers with a real, and then the result must carry no string at
        // all.
        const char* text; // for string answers
    };
    const std::vector<Case> cases = {
        {"mplay_session_mode", {1}, VALUE_REAL, nullptr},
        {"mplay_data_write", {0, 5}, VALUE_REAL, nullptr},
        {"mplay_init_ipx", {}, VALUE_REAL, nullptr},
        {"mplay_init_tcpip", {"127.0.0.1"}, VALUE_REAL, nullptr},
        {"mplay_init_modem", {"ATZ", "555-0100"}, VALUE_REAL, nullptr},
        {"mplay_init_serial", {1, 9600, 1, 0, 0}, VALUE_REAL, nullptr},
        {"mplay_connect_status", {}, VALUE_REAL, nullptr},
        {"mplay_end", {}, VALUE_REAL, nullptr},
        {"mplay_session_create", {"game", 4, "me"}, VALUE_REAL, nullptr},
        {"mplay_session_find", {}, VALUE_REAL, nullptr},
        {"mplay_session_name", {0}, VALUE_STRING, ""},
        {"mplay_session_join", {0, "me"}, VALUE_REAL, nullptr},
        {"mplay_session_status", {}, VALUE_REAL, nullptr},
        {"mplay_session_end", {}, VALUE_REAL, nullptr},
        {"mplay_player_find", {}, VALUE_REAL, nullptr},
        {"mplay_player_name", {0}, VALUE_STRING, ""},
        {"mplay_player_id", {0}, VALUE_REAL, nullptr},
        {"mplay_data_read", {0}, VALUE_REAL, nullptr},
        {"mplay_data_mode", {1}, VALUE_REAL, nullptr},
        {"mplay_message_send", {"player", 1, 2}, VALUE_REAL, nullptr},
        {"mplay_message_send", {3, 1, 2}, VALUE_REAL, nullptr},
        {"mplay_message_send_guaranteed", {"player", 1, "text"}, VALUE_REAL, nullptr},
        {"mplay_message_send_guaranteed", {3, 1, 2}, VALUE_REAL, nullptr},
        {"mplay_message_receive", {"player"}, VALUE_REAL, nullptr},
        {"mplay_message_receive", {3}, VALUE_REAL, nullptr},
        {"mplay_message_id", {}, VALUE_REAL, nullptr},
        {"mplay_message_value", {}, VALUE_REAL, nullptr},
        {"mplay_message_player", {}, VALUE_REAL, nullptr},
        {"mplay_message_name", {}, VALUE_STRING, "(unknown)"},
        {"mplay_message_name", {}, VALUE_STRING, "(unknown)"},
        {"mplay_message_count", {3}, VALUE_REAL, nullptr},
        {"mplay_message_clear", {3}, VALUE_REAL, nullptr},
        {"mplay_ipaddress", {}, VALUE_STRING, ""},
        // Precompiled calls may pass fewer arguments than registered.
        {"mplay_init_serial", {}, VALUE_REAL, nullptr},
        {"mplay_message_send", {}, VALUE_REAL, nullptr},
    };
    for (const Case& k : cases)
    {
        int32_t id = -1;
        // Stops the test on an unknown name, since the table would otherwise be indexed with -1.
        ASSERT_TRUE(Code_Function_Find(k.name, &id)) << k.name;
        std::vector<ScriptValue> args;
        // String arguments are heap copies because ScriptValue_FreeString releases them below,
        // which a literal would not survive.
        for (const Arg& a : k.args)
            args.push_back(ScriptValue{a.kind, a.text ? VL_STRDUP(a.text) : nullptr, a.real});
        ScriptValue result{VALUE_REAL, nullptr, 0};
        // The direct call goes past the script compiler, so the rows with no arguments reach the
        // function with a count of 0 and a data pointer that may be null.
        g_FunctionTable[id].function(&result, nullptr, nullptr, int32_t(args.size()), args.data());
        for (ScriptValue& v : args) ScriptValue_FreeString(&v);
        EXPECT_EQ(result.kind, k.kind) << k.name;
        // Checked for string answers too: their real part stays 0.
        EXPECT_EQ(result.real, 0) << k.name;
        // A string answer with a null pointer counts as the empty string.
        if (k.text)
            EXPECT_EQ(std::string(result.string ? result.string : ""), k.text) << k.name;
        else
            EXPECT_EQ(result.string, nullptr) << k.name;
        ScriptValue_FreeString(&result);
    }
    // The 1 passed in the first row is still stored after the later calls, mplay_end and
    // mplay_session_end among them.
    EXPECT_TRUE(g_DPlay.sessionMode); // kept, and read by nothing
}
} // namespace
