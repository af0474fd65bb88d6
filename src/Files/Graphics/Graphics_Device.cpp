// The drawing state's display set-up and frames, views, the game window's
// graphics-side state, fonts and particles.
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Base/Base.h"
#include "Files/Platform/cARRAY.h"
#include "Files/GameFile/GameFile.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

int32_t OverlayFlags = 0;
int32_t Overlay_MemoryFigure = 0;
float Overlay_FPS = 0;
int32_t Overlay_TextureSwaps = 0;
int32_t Overlay_BatchCount = 0;
double GR_PortScaleX = 1;
double GR_PortScaleY = 1;
int32_t GR_GUIWidth = -1;
int32_t GR_GUIHeight = -1;
int32_t GR_SurfaceTarget = -1;
uint8_t GR_NoCulling = 0;
uint8_t GR_3D_Mode = 0;
int32_t GR_DevicePositions[6][2] = {};
int32_t GR_AALevels = 0;
uint8_t GR_ResetRequest = 0;

namespace
{
struct SavedStates
{
    int32_t cull, depth, lighting, fog;
};
struct DeviceState
{
    bool ready = false;       // the device exists
    double depth = 0;         // depth of 2D vertices drawn next
    bool interpolate = false; // textures filtered linearly
    int32_t circlePrecision = 24;
    int32_t profilerDepth = 0;
    SavedStates saved = {};                           // kept by the overlay's 2D mode
    float savedView[16] = {}, savedProjection[16] = {}; // kept by the overlay's 2D mode
};
DeviceState s_Dev;

struct ViewRecord
{
    bool visible;
    double xport, yport, wport, hport, xview, yview, wview, hview, angle;
    int32_t surface;
};
ViewRecord s_Views[32];
int32_t s_VisibleViews = 0;
int32_t s_TransitionSteps = 80;

struct WindowGraphics
{
    char* caption = nullptr;       // managed copy; null = empty
    uint32_t colour = 0xFFFFFFFFu; // 0xFFBBGGRR outside the views
    int32_t cursorKind = 0;
    bool fullscreen = false;
    int32_t prefW = 640, prefH = 480;
    int32_t wantedW = -1, wantedH = -1; // client size the next reset applies; -1 none
    bool keepPosition = false;          // the next reset keeps the window where it is
};
WindowGraphics s_Win;

} // namespace

// ---- display ----
int32_t Display_GetColourDepth()
{
    int32_t bpp = HostWindow_GetDesktopBitsPerPixel();
    return bpp == 24 ? 32 : bpp; // a 24-bit desktop stores 32 bits per pixel
}

int32_t Display_GetWidth()
{
    int32_t w = 0;
    HostWindow_GetScreenSize(&w, nullptr);
    return w;
}

int32_t Display_GetHeight()
{
    int32_t h = 0;
    HostWindow_GetScreenSize(nullptr, &h);
    return h;
}

bool Display_SetMode(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel)
{
    return HostWindow_SetDisplayMode(width, height, frequency, bitsPerPixel);
}

// ---- device and frames ----
namespace
{
// The drawing state's settings replayed onto a new or reset device: defaults,
// then 2D drawing (no lighting, depth or culling; alpha blending; textures
// modulated by the vertex colour).
void ReplaySettings()
{
    Graphics::ResetRenderStates();
    Graphics::SetRenderState(21, 0);
    Graphics::SetRenderState(1, 0);
    Graphics::SetRenderState(8, 0);
    Graphics::SetRenderState(12, 1);
    Graphics::SetRenderState(6, 5);
    Graphics::SetRenderState(7, 6);
    Graphics::SetStageBlending(1);
    s_Dev.interpolate = !s_Dev.interpolate; // force both sampler kinds to be sent
    GR_Texture_Set_Interpolation(!s_Dev.interpolate);
}
} // namespace

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t windowFlags)
{
    int32_t sw = Display_GetWidth(), sh = Display_GetHeight();
    if (width > sw) width = sw;
    if (height > sh) height = sh;
    int32_t depth = Display_GetColourDepth();
    if (depth != 16 && depth != 32)
    {
        ShowMessage(
            "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
            "your display properties and run again.");
        return false;
    }
    if (!HostWindow_Exists()) return false;
    if (width > 0) Graphics_GameWidth = width;
    if (height > 0) Graphics_GameHeight = height;
    if (!Graphics::CreateDevice(window, Graphics_GameWidth, Graphics_GameHeight, windowFlags)) return false;
    s_Dev.ready = true;
    s_Win.fullscreen = (windowFlags & 0x1) != 0;
    ReplaySettings();
    Graphics::InitState();
    return true;
}

bool GR_D3D_Ready()
{
    return s_Dev.ready && Graphics_GetDevice();
}

bool GR_D3D_Reset()
{
    bool ok = Graphics::Reset();
    ReplaySettings();
    return ok;
}

bool GR_D3D_Start_Frame()
{
    if (!GR_D3D_Ready()) return false;
    Overlay_TextureSwaps = 0;
    Overlay_BatchCount = 0;
    Graphics::BeginFrame();
    return true;
}

bool GR_D3D_Finish_Frame(bool present)
{
    if (!GR_D3D_Ready()) return false;
    Graphics::EndFrame();
    if (present) Graphics::Present();
    return true;
}

void GR_D3D_Finalise()
{
    Graphics::Shutdown();
    s_Dev = DeviceState();
}

void GR_D3D_Set_View_Area(double, double, double, double, double) {}
void GR_D3D_Set_View_Port(int32_t x, int32_t y, int32_t w, int32_t h)
{
    Graphics::SetViewport(x, y, w, h);
}

void GR_Clear(uint32_t argb)
{
    Graphics::Clear(argb, 1, 0, 7);
}

void GR_3D_ClearDepth()
{
    Graphics::Clear(0, 1, 0, 2);
}

void GR_3D_SetDepth(double depth)
{
    if (!GR_3D_Mode) depth = 0;
    s_Dev.depth = depth < -16000 ? -16000 : depth > 16000 ? 16000 : depth;
}

float GR_3D_GetDepth()
{
    return static_cast<float>(s_Dev.depth);
}

void GR_3D_SetMode(bool on)
{
    GR_3D_Mode = on ? 1 : 0;
}

void GR_Texture_Set_Interpolation(bool on)
{
    if (s_Dev.interpolate == on) return;
    Batch_Flush();
    s_Dev.interpolate = on;
    Graphics::SetSamplerState(0, 0, !on);
    Graphics::SetSamplerState(0, 1, !on);
}

bool GR_Texture_Get_Interpolation()
{
    return s_Dev.interpolate;
}

// The overlay's two-dimensional mode: culling, depth, lighting and fog off and
// the world identity, with the states and the view and projection kept.
void Overlay_Begin2D()
{
    Batch_Flush();
    s_Dev.saved = {Graphics_CullCode, Graphics_DepthFlag, Graphics_LightingFlag, Graphics_FogFlag};
    Graphics::GetMatrix(0, s_Dev.savedView);
    Graphics::GetMatrix(1, s_Dev.savedProjection);
    Graphics::SetRenderState(8, 0);
    Graphics::SetRenderState(1, 0);
    Graphics::SetRenderState(21, 0);
    Graphics::SetRenderState(13, 0);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(2, kIdentity);
}

void Overlay_End2D()
{
    Batch_Flush();
    Graphics::SetRenderState(8, s_Dev.saved.cull);
    Graphics::SetRenderState(1, s_Dev.saved.depth);
    Graphics::SetRenderState(21, s_Dev.saved.lighting);
    Graphics::SetRenderState(13, s_Dev.saved.fog);
    Graphics_RestoreMatrix(0, s_Dev.savedView);
    Graphics_RestoreMatrix(1, s_Dev.savedProjection);
}

void Profiler_Begin(uint32_t, const char*)
{
    if (s_Dev.profilerDepth < 1024) ++s_Dev.profilerDepth;
}

void Profiler_End()
{
    if (s_Dev.profilerDepth > 0) --s_Dev.profilerDepth;
}

int32_t Profiler_Depth()
{
    return s_Dev.profilerDepth;
}

// ---- drawing state ----
void GR_Draw_Init()
{
    s_Dev.circlePrecision = 24;
}
int32_t GR_Draw_GetCirclePrecision()
{
    return s_Dev.circlePrecision;
}
void GR_Draw_Rectangle_Color(double, double, double, double, uint32_t, uint32_t, uint32_t, uint32_t, bool) {}
void GR_Primitive_Begin(int32_t, int32_t) {}
void GR_Primitive_Vertex(double, double) {}
void GR_Primitive_End() {}
double GR_FloorF(double v)
{
    return std::floor(v);
}

uint8_t* GR_Encode_BMP(const uint32_t* pixels, int32_t width, int32_t height, int32_t* size)
{
    *size = 0;
    if (!pixels || width < 1 || height < 1) return nullptr;
    int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    int64_t total = 54 + stride * height;
    if (total > 0x7FFFFFFF) return nullptr;
    uint8_t* out = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(total), true));
    auto put32 = [&](int at, uint32_t v) { std::memcpy(out + at, &v, 4); };
    auto put16 = [&](int at, uint16_t v) { std::memcpy(out + at, &v, 2); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(total));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<uint32_t>(stride * height));
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = out + 54 + stride * (height - 1 - y); // the file stores rows from the bottom
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t p = pixels[size_t(y) * width + x];
            row[x * 3 + 0] = p & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = (p >> 16) & 0xFF;
        }
    }
    *size = static_cast<int32_t>(total);
    return out;
}

// ---- views and mouse ----
void GR_Views_Init()
{
    std::memset(s_Views, 0, sizeof s_Views);
    s_VisibleViews = 0;
}

void GR_View_Set(int32_t index, double xport, double yport, double wport, double hport, double xview,
                 double yview, double wview, double hview, double angle, int32_t surface)
{
    if (index < 0 || index >= 32) return;
    if (!s_Views[index].visible) ++s_VisibleViews;
    s_Views[index] = {true, xport, yport, wport, hport, xview, yview, wview, hview, angle, surface};
}

void GR_View_Clear(int32_t index)
{
    if (index < 0 || index >= 32) return;
    if (s_Views[index].visible && s_VisibleViews > 0) --s_VisibleViews;
    s_Views[index].visible = false;
}

int32_t GR_Views_VisibleCount()
{
    return s_VisibleViews;
}
void GR_Views_SetVisibleCount(int32_t count)
{
    s_VisibleViews = count;
}

void GR_Views_WindowToRoom(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry)
{
    if (s_VisibleViews > 0)
        for (int32_t i = 31; i >= 0; --i)
        {
            const ViewRecord& v = s_Views[i];
            if (!v.visible || v.surface >= 0) continue;
            double px = v.xport * GR_PortScaleX, py = v.yport * GR_PortScaleY;
            double pw = v.wport * GR_PortScaleX, ph = v.hport * GR_PortScaleY;
            if (pw <= 0 || ph <= 0 || wx < px || wy < py || wx >= px + pw || wy >= py + ph) continue;
            double x = v.xview + (wx - px) * v.wview / pw;
            double y = v.yview + (wy - py) * v.hview / ph;
            if (v.angle != 0)
            {
                double cx = v.xview + v.wview / 2, cy = v.yview + v.hview / 2;
                double a = v.angle * 3.1415927410125732 / 180.0;
                double dx = x - cx, dy = y - cy;
                x = cx + dx * std::cos(a) - dy * std::sin(a);
                y = cy + dx * std::sin(a) + dy * std::cos(a);
            }
            *rx = static_cast<int32_t>(std::floor(x));
            *ry = static_cast<int32_t>(std::floor(y));
            return;
        }
    int32_t w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
    *rx = w > 0 ? static_cast<int32_t>(int64_t(wx) * s_Win.prefW / w) : wx;
    *ry = h > 0 ? static_cast<int32_t>(int64_t(wy) * s_Win.prefH / h) : wy;
}

int32_t GR_Mouse_GetRoomX(int32_t device)
{
    if (device < 0 || device > 5) return 0;
    int32_t x = 0, y = 0;
    GR_Views_WindowToRoom(GR_DevicePositions[device][0], GR_DevicePositions[device][1], &x, &y);
    return x;
}

int32_t GR_Mouse_GetRoomY(int32_t device)
{
    if (device < 0 || device > 5) return 0;
    int32_t x = 0, y = 0;
    GR_Views_WindowToRoom(GR_DevicePositions[device][0], GR_DevicePositions[device][1], &x, &y);
    return y;
}

int32_t GR_Transition_GetSteps()
{
    return s_TransitionSteps;
}
void GR_Transition_SetSteps(int32_t steps)
{
    s_TransitionSteps = steps < 1 ? 1 : steps;
}

// ---- game window ----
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
    s_Win.colour = (bgr & 0x00FFFFFFu) | 0xFF000000u;
}
uint32_t GR_Window_GetColor()
{
    return s_Win.colour;
}

void GR_Window_SetCursor(int32_t kind)
{
    // Cursor kinds 0 to -22 chosen from the window's table of standard cursors.
    static const int8_t kTable[23] = {0, 1,  0, 2, 3, 0, 4,  5,  6,  7,  8, 9,
                                      0, 11, 7, 5, 0, 9, 11, 12, 13, 10, 14};
    s_Win.cursorKind = kind;
    int32_t k = -kind;
    HostWindow_SetCursor((k >= 0 && k < 23) ? kTable[k] : 0);
}

int32_t GR_Window_GetCursor()
{
    return s_Win.cursorKind;
}

void GR_Window_SetFullscreen(bool on)
{
    s_Win.fullscreen = on;
    GR_ResetRequest = 1;
}

bool GR_Window_GetFullscreen()
{
    return s_Win.fullscreen;
}

void GR_Window_SetSize(int32_t w, int32_t h)
{
    int32_t sw = Display_GetWidth(), sh = Display_GetHeight();
    HostWindow_SetClientSize(w > sw ? sw : w, h > sh ? sh : h);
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

void GR_Window_SetPrefSize(int32_t w, int32_t h)
{
    s_Win.prefW = w;
    s_Win.prefH = h;
}

int32_t GR_Window_GetPrefWidth()
{
    return s_Win.prefW;
}
int32_t GR_Window_GetPrefHeight()
{
    return s_Win.prefH;
}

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

bool GR_Window_TakeKeepPosition()
{
    bool k = s_Win.keepPosition;
    s_Win.keepPosition = false;
    return k;
}

// ---- particles ----
void Particle_Reset() {}
namespace
{
Texture* s_ParticleShapes[14] = {}; // the shape textures, owned until shutdown
} // namespace

void Particle_InitTextures()
{
    for (int32_t i = 1; i <= 14; ++i)
    {
        Texture_Free(s_ParticleShapes[i - 1]);
        s_ParticleShapes[i - 1] = BuiltinImages_CreateTexture(i);
    }
}
void Particle_Shutdown()
{
    for (Texture*& t : s_ParticleShapes)
    {
        Texture_Free(t);
        t = nullptr;
    }
}
void ParticleSystem_UpdateAll() {}
void Particle_DrawSystemsAtDepth(double) {}
double Particle_MaxSystemDepth()
{
    return -1e9;
}
double Particle_NextSystemDepth(double)
{
    return -1e9;
}
void Effect_Clear() {}
