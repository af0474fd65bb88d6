// The performance overlay drawn into the screen at every frame's end (a
// frame-rate line over a chart of the frame's profiler markers, and a header
// opened by a hidden tap sequence), the profiler's per-frame markers, the
// two-dimensional drawing mode, and the overlay's bitmap-font text.
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Base/Base_Colour.h"
#include "Files/Base/Console.h"
#include "Files/Support/Support_File.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Frame timing flows from nested markers into a frame rate, a chart and on-screen text. The first
// Profiler_Begin of a frame opens a "Total" marker, other markers nest inside it, and Overlay_Draw
// closes it, works out the rate, handles taps and then draws. All drawing happens between
// Overlay_Begin2D and Overlay_End2D, which save and restore the render states and matrices through
// the one shared state object. OverlayFlags decides what is shown: bit 1 the header, bit 2 the
// frame-rate line and chart, bit 8 the switch that toggles them.
int32_t OverlayFlags = 0;
int32_t Overlay_MemoryFigure = 0;
float Overlay_FPS = 0;
// This and the batch count are zeroed by Profiler_StartFrame, so they cover one frame.
int32_t Overlay_TextureSwaps = 0;
int32_t Overlay_BatchCount = 0;

namespace
{
constexpr int32_t kMaxMarkers = 1024;
constexpr int32_t kMaxOpen = 58;
// Microseconds that span the window's width in the chart. A quarter of it is about 16,667, one
// frame at 60 per second.
constexpr float kDefaultMarkerScale = 66666.664f;

struct Marker
{
    int64_t start = 0, end = 0; // microseconds
    uint32_t colour = 0;        // script colour with an alpha byte
    // Only the pointer is kept, so the string must outlive the marker; a literal does.
    const char* name = nullptr;
};

struct OverlayState
{
    // Shared by the opening and the unlocking sequence. Completing either sets it to 0, so the
    // other starts from its first step.
    int32_t step = 0; // steps of the current tap sequence entered so far
    int32_t mouseX = 0, mouseY = 0;
    Texture* font = nullptr;
    int32_t frames = 0;
    // The extremes start at opposite ends so that the first recorded frame replaces both.
    int32_t minFps = 2147483647, maxFps = -2147483647 - 1, avgFps = 30;
    float markerScale = kDefaultMarkerScale;
    Marker markers[kMaxMarkers];
    int32_t markerCount = 0;
    // Points into the marker table, whose entries never move.
    Marker* open[kMaxOpen] = {};
    int32_t openDepth = 0;
    bool frameStarted = false;
    int64_t frameStart = 0;
    // What the 2D mode keeps.
    int32_t cull = 0, depth = 0, lighting = 0, fog = 0;
    float view[16] = {}, projection[16] = {};
    OverlayHooks hooks;
};
OverlayState s_Ov;

// (column, row, tolerance) on a 10 x 10 grid over the window.
constexpr uint32_t Step(uint32_t column, uint32_t row, uint32_t tolerance)
{
    // One byte for each part: Step(3, 7, 1) is 0x10703. Overlay_HitButton takes it apart again.
    return column | row << 8 | tolerance << 16;
}
const uint32_t kOpenSequence[7] = {Step(3, 7, 1), Step(6, 2, 2), Step(1, 4, 1), Step(7, 8, 2),
                                   Step(2, 6, 1), Step(8, 3, 2), Step(4, 1, 1)};
const uint32_t kUnlockSequence[8] = {Step(2, 3, 1), Step(7, 5, 1), Step(4, 8, 1), Step(6, 1, 1),
                                     Step(3, 6, 1), Step(8, 2, 1), Step(1, 7, 1), Step(5, 4, 1)};

// Exchanges the lowest byte with the third and leaves alpha and green alone: 0xFF000080 becomes
// 0xFF800000.
uint32_t SwapRedBlue(uint32_t c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

// Without the hook no release is ever seen, so taps have no effect.
bool Released()
{
    return s_Ov.hooks.leftReleased && s_Ov.hooks.leftReleased();
}

// Adds up glyph widths at scale 1. Tabs and characters outside 32 to 136 count as nothing.
int32_t TextWidth(const char* text)
{
    int32_t w = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 32 && *p <= 136) w += kBuiltinGlyphTable[(*p - 32) * 4 + 2];
    return w;
}
} // namespace

// No length comes with the pointer: this sequence has 7 steps and the unlocking one 8.
const uint32_t* Overlay_OpenSequence()
{
    return kOpenSequence;
}

const uint32_t* Overlay_UnlockSequence()
{
    return kUnlockSequence;
}

void Overlay_SetHooks(const OverlayHooks& hooks)
{
    s_Ov.hooks = hooks;
}

void Overlay_Init()
{
    s_Ov.markerScale = kDefaultMarkerScale;
    s_Ov.openDepth = 0;
    // The font needs a device. Called before there is one, this leaves the font null, and a later
    // call can still create it; an existing font is kept.
    if (!s_Ov.font && g_Gfx.device) s_Ov.font = BuiltinImages_CreateTexture(15);
    s_Ov.frameStarted = false;
}

void Overlay_Shutdown()
{
    Texture_Free(s_Ov.font);
    // Cleared so that Overlay_Init makes a new font instead of keeping the freed one.
    s_Ov.font = nullptr;
}

int32_t Overlay_FramesDrawn()
{
    return s_Ov.frames;
}

void Overlay_ReportFPS()
{
    const char* line = "---------------------------------------------------------------\n";
    g_pConsole->Output(line);
    g_pConsole->Output("minFPS, maxFPS, avgFPS\n");
    g_pConsole->Output("%d, %d, %d\n", s_Ov.minFps, s_Ov.maxFps, s_Ov.avgFps);
    g_pConsole->Output(line);
}

// ---- profiler ----
void Profiler_StartFrame()
{
    s_Ov.openDepth = 0;
    // Must be set before the Profiler_Begin below, which would otherwise call back into this
    // function without end.
    s_Ov.frameStarted = true;
    s_Ov.frameStart = Timer_Get();
    s_Ov.markerCount = 0;
    Overlay_TextureSwaps = 0;
    Overlay_BatchCount = 0;
    // Being first, this marker takes slot 0, where Overlay_Draw looks for the frame's total.
    Profiler_Begin(0xFF000080u, "Total");
}

void Profiler_Begin(uint32_t colour, const char* name)
{
    if (!s_Ov.frameStarted) Profiler_StartFrame();
    // Markers past the table or nested past the open stack are not kept.
    if (s_Ov.markerCount >= kMaxMarkers || s_Ov.openDepth >= kMaxOpen) return;
    Marker& m = s_Ov.markers[s_Ov.markerCount++];
    // Start and end are equal at first, so a marker that is never closed has no length.
    m.start = m.end = Timer_Get();
    m.colour = colour;
    m.name = name;
    s_Ov.open[s_Ov.openDepth++] = &m;
}

void Profiler_End()
{
    // An end with nothing open is ignored; otherwise the innermost marker is closed.
    if (s_Ov.openDepth <= 0) return;
    s_Ov.open[--s_Ov.openDepth]->end = Timer_Get();
}

int32_t Profiler_Depth()
{
    return s_Ov.openDepth;
}

int32_t Profiler_MarkerCount()
{
    return s_Ov.markerCount;
}

// ---- two-dimensional mode ----
void Overlay_Begin2D()
{
    // Vertices queued so far must be drawn under the old states and matrices.
    Batch_Flush();
    s_Ov.cull = Graphics_CullCode;
    s_Ov.depth = Graphics_DepthFlag;
    s_Ov.lighting = Graphics_LightingFlag;
    s_Ov.fog = Graphics_FogFlag;
    Graphics::GetMatrix(0, s_Ov.view);
    Graphics::GetMatrix(1, s_Ov.projection);
    int32_t w = 0, h = 0;
    GR_Get_Target_Size(&w, &h);
    // A size of zero would divide by zero in the offsets below.
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    // The last row is the translation. Depth 16000 puts the drawing about midway between the
    // planes at 1 and 32000.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 16000, 1};
    // Moves the origin from the centre to the top left corner: at a width of 640, x = 0 lands at
    // about -320.
    view[12] = static_cast<float>(-(w / 2) - 1.0 / w);
    view[13] = static_cast<float>(-(h / 2) + 1.0 / h);
    Graphics::SetMatrix(0, view);
    float proj[16];
    // The negative height makes y grow downwards, as the text and bars expect.
    Matrix_Ortho(proj, float(w), -float(h), 1, 32000);
    Graphics::SetMatrix(1, proj);
    // States 8, 1, 21 and 13 are the culling, depth, lighting and fog saved above. With depth off,
    // what is drawn later covers what came before.
    Graphics::SetRenderState(8, 0);
    Graphics::SetRenderState(1, 0);
    Graphics::SetRenderState(21, 0);
    Graphics::SetRenderState(13, 0);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(2, kIdentity);
    Graphics::SetRenderState(12, 1);
    Graphics::SetTexture(0, s_Ov.font);
}

void Overlay_End2D()
{
    // The overlay's own vertices must go out before its states are undone.
    Batch_Flush();
    Graphics::SetTexture(0, nullptr);
    Graphics::SetRenderState(12, 1);
    Graphics::SetRenderState(8, s_Ov.cull);
    Graphics::SetRenderState(1, s_Ov.depth);
    Graphics::SetRenderState(21, s_Ov.lighting);
    Graphics::SetRenderState(13, s_Ov.fog);
    Graphics::SetMatrix(1, s_Ov.projection);
    Graphics::SetMatrix(0, s_Ov.view);
}

// ---- text ----
void Overlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                      int32_t maxChars)
{
    if (!text || maxChars <= 0) return;
    int32_t n = int32_t(std::strlen(text));
    if (n > maxChars) n = maxChars;
    if (n == 0) return;
    // Room is taken for six vertices per character, the most the text can need. What goes
    // unwritten is handed back at the end: "A B" takes 18, writes 12 and returns 6.
    auto* v = static_cast<VertexTexColour*>(
        Batch_Alloc(D3D::PT_TRIANGLELIST, s_Ov.font, sizeof(VertexTexColour), n * 6));
    if (!v) return;
    uint32_t argb = SwapRedBlue(colour);
    // Whole-pixel starting positions; the fraction is dropped.
    float cx = float(int32_t(x)), cy = float(int32_t(y));
    int32_t unused = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t')
        {
            // Moves to the next multiple of 64 counted from the screen's left edge: 70 goes to
            // 128. A position already on a multiple stays, so a second tab in a row adds nothing.
            cx = std::floor((cx + 63) / 64) * 64;
            ++unused;
            continue;
        }
        if (c < 32 || c > 136)
        {
            ++unused;
            continue;
        }
        // Four bytes per glyph: left, top, width and height in pixels on the font sheet. 'A' is
        // 65, so its entry starts at (65 - 32) * 4 = 132.
        const uint8_t* g = kBuiltinGlyphTable + (c - 32) * 4;
        float w = g[2] * xscale, h = g[3] * yscale;
        if (c == ' ')
        {
            cx += w;
            ++unused;
            continue;
        }
        // The sheet is 256 x 128 pixels, hence the two divisors.
        float u0 = g[0] / 256.0f, v0 = g[1] / 128.0f, u1 = (g[0] + g[2]) / 256.0f,
              v1 = (g[1] + g[3]) / 128.0f;
        VertexTexColour q[6] = {{cx, cy, 0.7f, argb, u0, v0},         {cx + w, cy, 0.7f, argb, u1, v0},
                                {cx + w, cy + h, 0.7f, argb, u1, v1}, {cx + w, cy + h, 0.7f, argb, u1, v1},
                                {cx, cy + h, 0.7f, argb, u0, v1},     {cx, cy, 0.7f, argb, u0, v0}};
        std::memcpy(v, q, sizeof q);
        v += 6;
        cx += w;
    }
    if (unused) Batch_Release(unused * 6);
}

namespace
{
// Outlined adds four shifted copies in the outline colour; Centred replaces x with a position
// worked out from the text's width.
enum class PrintKind
{
    Plain,
    Outlined,
    Centred
};

// Formats into the 2,048-byte buffer the printers share and draws it at scale 1.
void PrintV(PrintKind kind, float x, float y, float width, uint32_t outline, uint32_t colour,
            const char* format, va_list args)
{
    if (!format) return;
    char text[2048];
    // Longer output is cut to 2,047 characters and still ends in a zero.
    std::vsnprintf(text, sizeof text, format, args);
    int32_t n = int32_t(sizeof text);
    // In a width of 640, a text 101 pixels wide starts at (641 - 101) / 2 = 270.
    if (kind == PrintKind::Centred) x = (width + 1 - float(TextWidth(text))) * 0.5f;
    if (kind == PrintKind::Outlined)
    {
        const float offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 2}};
        // The copies go first so that the text itself lies on top.
        for (const auto& o : offsets) Overlay_DrawText(x + o[0], y + o[1], 1, 1, outline, text, n);
    }
    Overlay_DrawText(x, y, 1, 1, colour, text, n);
}
} // namespace

void Overlay_Print(float x, float y, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintV(PrintKind::Plain, x, y, 0, 0, colour, format, args);
    va_end(args);
}

void Overlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintV(PrintKind::Outlined, x, y, 0, outline, colour, format, args);
    va_end(args);
}

void Overlay_PrintCentredIn(float y, float width, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintV(PrintKind::Centred, 0, y, width, 0, colour, format, args);
    va_end(args);
}

// ---- the overlay ----
bool Overlay_HitButton(int32_t* stepIndex, const uint32_t* sequence, int32_t steps)
{
    int32_t gw = Graphics_GameWidth > 0 ? Graphics_GameWidth : 1;
    int32_t gh = Graphics_GameHeight > 0 ? Graphics_GameHeight : 1;
    // Scales the position to a cell from 0 to 9: x = 200 in a width of 640 gives 3.125, column 3.
    int32_t column = static_cast<int32_t>(float(s_Ov.mouseX) / float(gw) * 10);
    int32_t row = static_cast<int32_t>(float(s_Ov.mouseY) / float(gh) * 10);
    // Negative positions are tested by themselves because the cast rounds towards zero: -30 of 640
    // would give column 0. A tap outside the grid leaves the progress as it was.
    if (s_Ov.mouseX < 0 || s_Ov.mouseY < 0 || column < 0 || column > 9 || row < 0 || row > 9) return false;
    // The index may come from a longer sequence, so it is brought into range before it is used.
    if (*stepIndex < 0 || *stepIndex >= steps) *stepIndex = 0;
    uint32_t s = sequence[*stepIndex];
    int32_t sc = int32_t(s & 0xFF), sr = int32_t((s >> 8) & 0xFF), tol = int32_t((s >> 16) & 0xFF);
    // The tolerance applies to both axes: Step(3, 7, 1) accepts columns 2 to 4 and rows 6 to 8.
    // One wrong tap starts the sequence over.
    if (std::abs(column - sc) > tol || std::abs(row - sr) > tol)
    {
        *stepIndex = 0;
        return false;
    }
    if (++*stepIndex < steps) return false;
    *stepIndex = 0;
    return true;
}

// Gives access to the live counter, so writing through it changes the progress of the sequence.
int32_t* Overlay_StepIndex()
{
    return &s_Ov.step;
}

void Overlay_SetMouse(int32_t x, int32_t y)
{
    s_Ov.mouseX = x;
    s_Ov.mouseY = y;
}

void Overlay_HandleMouse()
{
    int32_t tw = 0, th = 0;
    GR_Get_Target_Size(&tw, &th);
    int32_t s = tw, t = th;
    if (s_Ov.hooks.roomSize) s_Ov.hooks.roomSize(&s, &t);
    int32_t mx = GR_DevicePositions[0][0], my = GR_DevicePositions[0][1];
    // Converts from target to room coordinates, in 64 bits so the product cannot overflow: 200 on
    // a target 640 wide is 100 in a room 320 wide. With an empty target the last position stands.
    if (tw > 0 && th > 0) Overlay_SetMouse(int32_t(int64_t(s) * mx / tw), int32_t(int64_t(t) * my / th));
    int32_t x = s_Ov.mouseX, y = s_Ov.mouseY, w = Graphics_GameWidth;
    bool released = Released();
    if (!(OverlayFlags & 1))
    {
        // Returns afterwards, so the tap that opens the header is not also counted towards
        // unlocking.
        if (released && Overlay_HitButton(&s_Ov.step, kOpenSequence, 7)) OverlayFlags |= 1;
        return;
    }
    // The area matches where Overlay_DrawHeader prints "CLOSE". Bit 2 is left alone, so the
    // frame-rate display outlives the header.
    if (released && w - 80 < x && x < w - 16 && 81 <= y && y <= 95) OverlayFlags &= ~(1 | 8);
    if (OverlayFlags & 8)
    {
        if (released && 11 <= x && x <= 73 && 11 <= y && y <= 25) OverlayFlags ^= 2;
    }
    else if (released && Overlay_HitButton(&s_Ov.step, kUnlockSequence, 8))
        OverlayFlags |= 8;
}

void Overlay_DrawMarkers()
{
    if (s_Ov.hooks.paused && s_Ov.hooks.paused()) return;
    float w = float(Graphics_GameWidth);
    for (int32_t i = 0; i < s_Ov.markerCount; ++i)
    {
        const Marker& m = s_Ov.markers[i];
        // A marker from 0 to 16,667 microseconds in a window 640 wide covers x = 0 to 160.
        float x0 = float(double(m.start - s_Ov.frameStart) / kDefaultMarkerScale * w);
        float x1 = float(double(m.end - s_Ov.frameStart) / kDefaultMarkerScale * w);
        uint32_t c = SwapRedBlue(m.colour);
        auto* v = static_cast<VertexTexColour*>(
            Batch_Alloc(D3D::PT_TRIANGLELIST, nullptr, sizeof(VertexTexColour), 6));
        if (!v) return;
        VertexTexColour q[6] = {{x0, 10, 0.5f, c, 0, 0}, {x1, 10, 0.5f, c, 0, 0}, {x1, 20, 0.5f, c, 0, 0},
                                {x1, 20, 0.5f, c, 0, 0}, {x0, 20, 0.5f, c, 0, 0}, {x0, 10, 0.5f, c, 0, 0}};
        std::memcpy(v, q, sizeof q);
    }
    auto* v =
        static_cast<VertexTexColour*>(Batch_Alloc(D3D::PT_LINELIST, nullptr, sizeof(VertexTexColour), 10));
    if (!v) return;
    // Five upright lines, two vertices for each, at quarters of the width: 0, 160, 320, 480 and
    // 640 for a width of 640.
    int32_t quarter = Graphics_GameWidth / 4;
    for (int32_t k = 0; k <= 4; ++k)
    {
        float x = float(k * quarter);
        v[2 * k] = {x, 8, 0.4f, 0xFFFFFFFFu, 0, 0};
        v[2 * k + 1] = {x, 20, 0.4f, 0xFFFFFFFFu, 0, 0};
    }
}

void Overlay_DrawHeader()
{
    float w = float(Graphics_GameWidth);
    auto* v = static_cast<VertexTexColour*>(
        Batch_Alloc(D3D::PT_TRIANGLESTRIP, nullptr, sizeof(VertexTexColour), 4));
    if (v)
    {
        // Black at about three quarters opacity.
        const uint32_t c = 0xC0000000u;
        v[0] = {0, 0, 0, c, 0, 0};
        v[1] = {w, 0, 0, c, 0, 0};
        v[2] = {0, 100, 0, c, 0, 0};
        v[3] = {w, 100, 0, c, 0, 0};
    }
    Overlay_PrintCentredIn(40, w, 0xFFFFFFFFu, "Kibo Games Trundor v%d.%d(%d)[r%s]", 1, 2, 0, "0");
    const char* name = nullptr;
    int32_t major = 0, minor = 0;
    if (s_Ov.hooks.gameInfo && s_Ov.hooks.gameInfo(&name, &major, &minor))
        Overlay_PrintCentredIn(54, w, 0xFFFFFFFFu, "Game : %s v%d.%d", name ? name : "", major, minor);
    Overlay_Print(w - 80, 80, 0xFFFFFFFFu, "CLOSE");
    // Printed where Overlay_HandleMouse expects the toggling tap, so the two must move together.
    if (OverlayFlags & 8) Overlay_Print(10, 10, 0xFFFFFFFFu, (OverlayFlags & 2) ? "FPS : ON" : "FPS : OFF");
}

void Overlay_Draw()
{
    // Makes sure slot 0 holds this frame's total even if nothing was profiled.
    if (!s_Ov.frameStarted) Profiler_StartFrame();
    // When begins and ends are balanced, only "Total" is still open here, and this sets its end.
    if (s_Ov.openDepth > 0) Profiler_End();
    s_Ov.openDepth = 0;
    const Marker& total = s_Ov.markers[0];
    int64_t frameTime = total.end - total.start + GR_D3D_Get_Present_Time();
    if (frameTime <= 0) frameTime = 1; // a frame of no measurable time counts as 1 us
    float fps = 1000000.0f / float(frameTime);
    // Truncated, not rounded: 16,667 microseconds give 59.99 and show as 59.
    int32_t n = static_cast<int32_t>(fps);
    // The first 101 calls are left out of the statistics.
    if (s_Ov.frames > 100)
    {
        if (n < s_Ov.minFps) s_Ov.minFps = n;
        if (n > s_Ov.maxFps) s_Ov.maxFps = n;
        // The newest frame weighs half: an average of 30 followed by a frame at 60 becomes 45.
        s_Ov.avgFps = (s_Ov.avgFps + n) / 2;
    }
    ++s_Ov.frames;
    // Done before drawing, so a tap already changes what this frame shows.
    Overlay_HandleMouse();
    Overlay_Begin2D();
    Overlay_FPS = fps;
    if (OverlayFlags & 2)
    {
        Overlay_DrawMarkers();
        Overlay_PrintOutlined(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", n, Overlay_TextureSwaps,
                              Overlay_BatchCount);
    }
    // Drawn after the chart, so its panel lies over it.
    if (OverlayFlags & 1) Overlay_DrawHeader();
    Overlay_End2D();
    // The next Profiler_Begin then starts a new frame and discards these markers.
    s_Ov.frameStarted = false;
}
