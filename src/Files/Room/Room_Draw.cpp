/*
 * Draws the running room once a frame and keeps its views and window size up to date. Room_Draw
 * first moves the views and sorts the tiles, then draws the room once per visible view, or once
 * whole when views are off, and ends with the GUI pass and the cursor. Within a view, things are
 * drawn from back to front: background layers, then instances, tiles and particles merged by
 * depth, then foreground layers. Run_CurrentView and RoomDrawRect tell the code run by events
 * which view and area are being drawn, so they are set before each pass.
 */
#include "Files/Room/Room_Main.h"

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Event.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cmath>

RoomRect RoomDrawRect = {0, 0, 0, 0};

namespace
{
constexpr int32_t kEventDraw = 8;
constexpr int32_t kDrawNormal = 0;
constexpr int32_t kDrawGUI = 64;
constexpr double kNoParticles = -1e8; // below it no particle system is left

bool HasDrawEvent(const CInstance* inst, int32_t subtype)
{
    return inst->object && inst->object->HasEvent(kEventDraw, subtype);
}

void SetItemDepth(double depth)
{
    // Depths above 11000 are held there to stay in front of the background layers, which use
    // 12000. The order of drawing is not affected, since the walk compares the real depths.
    GR_3D_SetDepth(depth > 11000 ? 11000 : depth);
}

void DrawInstance(CInstance* inst)
{
    // A Draw event replaces the default drawing altogether, so an instance that has one shows its
    // sprite only if the event draws it.
    if (HasDrawEvent(inst, kDrawNormal))
    {
        Event_PerformSelf(inst, inst, kEventDraw, kDrawNormal);
        return;
    }
    CSprite* sprite = Sprite_Exists(inst->sprite_index) ? Sprite_Data(inst->sprite_index) : nullptr;
    if (!sprite) return;
    if (inst->image_xscale == 1 && inst->image_yscale == 1 && inst->image_angle == 0 &&
        inst->image_blend == 0xFFFFFF && inst->image_alpha == 1)
        sprite->Draw(static_cast<int32_t>(std::floor(inst->image_index)), inst->x, inst->y);
    else
        sprite->DrawExt(static_cast<int32_t>(inst->image_index), inst->x, inst->y, inst->image_xscale,
                        inst->image_yscale, inst->image_angle, static_cast<uint32_t>(inst->image_blend),
                        inst->image_alpha);
}

void DrawTile(const RoomTile& t, const RoomRect& r)
{
    if (!Background_Exists(t.background)) return;
    double x1 = t.x, x2 = t.x + t.width * t.xscale, y1 = t.y, y2 = t.y + t.height * t.yscale;
    // A negative scale puts the far edge before the near one: x 100, width 32 and xscale -1 give
    // 100 and 68, swapped to 68 and 100. The swap serves only the visibility test; DrawPart still
    // gets the tile's own position and scale.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 < r.left || x1 > r.right || y2 < r.top || y1 > r.bottom) return;
    Background_Data(t.background)
        ->DrawPart(static_cast<float>(t.left), static_cast<float>(t.top), static_cast<float>(t.width),
                   static_cast<float>(t.height), static_cast<float>(t.x), static_cast<float>(t.y),
                   static_cast<float>(t.xscale), static_cast<float>(t.yscale), static_cast<uint32_t>(t.blend),
                   static_cast<float>(t.alpha));
}

void DrawLayers(const CRoom* room, const RoomRect& r, bool foreground)
{
    // Layers go from 0 to 7, so a higher one covers a lower one of the same kind.
    for (const RoomBackground* b : room->backgrounds)
    {
        if (!b || !b->visible || b->foreground != foreground || !Background_Exists(b->index)) continue;
        Background_Data(b->index)->DrawTiled(static_cast<float>(b->x), static_cast<float>(b->y),
                                             static_cast<float>(b->xscale), static_cast<float>(b->yscale),
                                             b->htiled, b->vtiled, static_cast<float>(r.left),
                                             static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                                             static_cast<float>(r.bottom - r.top),
                                             static_cast<uint32_t>(b->blend), static_cast<float>(b->alpha));
    }
}

// The active list ascends in depth, so going by previous from its end visits the furthest
// instances first. Destroyed ones stay linked until RemoveDestroyedInstances and have to be
// skipped here.
CInstance* NextDrawn(CInstance* inst)
{
    while (inst && (inst->destroyed || !inst->visible)) inst = inst->previous;
    return inst;
}

// Gives tile_count when no visible tile is left, which DrawByDepth takes as the end of the tiles.
int32_t NextTile(const CRoom* room, int32_t i)
{
    while (i < room->tile_count && !room->tiles[i].visible) ++i;
    return i;
}

// Instances (active list from its end), tiles (descending after sorting) and
// automatically drawn particle systems, merged into one descending walk.
void DrawByDepth(CRoom* room, const RoomRect& r)
{
    CInstance* inst = NextDrawn(room->active.last);
    int32_t tile = NextTile(room, 0);
    double particles = Particle_MaxSystemDepth();
    for (;;)
    {
        bool haveTile = tile < room->tile_count;
        bool haveParticles = particles > kNoParticles;
        if (!inst && !haveTile && !haveParticles) break;
        // The greatest depth goes first. At equal depth the order is instance, particles, tile:
        // with all three at 10, neither the particles nor the tile is greater than the instance,
        // so it is drawn, and then the particles win over the tile by the >= test. Changing a > or
        // >= here changes what covers what.
        if (haveParticles && (!inst || particles > inst->depth) &&
            (!haveTile || particles >= room->tiles[tile].depth))
        {
            SetItemDepth(particles);
            Particle_DrawSystemsAtDepth(particles);
            particles = Particle_NextSystemDepth(particles);
        }
        else if (haveTile && (!inst || room->tiles[tile].depth > inst->depth))
        {
            SetItemDepth(room->tiles[tile].depth);
            DrawTile(room->tiles[tile], r);
            tile = NextTile(room, tile + 1);
        }
        else
        {
            // The event may destroy or move the instance; the one before it is taken first.
            CInstance* previous = inst->previous;
            SetItemDepth(inst->depth);
            DrawInstance(inst);
            // The flags of the earlier instance are read after the event has run, so one that the
            // event destroyed or hid is not drawn.
            inst = NextDrawn(previous);
        }
    }
}

// The instance or first instance of an object that a view follows; null for none.
CInstance* ViewTarget(int32_t object)
{
    // Numbers from 100000 up are instance ids and lower ones are object indices, so an id is
    // looked up directly and an object needs a walk over its instances.
    if (object >= 100000)
    {
        CInstance* inst = Instance_Find(object);
        return inst && !inst->destroyed ? inst : nullptr;
    }
    CInstanceWalk walk;
    if (object < 0 || !Object_WalkInstances(object, &walk)) return nullptr;
    while (CInstance* inst = InstanceWalk_Next(&walk))
        if (!inst->destroyed) return inst;
    return nullptr;
}

// One axis of following: the new view position for a target at p.
int32_t Follow(int32_t view, int32_t size, int32_t border, int32_t speed, int32_t p, int32_t roomSize)
{
    int32_t v = view;
    // Borders that meet or overlap leave the target no room to move, so the view is centred on it.
    // Otherwise the view moves just enough to keep the border: view 0, size 640, border 32 and
    // target 700 give 700 + 32 - 640 = 92.
    if (2 * border >= size)
        v = p - size / 2;
    else if (p - border < v)
        v = p - border;
    else if (p + border > v + size)
        v = p + border - size;
    // The far edge is applied last and wins in a room smaller than the view: size 640 in a room of
    // 400 gives -240.
    if (v < 0) v = 0;
    if (v + size > roomSize) v = roomSize - size;
    // The speed limit comes after the room limits, so a view lying outside the room returns
    // gradually instead of jumping. With speed 4, the move from 0 to 92 stops at 4 this time;
    // speed 0 holds the view still.
    if (speed >= 0)
    {
        if (v < view - speed) v = view - speed;
        if (v > view + speed) v = view + speed;
    }
    return v;
}

void WholeWindow()
{
    GR_D3D_Set_View_Port(0, 0, GR_Window_GetWidth(), GR_Window_GetHeight());
}
} // namespace

void Room_UpdateViews()
{
    // All eight are cleared even when the views are off, so a view that is no longer visible does
    // not keep its last settings.
    for (int32_t i = 0; i < 8; ++i) GR_View_Clear(i);
    CRoom* room = CurrentRoom;
    if (!room || !room->views_enabled) return;
    // The box starts inside out, so that the first view on the screen sets all four sides.
    double left = 999999, top = 999999, right = -999999, bottom = -999999;
    for (int32_t i = 0; i < 8; ++i)
    {
        RoomViewRecord* v = room->views[i];
        if (!v || !v->visible) continue;
        if (CInstance* target = ViewTarget(v->object))
        {
            if (target->bbox_dirty) target->ComputeBoundingBox();
            auto px = static_cast<int32_t>(std::lround(target->x));
            auto py = static_cast<int32_t>(std::lround(target->y));
            v->xview = Follow(v->xview, v->wview, v->hborder, v->hspeed, px, room->width);
            v->yview = Follow(v->yview, v->hview, v->vborder, v->vspeed, py, room->height);
        }
        GR_View_Set(i, v->xport, v->yport, v->wport, v->hport, v->xview, v->yview, v->wview, v->hview,
                    v->angle, v->view_surface_id);
        // A view drawn into a surface takes no part in the window's scale. For the others the box
        // of their ports is stretched to the window: ports spanning 0 to 640 in a window 1280 wide
        // give a factor of 2.
        if (v->view_surface_id != -1) continue;
        if (v->xport < left) left = v->xport;
        if (v->yport < top) top = v->yport;
        if (v->xport + v->wport > right) right = v->xport + v->wport;
        if (v->yport + v->hport > bottom) bottom = v->yport + v->hport;
    }
    // With no view on the screen the box is empty; the factors then stay as they were.
    if (right > left) GR_PortScaleX = GR_Window_GetWidth() / (right - left);
    if (bottom > top) GR_PortScaleY = GR_Window_GetHeight() / (bottom - top);
}

void Room_DrawView(const RoomRect& rect)
{
    CRoom* room = CurrentRoom;
    RoomDrawRect = rect;
    GR_3D_ClearDepth();
    // The room colour has an empty top byte; filling it makes the clear opaque.
    if (room->show_colour) GR_Clear(static_cast<uint32_t>(room->colour) | 0xFF000000u);
    // These fixed depths put the background layers behind the items and the foreground layers in
    // front of them. The last value set, -13000, stays in force for whatever is drawn next.
    GR_3D_SetDepth(12000);
    DrawLayers(room, rect, false);
    DrawByDepth(room, rect);
    GR_3D_SetDepth(-12000);
    DrawLayers(room, rect, true);
    GR_3D_SetDepth(-13000);
}

// Instances are visited in the same back to front order as in the room, but one without a GUI
// event draws nothing here, not even its sprite.
void Room_DrawGUI(const RoomRect& rect)
{
    RoomDrawRect = rect;
    CInstance* inst = NextDrawn(CurrentRoom->active.last);
    while (inst)
    {
        CInstance* previous = inst->previous;
        if (HasDrawEvent(inst, kDrawGUI)) Event_PerformSelf(inst, inst, kEventDraw, kDrawGUI);
        inst = NextDrawn(previous);
    }
}

void Room_Draw()
{
    CRoom* room = CurrentRoom;
    if (!room) return;
    Room_UpdateViews();
    // DrawByDepth merges correctly only if the tiles descend in depth, so they are sorted before
    // the first view is drawn.
    room->SortTiles();
    int32_t windowW = GR_Window_GetWidth(), windowH = GR_Window_GetHeight();
    if (room->views_enabled)
    {
        // Clears the parts of the window that no view port covers.
        GR_Clear(GR_Window_GetColor());
        for (int32_t i = 0; i < 8; ++i)
        {
            RoomViewRecord* v = room->views[i];
            if (!v || !v->visible) continue;
            Run_CurrentView = i;
            bool redirected = false;
            if (v->view_surface_id != -1)
            {
                // Drawing still waiting in the batch belongs to the previous target and must go
                // out before the target changes.
                Batch_Flush();
                // When the surface is gone, is already the target or cannot be set, the view is
                // drawn at its port in the current target, with the window's scale.
                if (GR_Surface_Exists(v->view_surface_id) && v->view_surface_id != GR_SurfaceTarget)
                {
                    const TextureEntry* entry =
                        GR_Texture_Get_Entry(GR_Surface_Get_Texture(v->view_surface_id));
                    if (entry && entry->texture && RenderTarget_Push())
                    {
                        // A failed set is popped at once, so that each push is matched by one pop.
                        if (RenderTarget_Set(entry->texture))
                            redirected = true;
                        else
                            RenderTarget_Pop();
                    }
                }
            }
            // The port factors fit the window, not a surface: with a factor of 2, a port 640 wide
            // covers 1280 pixels of the window but 640 of a surface.
            double sx = redirected ? 1 : GR_PortScaleX, sy = redirected ? 1 : GR_PortScaleY;
            GR_D3D_Set_View_Area(v->xview, v->yview, v->wview, v->hview, v->angle);
            GR_D3D_Set_View_Port(static_cast<int32_t>(v->xport * sx), static_cast<int32_t>(v->yport * sy),
                                 static_cast<int32_t>(v->wport * sx), static_cast<int32_t>(v->hport * sy));
            RoomRect r;
            // The corners of a view turned about its centre reach at most half its diagonal from
            // there, so the rectangle is widened to hold them at any angle. A view of 640 by 480
            // at 0,0 becomes -240,-320 to 880,800, which is 560 each way from the centre, where
            // half the diagonal is 400.
            if (std::fabs(v->angle) < 0.001)
                r = {v->xview, v->yview, v->xview + v->wview, v->yview + v->hview};
            else
                r = {v->xview - v->hview / 2, v->yview - v->wview / 2, v->xview + v->wview + v->hview / 2,
                     v->yview + v->wview / 2 + v->hview};
            Room_DrawView(r);
            if (redirected)
            {
                // The batch must reach the surface before the pop brings back the previous target.
                Batch_Flush();
                RenderTarget_Pop();
            }
        }
        Batch_Flush();
        WholeWindow();
        GR_D3D_Set_View_Area(0, 0, windowW, windowH, 0);
        RoomDrawRect = {0, 0, windowW, windowH};
    }
    else
    {
        Run_CurrentView = 0;
        Batch_Flush();
        WholeWindow();
        // Without views the whole room is fitted to the whole window, whatever their sizes.
        GR_D3D_Set_View_Area(0, 0, room->width, room->height, 0);
        Room_DrawView({0, 0, room->width, room->height});
    }

    // The GUI is drawn flat, and the 3D mode is put back afterwards for the next frame. A GUI size
    // of -1 stands for the window's own size.
    bool was3D = GR_3D_Mode != 0;
    GR_3D_SetMode(false);
    int32_t guiW = GR_GUIWidth == -1 ? windowW : GR_GUIWidth;
    int32_t guiH = GR_GUIHeight == -1 ? windowH : GR_GUIHeight;
    WholeWindow();
    GR_D3D_Set_View_Area(0, 0, guiW, guiH, 0);
    Room_DrawGUI({0, 0, guiW, guiH});
    if (was3D) GR_3D_SetMode(true);

    if (Sprite_Exists(Run_CursorSprite))
    {
        int32_t rx = 0, ry = 0;
        // The view count is 0 just for this conversion, so that the mouse position is mapped as if
        // no view were visible; it must be restored at once.
        int32_t saved = GR_Views_VisibleCount();
        GR_Views_SetVisibleCount(0);
        GR_Views_WindowToRoom(Display_GetMouseX(), Display_GetMouseY(), &rx, &ry);
        GR_Views_SetVisibleCount(saved);
        // The step counter serves as the image index, so the cursor advances one image per step.
        Sprite_Data(Run_CursorSprite)
            ->DrawExt(Run_StepCounter, static_cast<float>(rx), static_cast<float>(ry), 1, 1, 0, 0xFFFFFF, 1);
    }
    Run_CurrentView = 0;
}

void Room_AdjustWindow()
{
    CRoom* room = CurrentRoom;
    if (!room) return;
    int32_t w = room->width, h = room->height;
    if (room->views_enabled)
    {
        // The window has to hold the right and bottom edges of all visible ports: ports at 0 and
        // 640, each 640 wide, need 1280. The start value of 8 keeps a usable size when no view is
        // visible.
        w = 8;
        h = 8;
        for (const RoomViewRecord* v : room->views)
        {
            if (!v || !v->visible) continue;
            if (v->xport + v->wport > w) w = v->xport + v->wport;
            if (v->yport + v->hport > h) h = v->yport + v->hport;
        }
    }
    int32_t dw = Display_GetWidth(), dh = Display_GetHeight();
    // A display size of 0 or less sets no limit.
    if (dw > 0 && w > dw) w = dw;
    if (dh > 0 && h > dh) h = dh;
    if (w != GR_Window_GetPrefWidth() || h != GR_Window_GetPrefHeight()) GR_Window_SetSize(w, h);
}
