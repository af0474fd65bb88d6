// The first half of the graphics functions of game code: the display mode,
// the game window and its cursor, the mouse in window and room coordinates,
// screen saves and pixel reads, the draw colour, alpha and blend mode, colour
// building, the 2D primitives and paths, textures, and text. Each converts its
// arguments (coordinates in single precision, integers rounded from single
// precision, flags true from 0.5) and calls one back end.
#include "Files/Base/Base_Colour.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Font/Font.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_File.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Puts the script-facing graphics calls on top of the GR, Graphics, Display and Colour back ends.
// A handler pulls its arguments through the one-letter readers below, passes them on, and writes
// result when the call has an answer. Colour, alpha, font and an open primitive are not held here,
// so separate script calls build on state kept by the back ends. A few handlers leave the usual
// single-precision reading on purpose: make_color, display_reset and the texture of a primitive.
// The table near the end binds script names to handlers.
#define GFX_FN(fn)                                                                                           \
    void fn([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self, CInstance*,              \
            [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// ---- argument readers ----
double R(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgReal(argc, args, i);
}
// Coordinates, sizes, angles, alphas and fractions: single precision.
double F(int32_t argc, const ScriptValue* args, int32_t i)
{
    // The return type is double but the value has been through float, so 0.1 arrives as about
    // 0.10000000149. Callers that narrow it to float again lose nothing.
    return static_cast<float>(Function_ArgReal(argc, args, i));
}
// Integers (colours, modes, counts): single precision, then rounded.
int32_t I(int32_t argc, const ScriptValue* args, int32_t i)
{
    // Float holds whole numbers exactly up to 16777216, so each 24-bit colour survives. Beyond
    // that odd values shift: 16777217 arrives as 16777216.
    return ScriptValue_RoundToInt(static_cast<float>(Function_ArgReal(argc, args, i)));
}
// Goes through the signed reader, so -1 becomes 0xFFFFFFFF instead of being clamped to zero.
uint32_t C(int32_t argc, const ScriptValue* args, int32_t i)
{
    return static_cast<uint32_t>(I(argc, args, i));
}
// Negative values are false, unlike a plain test against zero: -1 gives false and 0.5 gives true.
bool B(int32_t argc, const ScriptValue* args, int32_t i)
{
    return static_cast<float>(Function_ArgReal(argc, args, i)) >= 0.5f;
}
// Callers that need a real string check the pointer for null themselves, as the caption and screen
// save code do.
const char* T(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgText(argc, args, i);
}

void Report(const char* text)
{
    Code_Error_Report(text, false);
}

// ---- display ----
GFX_FN(F_DisplayGetWidth)
{
    Function_SetReal(result, Display_GetWidth());
}
GFX_FN(F_DisplayGetHeight)
{
    Function_SetReal(result, Display_GetHeight());
}
GFX_FN(F_DisplayGetColordepth)
{
    Function_SetReal(result, Display_GetColourDepth());
}
GFX_FN(F_DisplayGetFrequency)
{
    Function_SetReal(result, Display_GetFrequency());
}
// A display change answers whether the mode changed and resets the device either way.
void DisplayChanged(ScriptValue* result, bool changed)
{
    Function_SetReal(result, changed ? 1 : 0);
    // The mode change has already run by now, since it was evaluated as the argument, so the
    // device is reset against the display as it then stands, also after a failed change.
    GR_D3D_Reset();
}
GFX_FN(F_DisplaySetSize)
{
    DisplayChanged(result, Display_SetSize(I(argc, args, 0), I(argc, args, 1)));
}
GFX_FN(F_DisplaySetColordepth)
{
    DisplayChanged(result, Display_SetColourDepth(I(argc, args, 0)));
}
GFX_FN(F_DisplaySetFrequency)
{
    DisplayChanged(result, Display_SetFrequency(I(argc, args, 0)));
}
GFX_FN(F_DisplaySetAll)
{
    // Script arguments 2 and 3 are handed over in swapped order. display_test_all does the same,
    // and the two must stay alike so that the mode tested is the mode set.
    DisplayChanged(result,
                   Display_SetMode(I(argc, args, 0), I(argc, args, 1), I(argc, args, 3), I(argc, args, 2)));
}
GFX_FN(F_DisplayTestAll)
{
    // Only asks: unlike the setters, this does not go through DisplayChanged, so the device is not
    // reset.
    bool ok = Display_TestMode(I(argc, args, 0), I(argc, args, 1), I(argc, args, 3), I(argc, args, 2));
    Function_SetReal(result, ok ? 1 : 0);
}
// display_reset(aa[, vsync]): a call without vsync leaves the vsync setting as it is.
GFX_FN(F_DisplayReset)
{
    // Truncated at full precision and cut to the low byte, so 4 stays 4 and 256 becomes 0.
    Graphics::SetMultisample(Function_TruncToInt(R(argc, args, 0)) & 0xFF);
    // The entry accepts a varying number of arguments, so argc decides whether vsync was given.
    // Truncation comes before the comparison: 0.9 turns vsync off, 1 turns it on.
    if (argc > 1) Graphics::SetVsync(Function_TruncToInt(R(argc, args, 1)) > 0 ? 1 : 0);
    // The reset is only requested through this flag, whereas the display_set functions reset the
    // device at once.
    GR_ResetRequest = 1;
    Function_SetReal(result, 0);
}
GFX_FN(F_DisplayMouseGetX)
{
    Function_SetReal(result, Display_GetMouseX());
}
GFX_FN(F_DisplayMouseGetY)
{
    Function_SetReal(result, Display_GetMouseY());
}
GFX_FN(F_DisplayMouseSet)
{
    Display_SetMouse(I(argc, args, 0), I(argc, args, 1));
}

// ---- window ----
GFX_FN(F_Nothing) {}
// Bound to window_get_visible, so the window always reports as visible. The entries bound to
// F_Nothing write no result at all.
GFX_FN(F_One)
{
    Function_SetReal(result, 1);
}
GFX_FN(F_WindowSetFullscreen)
{
    // Any value that rounds to something other than zero switches to full screen, so -1 does too,
    // though the flag reader would call it false.
    GR_Window_SetFullscreen(I(argc, args, 0) != 0);
}
GFX_FN(F_WindowGetFullscreen)
{
    Function_SetReal(result, GR_Window_GetFullscreen() ? 1 : 0);
}
GFX_FN(F_WindowSetCaption)
{
    // A null text becomes an empty caption, so the window code receives a valid string.
    GR_Window_SetCaption(T(argc, args, 0) ? T(argc, args, 0) : "");
}
GFX_FN(F_WindowGetCaption)
{
    ScriptValue_SetString(result, GR_Window_GetCaption());
}
GFX_FN(F_WindowSetCursor)
{
    int32_t kind = I(argc, args, 0);
    GR_Window_SetCursor(kind);
    // The game option follows the cursor: kind -1 records it as hidden, and every other kind, 0
    // included, as shown. Both must change together or the option would disagree with the window.
    g_GameOptions.showCursor = kind != -1 ? 1 : 0;
}
GFX_FN(F_WindowGetCursor)
{
    Function_SetReal(result, GR_Window_GetCursor());
}
GFX_FN(F_WindowSetColor)
{
    GR_Window_SetColor(C(argc, args, 0));
}
GFX_FN(F_WindowGetColor)
{
    Function_SetReal(result, GR_Window_GetColor());
}
GFX_FN(F_WindowSetPosition)
{
    GR_Window_SetPosition(I(argc, args, 0), I(argc, args, 1));
}
GFX_FN(F_WindowSetSize)
{
    GR_Window_RequestSize(I(argc, args, 0), I(argc, args, 1));
}
GFX_FN(F_WindowSetRectangle)
{
    GR_Window_SetRectangle(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2), I(argc, args, 3));
}
GFX_FN(F_WindowCenter)
{
    GR_Window_Center();
}
GFX_FN(F_WindowGetX)
{
    Function_SetReal(result, GR_Window_GetX());
}
GFX_FN(F_WindowGetY)
{
    Function_SetReal(result, GR_Window_GetY());
}
GFX_FN(F_WindowGetWidth)
{
    Function_SetReal(result, GR_Window_GetWidth());
}
GFX_FN(F_WindowGetHeight)
{
    Function_SetReal(result, GR_Window_GetHeight());
}
GFX_FN(F_WindowMouseGetX)
{
    Function_SetReal(result, GR_Window_MouseGetX());
}
GFX_FN(F_WindowMouseGetY)
{
    Function_SetReal(result, GR_Window_MouseGetY());
}
GFX_FN(F_WindowMouseSet)
{
    GR_Window_MouseSet(I(argc, args, 0), I(argc, args, 1));
}
GFX_FN(F_WindowViewMouseGetX)
{
    Function_SetReal(result, GR_View_MouseGetX(I(argc, args, 0)));
}
GFX_FN(F_WindowViewMouseGetY)
{
    Function_SetReal(result, GR_View_MouseGetY(I(argc, args, 0)));
}
GFX_FN(F_WindowViewsMouseGetX)
{
    // Takes no view number, unlike window_view_mouse_get_x, and answers in room coordinates.
    Function_SetReal(result, GR_Mouse_GetRoomX(0));
}
GFX_FN(F_WindowViewsMouseGetY)
{
    Function_SetReal(result, GR_Mouse_GetRoomY(0));
}

// ---- screen ----
// The region of the game-size screen written as a 24-bit BMP into the save area.
void SaveScreen(const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Null and empty names are rejected alike, before any pixels are read.
    if (!name || !*name)
    {
        Report("Trying to save screen to empty image file name.");
        return;
    }
    int32_t screenW = GR_Window_GetPrefWidth(), screenH = GR_Window_GetPrefHeight();
    // The back buffer may be smaller than the game; the region must fit both.
    if (D3D::Device* d = Graphics_GetDevice())
        if (D3D::Surface* bb = d->GetBackBuffer())
        {
            // The back buffer's size must be read before Release gives up the reference obtained
            // just above.
            screenW = std::min(screenW, bb->width);
            screenH = std::min(screenH, bb->height);
            bb->Release();
        }
    if (w <= 0 || h <= 0) return; // an empty region stays empty; the sums below cannot overflow
    // The part left of the screen is cut off by adding the negative x to the width before x is
    // zeroed: x = -10 with w = 50 becomes x = 0 with w = 40. In the other order the width would
    // keep its full 50.
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    // Cuts the right edge. On a screen 640 wide, x = 600 with w = 100 leaves 40, while x = 700
    // leaves -60, which the test below turns away.
    w = std::min(w, screenW - x);
    h = std::min(h, screenH - y);
    // Checked again because clipping can empty a region that was valid on entry.
    if (w <= 0 || h <= 0) return;
    // The returned buffer belongs to this function, which frees it once the BMP has been encoded
    // from it. Null ends the save without writing a file.
    uint32_t* pixels = Graphics::ReadBackBuffer(screenW, screenH, x, y, w, h);
    if (!pixels) return;
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(pixels, w, h, &size);
    VL_FREE(pixels);
    // A failed encoding gives null and writes nothing.
    if (bmp) LoadSave_WriteFile(name, bmp, size);
    VL_FREE(bmp);
}
GFX_FN(F_ScreenSave)
{
    // Asks for the full game size and relies on SaveScreen to shrink it to the back buffer.
    SaveScreen(T(argc, args, 0), 0, 0, GR_Window_GetPrefWidth(), GR_Window_GetPrefHeight());
    // The result is 0 whether or not a file was written, so a script cannot read success from it.
    Function_SetReal(result, 0);
}
GFX_FN(F_ScreenSavePart)
{
    SaveScreen(T(argc, args, 0), I(argc, args, 1), I(argc, args, 2), I(argc, args, 3), I(argc, args, 4));
    Function_SetReal(result, 0);
}
GFX_FN(F_DrawGetpixel)
{
    int32_t wx = 0, wy = 0;
    // The script gives room coordinates, and the current view decides which window pixel they fall
    // on. The same point can therefore read a different pixel while another view is being drawn.
    GR_View_RoomToWindow(Run_CurrentView, F(argc, args, 0), F(argc, args, 1), &wx, &wy);
    uint32_t p = GR_D3D_Get_Pixel(wx, wy); // 0x00RRGGBB
    // Script colours keep red in the low byte, so red and blue trade places and green stays:
    // 0x00FF8040 becomes 0x4080FF.
    Function_SetReal(result, (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16);
}

// ---- colours and the drawing state ----
GFX_FN(F_DrawSetColor)
{
    GR_Set_Color(C(argc, args, 0));
}
GFX_FN(F_DrawSetAlpha)
{
    GR_Set_Alpha(F(argc, args, 0));
}
GFX_FN(F_DrawGetColor)
{
    // The mask drops the top byte, so the script sees only the 24 colour bits.
    Function_SetReal(result, GR_Get_Color() & 0xFFFFFFu);
}
GFX_FN(F_DrawGetAlpha)
{
    Function_SetReal(result, GR_Get_Alpha());
}
// Each part truncated toward zero and not masked, so a red of 256 runs into green.
GFX_FN(F_MakeColor)
{
    // The parts are held in 64 bits so that large arguments cannot overflow the sum, which is cut
    // to 32 bits only at the end.
    int64_t r = Function_TruncToInt(R(argc, args, 0)), g = Function_TruncToInt(R(argc, args, 1)),
            b = Function_TruncToInt(R(argc, args, 2));
    // Blue ends up highest and red lowest: (255, 128, 64) gives 64 * 65536 + 128 * 256 + 255 =
    // 4227327.
    Function_SetReal(result, static_cast<int32_t>(static_cast<uint32_t>((b * 256 + g) * 256 + r)));
}
GFX_FN(F_MakeColorHsv)
{
    uint8_t hsv[3];
    Colour_Set(hsv, I(argc, args, 0), I(argc, args, 1), I(argc, args, 2));
    Function_SetReal(result, Colour_FromHSV(hsv));
}
GFX_FN(F_ColorGetRed)
{
    // Red is the lowest byte: 4227327 % 256 = 255.
    Function_SetReal(result, I(argc, args, 0) % 256);
}
GFX_FN(F_ColorGetGreen)
{
    // Dropping the red byte first leaves green lowest: 4227327 / 256 = 16512, and 16512 % 256 =
    // 128.
    Function_SetReal(result, I(argc, args, 0) / 256 % 256);
}
GFX_FN(F_ColorGetBlue)
{
    // Dividing by 65536 removes red and green together: 4227327 / 65536 = 64.
    Function_SetReal(result, I(argc, args, 0) / 65536 % 256);
}
// Converts the whole colour on each call and picks one byte: 0 for hue, 1 for saturation, 2 for
// value. Being bytes, the parts lie between 0 and 255.
void HsvPart(ScriptValue* result, int32_t argc, const ScriptValue* args, int32_t part)
{
    uint8_t hsv[3];
    Colour_GetHSV(I(argc, args, 0), hsv);
    Function_SetReal(result, hsv[part]);
}
GFX_FN(F_ColorGetHue)
{
    HsvPart(result, argc, args, 0);
}
GFX_FN(F_ColorGetSaturation)
{
    HsvPart(result, argc, args, 1);
}
GFX_FN(F_ColorGetValue)
{
    HsvPart(result, argc, args, 2);
}
GFX_FN(F_MergeColor)
{
    Function_SetReal(result,
                     Colour_Merge(I(argc, args, 0), I(argc, args, 1), static_cast<float>(F(argc, args, 2))));
}
GFX_FN(F_DrawSetBlendMode)
{
    GR_Set_Blend_Mode(I(argc, args, 0));
}
GFX_FN(F_DrawSetBlendModeExt)
{
    GR_Set_Blend_Mode_Ext(I(argc, args, 0), I(argc, args, 1));
}
GFX_FN(F_DrawClear)
{
    // Forces the top byte to full alpha, so the clear is opaque whatever the script put there.
    // draw_clear_alpha passes its alpha separately instead.
    GR_Clear(C(argc, args, 0) | 0xFF000000u);
}
GFX_FN(F_DrawClearAlpha)
{
    GR_Clear_Alpha(C(argc, args, 0), F(argc, args, 1));
}

// ---- primitives ----
#define A(i) F(argc, args, i)
// A(i) expands to the single-precision reader and expects argc and args in scope, so it works only
// inside handler bodies. It is undefined again after the text functions.
GFX_FN(F_DrawPoint)
{
    GR_Draw_Point(A(0), A(1));
}
GFX_FN(F_DrawPointColor)
{
    GR_Draw_Point_Color(A(0), A(1), C(argc, args, 2));
}
GFX_FN(F_DrawLine)
{
    GR_Draw_Line(A(0), A(1), A(2), A(3));
}
GFX_FN(F_DrawLineColor)
{
    GR_Draw_Line_Color(A(0), A(1), A(2), A(3), C(argc, args, 4), C(argc, args, 5));
}
GFX_FN(F_DrawLineWidth)
{
    GR_Draw_Line_Width(A(0), A(1), A(2), A(3), A(4));
}
GFX_FN(F_DrawLineWidthColor)
{
    GR_Draw_Line_Width_Color(A(0), A(1), A(2), A(3), A(4), C(argc, args, 5), C(argc, args, 6));
}
GFX_FN(F_DrawRectangle)
{
    GR_Draw_Rectangle(A(0), A(1), A(2), A(3), B(argc, args, 4));
}
GFX_FN(F_DrawRectangleColor)
{
    GR_Draw_Rectangle_Color(A(0), A(1), A(2), A(3), C(argc, args, 4), C(argc, args, 5), C(argc, args, 6),
                            C(argc, args, 7), B(argc, args, 8));
}
GFX_FN(F_DrawRoundrect)
{
    // The script has no say in the corner size; it is fixed at 10 by 10 here and must match the
    // coloured version for both to give the same outline.
    GR_Draw_RoundRect(A(0), A(1), A(2), A(3), 10, 10, B(argc, args, 4));
}
GFX_FN(F_DrawRoundrectColor)
{
    GR_Draw_RoundRect_Color(A(0), A(1), A(2), A(3), 10, 10, C(argc, args, 4), C(argc, args, 5),
                            B(argc, args, 6));
}
GFX_FN(F_DrawTriangle)
{
    GR_Draw_Triangle(A(0), A(1), A(2), A(3), A(4), A(5), B(argc, args, 6));
}
GFX_FN(F_DrawTriangleColor)
{
    GR_Draw_Triangle_Color(A(0), A(1), A(2), A(3), A(4), A(5), C(argc, args, 6), C(argc, args, 7),
                           C(argc, args, 8), B(argc, args, 9));
}
GFX_FN(F_DrawCircle)
{
    GR_Draw_Circle(A(0), A(1), A(2), B(argc, args, 3));
}
GFX_FN(F_DrawCircleColor)
{
    GR_Draw_Circle_Color(A(0), A(1), A(2), C(argc, args, 3), C(argc, args, 4), B(argc, args, 5));
}
GFX_FN(F_DrawEllipse)
{
    GR_Draw_Ellipse(A(0), A(1), A(2), A(3), B(argc, args, 4));
}
GFX_FN(F_DrawEllipseColor)
{
    GR_Draw_Ellipse_Color(A(0), A(1), A(2), A(3), C(argc, args, 4), C(argc, args, 5), B(argc, args, 6));
}
GFX_FN(F_DrawArrow)
{
    GR_Draw_Arrow(A(0), A(1), A(2), A(3), A(4));
}
GFX_FN(F_DrawButton)
{
    GR_Draw_Button(A(0), A(1), A(2), A(3), B(argc, args, 4));
}
GFX_FN(F_DrawHealthbar)
{
    uint32_t minC = C(argc, args, 6), maxC = C(argc, args, 7);
    // The script supplies only the two end colours, and the middle one is their even blend. The
    // casts only change signedness, so the colour bits stay as they were.
    uint32_t mid = static_cast<uint32_t>(Colour_Merge(int32_t(minC), int32_t(maxC), 0.5f));
    GR_Draw_Healthbar(A(0), A(1), A(2), A(3), A(4), C(argc, args, 5), minC, mid, maxC, I(argc, args, 8),
                      B(argc, args, 9), B(argc, args, 10));
}
GFX_FN(F_DrawPath)
{
    int32_t path = I(argc, args, 0);
    // Path_Data is dereferenced directly below, so the index has to be checked first.
    if (!Path_Exists(path))
    {
        Report("Trying to drawn non-existing path.");
        return;
    }
    // With the flag set the path is drawn without an offset and arguments 1 and 2 are ignored.
    // Otherwise they are passed on as the position.
    if (B(argc, args, 3))
        Path_Data(path)->Draw(0, 0, true);
    else
        Path_Data(path)->Draw(static_cast<float>(A(1)), static_cast<float>(A(2)), false);
}
GFX_FN(F_DrawSetCirclePrecision)
{
    GR_Circle_Precision(I(argc, args, 0));
}
// A primitive spans several script calls: begin, then the vertices, then end. No handle is passed
// between them, so the back end holds the open primitive and the order of calls matters.
GFX_FN(F_DrawPrimitiveBegin)
{
    // The -1 stands for no texture.
    GR_Primitive_Begin(I(argc, args, 0), -1);
}
// The texture is rounded at full precision, so a texture-page handle survives.
GFX_FN(F_DrawPrimitiveBeginTexture)
{
    // Read without the float step, which would turn a handle of 16777217 into 16777216 and so name
    // a different texture.
    GR_Primitive_Begin(I(argc, args, 0), Function_ArgInt(argc, args, 1));
}
GFX_FN(F_DrawPrimitiveEnd)
{
    GR_Primitive_End();
}
GFX_FN(F_DrawVertex)
{
    GR_Primitive_Vertex(A(0), A(1));
}
GFX_FN(F_DrawVertexColor)
{
    // The colour carries no alpha of its own here; alpha follows as a separate fraction in
    // argument 3.
    GR_Primitive_Vertex_Color(A(0), A(1), C(argc, args, 2), A(3));
}
GFX_FN(F_DrawVertexTexture)
{
    GR_Primitive_Vertex_Texture(A(0), A(1), A(2), A(3));
}
GFX_FN(F_DrawVertexTextureColor)
{
    // Position comes first, then the texture coordinates, which pushes colour to index 4 and alpha
    // to 5.
    GR_Primitive_Vertex_Texture_Color(A(0), A(1), A(2), A(3), C(argc, args, 4), A(5));
}

// ---- textures ----
GFX_FN(F_SpriteGetTexture)
{
    int32_t sprite = I(argc, args, 0);
    // On an unknown sprite the error is reported and result is left unwritten. The check must come
    // before Sprite_Data is dereferenced.
    if (!Sprite_Exists(sprite))
    {
        Report("Trying to get texture from non-existing sprite.");
        return;
    }
    int32_t sub = I(argc, args, 1);
    // Without a calling instance a negative subimage is the first.
    if (sub < 0) sub = self ? static_cast<int32_t>(std::floor(self->image_index)) : 0;
    Function_SetReal(result, Sprite_Data(sprite)->GetTexture(sub));
}
GFX_FN(F_BackgroundGetTexture)
{
    int32_t back = I(argc, args, 0);
    // Same order as for sprites: check, report and leave before Background_Data is dereferenced.
    if (!Background_Exists(back))
    {
        Report("Trying to get texture from non-existing background.");
        return;
    }
    Function_SetReal(result, Background_Data(back)->GetTexture());
}
GFX_FN(F_TextureExists)
{
    Function_SetReal(result, GR_Texture_Exists(I(argc, args, 0)) ? 1 : 0);
}
GFX_FN(F_TextureSetInterpolation)
{
    GR_Texture_Set_Interpolation(B(argc, args, 0));
}
GFX_FN(F_TextureSetBlending)
{
    GR_Texture_Set_Blending(B(argc, args, 0));
}
GFX_FN(F_TextureSetRepeat)
{
    GR_Texture_Set_Repeat(B(argc, args, 0));
}
GFX_FN(F_TextureGetWidth)
{
    Function_SetReal(result, GR_Texture_Get_Width(I(argc, args, 0)));
}
GFX_FN(F_TextureGetHeight)
{
    Function_SetReal(result, GR_Texture_Get_Height(I(argc, args, 0)));
}
GFX_FN(F_TexturePreload)
{
    GR_Texture_Preload(I(argc, args, 0));
}
GFX_FN(F_TextureSetPriority)
{
    GR_Texture_Set_Priority(I(argc, args, 0), C(argc, args, 1));
}

// ---- text ----
#define TEXT(i)                                                                                              \
    char textBuffer[1024];                                                                                   \
    const char* text = Function_ValueToText(Function_Arg(argc, args, i), textBuffer)

GFX_FN(F_DrawSetFont)
{
    GR_Text_Set_Font(I(argc, args, 0));
}
GFX_FN(F_DrawSetHalign)
{
    GR_Text_Set_Halign(I(argc, args, 0));
}
GFX_FN(F_DrawSetValign)
{
    GR_Text_Set_Valign(I(argc, args, 0));
}
GFX_FN(F_StringWidth)
{
    // Measuring reads the argument as text directly, while the drawing functions format numbers
    // through TEXT. The -1 passes no line width, which string_width_ext takes from the script.
    Function_SetReal(result, GR_Text_Width(T(argc, args, 0), -1));
}
GFX_FN(F_StringHeight)
{
    Function_SetReal(result, GR_Text_Height(T(argc, args, 0), -1, -1));
}
GFX_FN(F_StringWidthExt)
{
    // Argument 1, the line separation, is skipped because it affects only the height;
    // string_height_ext uses both it and the width.
    Function_SetReal(result, GR_Text_Width(T(argc, args, 0), I(argc, args, 2)));
}
GFX_FN(F_StringHeightExt)
{
    Function_SetReal(result, GR_Text_Height(T(argc, args, 0), I(argc, args, 1), I(argc, args, 2)));
}
GFX_FN(F_DrawText)
{
    // TEXT declares two locals, so it can appear once per body and must stand as its own
    // statement. The text may point into textBuffer and is valid only until the handler returns.
    TEXT(2);
    // The two -1 values take the places where draw_text_ext passes the script's separation and
    // line width.
    GR_Text_Draw(A(0), A(1), text, -1, -1);
}
GFX_FN(F_DrawTextExt)
{
    TEXT(2);
    GR_Text_Draw(A(0), A(1), text, I(argc, args, 3), I(argc, args, 4));
}
GFX_FN(F_DrawTextTransformed)
{
    TEXT(2);
    // Arguments 3 and 4 are the scales and 5 the angle; separation and width stay at -1.
    GR_Text_Draw_Transformed(A(0), A(1), text, -1, -1, A(3), A(4), A(5));
}
GFX_FN(F_DrawTextExtTransformed)
{
    TEXT(2);
    GR_Text_Draw_Transformed(A(0), A(1), text, I(argc, args, 3), I(argc, args, 4), A(5), A(6), A(7));
}
GFX_FN(F_DrawTextColor)
{
    TEXT(2);
    // Four colours come before the alpha, which is therefore the last argument, as in the other
    // coloured text functions.
    GR_Text_Draw_Color(A(0), A(1), text, -1, -1, C(argc, args, 3), C(argc, args, 4), C(argc, args, 5),
                       C(argc, args, 6), A(7));
}
GFX_FN(F_DrawTextExtColor)
{
    TEXT(2);
    // Separation and width take indices 3 and 4, so the colours start at 5 instead of 3. Mixing up
    // the two layouts would read a width as a colour.
    GR_Text_Draw_Color(A(0), A(1), text, I(argc, args, 3), I(argc, args, 4), C(argc, args, 5),
                       C(argc, args, 6), C(argc, args, 7), C(argc, args, 8), A(9));
}
GFX_FN(F_DrawTextTransformedColor)
{
    TEXT(2);
    GR_Text_Draw_Transformed_Color(A(0), A(1), text, -1, -1, A(3), A(4), A(5), C(argc, args, 6),
                                   C(argc, args, 7), C(argc, args, 8), C(argc, args, 9), A(10));
}
GFX_FN(F_DrawTextExtTransformedColor)
{
    TEXT(2);
    // The longest layout: separation and width at 3 and 4, scales and angle at 5 to 7, colours at
    // 8 to 11 and alpha at 12, which makes the 13 arguments in the table.
    GR_Text_Draw_Transformed_Color(A(0), A(1), text, I(argc, args, 3), I(argc, args, 4), A(5), A(6), A(7),
                                   C(argc, args, 8), C(argc, args, 9), C(argc, args, 10), C(argc, args, 11),
                                   A(12));
}
#undef A
#undef TEXT

// Binds each script name to a handler and an argument count, with -1 for a varying count. Counts
// must cover the highest index a handler reads. One handler may serve several names, as
// F_MakeColor does, and F_Nothing lets scripts call window settings that have no effect here.
const FunctionEntry kGraphicsFunctions[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_colordepth", F_DisplayGetColordepth, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_Nothing, 0},
    {"display_set_size", F_DisplaySetSize, 2},
    {"display_set_colordepth", F_DisplaySetColordepth, 1},
    {"display_set_frequency", F_DisplaySetFrequency, 1},
    {"display_set_all", F_DisplaySetAll, 4},
    {"display_test_all", F_DisplayTestAll, 4},
    // Older games pass the anti-aliasing only, newer ones vsync as well.
    {"display_reset", F_DisplayReset, -1},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"window_set_visible", F_Nothing, 1},
    {"window_get_visible", F_One, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showborder", F_Nothing, 1},
    {"window_get_showborder", F_Nothing, 0},
    {"window_set_showicons", F_Nothing, 1},
    {"window_get_showicons", F_Nothing, 0},
    {"window_set_stayontop", F_Nothing, 1},
    {"window_get_stayontop", F_Nothing, 0},
    {"window_set_sizeable", F_Nothing, 1},
    {"window_get_sizeable", F_Nothing, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColor, 1},
    {"window_get_color", F_WindowGetColor, 0},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_default", F_Nothing, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_Nothing, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_Nothing, 2},
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_getpixel", F_DrawGetpixel, 2},
    {"draw_set_color", F_DrawSetColor, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColor, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color", F_MakeColor, 3},
    {"make_color_rgb", F_MakeColor, 3},
    {"make_color_hsv", F_MakeColorHsv, 3},
    {"color_get_red", F_ColorGetRed, 1},
    {"color_get_green", F_ColorGetGreen, 1},
    {"color_get_blue", F_ColorGetBlue, 1},
    {"color_get_hue", F_ColorGetHue, 1},
    {"color_get_saturation", F_ColorGetSaturation, 1},
    {"color_get_value", F_ColorGetValue, 1},
    {"merge_color", F_MergeColor, 3},
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundrect, 5},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_point_color", F_DrawPointColor, 3},
    {"draw_line_color", F_DrawLineColor, 6},
    {"draw_line_width_color", F_DrawLineWidthColor, 7},
    {"draw_rectangle_color", F_DrawRectangleColor, 9},
    {"draw_roundrect_color", F_DrawRoundrectColor, 7},
    {"draw_triangle_color", F_DrawTriangleColor, 10},
    {"draw_circle_color", F_DrawCircleColor, 6},
    {"draw_ellipse_color", F_DrawEllipseColor, 7},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColor, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColor, 6},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"background_get_texture", F_BackgroundGetTexture, 1},
    {"texture_exists", F_TextureExists, 1},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1},
    {"texture_set_blending", F_TextureSetBlending, 1},
    {"texture_set_repeat", F_TextureSetRepeat, 1},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_set_halign", F_DrawSetHalign, 1},
    {"draw_set_valign", F_DrawSetValign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColor, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColor, 11},
    {"draw_text_ext_color", F_DrawTextExtColor, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColor, 13},
};
} // namespace

// Gives the text of a value for drawing. A string is returned as its own pointer without copying,
// so it lives only as long as the value; a number is written into the caller's buffer. Taking the
// buffer by reference fixes its size, so sizeof yields 1024 and not the size of a pointer.
const char* Function_ValueToText(const ScriptValue* v, char (&buffer)[1024])
{
    if (v->kind == VALUE_STRING) return v->string ? v->string : "";
    // Narrowing comes first, so the digits shown are those of the float: 16777217 prints as
    // 16777216.
    float f = static_cast<float>(v->real);
    // Whole numbers print without decimals, others with two: 3.0 gives 3 and 3.14159 gives 3.14.
    // The range test protects the cast to int32_t, so 5000000000 takes the other branch and prints
    // as 5000000000.00, and NaN fails the test and goes there too.
    if (std::fabs(f) < 2147483648.0f && f == std::nearbyint(f))
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int32_t>(f));
    else
        std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(f));
    return buffer;
}

// The handlers have internal linkage, so scripts reach them only once this has added the table.
void Function_Graphics_Init()
{
    Function_AddAll(kGraphicsFunctions);
}
