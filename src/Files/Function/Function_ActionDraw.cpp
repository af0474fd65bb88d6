// The editor's drawing actions: sprites, backgrounds, text, shapes, the
// drawing colour and font, full screen, snapshots and effects. Every position
// follows the relative switch; everything draws in the current drawing state.
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Font/Font.h"
#include "Files/Function/Function_ActionMedia.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Particle/Particle.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Query.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cmath>
#include <cstdio>

// Puts the drawing actions within reach of scripts. Function_ActionDraw_Register hands over the
// table at the end, which ties each action name to a handler and an argument count. A handler
// reads its arguments by index through short macros, shifts positions with Action_RelativeX and
// Action_RelativeY, and passes the result to the sprite, background, text, shape or window code.
// The text and health colour helpers stand outside the anonymous namespaces because the shared
// header declares them, and the health bar action in the media file uses the colours.
const char* Action_VariableText(const ScriptValue* v, char (&buffer)[kActionVariableTextBytes])
{
    // The result is the value's own string here, not the buffer, so it must not outlive the value.
    if (v->kind == VALUE_STRING) return v->string ? v->string : "";
    const double r = v->real;
    // Reals beyond the integer range round to the outlier and take the fixed form.
    const int32_t whole = ScriptValue_RoundToInt(r);
    // 5.0 rounds to 5, compares equal and prints as "5"; 2.5 matches no integer and prints as
    // "2.50", padded with spaces on the left to ten characters.
    if (double(whole) == r)
        std::snprintf(buffer, sizeof buffer, "%d", whole);
    else
        std::snprintf(buffer, sizeof buffer, "%10.2f", r);
    return buffer;
}

namespace
{
// The sixteen colours the health bar choices name, in their order (0x00BBGGRR).
constexpr uint32_t kHealthList[16] = {
    0x000000, // black
    0x808080, // gray
    0xC0C0C0, // silver
    0xFFFFFF, // white
    0x000080, // maroon
    0x008000, // green
    0x008080, // olive
    0x800000, // navy
    0x800080, // purple
    0x808000, // teal
    0x0000FF, // red
    0x00FF00, // lime
    0x00FFFF, // yellow
    0xFF0000, // blue
    0xFF00FF, // fuchsia
    0xFFFF00, // aqua
};
} // namespace

// The two choices index the same list with different offsets, because bar choices 0 and 1 are
// taken by the gradients. Red is list entry 10, so it is back choice 11 but bar choice 12.
ActionHealthColours Action_HealthColours(int32_t backChoice, int32_t barChoice)
{
    ActionHealthColours c;
    c.showBack = backChoice >= 1;
    // Choice 1 is black through the fallback, which equals list entry 0. A choice above 16 also
    // gives black and is still shown, since showBack only tests the lower bound.
    c.back = backChoice >= 2 && backChoice <= 16 ? kHealthList[backChoice - 1] : 0x000000;
    if (barChoice == 0)
    {
        // Red when low, yellow in the middle and green when full; red sits in the lowest byte.
        c.minimum = 0x0000FF;
        c.middle = 0x00FFFF;
        c.maximum = 0x00FF00;
    }
    else if (barChoice == 1)
    {
        c.minimum = 0x000000;
        c.middle = 0x808080;
        c.maximum = 0xFFFFFF;
    }
    else if (barChoice >= 2 && barChoice <= 17)
        c.minimum = c.middle = c.maximum = kHealthList[barChoice - 2];
    // A bar choice below 0 or above 17 matches no branch and keeps the struct's defaults, so all
    // three colours are black.
    return c;
}

namespace
{
#define DRAW_FN(name)                                                                                        \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self, CInstance*,            \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// These macros use argc, args and, for X and Y, self by name, so they only work inside a DRAW_FN
// body.
#define I(n) Function_ArgInt(argc, args, n)
#define R(n) Function_ArgReal(argc, args, n)
#define B(n) ScriptValue_IsTrue(Function_ArgReal(argc, args, n))
#define C(n) Function_ArgColour(argc, args, n)
#define X(n) Action_RelativeX(self, R(n))
#define Y(n) Action_RelativeY(self, R(n))

constexpr uint32_t kWhite = 0xFFFFFF;

DRAW_FN(F_ActionDrawSprite)
{
    const CSprite* s = Sprite_Exists(I(0)) ? Sprite_Data(I(0)) : nullptr;
    if (!s)
    {
        Code_Error_Report("Trying to draw a non-existing sprite.", false);
        return;
    }
    double subimage = R(3);
    // A negative subimage stands for the instance's current one: -1 with image_index 2.7 draws
    // frame 2. Without an instance it is frame 0.
    if (subimage < 0) subimage = self ? self->image_index : 0;
    const int32_t frame = Function_TruncToInt(std::floor(subimage));
    s->DrawExt(frame, static_cast<float>(X(1)), static_cast<float>(Y(2)), 1, 1, 0, kWhite, 1);
}

DRAW_FN(F_ActionDrawBackground)
{
    const CBackground* b = Background_Exists(I(0)) ? Background_Data(I(0)) : nullptr;
    if (!b)
    {
        Code_Error_Report("Trying to draw a non-existing background.", false);
        return;
    }
    // One argument feeds both tiling flags, so the background repeats in both directions or in
    // neither.
    const bool tiled = B(3);
    float w = 0, h = 0;
    Function_TiledArea(&w, &h);
    b->DrawTiled(static_cast<float>(X(1)), static_cast<float>(Y(2)), 1, 1, tiled, tiled, 0, 0, w, h, kWhite,
                 1);
}

DRAW_FN(F_ActionDrawText)
{
    // The text may lie in this buffer, so it has to live until the draw call returns.
    char buffer[1024];
    GR_Text_Draw(X(1), Y(2), Function_ValueToText(Function_Arg(argc, args, 0), buffer), -1, -1);
}
DRAW_FN(F_ActionDrawTextTransformed)
{
    char buffer[1024];
    GR_Text_Draw_Transformed(X(1), Y(2), Function_ValueToText(Function_Arg(argc, args, 0), buffer), -1, -1,
                             R(3), R(4), R(5));
}

DRAW_FN(F_ActionDrawRectangle)
{
    // Both corners are shifted, so the shape keeps its size: with self at (100, 50), the corners
    // 0, 0, 32, 16 become 100, 50, 132, 66.
    GR_Draw_Rectangle(X(0), Y(1), X(2), Y(3), B(4));
}
DRAW_FN(F_ActionDrawGradientHor)
{
    // The colours go round the corners from the top left, so the first and last share the left
    // edge and the middle two the right.
    GR_Draw_Rectangle_Color(X(0), Y(1), X(2), Y(3), C(4), C(5), C(5), C(4), false);
}
DRAW_FN(F_ActionDrawGradientVert)
{
    // Here the first two corners form the top edge and the last two the bottom.
    GR_Draw_Rectangle_Color(X(0), Y(1), X(2), Y(3), C(4), C(4), C(5), C(5), false);
}
DRAW_FN(F_ActionDrawEllipse)
{
    GR_Draw_Ellipse(X(0), Y(1), X(2), Y(3), Function_ArgBoolF(argc, args, 4));
}
DRAW_FN(F_ActionDrawEllipseGradient)
{
    GR_Draw_Ellipse_Color(X(0), Y(1), X(2), Y(3), C(4), C(5), false);
}
DRAW_FN(F_ActionDrawLine)
{
    GR_Draw_Line(X(0), Y(1), X(2), Y(3));
}
DRAW_FN(F_ActionDrawArrow)
{
    // The last argument is not a position, so it is read with R and the relative switch leaves it
    // alone.
    GR_Draw_Arrow(X(0), Y(1), X(2), Y(3), R(4));
}
DRAW_FN(F_ActionDrawVariable)
{
    char buffer[kActionVariableTextBytes];
    GR_Text_Draw(X(1), Y(2), Action_VariableText(Function_Arg(argc, args, 0), buffer), -1, -1);
}

DRAW_FN(F_ActionColor)
{
    GR_Set_Color(C(0));
}
DRAW_FN(F_ActionFont)
{
    // The action sets font and alignment together; it cannot change one and leave the other
    // untouched.
    GR_Text_Set_Font(I(0));
    GR_Text_Set_Halign(I(1));
}
DRAW_FN(F_ActionFullscreen)
{
    // 1 asks for a window and 2 for full screen; any other value, such as 0, flips the present
    // mode.
    const int32_t mode = I(0);
    if (mode == 1)
        GR_Window_SetFullscreen(false);
    else if (mode == 2)
        GR_Window_SetFullscreen(true);
    else
        GR_Window_SetFullscreen(!GR_Window_GetFullscreen());
}
DRAW_FN(F_ActionSnapshot)
{
    Run_ScreenSave(Function_ArgText(argc, args, 0));
}
DRAW_FN(F_ActionEffect)
{
    // The last argument is turned round into a flag: 0 gives true and 1 gives false.
    Effect_Create(R(5) < 0.5, I(0), static_cast<float>(X(1)), static_cast<float>(Y(2)), I(3),
                  static_cast<int32_t>(C(4)));
}

// The number in each row must cover the highest argument index its handler reads:
// F_ActionDrawSprite reads up to index 3, hence 4.
const FunctionEntry kActionDrawFunctions[] = {
    {"action_draw_sprite", F_ActionDrawSprite, 4},
    {"action_draw_background", F_ActionDrawBackground, 4},
    {"action_draw_text", F_ActionDrawText, 3},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
    {"action_draw_line", F_ActionDrawLine, 4},
    {"action_draw_arrow", F_ActionDrawArrow, 5},
    {"action_draw_variable", F_ActionDrawVariable, 3},
    {"action_color", F_ActionColor, 1},
    {"action_font", F_ActionFont, 2},
    {"action_fullscreen", F_ActionFullscreen, 1},
    {"action_snapshot", F_ActionSnapshot, 1},
    {"action_effect", F_ActionEffect, 6},
};
} // namespace

void Function_ActionDraw_Register()
{
    Function_AddAll(kActionDrawFunctions);
}
