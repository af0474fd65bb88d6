// The drawing state's display set-up and frames, views, the game window's
// graphics-side state and particles.
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Base/Base.h"
#include "Files/Platform/cARRAY.h"
#include "Files/GameFile/GameFile.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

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
    double depth = 0; // depth of 2D vertices drawn next
    int32_t profilerDepth = 0;
    SavedStates saved = {};                             // kept by the overlay's 2D mode
    float savedView[16] = {}, savedProjection[16] = {}; // kept by the overlay's 2D mode
};
DeviceState s_Dev;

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
