// The performance overlay over the recording device: the profiler's limits,
// the tap sequences on the 10 x 10 grid, the overlay opened, drawn and closed,
// its text, and the frame-rate report.
#include "Files/Graphics/Graphics.h"
#include "NullWindowDevice.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace D3D;

namespace
{
// The answer the leftReleased hook gives. TapAt raises it around a single Overlay_HandleMouse
// call, so one tap is one release.
bool s_Released = false;

// The window is 640 x 480, so a cell of the 10 x 10 grid is 64 wide and 48 high; every coordinate
// in these tests is worked out from that.
class GraphicsOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl_test::OpenNullWindowDevice(640, 480, true);
        dev = Graphics_GetDevice();
        OverlayHooks hooks;
        hooks.leftReleased = [] { return s_Released; };
        // The flags, the step index and the hooks are globals. Clearing them here keeps a
        // half-finished sequence or an open overlay from leaking out of an earlier test.
        Overlay_SetHooks(hooks);
        OverlayFlags = 0;
        *Overlay_StepIndex() = 0;
    }
    void TearDown() override
    {
        OverlayFlags = 0;
        // The default hooks go in before the device closes, so the overlay no longer asks this
        // file's lambda.
        Overlay_SetHooks(OverlayHooks());
        vl_test::CloseNullWindowDevice();
    }
    // A release at the centre of a grid cell (or at a window point).
    static void TapAt(int32_t x, int32_t y)
    {
        GR_DevicePositions[0][0] = x;
        GR_DevicePositions[0][1] = y;
        s_Released = true;
        Overlay_HandleMouse();
        s_Released = false;
    }
    static void TapCell(uint32_t step)
    {
        // A step packs its column in the low byte and its row in the next one; the bits above are
        // not needed for a tap. Column 3, row 7 gives 3 * 64 + 32 = 224 and 7 * 48 + 24 = 360, the
        // middle of that cell.
        TapAt(int32_t(step & 0xFF) * 64 + 32, int32_t((step >> 8) & 0xFF) * 48 + 24);
    }
    int64_t FrameVertices()
    {
        // Earlier calls are dropped first, so the sum covers the vertices of one whole frame and
        // two frames can be compared by size.
        dev->calls.clear();
        EXPECT_TRUE(GR_D3D_Start_Frame());
        EXPECT_TRUE(GR_D3D_Finish_Frame(false));
        int64_t n = 0;
        for (const DeviceCall& c : dev->calls)
            if (c.kind == CALL_DRAW) n += c.d;
        return n;
    }
    Device* dev = nullptr;
};

TEST_F(GraphicsOverlayTest, TheProfilerKeepsItsLimits)
{
    Profiler_StartFrame();
    EXPECT_EQ(Profiler_Depth(), 1) << "\"Total\" is open";
    // Each Begin is closed at once, so the depth stays low and it is the marker table that fills:
    // 1,100 pairs are cut to 1,024.
    for (int i = 0; i < 1100; ++i)
    {
        Profiler_Begin(0xFF00FF00u, "Update");
        Profiler_End();
    }
    EXPECT_EQ(Profiler_MarkerCount(), 1024);
    Profiler_StartFrame();
    // Here the markers nest instead, so the open stack is what runs out. The 80 Ends are more than
    // were ever opened, which shows that the surplus does not take the depth below 0.
    for (int i = 0; i < 70; ++i) Profiler_Begin(0xFF00FF00u, "Deep");
    EXPECT_EQ(Profiler_Depth(), 58) << "markers past the open stack are not kept";
    for (int i = 0; i < 80; ++i) Profiler_End();
    EXPECT_EQ(Profiler_Depth(), 0);
}

TEST_F(GraphicsOverlayTest, TapStepsOnTheGrid)
{
    const uint32_t* open = Overlay_OpenSequence(); // (3,7,1) (6,2,2) ...
    // With step 0 at column 3, row 7 and a tolerance of 1, x = 4 * 64 + 10 = 266 lies in column 4
    // and counts, while column 5 is two away and does not. A miss inside the grid sends the index
    // to 0, but a point outside leaves it alone. Index 6 is the last of the 7 steps, so a hit
    // returns true and starts the index over.
    struct Case
    {
        const char* what;
        int32_t x, y; // overlay mouse
        int32_t indexBefore, indexAfter;
        bool done;
    } cases[] = {
        {"first step on its cell", 3 * 64 + 10, 7 * 48 + 10, 0, 1, false},
        {"within the tolerance", 4 * 64 + 10, 8 * 48 + 10, 0, 1, false},
        {"one past the tolerance", 5 * 64 + 10, 7 * 48 + 10, 0, 0, false},
        {"a wrong cell resets", 0, 0, 3, 0, false},
        {"outside the grid keeps the index", -5, 100, 3, 3, false},
        {"below the grid keeps the index", 100, 480, 3, 3, false},
        {"the last step completes", 4 * 64 + 10, 1 * 48 + 10, 6, 0, true},
    };
    for (const Case& c : cases)
    {
        int32_t index = c.indexBefore;
        Overlay_SetMouse(c.x, c.y);
        EXPECT_EQ(Overlay_HitButton(&index, open, 7), c.done) << c.what;
        EXPECT_EQ(index, c.indexAfter) << c.what;
    }
}

TEST_F(GraphicsOverlayTest, TheOverlayOpensDrawsItsFrameRateLineAndCloses)
{
    // The frame with all flags clear is the baseline that the later counts must exceed.
    int64_t plain = FrameVertices();
    OverlayFlags = 2;
    int64_t withLine = FrameVertices();
    EXPECT_GT(withLine, plain) << "the frame-rate line and the chart are drawn";
    EXPECT_GT(Overlay_FPS, 0.0f);
    OverlayFlags = 0;

    const uint32_t* open = Overlay_OpenSequence();
    // Six of the seven steps must leave the header closed; the seventh tap alone sets bit 1.
    for (int i = 0; i < 6; ++i) TapCell(open[i]);
    EXPECT_EQ(OverlayFlags & 1, 0);
    TapCell(open[6]);
    EXPECT_EQ(OverlayFlags & 1, 1) << "the open sequence opens the header";
    EXPECT_GT(FrameVertices(), plain);

    TapAt(20, 20); // the FPS label's place, while locked: a (wrong) unlock step
    EXPECT_EQ(OverlayFlags & 2, 0);
    const uint32_t* unlock = Overlay_UnlockSequence();
    // The wrong tap at (20, 20) must not spoil this sequence: all eight steps are tapped from the
    // first, and bit 8 is set at the end.
    for (int i = 0; i < 8; ++i) TapCell(unlock[i]);
    EXPECT_EQ(OverlayFlags & 8, 8);
    TapAt(20, 20);
    EXPECT_EQ(OverlayFlags & 2, 2) << "the unlocked label toggles the line";
    TapAt(20, 20);
    EXPECT_EQ(OverlayFlags & 2, 0);

    TapAt(600, 90); // CLOSE
    EXPECT_EQ(OverlayFlags & (1 | 8), 0) << "closing also locks the switch";
}

TEST_F(GraphicsOverlayTest, TextTabsToMultiplesOf64AndSpacesDrawNothing)
{
    // Single vertices show up in the call list just while this is on, and their positions are
    // needed below.
    dev->recordVertices = true;
    dev->calls.clear();
    Overlay_DrawText(10, 5, 1, 1, 0xFFFFFF, "\t A", 10);
    // Text is queued in the batch, so without the flush there would be no draw call to count.
    Batch_Flush();
    std::vector<DeviceCall> v;
    int64_t drawn = 0;
    for (const DeviceCall& c : dev->calls)
    {
        if (c.kind == CALL_DRAWVERTEX) v.push_back(c);
        if (c.kind == CALL_DRAW) drawn += c.d;
    }
    ASSERT_EQ(drawn, 6) << "one glyph; the tab and the space give their vertices back";
    float x = 0, y = 0;
    // The recorded arguments hold the bit patterns of the floats, so they are copied bytewise
    // rather than converted.
    uint32_t xb = uint32_t(v[0].a), yb = uint32_t(v[0].b);
    std::memcpy(&x, &xb, 4);
    std::memcpy(&y, &yb, 4);
    EXPECT_EQ(x, 64.0f + 7.0f) << "the tab goes to 64, the space is 7 wide";
    EXPECT_EQ(y, 5.0f);
    dev->recordVertices = false;
}

TEST_F(GraphicsOverlayTest, TheReportBeforeAHundredFramesHasTheStartFigures)
{
    vl_test::ConsoleCapture log;
    // No frame has been drawn in this test, so the minimum and maximum still stand at the opposite
    // int32 limits and the average at 30.
    Overlay_ReportFPS();
    const char* dashes = "---------------------------------------------------------------\n";
    EXPECT_EQ(log.Text(),
              std::string(dashes) + "minFPS, maxFPS, avgFPS\n2147483647, -2147483648, 30\n" + dashes);
}
} // namespace
