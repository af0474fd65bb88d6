// The drawing state over the recording device: colour conversions, the state
// setters and their replay after a reset, the port and view area, and the BMP
// and PNG files read back by the image decoders.
#include "Files/Graphics/Graphics.h"
#include "NullWindowDevice.h"
#include "Files/Graphics/TBitmap.h"
#include "Files/Support/Support_File.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Image/HostImage.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace D3D;

namespace
{
// Each conversion is checked against values worked out by hand. The draw colour and alpha are
// shared state that lasts beyond a call, so the order of the setter calls below matters.
TEST(GraphicsColours, ConversionsAndMerges)
{
    // Alpha is clamped to 0..1, scaled by 255 and truncated, not rounded: 0.999 gives 254.745 and
    // so 254, and 0.5 gives 127.5 and so 127. NaN has to come out as 0.
    struct AlphaCase
    {
        double alpha;
        int32_t byte;
    } alphas[] = {{0.999, 254}, {1.5, 255}, {-1, 0}, {0.5, 127}, {1, 255}, {0, 0}, {std::nan(""), 0}};
    for (const AlphaCase& c : alphas)
    {
        EXPECT_EQ(GR_Alpha_To_Byte(c.alpha), c.byte) << c.alpha;
        GR_Set_Alpha(c.alpha);
        EXPECT_EQ(GR_Get_Draw_ARGB() >> 24, uint32_t(c.byte)) << c.alpha;
        // The getter returns the stored byte over 255, not the number passed in, so 0.5 reads back
        // as 127/255, about 0.498.
        EXPECT_FLOAT_EQ(float(GR_Get_Alpha()), float(c.byte) / 255.0f) << c.alpha;
    }

    GR_Set_Alpha(0.5);
    GR_Set_Color(0x112233); // script colour: blue 0x11, green 0x22, red 0x33
    EXPECT_EQ(GR_Get_Draw_ARGB(), 0x7F332211u) << "a colour change keeps the alpha";
    // Reading the colour back keeps the script's channel order under the alpha byte, whereas the
    // draw colour above has red and blue swapped.
    EXPECT_EQ(GR_Get_Color(), 0x7F112233u);
    // The alpha outlives this test, so it goes back to opaque.
    GR_Set_Alpha(1);

    struct MergeCase
    {
        uint32_t c1, c2;
        double f;
        uint32_t out;
    } merges[] = {
        {0x000000, 0xFFFFFF, 0.5, 0x808080}, // 127.5 rounds to even 128
        {0x000000, 0x030303, 0.5, 0x020202}, // 1.5 rounds to 2
        {0x000000, 0x050505, 0.5, 0x020202}, // 2.5 rounds to 2
        {0x0000FF, 0xFF0000, 0.0, 0x0000FF},  {0x0000FF, 0xFF0000, 1.0, 0xFF0000},
        {0x102030, 0x302010, 0.25, 0x182028},
    };
    // The three halfway cases together pin down rounding to even: truncation would turn 1.5 into
    // 1, and rounding halves up would turn 2.5 into 3. In the last case the channels blend
    // separately: 0x10 to 0x30 at a quarter is 16 + 8 = 0x18, while 0x30 to 0x10 is 48 - 8 = 0x28.
    for (const MergeCase& m : merges)
        EXPECT_EQ(GR_Merge_Colour(m.c1, m.c2, m.f), m.out) << std::hex << m.c1 << " " << m.c2 << " " << m.f;

    EXPECT_EQ(GR_Make_Color(0x1FF, 0x02, -1), 0xFF02FFu) << "each channel masked to a byte";
    EXPECT_EQ(GR_Colour_To_ARGB(0x112233, 0x44), 0x44332211u);
    EXPECT_EQ(GR_RGB_To_ARGB(1, 2, 3, 4), 0x04010203u);
    EXPECT_EQ(GR_ARGB_Set_Alpha(0x12345678, 0xAB), 0xAB345678u);
}

// Copies the bytes because the header fields read here, such as the one at offset 2, need not be
// aligned for a 32-bit load. The value comes out in the host's byte order, so the comparisons
// below need a little-endian machine.
uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(GraphicsImageFiles, BmpFilesHaveTheirHeaderPaddingAndBottomUpRows)
{
    const uint32_t one = 0xFF112233u;
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(&one, 1, 1, &size);
    ASSERT_NE(bmp, nullptr);
    // A 54-byte header plus one row: three bytes of pixel, padded to a multiple of four.
    ASSERT_EQ(size, 58);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Read32(bmp + 2), 58u);
    EXPECT_EQ(Read32(bmp + 10), 54u);
    EXPECT_EQ(Read32(bmp + 14), 40u);
    EXPECT_EQ(Read32(bmp + 18), 1u);
    EXPECT_EQ(Read32(bmp + 22), 1u);
    // Two 16-bit fields read at once: one plane in the low half, 24 bits per pixel in the high
    // half.
    EXPECT_EQ(Read32(bmp + 26), 1u | (24u << 16));
    EXPECT_EQ(Read32(bmp + 34), 4u);
    const uint8_t pixel[4] = {0x33, 0x22, 0x11, 0}; // blue, green, red, padding
    EXPECT_EQ(std::memcmp(bmp + 54, pixel, 4), 0);
    // The caller owns the encoded block and must release it through the memory manager.
    VL_FREE(bmp);

    // Two rows of four: 12 bytes a row, no padding; the bottom row comes first.
    const uint32_t px[8] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF,
                            0xFF000000, 0xFF010203, 0xFF040506, 0xFF070809};
    bmp = GR_Encode_BMP(px, 4, 2, &size);
    ASSERT_EQ(size, 54 + 24);
    // The second source row starts with a black pixel of three bytes, so offset 3 is the blue byte
    // of 0xFF010203.
    EXPECT_EQ(bmp[54 + 3], 0x03) << "the second source row is stored first";
    EXPECT_EQ(bmp[54 + 12], 0xFF) << "then the first, with no padding between";
    HostImage* img = HostImage_Load(bmp, size);
    ASSERT_NE(img, nullptr) << "an independent decoder reads it";
    ASSERT_EQ(HostImage_Width(img), 4);
    ASSERT_EQ(HostImage_Height(img), 2);
    // Alpha is masked off because a 24-bit file does not store it. The decoder hands rows back top
    // first, so the indices match the source.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(HostImage_Frame(img, 0)[i] & 0xFFFFFF, px[i] & 0xFFFFFF) << i;
    HostImage_Free(img);
    VL_FREE(bmp);

    EXPECT_EQ(GR_Encode_BMP(px, 0, 2, &size), nullptr);
    // The size still held 78 from the call before, so this shows that a refused image also clears
    // it.
    EXPECT_EQ(size, 0);
}

TEST(GraphicsImageFiles, SpritePngsAreReadBackRedFirst)
{
    // The alphas differ, and 0x000000FF is fully transparent yet blue: its colour must survive, so
    // pixels may be neither premultiplied nor cleared. Swapped red and blue would show in the
    // first pixel.
    const uint32_t px[6] = {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFF123456, 0x40ABCDEF, 0xFFFFFFFF};
    // Static, because the hook's lambda captures nothing and returns a pointer into this string,
    // which must stay valid while the hook is set.
    static std::string dir = (std::filesystem::temp_directory_path() / "vl_draw_test").string() + "/";
    std::filesystem::create_directories(dir);
    LoadSave_SetUserDataDirectoryHook([] { return dir.c_str(); });
    const char* name = "sprite.png";
    ASSERT_TRUE(GR_Sprite_Write_PNG(name, px, 3, 2));
    char path[2048];
    LoadSave_ResolveWritePath(path, sizeof path, name);
    HostImage* img = HostImage_LoadFile(path);
    // Deleted before the assertions, since a failing ASSERT leaves the test at once.
    std::filesystem::remove(path);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(HostImage_Width(img), 3);
    ASSERT_EQ(HostImage_Height(img), 2);
    EXPECT_EQ(std::vector<uint32_t>(HostImage_Frame(img, 0), HostImage_Frame(img, 0) + 6),
              std::vector<uint32_t>(px, px + 6));
    HostImage_Free(img);
    EXPECT_FALSE(GR_Sprite_Write_PNG("no-such-folder/x.png", px, 3, 2));
    LoadSave_SetUserDataDirectoryHook(nullptr);
    std::filesystem::remove_all(dir);
}

TEST(GraphicsDrawState, SettersWithoutADeviceStoreNothing)
{
    // The checks below mean something only with no device open, so this precondition is asserted
    // first.
    ASSERT_EQ(Graphics_GetDevice(), nullptr);
    bool repeat = GR_Texture_Get_Repeat(), culling = GR_D3D_Get_Culling();
    // Each setter gets the opposite of the current value, so a value stored by mistake would show.
    GR_Texture_Set_Repeat(!repeat);
    GR_D3D_Set_Culling(!culling);
    EXPECT_EQ(GR_Texture_Get_Repeat(), repeat);
    EXPECT_EQ(GR_D3D_Get_Culling(), culling);
    int32_t port[4];
    GR_D3D_Get_View_Port(port);
    GR_D3D_Set_View_Port(1, 2, 3, 4);
    int32_t after[4];
    GR_D3D_Get_View_Port(after);
    EXPECT_EQ(std::memcmp(port, after, sizeof port), 0);
    EXPECT_EQ(GR_D3D_Screen_To_Bitmap(0, 0, 4, 4), nullptr);
    EXPECT_EQ(GR_D3D_Get_Pixel(0, 0), 0u);
}

// Opens a fresh 64 by 48 recording device for each test, so expected pixels and sizes below follow
// from those two numbers.
class GraphicsDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl_test::OpenNullWindowDevice(64, 48, true, 0x8); // linear filtering at start-up
        dev = Graphics_GetDevice();
        dev->calls.clear();
    }
    void TearDown() override
    {
        // Drawing state has to be put back while the device is still open, because setters without
        // one store nothing. Closing first would leak a test's settings into the next.
        GR_3D_SetMode(false);
        GR_D3D_Set_Perspective(true);
        GR_Set_Blend_Mode_Ext(5, 6);
        GR_D3D_Set_Culling(false);
        GR_Texture_Set_Repeat(false);
        vl_test::CloseNullWindowDevice();
    }
    // Clip-space x, y of a point through the view and projection the device holds.
    void Project(float x, float y, float* cx, float* cy) const
    {
        const float* v = dev->GetTransform(TS_VIEW).m;
        const float* p = dev->GetTransform(TS_PROJECTION).m;
        float e[4], c[4];
        // The point is a row vector with z = 0 and w = 1, so the view matrix's third row drops out
        // and its fourth is added whole.
        for (int j = 0; j < 4; ++j) e[j] = x * v[j] + y * v[4 + j] + v[12 + j];
        for (int j = 0; j < 4; ++j) c[j] = e[0] * p[j] + e[1] * p[4 + j] + e[2] * p[8 + j] + e[3] * p[12 + j];
        *cx = c[0] / c[3];
        *cy = c[1] / c[3];
    }
    Device* dev = nullptr;
};

TEST_F(GraphicsDrawTest, InitSetsThePortAndViewAreaToTheBackBuffer)
{
    int32_t port[4];
    GR_D3D_Get_View_Port(port);
    EXPECT_EQ(port[2], 64);
    EXPECT_EQ(port[3], 48);
    float area[5];
    GR_D3D_Get_View_Area(area);
    EXPECT_FLOAT_EQ(area[2], 64);
    EXPECT_EQ(dev->GetViewport().width, 64);
    EXPECT_EQ(dev->GetRenderState(RS_ALPHABLENDENABLE), 1u);
}

// Mode 0 and the unlisted mode 7 both expect ordinary alpha blending.
TEST_F(GraphicsDrawTest, BlendModesSetTheirFactorPairs)
{
    struct Case
    {
        int32_t mode;
        uint32_t src, dst;
    } cases[] = {{1, BLEND_SRCALPHA, BLEND_ONE},
                 {2, BLEND_SRCALPHA, BLEND_INVSRCCOLOR},
                 {3, BLEND_ZERO, BLEND_INVSRCCOLOR},
                 {7, BLEND_SRCALPHA, BLEND_INVSRCALPHA},
                 {0, BLEND_SRCALPHA, BLEND_INVSRCALPHA}};
    for (const Case& c : cases)
    {
        GR_Set_Blend_Mode(c.mode);
        EXPECT_EQ(dev->GetRenderState(RS_SRCBLEND), c.src) << c.mode;
        EXPECT_EQ(dev->GetRenderState(RS_DESTBLEND), c.dst) << c.mode;
    }
}

TEST_F(GraphicsDrawTest, AResetReplaysTheScriptsStateButInterpolationFollowsStartUp)
{
    GR_Set_Blend_Mode_Ext(2, 2);
    GR_D3D_Set_Culling(true);
    GR_Texture_Set_Repeat(true);
    // Turned off on purpose: the device was opened with linear filtering, so the reset must bring
    // it back on, unlike the other settings, which keep the script's values.
    GR_Texture_Set_Interpolation(false);
    GR_D3D_Set_Fog(true, 0x0000FF, 10, 300);
    EXPECT_EQ(dev->GetRenderState(RS_FOGCOLOR), 0xFFFF0000u) << "script red as ARGB with alpha 255";
    EXPECT_EQ(dev->GetRenderState(RS_FOGTABLEMODE), FOG_LINEAR);
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(dev->GetRenderState(RS_SRCBLEND), BLEND_ONE);
    EXPECT_EQ(dev->GetRenderState(RS_DESTBLEND), BLEND_ONE);
    EXPECT_EQ(dev->GetRenderState(RS_CULLMODE), CULL_CCW);
    EXPECT_EQ(dev->GetRenderState(RS_FOGENABLE), 1u);
    float start = 0, end = 0;
    // Fog distances are stored in 32-bit render states as the raw bits of a float, so they are
    // copied back into floats before comparing.
    uint32_t s = dev->GetRenderState(RS_FOGSTART), e = dev->GetRenderState(RS_FOGEND);
    std::memcpy(&start, &s, 4);
    std::memcpy(&end, &e, 4);
    EXPECT_EQ(start, 10.0f);
    EXPECT_EQ(end, 300.0f);
    EXPECT_EQ(dev->GetSamplerState(0, SAMP_ADDRESSU), TADDRESS_WRAP);
    EXPECT_EQ(dev->GetSamplerState(0, SAMP_MAGFILTER), TEXF_LINEAR);
    EXPECT_TRUE(GR_Texture_Get_Interpolation());
    EXPECT_TRUE(GR_Texture_Get_Repeat());
    // TearDown does not touch fog, so it is switched off here.
    GR_D3D_Set_Fog(false, 0, 0, 1);
    EXPECT_EQ(dev->GetRenderState(RS_FOGENABLE), 0u);
}

TEST_F(GraphicsDrawTest, HiddenSurfacesNeedThreeDimensionalMode)
{
    GR_D3D_Set_Hidden(true);
    EXPECT_EQ(dev->GetRenderState(RS_ZENABLE), 0u) << "2D draws without a depth test";
    EXPECT_EQ(dev->GetRenderState(RS_ALPHATESTENABLE), 1u);
    GR_3D_SetMode(true);
    // Asked for again after the mode switch, so what is checked is a call made in 3D mode, not an
    // effect of the switch itself.
    GR_D3D_Set_Hidden(true);
    EXPECT_EQ(dev->GetRenderState(RS_ZENABLE), 1u);
    // Greater than 0 means that only fully transparent pixels are dropped; they then write no
    // depth either.
    EXPECT_EQ(dev->GetRenderState(RS_ALPHAFUNC), CMP_GREATER);
    EXPECT_EQ(dev->GetRenderState(RS_ALPHAREF), 0u);
}

TEST_F(GraphicsDrawTest, TheViewAreaMapsItsRoomRectangleOntoThePort)
{
    // Room (100, 100) of the area (100, 100, 64, 48) is the top-left corner: pixel (0, 0).
    GR_D3D_Set_View_Area(100, 100, 64, 48, 0);
    float cx, cy;
    // Points are taken half a unit in, so a small offset cannot tip them into a neighbouring
    // pixel. Clip x runs from -1 to 1 across 64 pixels; y is flipped because clip y points up.
    Project(100.5f, 100.5f, &cx, &cy);
    EXPECT_EQ(int((cx + 1) / 2 * 64), 0);
    EXPECT_EQ(int((1 - cy) / 2 * 48), 0);
    Project(163.5f, 147.5f, &cx, &cy);
    EXPECT_EQ(int((cx + 1) / 2 * 64), 63);
    EXPECT_EQ(int((1 - cy) / 2 * 48), 47);

    // Turned 90 degrees, the up vector is (-1, 0, 0): room y grows down the screen, so a point
    // left of the centre shows below it.
    GR_D3D_Set_View_Area(0, 0, 64, 48, 90);
    Project(32 - 10, 24, &cx, &cy);
    EXPECT_NEAR(cx, 0, 0.01);
    // Ten room units over half the view height of 24 give about -0.417, below the centre.
    EXPECT_NEAR(cy, -10.0f / 24, 0.01);

    // Perspective in 3D mode shows the plane z = 0 exactly, with y pointing up.
    GR_3D_SetMode(true);
    GR_D3D_Set_View_Area(100, 100, 64, 48, 0);
    Project(100, 100, &cx, &cy);
    EXPECT_NEAR(cx, -1, 0.01);
    EXPECT_NEAR(cy, -1, 0.01);
    Project(164, 148, &cx, &cy);
    EXPECT_NEAR(cx, 1, 0.01);
    EXPECT_NEAR(cy, 1, 0.01);
    GR_D3D_Set_Perspective(false);
    // Set again so that the matrices read back were made with perspective off.
    GR_D3D_Set_View_Area(100, 100, 64, 48, 0);
    Project(100.5f, 100.5f, &cx, &cy);
    EXPECT_EQ(int((1 - cy) / 2 * 48), 0) << "without perspective 3D mode keeps the 2D projection";
}

TEST_F(GraphicsDrawTest, TheRoomSizeMovesPortAndAreaOnlyWhenItChanges)
{
    GR_Window_SetSize(32, 24);
    int32_t port[4];
    GR_D3D_Get_View_Port(port);
    EXPECT_EQ(port[2], 32);
    int32_t w = 0, h = 0;
    GR_Get_Target_Size(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    // A hand-set port acts as a marker: had the repeated size been applied, the width would be 32
    // again instead of 10.
    GR_D3D_Set_View_Port(1, 1, 10, 10);
    GR_Window_SetSize(32, 24);
    GR_D3D_Get_View_Port(port);
    EXPECT_EQ(port[0], 1) << "the same size changes nothing";
    EXPECT_EQ(port[2], 10);
    GR_Window_SetSize(64, 48);
}

TEST_F(GraphicsDrawTest, ScreenGrabsAreClippedAndPixelsReadWithoutAlpha)
{
    // The recording device draws no quads: the back buffer holds the window colour.
    GR_Window_SetColor(0x0000FF); // red
    // A whole frame is run so that the window colour reaches the back buffer; changing the colour
    // afterwards leaves those pixels alone.
    ASSERT_TRUE(GR_D3D_Start_Frame());
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    GR_Window_SetColor(0);
    // x is raised to 0 and the width cut to 64; from y = 40 only 48 - 40 = 8 rows remain. The
    // caller deletes the bitmap.
    TBitmap* b = GR_D3D_Screen_To_Bitmap(-5, 40, 100, 100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 64) << "cut to the window less x (x became 0)";
    EXPECT_EQ(b->height, 8);
    delete b;
    // Column 64 is one past the last, so nothing is left to copy and the result is null.
    EXPECT_EQ(GR_D3D_Screen_To_Bitmap(64, 0, 10, 10), nullptr);
    // Script red 0x0000FF reads back as 0xFF0000: red is in the high byte and the alpha is
    // removed. Outside the window the result is 0, the same as for black.
    EXPECT_EQ(GR_D3D_Get_Pixel(3, 3), 0xFF0000u);
    EXPECT_EQ(GR_D3D_Get_Pixel(-1, 3), 0u);
    EXPECT_EQ(GR_D3D_Get_Pixel(64, 3), 0u);
}
} // namespace
