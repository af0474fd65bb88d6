// The interaction functions headless: input read from the step's state,
// dialogs that answer at once, high scores, and the joystick's key pad.
#include "Files/Function/Function_Local.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Score.h"
#include "FunctionFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace vl_test;

// Feeds key and button events by hand and advances the input one frame at a time. SetUp uses up
// the first frame, so the first Step of a test is already a normal one whose presses are seen.
class Interaction : public FunctionTest
{
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        Function_Action_Init();
        Function_Interaction_Init();
        IO_Start_Frame(); // the first update only takes the live state in
    }
    // One step in which the keys and buttons are held down.
    static void Step(std::initializer_list<int32_t> keys, std::initializer_list<int32_t> buttons = {})
    {
        // Events go in before IO_Start_Frame, which makes them part of the frame it begins. No
        // release is ever sent, so whatever one Step presses stays held in the following ones.
        for (int32_t k : keys) IO_OnKeyDown(k, 0);
        for (int32_t b : buttons) IO_OnButtonDown(b, 0, 0);
        IO_Start_Frame();
    }
};

TEST_F(Interaction, KeyboardChecksForNoKeyAnyKeyAndKeysOutOfRange)
{
    // Key 0 asks for "no key" and 1 for "any key". Nothing is released in either step, so
    // keyboard_check_released answers 1 for key 0 both times. 65.4 is rounded to 65, and 256 and
    // -1 match nothing.
    struct Case
    {
        const char* name;
        double key;
        double idle, held; // with no key down; with key 65 down and pressed
    } cases[] = {
        {"keyboard_check", 0, 1, 0},
        {"keyboard_check", 1, 0, 1},
        {"keyboard_check", 65, 0, 1},
        {"keyboard_check", 66, 0, 0},
        {"keyboard_check", 256, 0, 0},
        {"keyboard_check", -1, 0, 0},
        {"keyboard_check_pressed", 0, 1, 0},
        {"keyboard_check_pressed", 1, 0, 1},
        {"keyboard_check_pressed", 65.4, 0, 1},
        {"keyboard_check_released", 1, 0, 0},
        {"keyboard_check_released", 0, 1, 1},
    };
    Step({});
    for (const Case& k : cases) EXPECT_EQ(Real(k.name, {k.key}), k.idle) << k.name << " " << k.key << " idle";
    Step({65});
    for (const Case& k : cases) EXPECT_EQ(Real(k.name, {k.key}), k.held) << k.name << " " << k.key << " held";
    // The key map: 66 now acts as 65.
    Real("keyboard_set_map", {66, 65});
    EXPECT_EQ(Real("keyboard_get_map", {66}), 65);
    Real("keyboard_unset_map");
    EXPECT_EQ(Real("keyboard_get_map", {66}), 66);
    // Key 65 is still held from the last Step, so the 0 below comes from io_clear.
    Real("io_clear");
    EXPECT_EQ(Real("keyboard_check", {1}), 0);
}

TEST_F(Interaction, MouseButtonsAnyNoneAndOutOfRange)
{
    Step({}, {2});
    // Here -1 asks for any button and 0 for none. With button 2 down, -1 and 2 answer 1, while 0,
    // the other buttons and the out-of-range 4 answer 0.
    struct Case
    {
        double button, down;
    } cases[] = {{-1, 1}, {0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}};
    for (const Case& k : cases) EXPECT_EQ(Real("mouse_check_button", {k.button}), k.down) << k.button;
    EXPECT_EQ(Real("mouse_check_button_pressed", {-1}), 1);
    EXPECT_EQ(Real("action_if_mouse", {2}), 1);
    // A step without events ends the press but not the hold.
    Step({});
    EXPECT_EQ(Real("mouse_check_button_pressed", {-1}), 0);
    EXPECT_EQ(Real("mouse_check_button", {0}), 0); // still held
}

TEST_F(Interaction, JoystickDirectionsFollowTheNumericPad)
{
    // Both axes rest at 32768. In these rows, positions from 20000 to 44000 count as centred, both
    // ends included: 19999 is already up and 44001 already right. The answer is 97 + column + 3 *
    // row, counting rows from the bottom, so right and up gives 97 + 2 + 6 = 105.
    struct Case
    {
        uint32_t x, y;
        int32_t key;
    } cases[] = {{10000, 50000, 97},  {32768, 50000, 98},  {60000, 60000, 99}, {0, 32768, 100},
                 {32768, 32768, 101}, {65535, 32768, 102}, {0, 0, 103},        {32768, 19999, 104},
                 {44001, 0, 105},     {20000, 44000, 101}};
    for (const Case& k : cases) EXPECT_EQ(Joystick_Direction(k.x, k.y), k.key) << k.x << "," << k.y;
    // No joystick here: the failure answers, the first stick for any id but 2.
    EXPECT_EQ(Real("joystick_direction", {1}), 101);
    EXPECT_EQ(Real("joystick_exists", {3}), 0);
    EXPECT_EQ(Real("joystick_pov", {2}), -1);
    EXPECT_EQ(Real("joystick_xpos", {1}), 0);
    EXPECT_EQ(Call("joystick_name", {1}).kind, VALUE_STRING);
}

TEST_F(Interaction, MessagesAndInputBoxesAnswerAtOnceHeadless)
{
    ConsoleCapture c;
    EXPECT_EQ(Real("show_message", {"a#b\\#c"}), 1);
    EXPECT_EQ(Real("show_message", {2}), 1);
    EXPECT_EQ(Real("show_message", {2.5}), 1);
    EXPECT_EQ(Real("show_message", {Arg::NoText()}), 1);
    // A # becomes a line break and \# a plain #. Four messages leave three lines, since the one
    // without text prints nothing.
    EXPECT_EQ(c.Text(), "a\rb#c\n2\n2.50\n");
    // Cancelled boxes give back their defaults.
    EXPECT_EQ(Real("get_integer", {"How many?", 7}), 7);
    // A real default is rounded to even, so 6.5 gives 6, while the string "12.5" is parsed and
    // keeps its fraction. A text without a number gives 0.
    EXPECT_EQ(Real("get_integer", {"How many?", 6.5}), 6);
    EXPECT_EQ(Real("get_integer", {"How many?", "12.5"}), 12.5);
    EXPECT_EQ(Real("get_integer", {"How many?", "many"}), 0);
    EXPECT_EQ(Str("get_string", {"Name?", 2.5}), "2.50");
    EXPECT_EQ(Str("get_string", {"Name?", "Ann"}), "Ann");
    EXPECT_EQ(Str("get_string", {"Name?", Arg::NoText()}), "");
    EXPECT_EQ(Real("show_question", {"Quit?"}), 0); // a question nobody saw is not a Yes
    // File dialogs refuse other argument lists and are cancelled headless.
    EXPECT_EQ(Str("get_open_filename", {"Text|*.txt", "a.txt"}), "");
    EXPECT_EQ(Str("get_save_filename_ext", {"Text|*.txt", "a.txt", 3, "Save"}), "");
    // Too few arguments give the same empty answer as a cancelled dialog.
    EXPECT_EQ(Str("get_open_filename", {"Text|*.txt"}), "");
    c.Clear();
    EXPECT_EQ(Real("show_message_ext", {"x", "a", "b", "c"}), 1);
    Real("message_size", {1, 2});
    EXPECT_EQ(Str("get_directory", {"x"}), "");
    // The messages are compared to the letter, spelling and spacing included.
    EXPECT_EQ(c.Text(),
              "show_message_ext(str,but1,but2,but3) not impleneted\nmessage_size(w,h)not impleneted\n"
              "get_directory(dname) not implemented.\n");
    // Splash screens show nothing; a missing file is an error.
    Real("splash_show_image", {"no-such-image.png", 10});
    EXPECT_EQ(LastError(), "Image file not found.");
    Real("show_video", {"no-such-video.avi", 1, 0});
    EXPECT_EQ(LastError(), "Video file not found (or name too long).");
    EXPECT_TRUE(Function_Splash().fullScreen);
    EXPECT_FALSE(Function_Splash().main);
    Real("splash_set_size", {320.5, 200});
    // Half a pixel rounds to even: 320.5 gives 320.
    EXPECT_EQ(Function_Splash().width, 320);
}

TEST_F(Interaction, HighscoresEnterBelowEqualScoresAndTheTenthFallsOff)
{
    Real("highscore_clear");
    // Ten scores fill the table, sorted to 90 80 70 70 60 50 40 30 20 10. The late 70 then goes
    // below both equal scores into fifth place, and the 10 drops out.
    for (int32_t s : {50, 90, 70, 70, 10, 20, 30, 40, 60, 80}) Real("highscore_add", {"p", s});
    Real("highscore_add", {"late", 70});
    // Joining all ten places into one text checks names, scores and order in a single comparison.
    // The cast to int32_t keeps std::to_string from printing decimals.
    std::string table;
    for (int32_t place = 1; place <= 10; ++place)
        table += Str("highscore_name", {place}) + ":" +
                 std::to_string(int32_t(Real("highscore_value", {place}))) + " ";
    EXPECT_EQ(table, "p:90 p:80 p:70 p:70 late:70 p:60 p:50 p:40 p:30 p:20 ");
    Real("highscore_add", {"low", 5}); // below all ten: nothing
    EXPECT_EQ(Real("highscore_value", {10}), 20);
    // highscore_add_current takes its score from this global. 85 fits between 90 and 80, so it
    // must appear in second place.
    Run_Score = 85;
    Real("highscore_add_current");
    EXPECT_EQ(Str("highscore_name", {2}), "DEFAULT");
    // The second string is the name shown for an empty place, visible once the table has been
    // cleared.
    Real("highscore_set_strings", {"Best", "(empty)", "Esc"});
    Real("highscore_clear");
    EXPECT_EQ(Str("highscore_name", {1}), "(empty)");
    EXPECT_EQ(Real("highscore_value", {1}), 0);
}
} // namespace
