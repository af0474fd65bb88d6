// Surfaces as game code uses them: created, freed, made the drawing target,
// drawn in every form, read by pixel, copied into one another and saved as
// BMP files into the save area. A surface id that names nothing draws, reads
// and saves nothing.
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// Both instance parameters stay unnamed because no surface function looks at the calling
// instances. The others are marked as possibly unused since some bodies skip them: F_SurfaceFree
// sets no result and F_SurfaceResetTarget reads no argument.
#define SURF_FN(fn)                                                                                          \
    void fn([[maybe_unused]] ScriptValue* result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,     \
            [[maybe_unused]] ScriptValue* args)

// Blend given to the plain stretched, part and tiled forms, whose scripts pass no colour.
constexpr uint32_t kWhite = 0xFFFFFF;

constexpr auto F = Function_ArgFloat;
constexpr auto Colour = Function_ArgColour;
// The forms without an alpha argument draw in the draw alpha.
float DrawAlpha()
{
    // Read again at each draw, so a change of the draw alpha shows in the next plain stretched,
    // part or tiled call.
    return static_cast<float>(GR_Get_Alpha());
}

// The surface of argument `i` (rounded), or -1 after the report.
int32_t CheckedSurface(int32_t argc, const ScriptValue* args, int32_t i = 0)
{
    // The id is tested before anything else is done with it, so callers need only check for a
    // negative answer and stop. The report is made here once, and they add none of their own.
    int32_t id = Function_ArgInt(argc, args, i);
    if (GR_Surface_Exists(id)) return id;
    Code_Error_Report("Trying to use non-existing surface.", false);
    return -1;
}

// Goes from surface id to texture id to the platform texture. It makes no check itself, so each
// caller first makes sure that the surface exists.
Texture* NativeOf(int32_t id)
{
    return GR_Texture_Get_Native(GR_Surface_Get_Texture(id));
}

// ---- management ----
SURF_FN(F_SurfaceCreate)
{
    Function_SetReal(result,
                     GR_Surface_Create(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1)));
}
SURF_FN(F_SurfaceFree)
{
    // The id goes on without CheckedSurface, so no report is made here for one that names nothing.
    GR_Surface_Free(Function_ArgInt(argc, args, 0));
}
SURF_FN(F_SurfaceExists)
{
    Function_SetReal(result, GR_Surface_Exists(Function_ArgInt(argc, args, 0)) ? 1 : 0);
}
SURF_FN(F_SurfaceGetWidth)
{
    Function_SetReal(result, GR_Surface_Get_Width(Function_ArgInt(argc, args, 0)));
}
SURF_FN(F_SurfaceGetHeight)
{
    Function_SetReal(result, GR_Surface_Get_Height(Function_ArgInt(argc, args, 0)));
}
SURF_FN(F_SurfaceGetTexture)
{
    Function_SetReal(result, GR_Surface_Get_Texture(Function_ArgInt(argc, args, 0)));
}
SURF_FN(F_SurfaceSetTarget)
{
    Function_SetReal(result, GR_Surface_Set_Target(Function_ArgInt(argc, args, 0)) ? 1 : 0);
}
SURF_FN(F_SurfaceResetTarget)
{
    Function_SetReal(result, GR_Surface_Reset_Target() ? 1 : 0);
}

// ---- drawing ----
SURF_FN(F_DrawSurface)
{
    int32_t id = CheckedSurface(argc, args);
    // This form alone puts the surface on whole positions. Floor goes down for negatives too: 10.7
    // becomes 10 and -0.5 becomes -1, where a cast to int would give 0.
    if (id >= 0) GR_Surface_Draw(id, std::floor(F(argc, args, 1)), std::floor(F(argc, args, 2)));
}
SURF_FN(F_DrawSurfaceExt)
{
    int32_t id = CheckedSurface(argc, args);
    if (id >= 0)
        GR_Surface_Draw_Ext(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                            F(argc, args, 5), Colour(argc, args, 6), F(argc, args, 7));
}
SURF_FN(F_DrawSurfaceStretched)
{
    int32_t id = CheckedSurface(argc, args);
    if (id >= 0)
        GR_Surface_Draw_Stretched(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                                  kWhite, DrawAlpha());
}
SURF_FN(F_DrawSurfaceStretchedExt)
{
    int32_t id = CheckedSurface(argc, args);
    if (id >= 0)
        GR_Surface_Draw_Stretched(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                                  Colour(argc, args, 5), F(argc, args, 6));
}
SURF_FN(F_DrawSurfacePart)
{
    int32_t id = CheckedSurface(argc, args);
    // The two ones stand where the ext form passes arguments 7 and 8, so the region is drawn at
    // its own size.
    if (id >= 0)
        GR_Surface_Draw_Part(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                             F(argc, args, 5), F(argc, args, 6), 1, 1, kWhite, DrawAlpha());
}
SURF_FN(F_DrawSurfacePartExt)
{
    int32_t id = CheckedSurface(argc, args);
    if (id >= 0)
        GR_Surface_Draw_Part(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                             F(argc, args, 5), F(argc, args, 6), F(argc, args, 7), F(argc, args, 8),
                             Colour(argc, args, 9), F(argc, args, 10));
}
SURF_FN(F_DrawSurfaceGeneral)
{
    int32_t id = CheckedSurface(argc, args);
    // Four colours come in a row as arguments 10 to 13, and the single alpha in 14 serves them
    // all.
    if (id >= 0)
        GR_Surface_Draw_General(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                                F(argc, args, 5), F(argc, args, 6), F(argc, args, 7), F(argc, args, 8),
                                F(argc, args, 9), Colour(argc, args, 10), Colour(argc, args, 11),
                                Colour(argc, args, 12), Colour(argc, args, 13), F(argc, args, 14));
}
SURF_FN(F_DrawSurfaceTiled)
{
    int32_t id = CheckedSurface(argc, args);
    if (id < 0) return;
    float w = 0, h = 0;
    // Fills in the width and height of the area to cover, which is then passed to the draw with 0,
    // 0 before it.
    Function_TiledArea(&w, &h);
    GR_Surface_Draw_Tiled(id, F(argc, args, 1), F(argc, args, 2), 1, 1, true, true, 0, 0, w, h, kWhite,
                          DrawAlpha());
}
SURF_FN(F_DrawSurfaceTiledExt)
{
    int32_t id = CheckedSurface(argc, args);
    if (id < 0) return;
    float w = 0, h = 0;
    Function_TiledArea(&w, &h);
    GR_Surface_Draw_Tiled(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), true,
                          true, 0, 0, w, h, Colour(argc, args, 5), F(argc, args, 6));
}

// ---- files, pixels and copies ----
// Writes the region of the surface, cut to it, as a 24-bit BMP file in the save area.
void SaveSurface(int32_t argc, const ScriptValue* args, bool part)
{
    int32_t id = CheckedSurface(argc, args);
    if (id < 0) return;
    const char* name = Function_ArgText(argc, args, 1);
    // The name is looked at only once the surface is known to exist, so a call wrong in both ways
    // reports just the surface.
    if (!name || !*name)
    {
        Code_Error_Report("Trying to save surface to empty image file name.", false);
        return;
    }
    // The whole surface is the default region; the part form replaces all four values.
    int32_t x = 0, y = 0, w = GR_Surface_Get_Width(id), h = GR_Surface_Get_Height(id);
    if (part)
    {
        x = Function_ArgIntF(argc, args, 2);
        y = Function_ArgIntF(argc, args, 3);
        w = Function_ArgIntF(argc, args, 4);
        h = Function_ArgIntF(argc, args, 5);
        // Only pixels of the surface are saved: a region reaching past an edge is cut there.
        int64_t right = std::min<int64_t>(int64_t(x) + w, GR_Surface_Get_Width(id));
        // Added in 64 bits, since a start near the int32 limit plus a size would overflow in 32.
        int64_t bottom = std::min<int64_t>(int64_t(y) + h, GR_Surface_Get_Height(id));
        // The start is moved only after the far edges are known. With x -10 and w 30 on a surface
        // 100 wide, right is 20, x becomes 0 and w 20; moving x first would save 30 columns, 10 of
        // them never asked for.
        x = std::max(x, 0);
        y = std::max(y, 0);
        w = static_cast<int32_t>(right - x);
        h = static_cast<int32_t>(bottom - y);
        // A region wholly outside ends here with no file and no report: x 150 and w 20 on a width
        // of 100 give right 100 and w -50.
        if (w < 1 || h < 1) return;
    }
    // The pixels come in a block that this function must free, as it must the encoded file below.
    // Without pixels there is nothing to encode.
    uint32_t* pixels = Graphics::ReadSurface(NativeOf(id), x, y, w, h);
    if (!pixels) return;
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(pixels, w, h, &size);
    // A failed encoding writes no file, but control still goes on to the frees so that the pixel
    // block is released.
    if (bmp) LoadSave_WriteFile(name, bmp, size);
    VL_FREE(bmp);
    VL_FREE(pixels);
}

SURF_FN(F_SurfaceSave)
{
    SaveSurface(argc, args, false);
}
SURF_FN(F_SurfaceSavePart)
{
    SaveSurface(argc, args, true);
}

SURF_FN(F_SurfaceGetPixel)
{
    // The id is read directly, not through CheckedSurface, so a missing surface gives no report
    // here and the result is left as it was.
    int32_t id = Function_ArgInt(argc, args, 0);
    int32_t x = Function_ArgIntF(argc, args, 1), y = Function_ArgIntF(argc, args, 2);
    // A point off the surface has no pixel (a read there would give an edge pixel).
    if (!GR_Surface_Exists(id) || x < 0 || y < 0 || x >= GR_Surface_Get_Width(id) ||
        y >= GR_Surface_Get_Height(id))
        return;
    uint32_t* pixel = Graphics::ReadSurface(NativeOf(id), x, y, 1, 1);
    if (!pixel) return;
    // The value is taken out before the block that holds it is freed.
    uint32_t argb = pixel[0];
    VL_FREE(pixel);
    // Swaps red and blue and drops alpha, because script colours keep red in the low byte. A pixel
    // of 0xFF112233 becomes 0x332211.
    uint32_t colour = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
    Function_SetReal(result, colour);
}

// Shared by both copy forms: the destination and its position are arguments 0 to 2, the source is
// 3, and the part form adds the source region in 4 to 7. Both surfaces must exist before anything
// is copied; a missing destination is reported first and the source is then not looked at.
void CopySurface(int32_t argc, const ScriptValue* args, bool part)
{
    int32_t dest = CheckedSurface(argc, args, 0);
    if (dest < 0) return;
    int32_t src = CheckedSurface(argc, args, 3);
    if (src < 0) return;
    int32_t sx = 0, sy = 0, sw = GR_Surface_Get_Width(src), sh = GR_Surface_Get_Height(src);
    if (part)
    {
        sx = Function_ArgInt(argc, args, 4);
        sy = Function_ArgInt(argc, args, 5);
        sw = Function_ArgInt(argc, args, 6);
        sh = Function_ArgInt(argc, args, 7);
    }
    Graphics::CopySurfaceRegion(NativeOf(dest), Function_ArgInt(argc, args, 1),
                                Function_ArgInt(argc, args, 2), NativeOf(src), sx, sy, sw, sh);
}

SURF_FN(F_SurfaceCopy)
{
    CopySurface(argc, args, false);
}
SURF_FN(F_SurfaceCopyPart)
{
    CopySurface(argc, args, true);
}

// Each row holds the script name, its function and its argument count. The count is one more than
// the highest index the function reads (draw_surface_general reads up to 14 and has 15), so change
// both together.
constexpr FunctionEntry kSurfaceFunctions[] = {
    {"surface_create", F_SurfaceCreate, 2},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
};
} // namespace

void Function_Surface_Register()
{
    // The functions above are local to this file, so scripts can reach them only after this call
    // has handed over the table.
    Function_AddAll(kSurfaceFunctions);
}
