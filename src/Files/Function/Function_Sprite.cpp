// Sprites and backgrounds drawn by game code in every form: plain, scaled and
// rotated, on four corners, stretched, a part, the general form and tiled over
// the room. The sprite or background is checked first; one that does not exist
// draws nothing after the report. Every answer is 0.
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cmath>

namespace
{
// Names self, unlike the second instance parameter, because draw_self and the frame fallback of
// CheckedSprite need the calling instance. The handlers that leave it or the arguments unused
// compile without warnings.
#define DRAW_FN(fn)                                                                                          \
    void fn([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self, CInstance*,              \
            [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// The blend colour passed by the forms that take no colour argument. Being white, it leaves the
// picture's own colours as they are.
constexpr uint32_t kWhite = 0xFFFFFF;

// Short names for the two converters, since a general draw call makes more than a dozen
// conversions.
constexpr auto F = Function_ArgFloat;
constexpr auto Colour = Function_ArgColour;
// The forms without an alpha argument draw in the draw alpha.
float DrawAlpha()
{
    return static_cast<float>(GR_Get_Alpha());
}

// The floor of a real taken as a float, as a frame number (0 for what no int holds).
int32_t FloorFrame(float v)
{
    // The floor must be taken before the truncation. A frame of -0.5 becomes -1 this way, while
    // truncation alone would give 0; 2.9 becomes 2 either way.
    return Function_TruncToInt(std::floor(static_cast<double>(v)));
}

// The sprite of argument 0 (truncated toward zero) and the frame of argument 1:
// its floor, or for a negative one the caller's image_index. Null after the
// report when the sprite does not exist.
const CSprite* CheckedSprite(CInstance* self, int32_t argc, const ScriptValue* args, int32_t* frame)
{
    // Truncation makes 3.7 sprite 3. CheckedBackground rounds instead, so the same 3.7 names
    // background 4 there.
    int32_t index = Function_TruncToInt(Function_ArgReal(argc, args, 0));
    // Tested as a real before any rounding, so even -0.5 counts as negative and selects the
    // caller's image_index.
    float sub = F(argc, args, 1);
    // Code outside any instance has no image_index: it draws frame 0.
    if (sub < 0) sub = self ? self->image_index : 0.0f;
    *frame = FloorFrame(sub);
    // The frame has already been written by now, so it is set even when null is returned. Callers
    // must still test the pointer before drawing.
    if (!Sprite_Exists(index))
    {
        Code_Error_Report("Trying to draw non-existing sprite.", false);
        return nullptr;
    }
    return Sprite_Data(index);
}

// The background of argument 0 (rounded); null after the report when it does not exist.
const CBackground* CheckedBackground(int32_t argc, const ScriptValue* args)
{
    // No frame is read here because backgrounds have none. Every later argument therefore sits one
    // place lower than in the matching sprite function: alpha is argument 8 of draw_sprite_ext but
    // 7 of draw_background_ext.
    int32_t index = Function_ArgInt(argc, args, 0);
    if (!Background_Exists(index))
    {
        Code_Error_Report("Trying to draw non-existing background.", false);
        return nullptr;
    }
    return Background_Data(index);
}

// ---- sprites ----
DRAW_FN(F_DrawSelf)
{
    // The self test comes first because code outside any instance has none. That case and an
    // instance without a valid sprite end in the same report.
    const CSprite* s = self && Sprite_Exists(self->sprite_index) ? Sprite_Data(self->sprite_index) : nullptr;
    if (!s)
    {
        Code_Error_Report("Trying to draw non-existing sprite.", false);
        return;
    }
    // Everything comes from the instance and no script argument is read. The frame is only
    // floored: a negative image_index goes on as a negative frame, since there is no other value
    // to fall back to.
    s->DrawExt(FloorFrame(self->image_index), self->x, self->y, self->image_xscale, self->image_yscale,
               self->image_angle, static_cast<uint32_t>(self->image_blend), self->image_alpha);
}

DRAW_FN(F_DrawSprite)
{
    int32_t frame = 0;
    if (const CSprite* s = CheckedSprite(self, argc, args, &frame))
        s->Draw(frame, F(argc, args, 2), F(argc, args, 3));
}

// Arguments 4 to 8 are x scale, y scale, angle, colour and alpha, the same order in which
// draw_self reads them from the instance.
DRAW_FN(F_DrawSpriteExt)
{
    int32_t frame = 0;
    if (const CSprite* s = CheckedSprite(self, argc, args, &frame))
        s->DrawExt(frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                   F(argc, args, 6), Colour(argc, args, 7), F(argc, args, 8));
}

DRAW_FN(F_DrawSpritePos)
{
    // Both truncated; a negative frame wraps through the frame count.
    int32_t index = Function_TruncToInt(Function_ArgReal(argc, args, 0));
    // Does its own check instead of calling CheckedSprite, because that would replace a negative
    // frame with the caller's image_index. Here -2 reaches DrawPos as -2, and -0.5 is cut to frame
    // 0.
    if (!Sprite_Exists(index))
    {
        Code_Error_Report("Trying to draw non-existing sprite.", false);
        return;
    }
    // Arguments 2 to 9 are the four corners as x and y pairs, followed by one more value in
    // argument 10.
    Sprite_Data(index)->DrawPos(Function_TruncToInt(Function_ArgReal(argc, args, 1)), F(argc, args, 2),
                                F(argc, args, 3), F(argc, args, 4), F(argc, args, 5), F(argc, args, 6),
                                F(argc, args, 7), F(argc, args, 8), F(argc, args, 9), F(argc, args, 10));
}

// Arguments 4 and 5 are the size to fill, not scale factors. The colour and alpha that the
// extended form takes from the script are fixed here to white and the draw alpha.
DRAW_FN(F_DrawSpriteStretched)
{
    int32_t frame = 0;
    if (const CSprite* s = CheckedSprite(self, argc, args, &frame))
        s->DrawStretched(frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                         kWhite, DrawAlpha());
}

DRAW_FN(F_DrawSpriteStretchedExt)
{
    int32_t frame = 0;
    if (const CSprite* s = CheckedSprite(self, argc, args, &frame))
        s->DrawStretched(frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                         Colour(argc, args, 6), F(argc, args, 7));
}

// The source rectangle comes first, as left, top, width and height in arguments 2 to 5, and the
// place to draw it follows in 6 and 7. The two literal ones are the scales, which the extended
// form reads from 8 and 9.
DRAW_FN(F_DrawSpritePart)
{
    int32_t frame = 0;
    if (const CSprite* s = CheckedSprite(self, argc, args, &frame))
        s->DrawPart(frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                    F(argc, args, 6), F(argc, args, 7), 1, 1, kWhite, DrawAlpha());
}

DRAW_FN(F_DrawSpritePartExt)
{
    int32_t frame = 0;
    if (const CSprite* s = CheckedSprite(self, argc, args, &frame))
        s->DrawPart(frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                    F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), F(argc, args, 9),
                    Colour(argc, args, 10), F(argc, args, 11));
}

// Combines a part, scales and a rotation with four colours, one for each corner, in arguments 11
// to 14. Alpha comes last, in 15.
DRAW_FN(F_DrawSpriteGeneral)
{
    int32_t frame = 0;
    if (const CSprite* s = CheckedSprite(self, argc, args, &frame))
        s->DrawGeneral(frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                       F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), F(argc, args, 9),
                       F(argc, args, 10), Colour(argc, args, 11), Colour(argc, args, 12),
                       Colour(argc, args, 13), Colour(argc, args, 14), F(argc, args, 15));
}

DRAW_FN(F_DrawSpriteTiled)
{
    int32_t frame = 0;
    const CSprite* s = CheckedSprite(self, argc, args, &frame);
    if (!s) return;
    float w = 0, h = 0;
    // The area is fetched at each call, so tiling follows the current room. The check above has
    // already left for a missing sprite.
    Function_TiledArea(&w, &h);
    // The two flags switch tiling on in both directions, and the last four numbers before the
    // colour are the area to cover, starting at 0, 0. Arguments 2 and 3 only shift the pattern
    // inside it.
    s->DrawTiled(frame, F(argc, args, 2), F(argc, args, 3), 1, 1, true, true, 0, 0, w, h, kWhite,
                 DrawAlpha());
}

DRAW_FN(F_DrawSpriteTiledExt)
{
    int32_t frame = 0;
    const CSprite* s = CheckedSprite(self, argc, args, &frame);
    if (!s) return;
    float w = 0, h = 0;
    Function_TiledArea(&w, &h);
    // Arguments 4 and 5 scale each tile; the area to cover stays the same, so smaller tiles mean
    // more of them.
    s->DrawTiled(frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5), true, true, 0,
                 0, w, h, Colour(argc, args, 6), F(argc, args, 7));
}

// ---- backgrounds ----
DRAW_FN(F_DrawBackground)
{
    if (const CBackground* b = CheckedBackground(argc, args)) b->Draw(F(argc, args, 1), F(argc, args, 2));
}

DRAW_FN(F_DrawBackgroundExt)
{
    if (const CBackground* b = CheckedBackground(argc, args))
        b->DrawExt(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                   Colour(argc, args, 6), F(argc, args, 7));
}

DRAW_FN(F_DrawBackgroundStretched)
{
    if (const CBackground* b = CheckedBackground(argc, args))
        b->DrawStretched(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), kWhite,
                         DrawAlpha());
}

DRAW_FN(F_DrawBackgroundStretchedExt)
{
    if (const CBackground* b = CheckedBackground(argc, args))
        b->DrawStretched(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                         Colour(argc, args, 5), F(argc, args, 6));
}

DRAW_FN(F_DrawBackgroundPart)
{
    // Arguments 1 to 4 are the source rectangle and 5 and 6 the position, again one lower than in
    // draw_sprite_part.
    if (const CBackground* b = CheckedBackground(argc, args))
        b->DrawPart(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                    F(argc, args, 6), 1, 1, kWhite, DrawAlpha());
}

DRAW_FN(F_DrawBackgroundPartExt)
{
    if (const CBackground* b = CheckedBackground(argc, args))
        b->DrawPart(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                    F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), Colour(argc, args, 9),
                    F(argc, args, 10));
}

DRAW_FN(F_DrawBackgroundGeneral)
{
    // The scales are arguments 7 and 8 and the angle is 9. The four corner colours follow in 10 to
    // 13, then alpha in 14.
    if (const CBackground* b = CheckedBackground(argc, args))
        b->DrawGeneral(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                       F(argc, args, 5), F(argc, args, 6), F(argc, args, 7), F(argc, args, 8),
                       F(argc, args, 9), Colour(argc, args, 10), Colour(argc, args, 11),
                       Colour(argc, args, 12), Colour(argc, args, 13), F(argc, args, 14));
}

DRAW_FN(F_DrawBackgroundTiled)
{
    const CBackground* b = CheckedBackground(argc, args);
    if (!b) return;
    float w = 0, h = 0;
    Function_TiledArea(&w, &h);
    // The same area and flags as for tiled sprites, so a background and a sprite tiled in one
    // frame cover the same region.
    b->DrawTiled(F(argc, args, 1), F(argc, args, 2), 1, 1, true, true, 0, 0, w, h, kWhite, DrawAlpha());
}

DRAW_FN(F_DrawBackgroundTiledExt)
{
    const CBackground* b = CheckedBackground(argc, args);
    if (!b) return;
    float w = 0, h = 0;
    Function_TiledArea(&w, &h);
    b->DrawTiled(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), true, true, 0, 0, w,
                 h, Colour(argc, args, 5), F(argc, args, 6));
}

// Each count is one more than the highest argument index its handler reads: draw_sprite_general
// reads up to 15 and has 16. Keep the two in step when a form gains an argument.
constexpr FunctionEntry kDrawFunctions[] = {
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"draw_background", F_DrawBackground, 3},
    {"draw_background_ext", F_DrawBackgroundExt, 8},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7},
    {"draw_background_part", F_DrawBackgroundPart, 7},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11},
    {"draw_background_general", F_DrawBackgroundGeneral, 15},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7},
};
} // namespace

// Gives the size that the tiled forms cover: the current room's, or the render target's when no
// room is current. Both pointers are written in either case and must not be null.
void Function_TiledArea(float* width, float* height)
{
    int32_t w = 0, h = 0;
    if (CurrentRoom)
        w = CurrentRoom->width, h = CurrentRoom->height;
    else
        GR_Get_Target_Size(&w, &h);
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
}

void Function_Graphics_II_Init()
{
    Function_AddAll(kDrawFunctions);
    // Tile and surface functions are registered from here too, so a caller needs this one function
    // for all three groups.
    Function_Tile_Register();
    Function_Surface_Register();
}
