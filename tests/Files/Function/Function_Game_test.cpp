/*
 * Calls script functions straight through their C++ entry points, with argument arrays built by
 * hand and a result value that the test owns. The first tests pin the conventions the rest lean
 * on: how a real becomes an integer or a truth value, who holds a string block, and how UTF-8 is
 * walked. The later ones cover text conversion, console output, registration by name, and the room
 * requests that the game functions leave behind in globals. Tests that register functions or add
 * rooms run Game_Reset before and after, because that state outlives a single test.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Init.h"
#include "Files/Base/Base_UTF8.h"
#include "Files/Function/Function_Value.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Trundor/Trundor_Window.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using vl_test::ConsoleCapture;

namespace
{
ScriptValue Real(double r)
{
    return ScriptValue{VALUE_REAL, nullptr, r};
}

// A string argument in a block of its own, as the engine hands them over.
struct Text
{
    ScriptValue v;
    // The extra byte holds the terminator. A null s allocates nothing and leaves a VALUE_STRING
    // with a null pointer, which is how the tests pass a string argument that has no text.
    explicit Text(const char* s)
        : v{VALUE_STRING, s ? static_cast<char*>(VL_ALLOC(std::strlen(s) + 1, true)) : nullptr, 0}
    {
        if (s) std::memcpy(v.string, s, std::strlen(s) + 1);
    }
    ~Text() { ScriptValue_FreeString(&v); }
};

std::string Call(ScriptFunction f, ScriptValue* args, int32_t argc)
{
    // Starts as a real, so a function that forgets to set a string result fails the kind check.
    // The text is copied out before the block is freed, and a null string comes back as "".
    ScriptValue result{VALUE_REAL, nullptr, 0};
    f(&result, nullptr, nullptr, argc, args);
    EXPECT_EQ(result.kind, VALUE_STRING);
    std::string out = result.string ? result.string : "";
    ScriptValue_FreeString(&result);
    return out;
}

TEST(ScriptConventions, IntegerArgumentsRoundToEvenAndChoicesAreTrueFromAHalf)
{
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Values outside the int32_t
    // range give INT32_MIN whatever their sign, while 2147483647.0 still fits and is kept.
    struct Case
    {
        double in;
        int32_t out;
    } cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},          {3.5, 4},           {-0.5, 0},
                 {-2.5, -2}, {2.4999, 2}, {1e10, INT32_MIN}, {-1e10, INT32_MIN}, {2147483647.0, 2147483647}};
    for (const Case& k : cases) EXPECT_EQ(ScriptValue_RoundToInt(k.in), k.out) << k.in;
    EXPECT_TRUE(ScriptValue_IsTrue(0.5));
    EXPECT_FALSE(ScriptValue_IsTrue(0.49));
}

TEST(ScriptConventions, SetStringReusesAHoldingBlockAndNoTextLeavesTheEmptyString)
{
    ScriptValue v{VALUE_REAL, nullptr, 7};
    ScriptValue_SetString(&v, "a longer text");
    ASSERT_STREQ(v.string, "a longer text");
    char* block = v.string;
    ScriptValue_SetString(&v, "short");
    // Comparing pointers proves the reuse: "short" needs 6 bytes and the block already holds 14.
    // After the longer text the address is not compared, since a new block may lie anywhere.
    EXPECT_EQ(v.string, block);
    EXPECT_STREQ(v.string, "short");
    ScriptValue_SetString(&v, "a text that no longer fits in there");
    EXPECT_STREQ(v.string, "a text that no longer fits in there");
    ScriptValue_SetString(&v, nullptr);
    EXPECT_EQ(v.kind, VALUE_STRING);
    EXPECT_EQ(v.string, nullptr);
    EXPECT_STREQ(ScriptValue_Text(&v), "");
    ScriptValue_FreeString(&v);
}

TEST(ScriptConventions, Utf8CharactersOfOneTwoAndThreeBytes)
{
    const char text[] = "A\xC3\xA9\xE2\x82\xAC"; // A, e-acute, euro
    const char* p = text;
    // Each call moves p past one character, by 1, 2 and 3 bytes. For the second, 0xC3 0xA9 gives
    // (0x03 << 6) | 0x29 = 0xE9. The check for '\0' below shows that p stopped exactly on the
    // terminator.
    EXPECT_EQ(UTF8_DecodeChar(&p), 0x41);
    EXPECT_EQ(UTF8_DecodeChar(&p), 0xE9);
    EXPECT_EQ(UTF8_DecodeChar(&p), 0x20AC);
    EXPECT_EQ(*p, '\0');
    EXPECT_EQ(UTF8_Length(text), 3);
    // Cut short by the terminator: one character, and nothing read past the end.
    EXPECT_EQ(UTF8_Length("ab\xE2\x82"), 3);

    // The edges of the encoded lengths: 0x7F is the last one-byte character, 0x80 the first of two
    // bytes, 0x800 the first of three, and 0xFFFF the largest a uint16_t can hold.
    struct Case
    {
        uint16_t cp;
        const char* bytes;
    } cases[] = {{0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"}};
    for (const Case& k : cases)
    {
        char buffer[4] = {};
        char* q = buffer;
        UTF8_EncodeChar(&q, k.cp);
        EXPECT_EQ(std::string(buffer, size_t(q - buffer)), k.bytes) << k.cp;
    }
}

TEST(StringFunction, NumbersAsIntegersOrTwoDecimalsAndTextsAsCopies)
{
    // 1e10 is whole but too large for an int32_t, so it takes the two-decimal form. 0.125 lies
    // exactly between two results and goes to the even 0.12, and -0.001 keeps its sign as "-0.00".
    struct Case
    {
        double in;
        const char* out;
    } cases[] = {{3, "3"},
                 {2.5, "2.50"},
                 {-7, "-7"},
                 {1e10, "10000000000.00"},
                 {0.125, "0.12"},
                 {-0.001, "-0.00"},
                 {2147483647, "2147483647"}};
    for (const Case& k : cases)
    {
        ScriptValue a = Real(k.in);
        EXPECT_EQ(Call(F_String, &a, 1), k.out) << k.in;
    }
    Text hello("héllo");
    EXPECT_EQ(Call(F_String, &hello.v, 1), "héllo");
    Text none(nullptr);
    EXPECT_EQ(Call(F_String, &none.v, 1), "");
    EXPECT_EQ(Call(F_String, nullptr, 0), ""); // from bytecode, without its argument
    // A number too long for the buffer is cut, never written past it.
    ScriptValue huge = Real(1e300);
    // 1e300 would print 301 digits and ".00", 304 characters in all; 255 are kept.
    EXPECT_EQ(Call(F_String, &huge, 1).size(), 255u);
}

TEST(DebugMessage, PrintsTheTextAndALineBreakAndAnEmptyLineForAReal)
{
    ConsoleCapture c;
    Text t("hello %s world");
    ScriptValue result{VALUE_REAL, nullptr, 0};
    // The %s must come out unchanged, which shows that the text is not used as a format.
    F_ShowDebugMessage(&result, nullptr, nullptr, 1, &t.v);
    ScriptValue r = Real(42);
    F_ShowDebugMessage(&result, nullptr, nullptr, 1, &r);
    F_ShowDebugMessage(&result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(c.Text(), "hello %s world\n\n\n");
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.real, 0);
}

TEST(GameFunctions, RegisteredByTheirFilesRegistrars)
{
    Game_Reset();
    Function_Game_Init();
    Function_Math_Init();
    Function_Misc_Init();
    struct Case
    {
        const char* name;
        int32_t count;
    } cases[] = {{"room_goto", 1},    {"room_goto_previous", 0}, {"room_goto_next", 0},
                 {"room_restart", 0}, {"game_end", 0},           {"game_restart", 0},
                 {"string", 1},       {"show_debug_message", 1}};
    for (const Case& k : cases)
    {
        int32_t id = -1;
        // ASSERT ends the test here, because after a failed lookup id is no valid argument for
        // Code_Function_ArgCount.
        ASSERT_TRUE(Code_Function_Find(k.name, &id)) << k.name;
        EXPECT_EQ(Code_Function_ArgCount(id), k.count) << k.name;
    }
    Game_Reset();
}

TEST(GameFunctions, RequestsForTheFrameToActOn)
{
    Game_Reset();
    Room_Add();
    Room_Add();
    Room_Order.SetLength(2);
    // The order runs against the room numbers, so a mix-up of number and position shows. Room 1
    // stands first, hence the next room is 0, and further down the previous of room 0 is 1.
    Room_Order[0] = 1;
    Room_Order[1] = 0;
    CurrentRoomIndex = 1;
    ScriptValue result{VALUE_REAL, nullptr, 0};
    struct Case
    {
        ScriptFunction f;
        double argument;
        int32_t request;
    } cases[] = {
        {F_RoomGoto, 0.5, 0}, // rounded to even
        {F_RoomGoto, 1.4, 1},
        {F_RoomGotoNext, 0, 0},
        {F_RoomRestart, 0, 1},
        {F_GameEnd, 0, ROOM_CHANGE_GAME_END},
        {F_GameRestart, 0, ROOM_CHANGE_RESTART},
    };
    for (const Case& k : cases)
    {
        RoomChangeRequest = ROOM_CHANGE_NONE;
        // 5 is just a nonzero marker: it must become 0 when the request is a room number and stay
        // 5 for a negative request.
        Run_TransitionKind = 5;
        ScriptValue a = Real(k.argument);
        k.f(&result, nullptr, nullptr, 1, &a);
        EXPECT_EQ(RoomChangeRequest, k.request);
        EXPECT_EQ(result.real, 0);
        // Room changes clear the stored transition.
        EXPECT_EQ(Run_TransitionKind, k.request >= 0 ? 0 : 5);
    }
    CurrentRoomIndex = 0;
    RoomChangeRequest = ROOM_CHANGE_NONE;
    F_RoomGotoPrevious(&result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RoomChangeRequest, 1);
    EXPECT_EQ(Code_Error_Occurred, 0);
    Game_Reset();
}
} // namespace
