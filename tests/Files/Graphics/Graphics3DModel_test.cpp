// 3D models: the list's indexes, the text file written and read back (C
// locale, short lines keeping the previous line's values, counts that promise
// more lines than there are, a first line that must be "100"), and drawing:
// one recording per texture, kept until the model is cleared, recoloured when
// the draw colour changes.
#include "Recording3D.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace
{
class Models : public vl_test::Recording3DTest
{
protected:
    void SetUp() override
    {
        Recording3DTest::SetUp();
        // The index test counts on this being the first model and expects it to be 0.
        model = D3DModel_Create();
    }
    bool Read(const std::string& text)
    {
        return D3DModel_ReadText(model, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    }
    int32_t model = -1;
};

TEST_F(Models, IndexesAreReusedLowestFirstAndBadOnesDoNothing)
{
    int32_t b = D3DModel_Create(), c = D3DModel_Create();
    EXPECT_EQ(model, 0);
    EXPECT_EQ(c, 2);
    // Frees 1 before 0, so a list that reused slots in the order they were freed would give 1
    // first.
    D3DModel_Destroy(b);
    D3DModel_Destroy(model);
    EXPECT_EQ(D3DModel_Create(), 0);
    EXPECT_EQ(D3DModel_Create(), 1);
    // Models 0 to 2 are alive here, so 3 is the first index past them.
    for (int32_t bad : {-1, 3, 1000000})
    {
        D3DModel_Vertex(bad, 1, 2, 3);
        D3DModel_Draw(bad, 0, 0, 0, -1);
        D3DModel_Destroy(bad);
        EXPECT_FALSE(D3DModel_SaveFile(bad, "/tmp/never"));
        // The text is a valid empty model, so the index alone makes the read fail.
        EXPECT_FALSE(D3DModel_ReadText(bad, reinterpret_cast<const uint8_t*>("100\n0\n"), 6));
        EXPECT_EQ(D3DModel_CommandCount(bad), 0);
    }
}

TEST_F(Models, TextRoundTripKeepsEveryValueWhateverTheLocale)
{
    // A locale with a decimal comma, where one is installed, must not reach the file.
    const char* comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // setlocale gives null for a locale that is not installed. With neither present the test still
    // runs, in the locale already set.
    if (!comma) comma = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    D3DModel_PrimitiveBegin(model, 4);
    D3DModel_VertexColor(model, 1.5f, -2.25f, 1000.125f, 0x00FF8001, 0.5f);
    D3DModel_Cylinder(model, 0, 0, 0, 10, 10, 20, 1, 2, true, 24);
    D3DModel_PrimitiveEnd(model);
    std::string text = D3DModel_WriteText(model);
    // Lines end in CR LF, and each value is a space and then at least ten columns with four
    // decimals.
    EXPECT_EQ(text.substr(0, 31), "100\r\n4\r\n0     4.0000     0.0000");
    // The colour is written as a number: 0x00FF8001 is 16744449, which a float holds exactly
    // because it is below 2^24 = 16777216. It is wider than ten columns and pushes the rest along.
    EXPECT_NE(text.find("3     1.5000    -2.2500  1000.1250 16744449.0000     0.5000"), std::string::npos)
        << text;
    int32_t copy = D3DModel_Create();
    ASSERT_TRUE(D3DModel_ReadText(copy, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())));
    // The read above still ran under the comma locale, so both directions are covered.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(D3DModel_CommandCount(copy), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        const D3DModelCommand* a = D3DModel_Command(model, i);
        const D3DModelCommand* b = D3DModel_Command(copy, i);
        EXPECT_EQ(a->type, b->type) << i;
        // Exact comparison works because the chosen values survive four decimals: 1000.125 is
        // written as 1000.1250.
        for (int k = 0; k < 10; ++k) EXPECT_EQ(a->values[k], b->values[k]) << i << " value " << k;
    }
}

TEST_F(Models, FilesThatAreRefused)
{
    // A space on either side, a digit too many or too few, or no line at all is enough to refuse
    // the file.
    const char* refused[] = {"", "100 ", "100 \n0\n", " 100\n", "1000\n", "\r\n\r\n", "10\n0\n"};
    for (const char* text : refused)
    {
        // Gives the model a command first, so that the count of 0 shows a refused read emptying
        // it.
        D3DModel_Vertex(model, 1, 2, 3);
        EXPECT_FALSE(Read(text)) << '"' << text << '"';
        EXPECT_EQ(D3DModel_CommandCount(model), 0) << '"' << text << "\" leaves the model empty";
    }
}

TEST_F(Models, LinesAreReadAsFarAsTheyGo)
{
    struct Case
    {
        const char* name;
        // A std::string because one case has a NUL inside. Its length of 23 is 22 written
        // characters and the literal's closing NUL.
        std::string text;
        // The smaller of the promised count and the lines held: 1000000000 promised with two lines
        // gives 2, 1 promised with two lines gives 1.
        int32_t commands;
    } cases[] = {
        {"only the version", "100", 0},
        {"NUL bytes and blank lines part lines", std::string("\n\n100\0\r\n2\r\r\n2 1 2 3\n\n1", 23), 2},
        {"more promised than held", "100\n1000000000\n2 1 2 3\n1\n", 2},
        {"a negative count", "100\n-5\n2 1 2 3\n", 0},
        {"a count past int32", "100\n99999999999999999999\n1\n", 1},
        {"fewer promised than held", "100\n1\n2 1 2 3\n1\n", 1},
    };
    for (const Case& c : cases)
    {
        // Each read replaces the model's commands, so the third case gives 2 and not 4.
        EXPECT_TRUE(Read(c.text)) << c.name;
        EXPECT_EQ(D3DModel_CommandCount(model), c.commands) << c.name;
    }
}

TEST_F(Models, AShortLineKeepsThePreviousLinesValuesAndTheLastLineNeedsNoBreak)
{
    ASSERT_TRUE(Read("100\n3\n9 1 2 3 4 5 6 7 8 9 10\n2 -1 -2 -3\n5 0.5 0.25 x"));
    ASSERT_EQ(D3DModel_CommandCount(model), 3);
    const D3DModelCommand* c = D3DModel_Command(model, 1);
    EXPECT_EQ(c->type, 2);
    // The line "2 -1 -2 -3" sets three values; the other seven come from the line before it.
    const float want[10] = {-1, -2, -3, 4, 5, 6, 7, 8, 9, 10};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(c->values[k], want[k]) << k;
    c = D3DModel_Command(model, 2);
    EXPECT_EQ(c->type, 5);
    EXPECT_EQ(c->values[0], 0.5f);
    EXPECT_EQ(c->values[1], 0.25f);
    EXPECT_EQ(c->values[2], -3) << "the scan stops at the first thing that is not a number";
}

TEST_F(Models, EachTextureGetsOneRecordingKeptUntilTheModelIsCleared)
{
    std::vector<uint32_t> px(16, 0xFFFFFFFFu);
    int32_t tex = GR_Texture_Create_From_Pixels(4, 4, px.data(), 64);
    ASSERT_GE(tex, 0);
    D3DModel_Block(model, 0, 0, 0, 1, 1, 1, 1, 1);
    D3DModel_Draw(model, 0, 0, 0, -1);
    D3DModel_Draw(model, 0, 0, 0, tex);
    D3DModel_Draw(model, 5, 0, 0, -1);
    // Three draws but two textures, -1 and tex. The third draw differs from the first in position
    // alone and uses its recording again.
    EXPECT_EQ(D3DModel_RecorderCount(model), 2);
    // A recorder left set would swallow later drawing that is meant for the device.
    EXPECT_EQ(GR_3D_GetRecorder(), nullptr);

    // Later commands join the next recording only.
    D3DModel_Block(model, 2, 2, 2, 3, 3, 3, 1, 1);
    Graphics_GetDevice()->calls.clear();
    D3DModel_Draw(model, 0, 0, 0, -1);
    int64_t vertices = 0;
    // Field d of a draw call is its vertex count. A block has 6 faces of 2 triangles, which makes
    // 36.
    for (const D3D::DeviceCall& c : Graphics_GetDevice()->calls)
        if (c.kind == D3D::CALL_DRAW) vertices += c.d;
    EXPECT_EQ(vertices, 36) << "the old recording of one block";

    D3DModel_Clear(model);
    EXPECT_EQ(D3DModel_RecorderCount(model), 0);
    // The clear drops commands as well as recordings: with the two old blocks still there the draw
    // would give 144 vertices, not 72.
    D3DModel_Block(model, 0, 0, 0, 1, 1, 1, 1, 1);
    D3DModel_Block(model, 2, 2, 2, 3, 3, 3, 1, 1);
    Graphics_GetDevice()->calls.clear();
    D3DModel_Draw(model, 0, 0, 0, -1);
    vertices = 0;
    for (const D3D::DeviceCall& c : Graphics_GetDevice()->calls)
        if (c.kind == D3D::CALL_DRAW) vertices += c.d;
    EXPECT_EQ(vertices, 72) << "rebuilt after the clear";
}
} // namespace
