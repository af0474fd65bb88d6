// The drawing state that game code changes, kept as shadows so that a reset
// device gets it back; opening and resetting the display, frames, the port and
// the view area, clears and reads of the screen, colour conversions, and the
// two image files of the graphics side (BMP saves, sprite PNGs).
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Base/Base.h"
#include "Files/Base/Base_Colour.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/TBitmap.h"
#include "Files/Support/Support_File.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// The initial values also matter to a new device, because GR_D3D_Settings_Init sends the stored
// render states to it. The port, view area and draw colour are not part of that replay.
struct DrawState
{
    int32_t srcBlend = 5, dstBlend = 6; // engine blend codes
    uint8_t culling = 0;
    uint8_t interpolation = 1;
    uint8_t blending = 1;
    uint8_t perspective = 1;
    uint8_t hidden = 1;
    uint8_t shading = 1;
    uint8_t lighting = 0;
    uint8_t fog = 0;
    uint32_t fogColour = 0; // ARGB
    float fogStart = 0, fogEnd = 1;
    int32_t port[4] = {-1, -1, -1, -1};
    float area[5] = {-1, -1, -1, -1, -1}; // x, y, w, h, angle (degrees)
    uint32_t drawColour = 0xFF000000u;    // ARGB
    int32_t drawAlpha = 255;
    int64_t presentTime = 0; // microseconds
};
DrawState s_Draw;

// Direct3D passes render states as integers, so a float travels as its bit pattern: 1.0 becomes
// 0x3F800000, not 1.
int32_t FloatBits(float f)
{
    return std::bit_cast<int32_t>(f);
}

// Stores the port together with the device call, so GR_D3D_Get_View_Port reports what was last set
// here.
void SetPortAndViewport(int32_t x, int32_t y, int32_t w, int32_t h)
{
    s_Draw.port[0] = x, s_Draw.port[1] = y, s_Draw.port[2] = w, s_Draw.port[3] = h;
    Graphics::SetViewport(x, y, w, h);
}

// The size of the back buffer, or 0 × 0 without one.
void BackBufferSize(int32_t* w, int32_t* h)
{
    *w = *h = 0;
    if (!g_Gfx.device) return;
    if (D3D::Surface* bb = g_Gfx.device->GetBackBuffer())
    {
        *w = bb->width;
        *h = bb->height;
        // GetBackBuffer hands out a reference, which must be given back once the size has been
        // read.
        bb->Release();
    }
}
} // namespace

// ---- state operations ----
void GR_Set_Blend_Mode(int32_t mode)
{
    if (!GR_D3D_Ready()) return;
    switch (mode)
    {
        case 1:
            GR_Set_Blend_Mode_Ext(5, 2);
            break;
        case 2:
            GR_Set_Blend_Mode_Ext(5, 4);
            break;
        case 3:
            GR_Set_Blend_Mode_Ext(1, 4);
            break;
        default:
            GR_Set_Blend_Mode_Ext(5, 6);
            break;
    }
}

void GR_Set_Blend_Mode_Ext(int32_t source, int32_t destination)
{
    // Vertices already batched were meant for the old blend mode, so they are drawn before it
    // changes. The other setters that change device state flush for the same reason.
    Batch_Flush();
    s_Draw.srcBlend = source;
    s_Draw.dstBlend = destination;
    Graphics::SetRenderState(6, source);
    Graphics::SetRenderState(7, destination);
}

void GR_Get_Blend_Mode(int32_t* source, int32_t* destination)
{
    *source = s_Draw.srcBlend;
    *destination = s_Draw.dstBlend;
}

void GR_D3D_Set_Culling(bool on)
{
    // Without a device the stored value stays unchanged too, unlike the lighting, shading and
    // hidden setters, which have no such test.
    if (!GR_D3D_Ready()) return;
    Batch_Flush();
    s_Draw.culling = on;
    Graphics::SetRenderState(8, on ? 2 : 0);
}

bool GR_D3D_Get_Culling()
{
    return s_Draw.culling != 0;
}

void GR_Texture_Set_Interpolation(bool on)
{
    if (!GR_D3D_Ready()) return;
    Batch_Flush();
    s_Draw.interpolation = on;
    // The device value is inverted: 0 turns interpolation on and 1 turns it off. The repeat setter
    // inverts its flag in the same way.
    Graphics::SetSamplerState(0, 0, !on);
    Graphics::SetSamplerState(0, 1, !on);
}

bool GR_Texture_Get_Interpolation()
{
    return s_Draw.interpolation != 0;
}

void GR_Texture_Set_Blending(bool on)
{
    if (!GR_D3D_Ready()) return;
    Batch_Flush();
    s_Draw.blending = on;
    Graphics::SetStageBlending(on ? 1 : 0);
}

bool GR_Texture_Get_Blending()
{
    return s_Draw.blending != 0;
}

void GR_Texture_Set_Repeat(bool on)
{
    if (!GR_D3D_Ready()) return;
    // Has to come before the assignment, because Batch_Flush applies GR_TextureRepeat to the
    // vertices it draws.
    Batch_Flush();
    GR_TextureRepeat = on;
    Graphics::SetSamplerState(0, 2, !on);
    Graphics::SetSamplerState(0, 3, !on);
}

bool GR_Texture_Get_Repeat()
{
    return GR_TextureRepeat != 0;
}

// Only recorded: GR_D3D_Set_View_Area reads it when it next builds the matrices, and then only in
// 3D mode.
void GR_D3D_Set_Perspective(bool on)
{
    s_Draw.perspective = on;
}

void GR_D3D_Set_Hidden(bool on)
{
    Batch_Flush();
    s_Draw.hidden = on;
    // Outside 3D mode the choice is stored but the test stays off, so this must be called again
    // after GR_3D_Mode changes for the choice to take effect.
    if (GR_3D_Mode && on)
    {
        Graphics::SetRenderState(1, 1);
        Graphics::SetRenderState(5, 1);
        Graphics::SetRenderState(10, 0);
        Graphics::SetRenderState(11, D3D::CMP_GREATER);
    }
    else
    {
        Graphics::SetRenderState(1, 0);
        Graphics::SetRenderState(5, 1);
        Graphics::SetRenderState(10, 0);
    }
}

bool GR_D3D_Get_Hidden()
{
    return s_Draw.hidden != 0;
}

void GR_D3D_Set_Lighting(bool on)
{
    Batch_Flush();
    s_Draw.lighting = on;
    Graphics::SetRenderState(21, on ? 1 : 0);
}

void GR_D3D_Set_Shading(bool on)
{
    Batch_Flush();
    s_Draw.shading = on;
    Graphics::SetRenderState(3, on ? 2 : 1);
}

// Stores the request, then picks the render states by the device's fog support. The colour and
// range are sent even when fog is turned off.
void GR_D3D_Set_Fog(bool on, uint32_t colour, int16_t start, int16_t end)
{
    s_Draw.fog = on;
    s_Draw.fogColour = GR_Colour_To_ARGB(colour, 255);
    s_Draw.fogStart = start;
    s_Draw.fogEnd = end;
    Batch_Flush();
    int32_t caps = Graphics::FogCaps();
    if (!on)
        Graphics::SetRenderState(13, 0);
    else if (caps == 1)
    {
        Graphics::SetRenderState(13, 1);
        Graphics::SetRenderState(16, D3D::FOG_LINEAR);
    }
    else if (caps == 2)
    {
        Graphics::SetRenderState(13, 1);
        Graphics::SetRenderState(23, D3D::FOG_LINEAR);
        Graphics::SetRenderState(20, 1);
    }
    else
    {
        // A device without fog keeps it off, and the flag says so.
        GR_D3D_Set_Fog(false, colour, start, end);
        return;
    }
    Graphics::SetRenderState(15, static_cast<int32_t>(s_Draw.fogColour));
    Graphics::SetRenderState(17, FloatBits(s_Draw.fogStart));
    Graphics::SetRenderState(18, FloatBits(s_Draw.fogEnd));
}

bool GR_D3D_Get_Fog()
{
    return s_Draw.fog != 0;
}

// Sends the stored state to a new or reset device. Most of it goes through the public setters,
// which write the same values back to s_Draw.
void GR_D3D_Settings_Init()
{
    if (!GR_D3D_Ready()) return;
    Graphics_ClearCaches();
    Graphics::ResetRenderStates();
    Graphics::SetRenderState(12, 1);
    Graphics::SetRenderState(8, s_Draw.culling ? 2 : 0);
    Graphics::SetRenderState(6, s_Draw.srcBlend);
    Graphics::SetRenderState(7, s_Draw.dstBlend);
    GR_D3D_Set_Lighting(s_Draw.lighting != 0);
    GR_D3D_Set_Shading(s_Draw.shading != 0);
    GR_D3D_Set_Hidden(s_Draw.hidden != 0);
    uint32_t argb = s_Draw.fogColour;
    // GR_D3D_Set_Fog expects red in the low byte and swaps it itself, so the stored colour is
    // swapped back first: 0xFF112233 becomes 0x332211 and is stored as 0xFF112233 again.
    uint32_t script = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
    // The range came from 16-bit integers or from the initial 0 and 1, so nothing is lost in the
    // conversion.
    GR_D3D_Set_Fog(s_Draw.fog != 0, script, static_cast<int16_t>(std::trunc(s_Draw.fogStart)),
                   static_cast<int16_t>(std::trunc(s_Draw.fogEnd)));
    Graphics::SetTexture(0, nullptr);
    // The start-up option, not what a script chose since.
    GR_Texture_Set_Interpolation(Graphics_InterpolateScreen != 0);
    GR_Texture_Set_Blending(s_Draw.blending != 0);
    GR_Texture_Set_Repeat(GR_TextureRepeat != 0);
}

// ---- display, frame and target ----
bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t windowFlags)
{
    int32_t sw = Display_GetWidth(), sh = Display_GetHeight();
    // The game is not opened larger than the desktop.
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
    // A size that is not positive keeps the current value, 640x480 at start-up.
    if (width > 0) Graphics_GameWidth = width;
    if (height > 0) Graphics_GameHeight = height;
    if (!Graphics::CreateDevice(window, Graphics_GameWidth, Graphics_GameHeight, windowFlags)) return false;
    GR_Texture_FreeAll();
    GR_D3D_Settings_Init();
    GR_Clear(0);
    SetPortAndViewport(0, 0, g_Gfx.backBufferW, g_Gfx.backBufferH);
    GR_D3D_Set_View_Area(0, 0, g_Gfx.backBufferW, g_Gfx.backBufferH, 0);
    Graphics::InitState();
    return true;
}

bool GR_D3D_Ready()
{
    return Graphics_GetDevice() != nullptr;
}

// The full reset: surfaces, device, then drawing state. A failed device reset returns before the
// state is replayed, so the caller has to try again.
bool GR_D3D_Reset()
{
    g_pConsole->Output("Free all surfaces\n");
    // Surfaces are render targets, whose contents do not survive a Direct3D 9 reset, so they are
    // freed while the old device state still stands.
    GR_Surface_FreeAll();
    g_pConsole->Output("Graphics::Reset()\n");
    if (!Graphics::Reset()) return false;
    g_pConsole->Output("Graphics::Clear()\n");
    GR_Clear(0);
    g_pConsole->Output("D3D Settings Init\n");
    GR_D3D_Settings_Init();
    return true;
}

void GR_D3D_Finalise()
{
    Graphics::Shutdown();
}

// Changes the target size, clamped to the desktop, and resets port and view area to cover it. An
// unchanged size returns early and leaves a custom port or view in place.
void GR_Window_SetSize(int32_t w, int32_t h)
{
    int32_t sw = Display_GetWidth(), sh = Display_GetHeight();
    if (w > sw) w = sw;
    if (h > sh) h = sh;
    if (w == Graphics_TargetWidth && h == Graphics_TargetHeight) return;
    Graphics_TargetWidth = w;
    Graphics_TargetHeight = h;
    if (GR_D3D_Ready()) SetPortAndViewport(0, 0, w, h);
    GR_D3D_Set_View_Area(0, 0, w, h, 0);
}

void GR_Get_Target_Size(int32_t* w, int32_t* h)
{
    *w = Graphics_TargetWidth;
    *h = Graphics_TargetHeight;
}

bool GR_D3D_Start_Frame()
{
    if (!GR_D3D_Ready()) return false;
    // The counters describe one frame, so they start again here.
    Overlay_TextureSwaps = 0;
    Overlay_BatchCount = 0;
    Graphics::BeginFrame();
    return true;
}

bool GR_D3D_Finish_Frame(bool present)
{
    if (!GR_D3D_Ready()) return false;
    Graphics::EndFrame();
    if (present)
    {
        // Times the present call alone. A frame finished without presenting keeps the previous
        // measurement.
        int64_t t0 = Timer_Get();
        Graphics::Present();
        s_Draw.presentTime = Timer_Get() - t0;
    }
    return true;
}

int64_t GR_D3D_Get_Present_Time()
{
    return s_Draw.presentTime;
}

void GR_D3D_Set_View_Port(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!GR_D3D_Ready()) return;
    SetPortAndViewport(x, y, w, h);
}

void GR_D3D_Get_View_Port(int32_t out[4])
{
    std::memcpy(out, s_Draw.port, sizeof s_Draw.port);
}

// Builds the view and projection for an area turned about its centre. Both are sent each time, so
// the last call decides the camera.
void GR_D3D_Set_View_Area(double x, double y, double w, double h, double angle)
{
    float fx = float(x), fy = float(y), fw = float(w), fh = float(h), fa = float(angle);
    s_Draw.area[0] = fx, s_Draw.area[1] = fy, s_Draw.area[2] = fw, s_Draw.area[3] = fh, s_Draw.area[4] = fa;
    float cx = fx + fw / 2, cy = fy + fh / 2;
    // Turning the camera's up vector rotates the view: an angle of 90 gives up = (-1, 0, 0).
    float r = -fa * 3.14159265f / 180.0f;
    Vector3 up{std::sin(r), std::cos(r), 0};
    Vector3 at{cx, cy, 0};
    float view[16], proj[16];
    if (GR_3D_Mode && s_Draw.perspective)
    {
        // The projection is 1 wide at distance 1, so from fw away it spans fw at depth 0: a 640
        // wide area keeps its 2D scale there.
        Vector3 eye{cx, cy, -fw};
        Matrix_LookAt(view, &eye, &at, &up);
        // A zero width would divide by zero, so the ratio falls back to 1.
        Matrix_Perspective(proj, 1, fw != 0 ? fh / fw : 1, 1, 32000);
    }
    else
    {
        Vector3 eye{cx, cy, -16000};
        Matrix_LookAt(view, &eye, &at, &up);
        // The negative height makes y grow downwards. With the eye at -16000, depths from -15999
        // to 16000 lie between the planes.
        Matrix_Ortho(proj, fw, -fh, 1, 32000);
    }
    Graphics::SetMatrix(0, view);
    Graphics::SetMatrix(1, proj);
}

void GR_D3D_Get_View_Area(float out[5])
{
    std::memcpy(out, s_Draw.area, sizeof s_Draw.area);
}

void GR_Clear(uint32_t colour)
{
    Graphics::Clear(colour, 1, 0, 7);
}

void GR_Clear_Alpha(uint32_t colour, double alpha)
{
    // The alpha byte replaces whatever the colour had in its top byte; an alpha of 0.5 gives 127.
    GR_Clear((colour & 0xFFFFFFu) | (uint32_t(GR_Alpha_To_Byte(alpha)) << 24));
}

// Returns null when there is no device, nothing is left after clipping, or the read fails. A
// returned bitmap can be smaller than requested.
TBitmap* GR_D3D_Screen_To_Bitmap(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!GR_D3D_Ready()) return nullptr;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    int32_t bw = 0, bh = 0;
    BackBufferSize(&bw, &bh);
    // The back buffer limits the read as well as the window, so the bitmap has the size of what was read.
    int32_t limitW = GR_Window_GetWidth(), limitH = GR_Window_GetHeight();
    if (limitW > bw) limitW = bw;
    if (limitH > bh) limitH = bh;
    // With a limit of 640, x = 600 and w = 100 leave 40 columns. A start beyond the limit makes
    // the size negative and is rejected below.
    if (w > limitW - x) w = limitW - x;
    if (h > limitH - y) h = limitH - y;
    if (w < 1 || h < 1) return nullptr;
    uint32_t* pixels = Graphics::ReadBackBuffer(limitW, limitH, x, y, w, h);
    if (!pixels) return nullptr; // a failed read gives no image, not rows of nothing
    TBitmap* b = TBitmap_CreateFromPixels(pixels, w, h);
    // The pixel buffer belongs to this function and is released even if no bitmap was made.
    VL_FREE(pixels);
    return b;
}

uint32_t GR_D3D_Get_Pixel(int32_t x, int32_t y)
{
    // Outside the target the result is 0, the same as for a black pixel or a failed read.
    if (x < 0 || y < 0 || x >= Graphics_TargetWidth || y >= Graphics_TargetHeight) return 0;
    uint32_t* p = Graphics::ReadBackBuffer(Graphics_TargetWidth, Graphics_TargetHeight, x, y, 1, 1);
    if (!p) return 0;
    uint32_t v = p[0] & 0x00FFFFFFu;
    VL_FREE(p);
    return v;
}

// ---- colours ----
void GR_Set_Color(uint32_t colour)
{
    // The top byte of the given colour is ignored; the alpha set earlier stays in force.
    s_Draw.drawColour = GR_Colour_To_ARGB(colour, uint8_t(s_Draw.drawAlpha));
}

void GR_Set_Alpha(double alpha)
{
    // Stored as a byte, so GR_Get_Alpha may return a slightly different value: 0.5 is kept as 127
    // and read back as about 0.498.
    s_Draw.drawAlpha = GR_Alpha_To_Byte(alpha);
    s_Draw.drawColour = GR_ARGB_Set_Alpha(s_Draw.drawColour, uint8_t(s_Draw.drawAlpha));
}

// Swaps red and blue back to the game's order and leaves the alpha in the top byte.
uint32_t GR_Get_Color()
{
    uint32_t c = s_Draw.drawColour;
    return (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);
}

uint32_t GR_Get_Draw_ARGB()
{
    return s_Draw.drawColour;
}

double GR_Get_Alpha()
{
    return float(s_Draw.drawAlpha) / 255.0f;
}

uint32_t GR_Make_Color(int32_t red, int32_t green, int32_t blue)
{
    // Red is in the low byte: (255, 128, 0) gives 0x0080FF. Components wrap instead of clamping,
    // so 256 becomes 0.
    return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
}

int32_t GR_Alpha_To_Byte(double alpha)
{
    float a = float(alpha);
    if (!(a > 0)) return 0; // NaN too
    if (a > 1) a = 1;
    // Rounds down, so only an alpha of 1 or just below it reaches 255.
    return static_cast<int32_t>(a * 255.0f);
}

// Moves red from the low byte to the third: 0x0080FF with alpha 255 becomes 0xFFFF8000.
uint32_t GR_Colour_To_ARGB(uint32_t colour, uint8_t alpha)
{
    return uint32_t(alpha) << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

uint32_t GR_RGB_To_ARGB(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

uint32_t GR_ARGB_Set_Alpha(uint32_t argb, uint8_t alpha)
{
    return (argb & 0x00FFFFFFu) | uint32_t(alpha) << 24;
}

// Mixes each byte separately, so it works for either colour order. A fraction of 0 gives c1 and 1
// gives c2; 0 and 255 at 0.5 give 127.5, rounded to 128. The top byte of the result is 0.
uint32_t GR_Merge_Colour(uint32_t c1, uint32_t c2, double fraction)
{
    float f = float(fraction);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        float a = float((c1 >> shift) & 0xFF), b = float((c2 >> shift) & 0xFF);
        out |= (uint32_t(std::lrint(b * f + a * (1 - f))) & 0xFF) << shift;
    }
    return out;
}

double GR_FloorF(double v)
{
    return std::floor(v);
}

void GR_Vector3_Set(float out[3], float x, float y, float z)
{
    out[0] = x, out[1] = y, out[2] = z;
}

// ---- image files ----
uint8_t* GR_Encode_BMP(const uint32_t* pixels, int32_t width, int32_t height, int32_t* size,
                       int32_t bytesPerPixel)
{
    *size = 0;
    // Four bytes are read per pixel, so a smaller step would run past the end of the source.
    if (!pixels || width < 1 || height < 1 || bytesPerPixel < 4) return nullptr;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
    int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    // The 54 bytes are the 14-byte file header and the 40-byte info header. The sum is 64-bit so
    // that the limit below can catch sizes an int32_t cannot hold.
    int64_t total = 54 + stride * height;
    if (total > 0x7FFFFFFF) return nullptr;
    uint8_t* out = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(total), true));
    // Fields such as the one at offset 2 are not aligned for their type, so they are copied
    // bytewise. The file expects little-endian order, which is the host's own.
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
    const uint8_t* src = reinterpret_cast<const uint8_t*>(pixels);
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = out + 54 + stride * (height - 1 - y); // the file stores rows from the bottom
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t p;
            // bytesPerPixel is the distance between source pixels and may exceed 4; the first 4
            // bytes are used.
            std::memcpy(&p, src + (int64_t(y) * width + x) * bytesPerPixel, 4);
            // The format stores blue, green, red. The fourth byte, alpha, is not written.
            row[x * 3 + 0] = p & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = (p >> 16) & 0xFF;
        }
    }
    *size = static_cast<int32_t>(total);
    // The caller owns the buffer and releases it with VL_FREE.
    return out;
}

// Copies the pixels into a temporary bitmap for the PNG writer. The source must hold width *
// height pixels without gaps between rows.
bool GR_Sprite_Write_PNG(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!fileName || !pixels || width < 1 || height < 1) return false;
    char path[2048];
    // The given name is turned into a writable path first, so the file may end up somewhere other
    // than the name suggests.
    LoadSave_ResolveWritePath(path, sizeof path, fileName);
    CBitmap32 bitmap(width, height, 0);
    if (!bitmap.valid) return false;
    std::memcpy(bitmap.pixels, pixels, size_t(width) * size_t(height) * 4);
    return write_png_file(&bitmap, path);
}
