// Surfaces: off-screen drawing targets that game code creates, draws into and
// draws with, each a render-target texture of exact size in the texture table.
// At most one surface is stacked on the screen as the target; the port and
// view area in force before it are put back when the screen is the target again.
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Graphics/TBitmap.h"
#include "Platform/MemoryManager.h"

namespace
{
// Each surface id is an index into a growing table whose entries own one render-target texture,
// and the drawing calls look up that texture and hand the work to the texture layer. Taking a
// surface as the target saves the current port and view area, pushes the render target and sets a
// view covering the whole surface; resetting pops it and restores what was saved. Queued drawing
// is flushed before a target change, a free or a pixel read, so that it lands where it was meant
// to. Unknown ids draw nothing, and queries on them return -1.
struct SurfaceEntry
{
    int32_t texture = -1; // texture id; -1 after freeing
    int32_t width = 0, height = 0;
    uint8_t inUse = 0;
};

// One set of saved values is enough because targets do not nest. They mean something only while
// GR_SurfaceTarget holds a surface id.
struct SurfaceState
{
    SurfaceEntry* table = nullptr; // managed block of `count` entries; never shrinks
    int32_t count = 0;
    int32_t savedPort[4] = {};
    float savedArea[5] = {};
};
SurfaceState s_Surf;

constexpr int32_t kMaxSurfaceSize = 8192;
constexpr double kDegreesToRadians = 0.01745329238474369;

// The pointer leads into the table, so it must not be kept across FreeSlot, which may move the
// table.
SurfaceEntry* Existing(int32_t id)
{
    return GR_Surface_Exists(id) ? &s_Surf.table[id] : nullptr;
}

// The lowest free slot is reused first, so the id of a freed surface can later name a new one.
// With no free slot the table grows by one: with ids 0 to 2 in use, the new entry and the returned
// id are 3, and the count becomes 4.
int32_t FreeSlot()
{
    for (int32_t i = 0; i < s_Surf.count; ++i)
        if (!s_Surf.table[i].inUse) return i;
    auto* grown =
        static_cast<SurfaceEntry*>(VL_ALLOC(sizeof(SurfaceEntry) * size_t(s_Surf.count + 1), false));
    for (int32_t i = 0; i < s_Surf.count; ++i) grown[i] = s_Surf.table[i];
    grown[s_Surf.count] = SurfaceEntry();
    VL_FREE(s_Surf.table);
    s_Surf.table = grown;
    return s_Surf.count++;
}
} // namespace

int32_t GR_Surface_Create(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) return -1;
    // The texture comes before the slot, so a failed creation leaves the surface table as it was.
    int32_t texture = GR_Texture_Create_Target(width, height, true);
    if (texture < 0) return -1;
    // Without a device the texture call can still return an id that carries just a size, so the id
    // alone does not prove there is something to draw into.
    if (!GR_Texture_Get_Native(texture))
    {
        // No device to draw into: no surface.
        GR_Texture_Free(texture);
        return -1;
    }
    int32_t id = FreeSlot();
    s_Surf.table[id] = {texture, width, height, 1};
    return id;
}

bool GR_Surface_Exists(int32_t id)
{
    // The range tests must come before the lookup, since callers may pass -1 or an id beyond the
    // table.
    return id >= 0 && id < s_Surf.count && s_Surf.table[id].inUse;
}

int32_t GR_Surface_Get_Width(int32_t id)
{
    const SurfaceEntry* s = Existing(id);
    return s ? s->width : -1;
}

int32_t GR_Surface_Get_Height(int32_t id)
{
    const SurfaceEntry* s = Existing(id);
    return s ? s->height : -1;
}

int32_t GR_Surface_Get_Texture(int32_t id)
{
    const SurfaceEntry* s = Existing(id);
    return s ? s->texture : -1;
}

int32_t GR_Surface_Get_Target()
{
    return GR_SurfaceTarget;
}

bool GR_Surface_Set_Target(int32_t id)
{
    if (!GR_D3D_Ready()) return false;
    // The flush comes before the id is checked, so even a call that then fails has sent the queued
    // drawing to the current target.
    Batch_Flush();
    const SurfaceEntry* s = Existing(id);
    if (!s) return false;
    // Choosing the current target again leaves the render-target stack, port and view area alone.
    if (id == GR_SurfaceTarget) return true;
    Texture* native = GR_Texture_Get_Native(s->texture);
    if (!native) return false;
    // Going back to the screen first keeps the stack one deep and makes the two calls below save
    // the screen's values. Switching from surface 2 to surface 5 would otherwise save the port of
    // surface 2 and later restore that to the screen.
    if (GR_SurfaceTarget >= 0 && !GR_Surface_Reset_Target()) return false;
    GR_D3D_Get_View_Port(s_Surf.savedPort);
    GR_D3D_Get_View_Area(s_Surf.savedArea);
    if (!RenderTarget_Push()) return false;
    if (!RenderTarget_Set(native))
    {
        // This balances the push above, so that the old target is current again after a failure.
        RenderTarget_Pop();
        return false;
    }
    // The view matches the surface one to one: on a 320 by 240 surface, drawing coordinates run
    // from 0 to 320 and 0 to 240.
    GR_D3D_Set_View_Area(0, 0, s->width, s->height, 0);
    GR_D3D_Set_View_Port(0, 0, s->width, s->height);
    GR_SurfaceTarget = id;
    GR_NoCulling = 1;
    return true;
}

bool GR_Surface_Reset_Target()
{
    if (!GR_D3D_Ready()) return false;
    Batch_Flush();
    // If the pop fails, the surface stays recorded as the target and the saved values stay unused.
    if (!RenderTarget_Pop()) return false;
    const int32_t* p = s_Surf.savedPort;
    const float* a = s_Surf.savedArea;
    GR_D3D_Set_View_Port(p[0], p[1], p[2], p[3]);
    GR_D3D_Set_View_Area(a[0], a[1], a[2], a[3], a[4]);
    GR_SurfaceTarget = -1;
    GR_NoCulling = 0;
    return true;
}

void GR_Surface_Free(int32_t id)
{
    SurfaceEntry* s = Existing(id);
    if (!s) return;
    Batch_Flush();
    // The target is given up while its texture still exists.
    if (id == GR_SurfaceTarget) GR_Surface_Reset_Target();
    GR_Texture_Free(s->texture);
    s->texture = -1;
    // The entry itself stays in the table for FreeSlot to hand out again.
    s->inUse = 0;
}

void GR_Surface_FreeAll()
{
    for (int32_t i = 0; i < s_Surf.count; ++i) GR_Surface_Free(i);
}

// The state returns to its initial values, so surfaces can be created again afterwards, with ids
// starting from 0.
void GR_Surface_Finalise()
{
    GR_Surface_FreeAll();
    VL_FREE(s_Surf.table);
    s_Surf = SurfaceState();
}

// ---- drawing with surfaces ----
void GR_Surface_Draw(int32_t id, double x, double y)
{
    if (const SurfaceEntry* s = Existing(id)) GR_Texture_Draw(s->texture, x, y);
}

void GR_Surface_Draw_Ext(int32_t id, double x, double y, double xscale, double yscale, double angle,
                         uint32_t colour, double alpha)
{
    // Angles arrive in degrees and the texture layer gets radians: 90 becomes about 1.5708.
    if (const SurfaceEntry* s = Existing(id))
        GR_Texture_Draw_Ext(s->texture, 0, 0, x, y, xscale, yscale, angle * kDegreesToRadians, colour, alpha);
}

void GR_Surface_Draw_Stretched(int32_t id, double x, double y, double width, double height, uint32_t colour,
                               double alpha)
{
    const SurfaceEntry* s = Existing(id);
    // Written as !(width > 0), the test also turns away NaN, which width <= 0 would let through.
    if (!s || !(width > 0) || !(height > 0) || s->width <= 0 || s->height <= 0) return;
    // The wanted size becomes a scale: 200 wide from a surface 100 wide gives 2.
    GR_Texture_Draw_Ext(s->texture, 0, 0, x, y, width / s->width, height / s->height, 0, colour, alpha);
}

void GR_Surface_Draw_Part(int32_t id, double left, double top, double width, double height, double x,
                          double y, double xscale, double yscale, uint32_t colour, double alpha)
{
    if (const SurfaceEntry* s = Existing(id))
        GR_Texture_Draw_Part(s->texture, left, top, width, height, x, y, xscale, yscale, colour, alpha, 0);
}

void GR_Surface_Draw_General(int32_t id, double left, double top, double width, double height, double x,
                             double y, double xscale, double yscale, double angle, uint32_t c1, uint32_t c2,
                             uint32_t c3, uint32_t c4, double alpha)
{
    if (const SurfaceEntry* s = Existing(id))
        GR_Texture_Draw_General(s->texture, left, top, width, height, x, y, xscale, yscale,
                                angle * kDegreesToRadians, c1, c2, c3, c4, alpha);
}

void GR_Surface_Draw_Tiled(int32_t id, double x, double y, double xscale, double yscale, bool htiled,
                           bool vtiled, double left, double top, double width, double height, uint32_t colour,
                           double alpha)
{
    if (const SurfaceEntry* s = Existing(id))
        GR_Texture_Draw_Tiled(s->texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, left, top, width,
                              height, colour, alpha);
}

TBitmap* GR_Surface_To_Bitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const SurfaceEntry* s = Existing(id);
    if (!GR_D3D_Ready() || !s) return nullptr;
    Texture* native = GR_Texture_Get_Native(s->texture);
    if (!native) return nullptr;
    // Drawing still queued for this surface has to reach it before its pixels are read.
    Batch_Flush();
    // Cut to the surface, so the bitmap holds only pixels that were read.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // This follows the correction of x, so the right edge stays inside: on a surface 100 wide, x
    // 80 with width 50 is cut to 20. A start at or past the edge leaves no width and returns null
    // below.
    if (width > s->width - x) width = s->width - x;
    if (height > s->height - y) height = s->height - y;
    if (width < 1 || height < 1) return nullptr;
    uint32_t* pixels = Graphics::ReadSurface(native, x, y, width, height);
    if (!pixels) return nullptr;
    TBitmap* b = TBitmap_CreateFromPixels(pixels, width, height);
    VL_FREE(pixels);
    return b;
}
