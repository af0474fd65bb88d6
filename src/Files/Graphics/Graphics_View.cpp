// The graphics side's copy of the room's views, the mappings between the
// window, the views and the room, and the game window's settings that game
// code changes. The window itself (position, focus, cursor shown) belongs to
// the window layer, which this asks.
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Base/Base.h"
#include "Files/Base/Base_Math.h"
#include "Host/Window/HostWindow.h"

#include <cmath>
#include <cstring>

namespace
{
// Maps points between window pixels, view ports and the room, and holds window settings until they
// are asked for. A window point is scaled to the game's preferred size, moved into a view's port,
// scaled to the view's size and turned about its centre; the way back starts from the room. When
// several views are visible, the search runs from the highest index down. Size and fullscreen
// changes are only recorded here together with a reset request, while position, title and cursor
// go straight to the window layer.
RoomView s_Views[kViewCount];
// Kept in step by GR_View_Set and GR_View_Clear, but GR_Views_SetVisibleCount can overwrite it. At
// 0 or less, window points are mapped without views.
int32_t s_VisibleViews = 0;

struct WindowGraphics
{
    char* caption = nullptr;       // managed copy; null = empty
    uint32_t colour = 0xFF000000u; // 0xFFBBGGRR outside the views
    bool cursorSet = false;        // a kind was set here (else the window layer's cursor tells)
    int32_t cursorKind = 0;
    bool fullscreen = false;
    int32_t wantedW = -1, wantedH = -1; // client size the next reset applies; -1 none
    bool keepPosition = false;          // the next reset keeps the window where it is
};
WindowGraphics s_Win;

int32_t RoundEven(float v)
{
    return Math_RoundToInt(v); // NaN and far points: the out-of-range integer
}

// An index out of range and a hidden view both give null, so the mapping functions need a single
// test for the two.
const RoomView* Mappable(int32_t index)
{
    if (index < 0 || index >= kViewCount) return nullptr;
    const RoomView& v = s_Views[index];
    return v.visible ? &v : nullptr;
}
} // namespace

// ---- views ----
void GR_Views_Init()
{
    for (RoomView& v : s_Views) v = RoomView();
    s_VisibleViews = 0;
}

void GR_View_Set(int32_t index, double xport, double yport, double wport, double hport, double xview,
                 double yview, double wview, double hview, double angle, int32_t surface)
{
    if (index < 0 || index >= kViewCount) return;
    RoomView& v = s_Views[index];
    // Only a change from hidden to visible counts, so setting the same view again does not raise
    // the number.
    if (!v.visible) ++s_VisibleViews;
    v.visible = 1;
    v.xport = float(xport), v.yport = float(yport), v.wport = float(wport), v.hport = float(hport);
    v.xview = float(xview), v.yview = float(yview), v.wview = float(wview), v.hview = float(hview);
    v.angle = float(angle);
    v.surface = surface;
}

void GR_View_Clear(int32_t index)
{
    if (index < 0 || index >= kViewCount) return;
    // The count is held at 0 or above because it may have been set separately from the views. The
    // view's other values stay readable after it is hidden.
    if (s_Views[index].visible && s_VisibleViews > 0) --s_VisibleViews;
    s_Views[index].visible = 0;
}

// Hidden views are returned too, so the caller has to look at the visible field.
const RoomView* GR_View_Get(int32_t index)
{
    return (index >= 0 && index < kViewCount) ? &s_Views[index] : nullptr;
}

int32_t GR_Views_VisibleCount()
{
    return s_VisibleViews;
}

void GR_Views_SetVisibleCount(int32_t count)
{
    s_VisibleViews = count;
}

// On failure the outputs are left untouched, and GR_View_MouseGetX and GR_View_MouseGetY rely on
// that to keep the window coordinate.
bool GR_View_WindowToRoom(int32_t index, int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    const RoomView* v = Mappable(index);
    if (!v || v->wport == 0 || v->hport == 0) return false;
    int32_t ox = 0, oy = 0;
    Graphics::GetLetterboxOffset(&ox, &oy);
    // The letterbox takes the same offset on both sides: a window 1000 wide with an offset of 100
    // leaves 800 for the picture.
    int32_t cw = GR_Window_GetWidth() - 2 * ox, ch = GR_Window_GetHeight() - 2 * oy;
    // A window of no size or a view of no size or scale has no mapping.
    if (cw <= 0 || ch <= 0 || v->wview == 0 || v->hview == 0 || GR_PortScaleX == 0 || GR_PortScaleY == 0)
        return false;
    double W = GR_Window_GetPrefWidth(), H = GR_Window_GetPrefHeight();
    // With a preferred width of 640, a picture 1280 wide and a port scale of 1, x 640 becomes 320.
    // The fraction is cut off before the port's corner is subtracted.
    int32_t px = static_cast<int32_t>((W / cw) / GR_PortScaleX * x);
    int32_t py = static_cast<int32_t>((H / ch) / GR_PortScaleY * y);
    px -= static_cast<int32_t>(v->xport);
    py -= static_cast<int32_t>(v->yport);
    // Port pixels become view units: 320 into a port 640 wide showing a view 320 wide gives 160.
    float vx = float(px) * v->wview / v->wport;
    float vy = float(py) * v->hview / v->hport;
    // Below a hundredth of a degree the view counts as upright and the rotation is skipped.
    if (std::fabs(v->angle) < 0.01f)
    {
        *rx = RoundEven(v->xview + vx);
        *ry = RoundEven(v->yview + vy);
        return true;
    }
    // The sign is the opposite of the one in GR_View_RoomToWindow, because this mapping runs the
    // other way.
    float r = -v->angle * 3.14159265f / 180.0f;
    float dx = vx - v->wview / 2, dy = vy - v->hview / 2;
    *rx = RoundEven(v->xview + v->wview / 2 + std::cos(r) * dx + std::sin(r) * dy);
    *ry = RoundEven(v->yview + v->hview / 2 - std::sin(r) * dx + std::cos(r) * dy);
    return true;
}

void GR_Views_WindowToRoom(int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    int32_t ox = 0, oy = 0;
    Graphics::GetLetterboxOffset(&ox, &oy);
    x -= ox;
    y -= oy;
    // With no views the point is just scaled to the preferred size: x 400 in a picture 800 wide
    // with a preferred width of 320 gives 160.
    if (s_VisibleViews <= 0)
    {
        int32_t cw = GR_Window_GetWidth() - 2 * ox, ch = GR_Window_GetHeight() - 2 * oy;
        // Without a window size the point stays as it is.
        *rx = cw > 0 ? static_cast<int32_t>(double(x) * GR_Window_GetPrefWidth() / cw) : x;
        *ry = ch > 0 ? static_cast<int32_t>(double(y) * GR_Window_GetPrefHeight() / ch) : y;
        return;
    }
    // The first view from the top index down that contains the point wins. If none contains it,
    // the result of the last view that could be mapped remains; if none can be mapped, the outputs
    // keep what the caller put there.
    for (int32_t i = kViewCount - 1; i >= 0; --i)
    {
        if (!s_Views[i].visible) continue;
        int32_t mx = 0, my = 0;
        if (!GR_View_WindowToRoom(i, x, y, &mx, &my)) continue;
        *rx = mx, *ry = my;
        const RoomView& v = s_Views[i];
        // The left and top edges belong to the view and the right and bottom ones do not, so views
        // that share an edge do not both claim a point on it.
        if (v.xview <= float(mx) && float(mx) < v.xview + v.wview && v.yview <= float(my) &&
            float(my) < v.yview + v.hview)
            return;
    }
}

void GR_View_RoomToWindow(int32_t index, double x, double y, int32_t* wx, int32_t* wy)
{
    *wx = RoundEven(float(x));
    *wy = RoundEven(float(y));
    const RoomView* v = Mappable(index);
    // A view that cannot be mapped leaves the rounded room point as the result.
    if (!v || v->wview == 0 || v->hview == 0) return;
    // For a view starting at 100 and 320 wide, shown in a port 640 wide, room x 260 lies 160 into
    // the view and 320 into the port.
    float fx = (float(x) - v->xview) * v->wport / v->wview;
    float fy = (float(y) - v->yview) * v->hport / v->hview;
    if (std::fabs(v->angle) < 0.01f)
    {
        *wx = RoundEven(v->xport + fx);
        *wy = RoundEven(v->yport + fy);
        return;
    }
    float r = v->angle * 3.14159265f / 180.0f;
    // The turn is about the centre of the port. At 90 degrees a point 10 to the right of the
    // centre ends up 10 above it, as y grows downwards.
    float dx = fx - v->wport / 2, dy = fy - v->hport / 2;
    *wx = RoundEven(v->xport + v->wport / 2 + std::cos(r) * dx + std::sin(r) * dy);
    *wy = RoundEven(v->yport + v->hport / 2 - std::sin(r) * dx + std::cos(r) * dy);
}

int32_t GR_View_MouseGetX(int32_t index)
{
    // An unmappable view leaves the window coordinate.
    int32_t x = GR_Window_MouseGetX(), y = GR_Window_MouseGetY();
    GR_View_WindowToRoom(index, x, y, &x, &y);
    return x;
}

int32_t GR_View_MouseGetY(int32_t index)
{
    // Both coordinates are needed even for one result, because a turned view mixes them.
    int32_t x = GR_Window_MouseGetX(), y = GR_Window_MouseGetY();
    GR_View_WindowToRoom(index, x, y, &x, &y);
    return y;
}

int32_t GR_Mouse_GetRoomX(int32_t device)
{
    if (device < 0 || device > 5) return 0;
    int32_t x = GR_DevicePositions[device][0], y = GR_DevicePositions[device][1];
    // The inputs are passed by value, so the same variables can take the results. They keep the
    // window point when no view can be mapped.
    GR_Views_WindowToRoom(x, y, &x, &y);
    return x;
}

int32_t GR_Mouse_GetRoomY(int32_t device)
{
    if (device < 0 || device > 5) return 0;
    int32_t x = GR_DevicePositions[device][0], y = GR_DevicePositions[device][1];
    GR_Views_WindowToRoom(x, y, &x, &y);
    return y;
}

// ---- the game window ----
int32_t GR_Window_MouseGetX()
{
    return GR_DevicePositions[0][0];
}

int32_t GR_Window_MouseGetY()
{
    return GR_DevicePositions[0][1];
}

void GR_Window_MouseSet(int32_t x, int32_t y)
{
    // Without focus the pointer is left alone, so the game does not move it while another window
    // is in use.
    if (!HostWindow_HasFocus()) return;
    // The pointer is placed in screen coordinates, so the window's position is added.
    HostWindow_SetGlobalMouse(GR_Window_GetX() + x, GR_Window_GetY() + y);
}

void GR_Window_SetFullscreen(bool on)
{
    s_Win.fullscreen = on;
    // The mode is only noted here; the change waits for the reset that this flag asks for.
    GR_ResetRequest = 1;
}

bool GR_Window_GetFullscreen()
{
    return s_Win.fullscreen;
}

void GR_Window_RequestSize(int32_t w, int32_t h)
{
    GR_Window_SetWantedSize(w, h);
    GR_ResetRequest = 1;
}

bool GR_Window_SetRectangle(int32_t x, int32_t y, int32_t w, int32_t h)
{
    HostWindow_SetPosition(x, y);
    GR_Window_RequestSize(w, h);
    // The flag is raised so that the coming reset does not undo the position just set.
    s_Win.keepPosition = true;
    return true;
}

void GR_Window_SetPosition(int32_t x, int32_t y)
{
    HostWindow_SetPosition(x, y);
}

void GR_Window_Center()
{
    int32_t dw = 640, dh = 480;
    // The first adapter's desktop size is preferred, and the window layer is asked only when no
    // adapter is listed.
    if (g_Gfx.adapters && g_Gfx.adapterCount > 0)
        dw = g_Gfx.adapters[0].desktopWidth, dh = g_Gfx.adapters[0].desktopHeight;
    else
        HostWindow_GetScreenSize(&dw, &dh);
    int32_t l = 0, t = 0, r = 0, b = 0, cw = 0, ch = 0;
    HostWindow_GetFrameSize(&l, &t, &r, &b);
    HostWindow_GetClientSize(&cw, &ch);
    // The frame counts as part of the window: on a desktop 1920 wide, a client width of 800 with
    // borders of 8 on each side gives (1920 - 816) / 2 = 552.
    HostWindow_SetPosition((dw - (cw + l + r)) / 2, (dh - (ch + t + b)) / 2);
}

int32_t GR_Window_GetX()
{
    int32_t x = 0;
    HostWindow_GetPosition(&x, nullptr);
    return x;
}

int32_t GR_Window_GetY()
{
    int32_t y = 0;
    HostWindow_GetPosition(nullptr, &y);
    return y;
}

int32_t GR_Window_GetWidth()
{
    int32_t w = 0;
    HostWindow_GetClientSize(&w, nullptr);
    return w;
}

int32_t GR_Window_GetHeight()
{
    int32_t h = 0;
    HostWindow_GetClientSize(nullptr, &h);
    return h;
}

// This is the size that window points are scaled to; the window itself is not resized.
void GR_Window_SetPrefSize(int32_t w, int32_t h)
{
    Graphics_GameWidth = w;
    Graphics_GameHeight = h;
}

int32_t GR_Window_GetPrefWidth()
{
    return Graphics_GameWidth;
}

int32_t GR_Window_GetPrefHeight()
{
    return Graphics_GameHeight;
}

void GR_Window_SetCaption(const char* utf8)
{
    VL_STRASSIGN(&s_Win.caption, utf8 ? utf8 : "");
    HostWindow_SetTitle(s_Win.caption);
}

const char* GR_Window_GetCaption()
{
    return s_Win.caption ? s_Win.caption : "";
}

void GR_Window_SetColor(uint32_t bgr)
{
    // The top byte is forced to FF whatever the caller passes: 0x12345678 is stored as 0xFF345678,
    // and GR_Window_GetColor returns 0x345678.
    s_Win.colour = (bgr & 0x00FFFFFFu) | 0xFF000000u;
}

uint32_t GR_Window_GetColor()
{
    return s_Win.colour & 0x00FFFFFFu;
}

uint32_t GR_Window_GetStoredColor()
{
    return s_Win.colour;
}

void GR_Window_SetCursor(int32_t kind)
{
    // Kinds 0 to -22 by the window layer's table: 0 arrow, 1 none, 2 cross, 3 I-beam, 4 to 7 the
    // sizing arrows, 8 up arrow, 9 wait, 10 hand, 11 no, 12 application starting, 13 help, 14 size all.
    static const int8_t kTable[23] = {0,  1,  0,  2,  3,  1,  4,  5,  6,  7,  8, 9,
                                      10, 11, 11, 11, 11, 11, 11, 12, 13, 10, 14};
    s_Win.cursorSet = true;
    s_Win.cursorKind = kind;
    // The negated kind is the table index: -3 picks entry 3, which is 2, the cross. A kind outside
    // the table is remembered for GR_Window_GetCursor but leaves the shown cursor as it is.
    if (kind <= 0 && kind >= -22) HostWindow_SetCursor(kTable[-kind]);
}

int32_t GR_Window_GetCursor()
{
    if (s_Win.cursorSet) return s_Win.cursorKind;
    // Until game code picks one, the cursor the window was created with.
    return HostWindow_GetCursor() == 1 ? -1 : 0;
}

// This just stores the size; GR_Window_RequestSize also asks for the reset that applies it.
void GR_Window_SetWantedSize(int32_t w, int32_t h)
{
    s_Win.wantedW = w;
    s_Win.wantedH = h;
}

void GR_Window_GetWantedSize(int32_t* w, int32_t* h)
{
    *w = s_Win.wantedW;
    *h = s_Win.wantedH;
}

void GR_Window_SetKeepPosition(bool keep)
{
    s_Win.keepPosition = keep;
}

// Reading the flag clears it, so one request holds for one reset.
bool GR_Window_TakeKeepPosition()
{
    bool k = s_Win.keepPosition;
    s_Win.keepPosition = false;
    return k;
}
