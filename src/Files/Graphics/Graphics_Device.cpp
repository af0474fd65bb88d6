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
