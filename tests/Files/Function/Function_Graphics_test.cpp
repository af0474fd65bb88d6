// The graphics functions of game code without a device: colour building and
// taking apart, the draw colour and alpha, the text a value is drawn as, the
// window colour and caption, argument counts, and the misuse reports.
#include "Files/Function/Function_Local.h"
#include "FunctionFixture.h"
#include "Files/Graphics/Graphics.h"

#include <functional>
#include <string>

namespace
{
// Adds the graphics functions to those the base fixture sets up. Draw colour and alpha live in the
// graphics module and not in the fixture, so TearDown puts them back to 0 and 1 before the base
// class cleans up; otherwise one test's colour would leak into the next.
class GraphicsFunctions : public vl_test::FunctionTest
{
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        Function_Graphics_Init();
    }
    void TearDown() override
    {
        GR_Set_Color(0);
        GR_Set_Alpha(1);
        FunctionTest::TearDown();
    }
};

TEST_F(GraphicsFunctions, ColoursAreBuiltAndTakenApart)
{
    // The calls run while the table is being built, and the loop only compares. Red is the lowest
    // byte, so make_color_rgb(1, 2, 3) is 1 + 2 * 256 + 3 * 65536 = 0x030201, and 4235519 is
    // 0x40A0FF: red 255, green 160, blue 64. Merging red and blue at 0.25 gives 191.25 and 63.75,
    // rounded to 0xBF and 0x40. Blue's hue of 240 degrees is scaled to 240 / 360 * 255 = 170.
    struct Case
    {
        const char* call;
        double got, want;
    } cases[] = {
        {"make_color(255.9, 0, 0)", Real("make_color", {255.9, 0, 0}), 255},
        {"make_color(256, 0, 0)", Real("make_color", {256, 0, 0}), 256}, // not masked: red runs into green
        {"make_color_rgb(1, 2, 3)", Real("make_color_rgb", {1, 2, 3}), 0x030201},
        {"make_color(-1, 0, 0)", Real("make_color", {-1, 0, 0}), -1},
        {"color_get_red(c_orange)", Real("color_get_red", {4235519}), 255},
        {"color_get_green(c_orange)", Real("color_get_green", {4235519}), 160},
        {"color_get_blue(c_orange)", Real("color_get_blue", {4235519}), 64},
        {"color_get_red(-1)", Real("color_get_red", {-1}), -1}, // the remainder keeps the sign
        {"color_get_green(130816.6)", Real("color_get_green", {130816.6}), 255},
        {"make_color_hsv(0, 255, 255)", Real("make_color_hsv", {0, 255, 255}), 0x0000FF},
        {"make_color_hsv(0, 0, 300)", Real("make_color_hsv", {0, 0, 300}), 0x2C2C2C}, // low byte: 44
        {"color_get_hue(c_blue)", Real("color_get_hue", {0xFF0000}), 170},
        {"color_get_saturation(c_blue)", Real("color_get_saturation", {0xFF0000}), 255},
        {"color_get_value(navy)", Real("color_get_value", {0x800000}), 128},
        {"color_get_saturation(grey)", Real("color_get_saturation", {0x808080}), 0},
        {"merge_color(black, white, 0.5)", Real("merge_color", {0, 0xFFFFFF, 0.5}), 0x808080},
        {"merge_color(red, blue, 0.25)", Real("merge_color", {0x0000FF, 0xFF0000, 0.25}), 0x4000BF},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
}

TEST_F(GraphicsFunctions, TheDrawColourKeepsItsAlphaApart)
{
    // Alpha is held as a byte: 0.5 * 255 = 127.5 is cut to 127, so it reads back as 127 / 255 and
    // not as 0.5. The colour set after it must leave that byte alone.
    Real("draw_set_alpha", {0.5});
    Real("draw_set_color", {255});
    EXPECT_EQ(Real("draw_get_color"), 255);
    EXPECT_NEAR(Real("draw_get_alpha"), 127.0 / 255, 1e-6);
    Real("draw_set_color", {0x123456 + 0.4}); // rounded
    EXPECT_EQ(Real("draw_get_color"), 0x123456);
    // The packed value has red and blue swapped against the game's colour: 0x123456 holds red 0x56
    // in its lowest byte, and here 0x56 stands just below the alpha 0x7F.
    EXPECT_EQ(GR_Get_Draw_ARGB(), 0x7F563412u);
}

TEST_F(GraphicsFunctions, ValuesAreDrawnAsTheirTextOrAsWholeAndTwoPlaceNumbers)
{
    // 999999995904 is the float nearest to 1e12, so the expected text shows that the value passes
    // through single precision. 1.004 is not whole and therefore keeps its two places, even though
    // both are zero.
    struct Case
    {
        double real;
        const char* text;
    } cases[] = {{3, "3"},      {2.5, "2.50"}, {1.004, "1.00"},
                 {0.1, "0.10"}, {-7, "-7"},    {1e12, "999999995904.00"}};
    for (const Case& c : cases)
    {
        char buffer[1024];
        ScriptValue v{VALUE_REAL, nullptr, c.real};
        EXPECT_STREQ(Function_ValueToText(&v, buffer), c.text) << c.real;
    }
    char buffer[1024];
    ScriptValue none{VALUE_STRING, nullptr, 0};
    EXPECT_STREQ(Function_ValueToText(&none, buffer), "");
}

TEST_F(GraphicsFunctions, WindowColourAndCaptionComeBackAsSet)
{
    Real("window_set_color", {16711680}); // c_blue
    EXPECT_EQ(Real("window_get_color"), 16711680);
    Real("window_set_caption", {"first"});
    EXPECT_EQ(Str("window_get_caption"), "first");
    // The caption must be emptied, not left at "first", when the argument is no string.
    Real("window_set_caption", {2}); // a real passes no text
    EXPECT_EQ(Str("window_get_caption"), "");
    EXPECT_EQ(Real("window_get_visible"), 1);
    EXPECT_EQ(Real("window_get_stayontop"), 0);
}

TEST_F(GraphicsFunctions, DisplayResetTakesOneOrTwoArgumentsAndRequestsAReset)
{
    // Cleared before each run, so the second check cannot pass on the request left by the first.
    // The returned 1 and 2 show that the script went on past display_reset with either argument
    // count.
    GR_ResetRequest = 0;
    EXPECT_EQ(Run("display_reset(4); return 1;"), "1");
    EXPECT_EQ(GR_ResetRequest, 1);
    GR_ResetRequest = 0;
    EXPECT_EQ(Run("display_reset(0, 1); return 2;"), "2");
    EXPECT_EQ(GR_ResetRequest, 1);
    GR_ResetRequest = 0;
    // The fixture's own TearDown does not touch the multisample setting, so the test sets it to 0
    // itself.
    Graphics::SetMultisample(0);
}

TEST_F(GraphicsFunctions, MisuseIsReportedAndAnswersZero)
{
    struct Case
    {
        const char* name;
        // Held as a function so that each call runs inside the loop, directly before its own
        // LastError check. Results computed while the table was built would leave one report to
        // stand for six calls.
        std::function<double()> call;
        const char* error;
    } cases[] = {
        {"draw_path",
         [&] {
             return Real("draw_path", {7, 0, 0, 0});
         },
         "Trying to drawn non-existing path."},
        {"sprite_get_texture",
         [&] {
             return Real("sprite_get_texture", {3, 0});
         },
         "Trying to get texture from non-existing sprite."},
        {"background_get_texture", [&] { return Real("background_get_texture", {3}); },
         "Trying to get texture from non-existing background."},
        {"screen_save", [&] { return Real("screen_save", {""}); },
         "Trying to save screen to empty image file name."},
        {"screen_save of a real", [&] { return Real("screen_save", {5}); },
         "Trying to save screen to empty image file name."},
        {"screen_save_part",
         [&] {
             return Real("screen_save_part", {"", 0, 0, 10, 10});
         },
         "Trying to save screen to empty image file name."},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(LastError(), c.error) << c.name;
    }
    // Calls with fewer arguments than registered read nothing past them.
    EXPECT_EQ(Call("draw_healthbar", {0, 0, 10}).real, 0);
    EXPECT_EQ(Call("draw_text_ext_transformed_color", {1}).real, 0);
    // The earlier rows did report errors, so an empty text here also shows that a report does not
    // linger once its row is done.
    EXPECT_EQ(LastError(), "");
}
} // namespace
