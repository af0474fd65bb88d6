// The device on the game window: creation with its fallback, the adapter
// and mode lists, the reset that applies window mode, size and
// multisampling, and the frame: every frame is drawn into the screen texture
// of the game's size, copied (stretched, letterboxed) onto the back buffer.
// Also the display queries and the frame clock.
#include "Files/Graphics/Graphics_Local.h"
#include "Files/Graphics/Graphics_3D.h"

#include "Files/Base/Base.h"
#include "Files/Base/Base_Colour.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Base/Console.h"
#include "Files/Support/Support_File.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

GraphicsDeviceState g_Gfx;
int32_t Graphics_GameWidth = 640;
int32_t Graphics_GameHeight = 480;
int32_t Graphics_TargetWidth = 640;
int32_t Graphics_TargetHeight = 480;
// The mode last applied to the window and device. It can differ from GR_Window_GetFullscreen,
// which holds the wanted mode until the next reset.
uint8_t Graphics_FullscreenInEffect = 0;
uint8_t Graphics_KeepAspect = 0;
uint8_t Graphics_InterpolateScreen = 1;
// 1 between BeginFrame and EndFrame, otherwise 0. Both test it, so a repeated begin or an
// unmatched end does nothing.
int32_t Graphics_FrameDepth = 0;
int32_t Graphics_MultisampleSupport = 0;
// The frame's drawing target. It is null after a failed creation and while Reset replaces it, so
// users test it first.
Texture* ScreenTexture = nullptr;

namespace
{
// Null selects DefaultFactory.
GraphicsDeviceFactory s_Factory = nullptr;
// Kept after creation because ApplyWindowMode needs the window style bit again on each reset.
uint32_t s_HeaderFlags = 0; // the game header's flags given at creation

struct FrameClock
{
    int64_t frequency = 1000000; // counts per second
    int64_t last = 0;
    int64_t accumulated = 0;
    int32_t frames = 0;
    int32_t fps = 0;
};
FrameClock s_Clock;

// Tries OpenGL only when the host runs on SDL and there is a window. In the other cases, or when
// that fails, it returns the recording device.
D3D::Device* DefaultFactory(void* window, const D3D::PresentParameters& pp)
{
    if (window && HostWindow_Backend() == HOSTWINDOW_SDL)
    {
        if (D3D::Device* d = D3D::CreateGlWindowDevice(window, pp)) return d;
        g_pConsole->Output("No OpenGL 3.3 core context on the window: drawing nothing\n");
    }
    return D3D::CreateRecordingDevice(pp, false);
}

D3D::Device* MakeDevice(const D3D::PresentParameters& pp)
{
    return (s_Factory ? s_Factory : DefaultFactory)(g_Gfx.window, pp);
}

// Frees the old screen before creating the new one, so on failure ScreenTexture is null and the
// old picture is gone.
bool MakeScreenTexture(int32_t w, int32_t h)
{
    Texture_Free(ScreenTexture);
    ScreenTexture = Texture_Create(w, h, 1, 1, 6);
    return ScreenTexture != nullptr;
}

// Computes where the game picture lands on the back buffer. A 640x480 game on 1920x1080 would need
// 1440 rows at full width, so it is limited by height: 1440 wide, from x 240 to 1680. On 800x1000
// it is limited by width: 600 high, from y 200 to 800. Without the aspect option it fills the
// whole buffer.
void Letterbox(float* left, float* top, float* right, float* bottom)
{
    float bw = float(g_Gfx.backBufferW), bh = float(g_Gfx.backBufferH);
    *left = 0, *top = 0, *right = bw, *bottom = bh;
    if (!Graphics_KeepAspect || Graphics_GameHeight <= 0 || Graphics_GameWidth <= 0) return;
    float a = float(Graphics_GameWidth) / float(Graphics_GameHeight);
    if (bh > bw / a)
    {
        float h = float(Graphics_GameHeight) / float(Graphics_GameWidth) * bw;
        *top = (bh - h) * 0.5f;
        *bottom = *top + h;
    }
    else if (bw / a > bh)
    {
        float w = bh * a;
        *left = (bw - w) * 0.5f;
        *right = *left + w;
    }
}

// Runs after Reset has filled in the back buffer size and before the device is reset, because
// fullscreen replaces that size with the desktop's.
void ApplyWindowMode(bool fullscreen)
{
    if (fullscreen)
    {
        HostWindow_SetStyle(HOSTWINDOW_STYLE_POPUP);
        HostWindow_SetFullscreen(true);
        Graphics_FullscreenInEffect = 1;
        g_Gfx.params.windowed = false;
        if (g_Gfx.adapterCount > 0)
        {
            g_Gfx.params.backBufferWidth = g_Gfx.adapters[0].desktopWidth;
            g_Gfx.params.backBufferHeight = g_Gfx.adapters[0].desktopHeight;
        }
    }
    else
    {
        // A sizeable game (header bit 6) gets a sizing frame and a maximise box.
        HostWindow_SetStyle((s_HeaderFlags & 0x40) ? uint32_t(HOSTWINDOW_STYLE_RESIZABLE) : 0u);
        HostWindow_SetFullscreen(false);
        Graphics_FullscreenInEffect = 0;
        g_Gfx.params.windowed = true;
    }
}
} // namespace

D3D::Device* Graphics_GetDevice()
{
    return g_Gfx.device;
}

// Takes effect at the next CreateDevice; a device that already exists is kept.
void Graphics_SetDeviceFactory(GraphicsDeviceFactory factory)
{
    s_Factory = factory;
}

namespace Graphics
{
// Rebuilds the list as a single adapter. The old mode arrays are freed before the adapter array
// that points to them.
void EnumerateAdapters()
{
    for (int32_t i = 0; i < g_Gfx.adapterCount; ++i) VL_FREE(g_Gfx.adapters[i].modes);
    VL_FREE(g_Gfx.adapters);
    g_Gfx.adapters = static_cast<AdapterInfo*>(VL_ALLOC(sizeof(AdapterInfo), true));
    // The allocation is raw memory, so the object is constructed in place to give its fields their
    // initial values.
    new (g_Gfx.adapters) AdapterInfo();
    g_Gfx.adapterCount = 1;
    AdapterInfo& a = g_Gfx.adapters[0];
    std::snprintf(a.description, sizeof a.description, "%s", g_Gfx.device ? g_Gfx.device->Name() : "none");
    std::snprintf(a.deviceName, sizeof a.deviceName, "DISPLAY1");
    int32_t w = 640, h = 480;
    HostWindow_GetScreenSize(&w, &h);
    a.desktopWidth = w;
    a.desktopHeight = h;
    int32_t bits = HostWindow_GetDesktopBitsPerPixel();
    a.desktopBits = bits < 0 ? 8 : bits;
    int32_t hz = HostWindow_GetDesktopRefreshRate();
    a.desktopFrequency = hz <= 0 ? 60 : hz;
    // Bit 0 marks a desktop that is taller than it is wide.
    if (w < h) a.flags |= 1;
    HostDisplayMode modes[256];
    int32_t n = HostWindow_GetDisplayModes(modes, 256);
    // Has room for all n host modes, though the filter below may store fewer; modeCount tells how
    // many entries are valid.
    a.modes =
        n > 0 ? static_cast<DisplayModeInfo*>(VL_ALLOC(sizeof(DisplayModeInfo) * size_t(n), true)) : nullptr;
    for (int32_t i = 0; i < n; ++i)
    {
        if (modes[i].bitsPerPixel != 16 && modes[i].bitsPerPixel != 32) continue;
        DisplayModeInfo& m = a.modes[a.modeCount++];
        m.width = int16_t(modes[i].width);
        m.height = int16_t(modes[i].height);
        m.bitsPerPixel = uint8_t(modes[i].bitsPerPixel);
        m.refreshRate = uint8_t(modes[i].refreshRate);
        // Keeps the index in the host's list, which differs from the index in this array once a
        // mode has been skipped.
        m.modeNumber = int16_t(i);
        m.adapter = 0;
    }
}

// Looks first for a mode that covers the requested size, then for the one with the closest area.
// The result points into the adapter's mode array, so EnumerateAdapters and Shutdown invalidate
// it. Null means no adapter or no match.
const DisplayModeInfo* ChooseMode(int32_t width, int32_t height)
{
    if (g_Gfx.adapterCount < 1) return nullptr;
    const AdapterInfo& a = g_Gfx.adapters[0];
    const DisplayModeInfo* best = nullptr;
    int32_t bestDw = 999999999, bestDh = 999999999;
    for (int32_t i = 0; i < a.modeCount; ++i)
    {
        const DisplayModeInfo& m = a.modes[i];
        if (m.width < width || m.height < height) continue;
        int32_t dw = m.width - width, dh = m.height - height;
        // Both differences must shrink. For 800x600, a 1024x768 mode (224, 168 over) is not
        // replaced by 1280x720 (480, 120 over), and of equal modes the first stays.
        if (dh < bestDh && dw < bestDw)
        {
            best = &m;
            bestDw = dw;
            bestDh = dh;
        }
    }
    if (best) return best;
    // No mode is large enough, so the relative difference in area decides. Asking for 2000x1000
    // scores a 1600x900 mode 1 - 1440000 / 2000000 = 0.28. A zero area skips the loop, which
    // avoids the division.
    double area = double(width) * double(height), bestScore = 99999999;
    for (int32_t i = 0; i < a.modeCount && area > 0; ++i)
    {
        const DisplayModeInfo& m = a.modes[i];
        double score = std::fabs(1.0 - double(m.width) * m.height / area);
        if (score < bestScore)
        {
            best = &m;
            bestScore = score;
        }
        else if (best && score == bestScore &&
                 ((m.bitsPerPixel == 32 && best->bitsPerPixel != 32) ||
                  (m.bitsPerPixel == 32 && best->bitsPerPixel == 32 &&
                   std::abs(m.refreshRate - 60) < std::abs(best->refreshRate - 60))))
            best = &m;
    }
    return best;
}

// Builds the device and the screen texture. The caller still has to send the drawing state, which
// GR_D3D_Init does through GR_D3D_Settings_Init. Returns false when the desktop mode cannot be
// read; a missing device or screen ends the process.
bool CreateDevice(void* window, int32_t width, int32_t height, uint32_t flags)
{
    g_Gfx.window = window;
    s_HeaderFlags = flags;
    g_Gfx.vsync = (flags & 2) ? 1 : 0;
    Graphics_InterpolateScreen = (flags & 8) ? 1 : 0;
    // Without a device this call returns early; GR_D3D_Settings_Init applies the option once the
    // device exists.
    GR_Texture_Set_Interpolation(Graphics_InterpolateScreen != 0);
    Graphics_KeepAspect = (flags & 16) ? 1 : 0;
    g_pConsole->Output("Create D3D9 interface\n");
    g_pConsole->Output("Enumerate Adapters\n");
    EnumerateAdapters();
    ChooseMode(width, height);
    bool fullscreen = (flags & 1) != 0;
    int32_t bw = width, bh = height;
    // The fullscreen back buffer takes the desktop size, and BlitScreen stretches the game picture
    // onto it.
    if (fullscreen) bw = g_Gfx.adapters[0].desktopWidth, bh = g_Gfx.adapters[0].desktopHeight;
    g_pConsole->Output("Selected Resolution: %dx%d\n", bw, bh);
    g_pConsole->Output("Get Current Desktop Display Mode\n");
    if (HostWindow_GetDesktopBitsPerPixel() < 0)
    {
        Display_MessageBox("Failed to retrieve display mode.");
        return false;
    }
    g_pConsole->Output("Prepare to create device\n");
    D3D::PresentParameters pp;
    pp.backBufferWidth = bw;
    pp.backBufferHeight = bh;
    pp.windowed = !fullscreen;
    pp.autoDepthStencilFormat = D3D::FMT_D24S8;
    pp.swapEffect = D3D::SWAP_COPY;
    pp.vsync = g_Gfx.vsync != 0;
    g_Gfx.multisampleCount = 0;
    g_Gfx.swapEffect = D3D::SWAP_COPY;
    GR_Window_SetFullscreen(fullscreen);
    // The device is about to be created in the wanted mode, so a pending reset request is dropped.
    GR_ResetRequest = 0;
    Graphics_FullscreenInEffect = fullscreen;
    if (fullscreen) HostWindow_SetFullscreen(true);
    g_pConsole->Output(
        "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n");
    g_Gfx.device = MakeDevice(pp);
    // The second attempt asks for less: a 16-bit depth buffer and the discard swap effect. The
    // parameters that worked are kept in g_Gfx.params for later resets.
    if (!g_Gfx.device)
    {
        pp.autoDepthStencilFormat = D3D::FMT_D16;
        pp.swapEffect = D3D::SWAP_DISCARD;
        g_pConsole->Output(
            "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        g_Gfx.device = MakeDevice(pp);
    }
    if (!g_Gfx.device)
    {
        Display_MessageBox(
            "Failed to create Direct3D Screen requirements and that your drivers are up-to-date. "
            "If your graphics card has little memory, try switching your computer to a lower "
            "resolution.");
        Process_Exit(-1);
    }
    g_Gfx.params = pp;
    Batch_SetCurrentFormat(0); // a new device has no vertex format yet
    g_pConsole->Output("Creating screen render target\n");
    Graphics_TargetWidth = Graphics_GameWidth;
    Graphics_TargetHeight = Graphics_GameHeight;
    g_Gfx.backBufferW = bw;
    g_Gfx.backBufferH = bh;
    // The screen has the game's size, not the back buffer's, which in fullscreen is the desktop
    // size.
    if (!MakeScreenTexture(Graphics_GameWidth, Graphics_GameHeight))
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Unable to create a screen that is %d x %d - please ensure settings are correct", bw,
                      bh);
        Display_MessageBox(text);
        Process_Exit(-1);
    }
    g_pConsole->Output("Get Device Caps\n");
    uint32_t support = g_Gfx.device->MultisampleSupport();
    // Bit n stands for n samples. A device with 2 and 4 samples gives 4 + 16 = 20; other sample
    // counts are masked out.
    Graphics_MultisampleSupport = int32_t(support & ((1u << 2) | (1u << 4) | (1u << 8) | (1u << 16)));
    GR_AALevels = Graphics_MultisampleSupport;
    // Sizes that are not positive mean no size is wanted, so the next Reset keeps the current one.
    GR_Window_SetWantedSize(-1, -1);
    g_pConsole->Output("Graphics initialisation end...\n");
    return true;
}

// Applies the recorded mode, size, vsync and multisampling to the existing device. Device states
// are lost on the way, so callers go through GR_D3D_Reset, which also replays the drawing state.
// On failure the wanted size stays set for another attempt.
bool Reset()
{
    g_pConsole->Output("--Reset Begin\n");
    g_pConsole->Output("Restore Target\n");
    // The target stack may still refer to the screen texture, so it is emptied before that texture
    // is freed.
    RenderTarget_PopAll();
    D3D::Device* d = g_Gfx.device;
    if (!d) return false;
    g_pConsole->Output("Check Display Mode\n");
    D3D::DisplayMode mode;
    if (!d->GetDisplayMode(&mode)) return false;
    // The sample count is a bit index here, as in CreateDevice. A count the device lacks is
    // dropped now instead of making the reset fail.
    if (g_Gfx.multisampleCount && !(d->MultisampleSupport() & (1u << g_Gfx.multisampleCount)))
    {
        g_Gfx.multisampleCount = 0;
        g_Gfx.swapEffect = D3D::SWAP_COPY;
    }
    g_Gfx.params.vsync = g_Gfx.vsync != 0;
    g_pConsole->Output("Free Screen Texture\n");
    // The size is read before the texture is freed, since the new screen takes it when no other
    // size is wanted.
    int32_t sw = ScreenTexture ? ScreenTexture->Width() : -1,
            sh = ScreenTexture ? ScreenTexture->Height() : -1;
    bool hadScreen = ScreenTexture != nullptr;
    Texture_Free(ScreenTexture);
    ScreenTexture = nullptr;
    g_pConsole->Output("Toggle Fullscreen/windowed mode settings\n");
    int32_t wantW = 0, wantH = 0;
    GR_Window_GetWantedSize(&wantW, &wantH);
    bool wanted = wantW > 0 && wantH > 0;
    g_Gfx.params.backBufferWidth = wanted ? wantW : sw;
    g_Gfx.params.backBufferHeight = wanted ? wantH : sh;
    bool fullscreen = GR_Window_GetFullscreen();
    ApplyWindowMode(fullscreen);
    g_Gfx.params.multiSample = g_Gfx.multisampleCount;
    g_Gfx.params.swapEffect = g_Gfx.swapEffect;
    g_pConsole->Output("Execute Reset()\n");
    int32_t r = d->Reset(g_Gfx.params);
    // The retry drops multisampling and uses the discard swap effect. Both are also written to
    // g_Gfx, so later resets start from these settings.
    if (r != D3D::OK)
    {
        g_pConsole->Output("Reset() Failed: %X\n", static_cast<uint32_t>(r));
        g_Gfx.swapEffect = D3D::SWAP_DISCARD;
        g_Gfx.multisampleCount = 0;
        g_Gfx.params.swapEffect = D3D::SWAP_DISCARD;
        g_Gfx.params.multiSample = 0;
        g_pConsole->Output("Change SWAP+Multisample type effect, try Reset() again\n");
        r = d->Reset(g_Gfx.params);
        if (r != D3D::OK)
        {
            // The frames go on into a screen of the game size, never into a missing one.
            if (hadScreen) MakeScreenTexture(Graphics_GameWidth, Graphics_GameHeight);
            return false;
        }
    }
    Batch_SetCurrentFormat(0); // the reset device is back at its default states
    // The new size is taken over only after the device has accepted it, so a failed reset leaves
    // the target and game sizes alone.
    if (wanted)
    {
        sw = wantW, sh = wantH;
        Graphics_TargetWidth = wantW;
        Graphics_TargetHeight = wantH;
    }
    if (!fullscreen)
    {
        g_pConsole->Output("WindowedMode: Setup window prefs\n");
        if (wanted) Graphics_GameWidth = wantW, Graphics_GameHeight = wantH;
        g_Gfx.clientW = g_Gfx.backBufferW = Graphics_GameWidth;
        g_Gfx.clientH = g_Gfx.backBufferH = Graphics_GameHeight;
        // Centres the window unless its position is to be kept: a 640 wide game on a 1920 wide
        // screen goes to x = 640.
        if (!GR_Window_TakeKeepPosition())
        {
            int32_t scrW = 0, scrH = 0;
            HostWindow_GetScreenSize(&scrW, &scrH);
            HostWindow_SetPosition((scrW - Graphics_GameWidth) / 2, (scrH - Graphics_GameHeight) / 2);
        }
        HostWindow_SetClientSize(Graphics_GameWidth, Graphics_GameHeight);
    }
    else
    {
        // Only the game size changes here; the back buffer keeps the size ApplyWindowMode chose.
        if (wanted) Graphics_GameWidth = wantW, Graphics_GameHeight = wantH;
        g_Gfx.backBufferW = g_Gfx.params.backBufferWidth;
        g_Gfx.backBufferH = g_Gfx.params.backBufferHeight;
    }
    if (hadScreen)
    {
        g_pConsole->Output("Recreate screen texture\n");
        // A reset in the middle of a frame has lost its target, so the new screen is pushed again
        // for the rest of the frame.
        if (MakeScreenTexture(sw, sh) && Graphics_FrameDepth != 0)
        {
            RenderTarget_Push();
            RenderTarget_Set(ScreenTexture);
        }
    }
    Clear(0, 1, 0, 7);
    // The request has been carried out; left in place, it would be applied again by the next
    // reset.
    GR_Window_SetWantedSize(-1, -1);
    g_pConsole->Output("--Reset End\n");
    return true;
}

// Records the choice for the next Reset. Multisampling goes with the discard swap effect because
// Direct3D 9 does not allow it with copy. Counts other than 2, 4, 8 and 16 turn it off.
void SetMultisample(int32_t count)
{
    bool ok = count == 2 || count == 4 || count == 8 || count == 16;
    g_Gfx.multisampleCount = ok ? count : 0;
    g_Gfx.swapEffect = ok ? D3D::SWAP_DISCARD : D3D::SWAP_COPY;
}

// Like the sample count, this reaches the device at the next Reset.
void SetVsync(uint8_t flag)
{
    g_Gfx.vsync = flag;
}

// Leaves the target stack one deep with the screen texture on top, which is the state EndFrame
// returns to.
void BeginFrame()
{
    D3D::Device* d = g_Gfx.device;
    if (!d || Graphics_FrameDepth != 0) return;
    // A lost device is reset before the scene begins, since Direct3D does not reset inside one.
    // GR_D3D_Reset is used because the drawing state must be sent again too.
    if (d->TestCooperativeLevel() != D3D::OK) GR_D3D_Reset();
    d->BeginScene();
    RenderTarget_PopAll();
    RenderTarget_Push();
    if (ScreenTexture) RenderTarget_Set(ScreenTexture);
    HostWindow_GetClientSize(&g_Gfx.clientW, &g_Gfx.clientH);
    Graphics_FrameDepth = 1;
    Profiler_StartFrame();
}

// Finishes the game's drawing, adds the overlay, then copies the screen to the back buffer.
// Presenting is left to the caller, so a frame can be closed without being shown.
void EndFrame()
{
    D3D::Device* d = g_Gfx.device;
    if (!d || Graphics_FrameDepth != 1) return;
    Timer_FrameUpdate();
    Graphics_FrameDepth = 0;
    // Vertices still waiting belong to the current target and must be drawn before it changes.
    Batch_Flush();
    // A surface left as the target goes back to the screen with the port and view area it replaced.
    if (GR_SurfaceTarget >= 0) GR_Surface_Reset_Target();
    // Drops targets the game pushed and did not pop, so the overlay lands on the screen.
    if (RenderTarget_Depth() > 1) RenderTarget_CutTo(1);
    Overlay_Draw(); // into the screen, before it is copied
    // The overlay's own vertices must also reach the screen before it stops being the target.
    Batch_Flush();
    Batch_EndFrame();
    // Popping the screen makes the back buffer the target; BlitScreen could not otherwise read the
    // screen and draw to the back buffer.
    if (RenderTarget_Depth() == 1) RenderTarget_Pop();
    BlitScreen();
    d->EndScene();
}

bool Present()
{
    return g_Gfx.device && g_Gfx.device->Present() == D3D::OK;
}

void GetLetterboxOffset(int32_t* x, int32_t* y)
{
    float l, t, r, b;
    Letterbox(&l, &t, &r, &b);
    *x = static_cast<int32_t>(l);
    *y = static_cast<int32_t>(t);
}

// Sets up a projection with one unit per back buffer pixel and draws the screen texture as one
// quad. Interpolation is restored at the end, while the state between Overlay_Begin2D and
// Overlay_End2D is theirs to manage.
void BlitScreen()
{
    D3D::Device* d = g_Gfx.device;
    if (!d) return;
    Batch_Flush();
    Overlay_Begin2D();
    SetRenderState(12, 0);
    // The setter also overwrites the stored drawing state, so the game's choice is saved here and
    // put back after the copy.
    bool interpolation = GR_Texture_Get_Interpolation();
    GR_Texture_Set_Interpolation(Graphics_InterpolateScreen != 0);
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Moves the origin from the centre to the top left: on an 800 wide buffer x = 0 becomes -400,
    // the left edge of the projection. The depth of 16000 lies between the planes at 1 and 32000.
    view[12] = -float(g_Gfx.backBufferW / 2);
    view[13] = -float(g_Gfx.backBufferH / 2);
    view[14] = 16000;
    SetMatrix(0, view);
    D3D::Matrix proj;
    Matrix_Ortho(proj.m, float(g_Gfx.backBufferW), -float(g_Gfx.backBufferH), 1, 32000);
    // Half a pixel of the back buffer the quad lands on (half a pixel of the game would move a
    // stretched picture by a whole pixel or more).
    proj.m[12] -= 1.0f / float(g_Gfx.backBufferW > 0 ? g_Gfx.backBufferW : 1);
    // Clip space is 2 units wide, so half a pixel is 1 / size, about 0.0021 for 480 rows. The sign
    // differs from x because clip space y points up.
    proj.m[13] += 1.0f / float(g_Gfx.backBufferH > 0 ? g_Gfx.backBufferH : 1);
    d->SetTransform(D3D::TS_PROJECTION, proj);
    // Covers what the quad leaves open, so the letterbox bars show the window colour.
    Clear(GR_Window_GetStoredColor(), 1, 0, 7);
    if (ScreenTexture)
    {
        float l, t, r, b;
        Letterbox(&l, &t, &r, &b);
        DrawQuad(ScreenTexture, l, t, r, b, 0, 0, 1, 1, 0xFFFFFFFFu);
    }
    // Must come before interpolation is restored, or waiting vertices would be drawn with the
    // game's setting.
    Batch_Flush();
    GR_Texture_Set_Interpolation(interpolation);
    Overlay_End2D();
    SetRenderState(12, 1);
}

// Draws from a local array instead of the batch. The corners run around the rectangle, so a fan of
// 2 triangles covers it.
void DrawQuad(Texture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, uint32_t argb)
{
    D3D::Device* d = g_Gfx.device;
    if (!d) return;
    VertexTexColour v[4] = {{x0, y0, 0, argb, u0, v0},
                            {x1, y0, 0, argb, u1, v0},
                            {x1, y1, 0, argb, u1, v1},
                            {x0, y1, 0, argb, u0, v1}};
    uint32_t fvf = D3D::FVF_XYZ | D3D::FVF_DIFFUSE | D3D::FVF_TEX1;
    d->SetFVF(fvf);
    // The format was set directly on the device, so the batcher is told; otherwise it could skip a
    // change it needs.
    Batch_SetCurrentFormat(fvf);
    SetTexture(0, texture);
    d->DrawPrimitiveUP(D3D::PT_TRIANGLEFAN, 2, v, sizeof(VertexTexColour));
}

void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!g_Gfx.device) return;
    D3D::Viewport vp;
    vp.x = x, vp.y = y, vp.width = width, vp.height = height, vp.minZ = 0, vp.maxZ = 1;
    g_Gfx.device->SetViewport(vp);
}

void LeaveFullscreen()
{
    if (GR_Window_GetFullscreen()) GR_Window_SetFullscreen(false);
    if (!Graphics_FullscreenInEffect) return; // a windowed device needs no reset
    bool frame = Graphics_FrameDepth != 0;
    // The device cannot be reset inside a frame, so the frame is closed without presenting and a
    // new one is started afterwards.
    if (frame) GR_D3D_Finish_Frame(false);
    GR_D3D_Reset(); // the reset device is back at its defaults: the drawing state is replayed
    if (frame) GR_D3D_Start_Frame();
}

void ReleaseScreen()
{
    Texture_Free(ScreenTexture);
    ScreenTexture = nullptr;
}

void InitState()
{
    Graphics_FrameDepth = 0;
    Timer_Init();
    Graphics_ClearCaches();
    Overlay_Init();
}

// Releases what belongs to the device before deleting it. Texture objects stay in their list with
// null device pointers, so freeing them later does not touch the deleted device.
void Shutdown()
{
    Overlay_Shutdown();
    RenderTarget_PopAll();
    // Textures still held somewhere lose their device objects before the device goes.
    for (Texture* t = Texture_List(); t; t = t->next)
    {
        if (t->renderSurface) t->renderSurface->Release();
        if (t->depthSurface) t->depthSurface->Release();
        if (t->texture) t->texture->Release();
        t->renderSurface = t->depthSurface = nullptr;
        t->texture = nullptr;
    }
    D3DModel_ReleaseBuffers();
    delete g_Gfx.device;
    // From here on GR_D3D_Ready returns false, and drawing calls that test it do nothing.
    g_Gfx.device = nullptr;
    for (int32_t i = 0; i < g_Gfx.adapterCount; ++i) VL_FREE(g_Gfx.adapters[i].modes);
    VL_FREE(g_Gfx.adapters);
    g_Gfx.adapters = nullptr;
    g_Gfx.adapterCount = 0;
    Graphics_FrameDepth = 0;
}
} // namespace Graphics

// ---- display ----
int32_t Display_GetFrequency()
{
    return HostWindow_GetDesktopRefreshRate();
}

bool Display_TestMode(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel)
{
    return HostWindow_TestDisplayMode(width, height, frequency, bitsPerPixel);
}

bool Display_SetSize(int32_t width, int32_t height)
{
    return Display_SetMode(width, height, 0, 0);
}

bool Display_SetFrequency(int32_t frequency)
{
    return Display_SetMode(0, 0, frequency, 0);
}

bool Display_SetColourDepth(int32_t bitsPerPixel)
{
    return Display_SetMode(0, 0, 0, bitsPerPixel);
}

void Display_MessageBox(const char* text)
{
    // A negative result from the host sends the text to the console instead, with null printed as
    // an empty line.
    if (HostWindow_MessageBox("Vantaloom", text, HOSTMB_OK, HOSTMB_ICON_INFORMATION) < 0)
        g_pConsole->Output("%s\n", text ? text : "");
}

int32_t Display_GetMouseX()
{
    int32_t x = 0;
    HostWindow_GetGlobalMouse(&x, nullptr);
    return x;
}

int32_t Display_GetMouseY()
{
    int32_t y = 0;
    HostWindow_GetGlobalMouse(nullptr, &y);
    return y;
}

void Display_SetMouse(int32_t x, int32_t y)
{
    // Without the focus the pointer is left alone, as the user may be working in another program.
    if (HostWindow_HasFocus()) HostWindow_SetGlobalMouse(x, y);
}

// ---- frame clock ----
void Timer_Init()
{
    s_Clock = FrameClock();
    // Starts from the current time, so the first frame is not measured from zero.
    s_Clock.last = Timer_Now();
}

int64_t Timer_Now()
{
    return Timer_Get();
}

// Counts frames until more than one second has built up. With 16700 counts per frame, the 60th
// brings the sum to 1002000: fps becomes 60 and the extra 2000 carry over into the next second.
void Timer_FrameUpdate()
{
    int64_t now = Timer_Now();
    s_Clock.accumulated += now - s_Clock.last;
    s_Clock.last = now;
    ++s_Clock.frames;
    if (s_Clock.accumulated > s_Clock.frequency)
    {
        s_Clock.accumulated -= s_Clock.frequency;
        s_Clock.fps = s_Clock.frames;
        s_Clock.frames = 0;
    }
}
