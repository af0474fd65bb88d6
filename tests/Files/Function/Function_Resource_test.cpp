/*
 * Calls the functions with which game code reads, makes, changes, saves and deletes its sprites,
 * backgrounds, sounds, fonts, paths, scripts, objects and rooms. They go by name through the
 * fixture, with the answer and LastError compared, and often with a direct look into the tables
 * through Sprite_Data, Font_Data or Room_Data. WritePicture supplies image files in the game
 * folder, and ReadPng reads back what the save functions put in the save folder. Indices answered
 * by one call are passed to the next, so the order of calls inside a test matters.
 */
#include "../Sprite/SpriteFixture.h"
#include "FileFunctionFixture.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Font/Font.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script.h"
#include "Files/Sound/Sound.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/VM/VM.h"

#include <png.h>

#include <string>
#include <vector>

using vl_test::Arg;
using vl_test::FileFunctionTest;
using vl_test::Frame;

namespace
{
class ResourceFunctions : public FileFunctionTest
{
protected:
    void SetUp() override
    {
        FileFunctionTest::SetUp();
        Function_Resource_Init();
        Sprite_InstallFontHooks();
    }
    void TearDown() override
    {
        // One test switches this global option on; clearing it here keeps the setting out of later
        // tests.
        g_GameOptions.newAudio = 0;
        FileFunctionTest::TearDown();
    }
    // A sprite of the table holding these frames.
    static int32_t AddSprite(const std::vector<Frame>& frames)
    {
        int32_t index = Sprite_Create();
        Sprite_Data(index)->Assign(vl_test::MakeSprite(frames).get());
        return index;
    }
    // A picture file of the game's folder: black, with white where the rows say '#'.
    void WritePicture(const std::string& name, const std::vector<std::string>& rows)
    {
        // The first row sets the width, so there must be at least one row and the others must be
        // as long.
        int32_t w = int32_t(rows[0].size()), h = int32_t(rows.size());
        std::vector<uint32_t> px(size_t(w) * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                px[size_t(y) * w + x] = rows[y][x] == '#' ? 0xFFFFFFFFu : 0xFF000000u;
        int32_t size = 0;
        uint8_t* bmp = GR_Encode_BMP(px.data(), w, h, &size);
        // The length is passed because the image contains zero bytes, at which a plain C string
        // would end. The string is a copy, so the encoder's buffer can be freed right after.
        WriteBytes(game + "/" + name, std::string(reinterpret_cast<char*>(bmp), size_t(size)));
        VL_FREE(bmp);
    }
};

// A PNG file read back with libpng: width, height and RGBA bytes.
struct Png
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Turns the RGBA bytes into the layout of the bitmaps' pixels, so that both can be compared
    // directly: bytes FF 00 00 FF give 0xFFFF0000. The position must lie inside the image.
    uint32_t At(uint32_t x, uint32_t y) const // 0xAARRGGBB
    {
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};
bool ReadPng(const std::string& path, Png* out)
{
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be chosen before PNG_IMAGE_SIZE, which works out the buffer from it: four
    // bytes per pixel here.
    image.format = PNG_FORMAT_RGBA;
    out->width = image.width;
    out->height = image.height;
    out->rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which is what At relies on. The call answers
    // zero if decoding fails.
    return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

TEST_F(ResourceFunctions, IndicesNamingNothingAnswerTheFailureValues)
{
    // Index 0 now exists for paths, rooms, objects and sprites, so their rows have to use -1 or a
    // number past the end. Backgrounds, sounds and scripts have no entries, which makes 0 a
    // missing index there.
    Path_Add();
    Room_Add();
    Object_Add();
    AddSprite({{"#"}});
    struct Case
    {
        const char* name;
        std::vector<Arg> args;
        const char* text; // expected string, or null for a real
        double real;
    } cases[] = {
        {"sprite_get_width", {-1}, nullptr, -1},
        {"sprite_get_bbox_mode", {7}, nullptr, -1},
        {"sprite_get_precise", {7}, nullptr, -1},
        {"sprite_exists", {7}, nullptr, 0},
        {"sprite_get_name", {-1}, "<undefined>", 0},
        {"background_get_height", {0}, nullptr, -1},
        {"background_name", {0}, "<undefined>", 0},
        {"sound_get_kind", {0}, nullptr, -1},
        {"sound_name", {0}, "<undefined>", 0},
        {"font_get_fontname", {3}, "", 0},
        {"font_get_size", {3}, nullptr, -1},
        {"font_name", {3}, "<undefined>", 0},
        {"path_get_length", {-1}, nullptr, -1},
        {"path_get_point_x", {4, 0}, nullptr, -1},
        {"path_get_x", {4, 0.5}, nullptr, -1},
        {"script_get_text", {0}, "", 0},
        {"script_name", {0}, "<undefined>", 0},
        {"timeline_exists", {0}, nullptr, 0},
        {"object_get_parent", {9}, nullptr, -1},
        {"object_get_solid", {9}, nullptr, -1},
        {"object_is_ancestor", {9, 0}, nullptr, -1},
        {"room_get_name", {5}, "<undefined>", 0},
        {"room_instance_add", {5, 0, 0, 0}, nullptr, -1},
    };
    for (const Case& c : cases)
    {
        vl_test::Out o;
        // The rows hold one, two or four arguments; the default branch reads four, so a row with
        // three would need a branch of its own.
        switch (c.args.size())
        {
            case 1:
                o = Call(c.name, {c.args[0]});
                break;
            case 2:
                o = Call(c.name, {c.args[0], c.args[1]});
                break;
            default:
                o = Call(c.name, {c.args[0], c.args[1], c.args[2], c.args[3]});
                break;
        }
        if (c.text)
        {
            // The kind is checked too, since an empty text and a real 0 are different answers to
            // game code.
            EXPECT_EQ(o.kind, VALUE_STRING) << c.name;
            EXPECT_EQ(o.text, c.text) << c.name;
        }
        else
            EXPECT_EQ(o.real, c.real) << c.name;
        EXPECT_EQ(LastError(), "") << c.name << " reports nothing";
    }
    EXPECT_EQ(Str("sprite_name", {0}), "__newsprite0");
    EXPECT_EQ(Str("path_get_name", {0}), "__newpath0");
    EXPECT_EQ(Real("object_get_visible", {0}), 1) << "a new object is visible";
}

// A freed index must not come back to life through replace or assign, whichever kind of resource
// it belonged to.
TEST_F(ResourceFunctions, ADeletedResourceStaysDeleted)
{
    WritePicture("one.bmp", {"#."});
    int32_t s = AddSprite({{"#"}});
    int32_t other = AddSprite({{"##"}});
    EXPECT_EQ(Real("sprite_delete", {s}), 1);
    EXPECT_EQ(Real("sprite_delete", {s}), 0);
    EXPECT_EQ(LastError(), "Trying to delete non-existing sprite.");
    // The picture was written above, so the missing sprite is the reason for the 0.
    EXPECT_EQ(Real("sprite_replace", {s, "one.bmp", 1, 0, 0, 0, 0}), 0);
    Call("sprite_assign", {s, other});
    EXPECT_EQ(LastError(), "Error assigning a sprite.");
    EXPECT_EQ(Real("sprite_exists", {s}), 0) << "neither replace nor assign brings it back";
    EXPECT_EQ(Real("sprite_duplicate", {s}), 0);
    EXPECT_EQ(LastError(), "Trying to duplicate non-existing sprite.");

    int32_t b = int32_t(Real("background_create_color", {4, 4, 0xFF}));
    int32_t b2 = int32_t(Real("background_duplicate", {b}));
    // The copy takes the next index, so b can be deleted while b2 stays as a valid source for the
    // assign.
    EXPECT_EQ(b2, b + 1);
    EXPECT_EQ(Real("background_delete", {b}), 1);
    Call("background_assign", {b, b2});
    EXPECT_EQ(LastError(), "Error assigning a background.");
    EXPECT_EQ(Real("background_replace", {b, "one.bmp", 0, 0}), 0);
    EXPECT_EQ(LastError(), "Trying to replace non-existing background.");
    EXPECT_EQ(Real("background_exists", {b}), 0);

    int32_t p = int32_t(Real("path_add"));
    int32_t p2 = int32_t(Real("path_add"));
    EXPECT_EQ(Real("path_delete", {p}), 1);
    Call("path_assign", {p, p2});
    EXPECT_EQ(LastError(), "Error assigning a path.");
    EXPECT_EQ(Real("path_exists", {p}), 0);
}

TEST_F(ResourceFunctions, SpriteAddAndReplaceReadTheirFlagsByTheCountPassed)
{
    WritePicture("pic.bmp", {"#...", "...."});
    // Six arguments: removeback from 0.5, smooth only above 0.5, neither precise nor preload.
    int32_t a = int32_t(Real("sprite_add", {"pic.bmp", 2, 0.5, 0.5, 1, 0}));
    ASSERT_GE(a, 0);
    const CSprite* s = Sprite_Data(a);
    EXPECT_EQ(s->frameCount, 2);
    // The picture is 4 pixels wide and split into 2 frames, 2 pixels each.
    EXPECT_EQ(s->width, 2);
    EXPECT_EQ(s->xOrigin, 1);
    EXPECT_EQ(s->transparent, 1);
    EXPECT_EQ(s->smooth, 0);
    EXPECT_EQ(s->precise, 0);
    EXPECT_EQ(s->preload, 0);
    // Eight: precise and transparent from 0.5, smooth and preload above it.
    int32_t b = int32_t(Real("sprite_add", {"pic.bmp", 1, 0.5, 0.4, 0.6, 0.5, 0, 2}));
    ASSERT_GE(b, 0);
    // Fetched again after the add, so the checks do not read through a pointer from before the
    // call.
    s = Sprite_Data(b);
    // In argument order: precise 0.5 is on, transparent 0.4 off, smooth 0.6 on, preload 0.5 off,
    // then the origin 0, 2.
    EXPECT_EQ(s->precise, 1);
    EXPECT_EQ(s->transparent, 0);
    EXPECT_EQ(s->smooth, 1);
    EXPECT_EQ(s->preload, 0);
    EXPECT_EQ(s->yOrigin, 2);

    EXPECT_EQ(Real("sprite_add", {"missing.bmp", 1, 0, 0, 0, 0}), -1);
    EXPECT_EQ(Sprite_Count(), b + 1) << "a failed add leaves no slot";

    // Seven: precise and preload on; nine: as given.
    EXPECT_EQ(Real("sprite_replace", {a, "pic.bmp", 4, 0, 0, 0, 0}), 1);
    s = Sprite_Data(a);
    EXPECT_EQ(s->frameCount, 4);
    EXPECT_EQ(s->precise, 1);
    EXPECT_EQ(s->preload, 1);
    EXPECT_EQ(Real("sprite_replace", {a, "pic.bmp", 1, 0, 1, 0, 0, 0, 0}), 1);
    s = Sprite_Data(a);
    EXPECT_EQ(s->precise, 0);
    EXPECT_EQ(s->transparent, 1);
    EXPECT_EQ(s->preload, 0);

    // background_create_color: preload on with three arguments, as passed with four.
    int32_t c3 = int32_t(Real("background_create_color", {0, 3, 0xFF}));
    // Preload has to be above 0.5 to count as on, so exactly 0.5 is off.
    int32_t c4 = int32_t(Real("background_create_color", {2, 3, 0xFF, 0.5}));
    EXPECT_EQ(Real("background_get_preload", {c3}), 1);
    EXPECT_EQ(Real("background_get_preload", {c4}), 0);
    EXPECT_EQ(Real("background_get_width", {c3}), 0) << "the record keeps the width asked for";
}

TEST_F(ResourceFunctions, SpriteSaveStripLaysTheFramesSideBySide)
{
    std::vector<Frame> frames;
    for (int32_t f = 0; f < 3; ++f) frames.push_back(Frame(4, std::string(16, '#')));
    int32_t s = AddSprite(frames);
    // Each frame its own colour, its top-left pixel transparent.
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    CSprite* sp = Sprite_Data(s);
    for (int32_t f = 0; f < 3; ++f)
    {
        CBitmap32* b = sp->frameBitmaps.items[f];
        for (int32_t k = 0; k < b->width * b->height; ++k) b->pixels[k] = colours[f];
        b->pixels[0] = 0;
    }
    Call("sprite_save_strip", {s, "strip.png"});
    EXPECT_EQ(LastError(), "");
    Png png;
    ASSERT_TRUE(ReadPng(save + "/strip.png", &png)) << "written to the save folder";
    // Three frames of 16 pixels make 48 columns; the height stays at 4.
    EXPECT_EQ(png.width, 48u);
    EXPECT_EQ(png.height, 4u);
    // The columns lie on both sides of the seams at 16 and 32, and x / 16 gives the frame: 15 is
    // frame 0, 16 and 17 are frame 1. Row 2 keeps clear of the transparent pixels in row 0.
    for (uint32_t x : {1u, 15u, 16u, 17u, 31u, 32u, 47u})
        EXPECT_EQ(png.At(x, 2), colours[x / 16]) << "column " << x;
    EXPECT_EQ(png.At(16, 0), 0u) << "frame 1 starts at x 16 with its own transparent pixel";

    Call("sprite_save", {s, 2, "one.png"});
    ASSERT_TRUE(ReadPng(save + "/one.png", &png));
    EXPECT_EQ(png.width, 16u);
    EXPECT_EQ(png.At(3, 3), colours[2]);

    // A number given as the file name is treated like an empty name.
    struct Case
    {
        std::vector<Arg> args;
        const char* error;
    } errors[] = {{{99, "x.png"}, "Trying to save non-existing sprite bitmap."},
                  {{s, ""}, "Trying to save sprite bitmap to empty image file name."},
                  {{s, 5}, "Trying to save sprite bitmap to empty image file name."}};
    for (const Case& c : errors)
    {
        Call("sprite_save_strip", {c.args[0], c.args[1]});
        EXPECT_EQ(LastError(), c.error);
    }
    vl_test::ConsoleCapture log;
    // Frames 0 to 2 exist, so frame 3 has no bitmap; that is told on the console and no file is
    // made.
    Call("sprite_save", {s, 3, "none.png"});
    EXPECT_TRUE(log.Has("sprite_save() failed - no bitmap data available\n"));
    EXPECT_FALSE(Exists(save + "/none.png"));
    Call("sprite_save_strip", {s, "../../escape.png"});
    EXPECT_FALSE(Exists(root + "/escape.png")) << "names leaving the sandbox write nothing";

    int32_t bg = int32_t(Real("background_create_color", {3, 2, 0x0000FF}));
    Call("background_save", {bg, "bg.png"});
    ASSERT_TRUE(ReadPng(save + "/bg.png", &png));
    EXPECT_EQ(png.width, 3u);
    // Game colours carry red in the low byte, while At puts it in bits 16 to 23.
    EXPECT_EQ(png.At(2, 1), 0xFFFF0000u) << "colour 0x0000FF is red";
    Call("background_save", {bg + 1, "bg.png"});
    EXPECT_EQ(LastError(), "Trying to save non-existing background bitmap.");
}

TEST_F(ResourceFunctions, SpriteOperationsKeepTheirTablesConsistent)
{
    int32_t s = AddSprite({{"##", ".#"}});
    double top = Real("sprite_get_bbox_top", {s});
    // The x offset 1.5 becomes 2, so it is rounded and not cut, unlike object indices and depths.
    Call("sprite_set_offset", {s, 1.5, 3});
    EXPECT_EQ(Real("sprite_get_xoffset", {s}), 2);
    EXPECT_EQ(Real("sprite_get_bbox_top", {s}), top) << "the box stays";
    // The number of frames to copy must be settled before the sprite grows, or the copying would
    // run after its own end: 1 + 1 = 2.
    Call("sprite_merge", {s, s});
    EXPECT_EQ(Real("sprite_get_number", {s}), 2) << "merging a sprite into itself doubles its frames";
    Call("sprite_merge", {s, 42});
    EXPECT_EQ(LastError(), "Trying to merge from non-existing sprite.");
    int32_t copy = int32_t(Real("sprite_duplicate", {s}));
    EXPECT_EQ(Real("sprite_get_number", {copy}), 2);
    Call("sprite_collision_mask", {42, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(LastError(), "Trying to save non-existing sprite bitmap.");

    vl_test::ConsoleCapture log;
    EXPECT_EQ(Real("sprite_add_sprite", {"a"}), -1);
    EXPECT_TRUE(log.Has("unsupported function"));
    EXPECT_EQ(Real("sprite_set_cache_size", {s, 5}), 0);

    // Grabs that come back empty leave a new empty sprite.
    int32_t grab = int32_t(Real("sprite_create_from_screen", {0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(Sprite_Exists(grab));
    EXPECT_EQ(Real("sprite_get_number", {grab}), 0);

    // Sounds: the engine option turns the older table's edits off.
    g_GameOptions.newAudio = 1;
    int32_t before = g_Sounds.length;
    EXPECT_EQ(Real("sound_add", {"a.wav", 0, 0}), 0);
    EXPECT_EQ(g_Sounds.length, before);
    g_GameOptions.newAudio = 0;
    Call("sound_delete", {3});
    EXPECT_EQ(LastError(), "Trying to delete non-existing sound.");
}

TEST_F(ResourceFunctions, SpriteFontsTakeOneCharacterPerFrame)
{
    int32_t s = AddSprite({{"#."}, {"##"}, {".#"}});
    int32_t f = int32_t(Real("font_add_sprite_ext", {s, "ABCD", 1, 2}));
    const CFontVL* font = Font_Data(f);
    ASSERT_NE(font, nullptr);
    // Three frames serve A, B and C; with the space put in front that makes 4 glyphs.
    ASSERT_EQ(font->glyphs.size(), 4u) << "a space added, D dropped";
    EXPECT_EQ(font->glyphs[0].character, ' ');
    EXPECT_EQ(font->glyphs[3].character, 'C');
    EXPECT_EQ(Real("font_get_first", {f}), 32);
    // This is not the code of the last glyph, which would be 67 for C.
    EXPECT_EQ(Real("font_get_last", {f}), 36);
    EXPECT_EQ(font->FindGlyph('C')->width, 2) << "the frame index";
    // Frame 0 draws one column and the separation asked for is 2.
    EXPECT_EQ(font->FindGlyph('A')->shift, 2 + 1) << "proportional: the drawn width plus the separation";
    EXPECT_EQ(font->FindGlyph('C')->offset, -1) << "frame 2 is drawn from its column 1";
    EXPECT_EQ(font->GetMaxHeight(), 1);

    int32_t g = int32_t(Real("font_add_sprite_ext", {s, "x y", 0, 0}));
    EXPECT_EQ(Font_Data(g)->glyphs.size(), 3u) << "a map holding a space gets none more";

    Call("font_add_sprite", {99, 32, 0, 0});
    EXPECT_EQ(LastError(), "Trying to create font from non-existing sprite.");
    Call("font_replace_sprite", {f, 99, 32, 0, 0});
    EXPECT_EQ(LastError(), "Trying to replace font from non-existing sprite.");
    Call("font_replace_sprite", {77, s, 32, 0, 0});
    EXPECT_EQ(LastError(), "Trying to replace non-existing font.");
    // Here 65 is the code of the first frame, so the three frames become A, B and C.
    EXPECT_EQ(Real("font_replace_sprite", {f, s, 65, 0, 0}), 1);
    EXPECT_NE(Font_Data(f)->FindGlyph('B'), nullptr) << "consecutive code points from 65";

    int32_t sys = int32_t(Real("font_add", {"Sans", 14, 1, 0, 0, 300}));
    EXPECT_EQ(Str("font_get_fontname", {sys}), "Sans");
    EXPECT_EQ(Real("font_get_bold", {sys}), 1);
    // The range asked for was 0 to 300; its end is limited to 255.
    EXPECT_EQ(Real("font_get_last", {sys}), 255);
    EXPECT_EQ(Real("font_delete", {sys}), 1);
    EXPECT_EQ(Real("font_exists", {sys}), 0);
}

// ---- paths, scripts, objects and rooms ----

TEST_F(ResourceFunctions, PathPointsOutsideThePathAreTheOriginAtSpeedOne)
{
    int32_t p = int32_t(Real("path_add"));
    Call("path_add_point", {p, 10, 20, 50});
    Call("path_add_point", {p, 30, 20, 100});
    Call("path_add_point", {p, 30, 40, 100});
    EXPECT_EQ(Real("path_get_number", {p}), 3);
    EXPECT_EQ(Real("path_get_point_y", {p, 2}), 40);
    // Points 0 to 2 exist. Outside them the coordinate answers 0, while the speed answers 1.
    EXPECT_EQ(Real("path_get_point_x", {p, 99}), 0);
    EXPECT_EQ(Real("path_get_point_speed", {p, 99}), 1);
    EXPECT_EQ(Real("path_get_point_speed", {p, -1}), 1);
    Call("path_append", {p, p});
    EXPECT_EQ(Real("path_get_number", {p}), 6) << "a path appended to itself once";
    Call("path_append", {p, 9});
    EXPECT_EQ(LastError(), "Appending a non-existing path.");
    // A point that does not exist is ignored and the 6 stay.
    Call("path_delete_point", {p, 99});
    EXPECT_EQ(Real("path_get_number", {p}), 6);
}

TEST_F(ResourceFunctions, ScriptExecutePassesAtMostFifteenArguments)
{
    // The script reports the count, the last argument that can arrive and the first.
    auto* code = new CCode(
        "return string(argument_count) + \":\" + string(argument14) + \":\" + string(argument0);", false);
    ASSERT_TRUE(code->Compile("Script.counts"));
    int32_t scr = Script_Add("counts", code);
    // A caller's count that differs from both 15 and 20, so that the check at the end shows it was
    // put back.
    VM_ArgumentCount = 3;
    auto f = Find("script_execute");
    // One slot for the script index and 20 for arguments, each argument holding its own position.
    // Of these 15 arrive, so argument0 is 1, argument14 is 15 and the text is 15:15:1.
    std::vector<ScriptValue> args(21, ScriptValue{VALUE_REAL, nullptr, 0});
    args[0].real = scr;
    for (int32_t k = 1; k < 21; ++k) args[k].real = k;
    ScriptValue result{VALUE_REAL, nullptr, 0};
    f(&result, nullptr, nullptr, 21, args.data());
    ASSERT_EQ(result.kind, VALUE_STRING) << LastError();
    EXPECT_STREQ(result.string, "15:15:1");
    // The result string is left to the caller, who has to free it.
    ScriptValue_FreeString(&result);
    EXPECT_EQ(VM_ArgumentCount, 3) << "the caller's count comes back";

    EXPECT_EQ(Real("script_execute", {scr + 1}), 0);
    EXPECT_EQ(LastError(), "Trying to execute non-existing script.");
    EXPECT_EQ(Str("script_get_name", {scr}), "counts");
}

TEST_F(ResourceFunctions, ParentCyclesAreRefusedTheObjectItselfIncluded)
{
    for (int32_t k = 0; k < 4; ++k) Object_Add();
    Call("object_set_parent", {1, 0});
    Call("object_set_parent", {2, 1});
    EXPECT_EQ(LastError(), "");
    // With 2 under 1 under 0, putting 0 under 2 would lead from 2 to 1 and back to 0; an object
    // under itself is the shortest such loop. A refused call leaves the parents as they were.
    struct Case
    {
        int32_t object, parent;
        const char* error;
    } refused[] = {
        {0, 2, "Creating a cycle in the parent relation."},
        {0, 0, "Creating a cycle in the parent relation."},
        {1, 1, "Creating a cycle in the parent relation."},
        {1, 9, "Setting a non-existing parent."},
    };
    for (const Case& c : refused)
    {
        Call("object_set_parent", {c.object, c.parent});
        EXPECT_EQ(LastError(), c.error) << c.object << " under " << c.parent;
    }
    EXPECT_EQ(Real("object_get_parent", {0}), -1);
    EXPECT_EQ(Real("object_get_parent", {1}), 0);
    // Found through object 1, so the whole chain is searched, not just the direct parent.
    EXPECT_EQ(Real("object_is_ancestor", {2, 0}), 1);
    EXPECT_EQ(Real("object_is_ancestor", {2, 3}), 0);
    Call("object_set_parent", {1, -1});
    EXPECT_EQ(Real("object_get_parent", {1}), -1);
    EXPECT_EQ(Real("object_is_ancestor", {1, 0}), 0);
    EXPECT_EQ(Real("object_is_ancestor", {1, -1}), 0) << "no parent is no ancestor";
    // Detaching 1 from 0 leaves the link from 2 to 1.
    EXPECT_EQ(Real("object_is_ancestor", {2, 1}), 1);

    // Flags are on from 0.5 upwards, so 0.5 is true and 0.49 is false.
    Call("object_set_persistent", {3, 0.5});
    Call("object_set_visible", {3, 0.49});
    EXPECT_EQ(Real("object_get_persistent", {3}), 1);
    EXPECT_EQ(Real("object_get_visible", {3}), 0);
    Call("object_set_depth", {3.7, -5.9});
    EXPECT_EQ(Real("object_get_depth", {3}), -5) << "index and depth truncated";
}

TEST_F(ResourceFunctions, RoomEditsGoToTheRoomTheyName)
{
    int32_t r = int32_t(Real("room_add"));
    int32_t bg = int32_t(Real("background_create_color", {8, 8, 0}));
    int32_t a = int32_t(Real("room_instance_add", {r, 10, 20, 0}));
    int32_t b = int32_t(Real("room_instance_add", {r, 30, 40, 0}));
    EXPECT_EQ(b, a + 1);
    int32_t t = int32_t(Real("room_tile_add", {r, bg, 0, 0, 4, 4, 5, 6, 100}));
    int32_t t2 = int32_t(Real("room_tile_add_ext", {r, bg, 0, 0, 4, 4, 5, 6, 100, 2, 2, 0.5}));
    EXPECT_EQ(t2, t + 1) << "both tile forms answer the new tile's id";
    // The two forms fail differently for a missing background: -1 here, 0 from the extended one.
    EXPECT_EQ(Real("room_tile_add", {r, bg + 5, 0, 0, 4, 4, 5, 6, 100}), -1);
    EXPECT_EQ(LastError(), "Background does not exist.");
    EXPECT_EQ(Real("room_tile_add_ext", {r, bg + 5, 0, 0, 4, 4, 5, 6, 100, 1, 1, 1}), 0);
    EXPECT_EQ(LastError(), "Background does not exist.");

    // A copy shares nothing with its source once either is edited.
    int32_t copy = int32_t(Real("room_duplicate", {r}));
    // Each side is edited once: the copy gets a third instance while its source loses the tiles.
    // Counts of 2 and 0 against 3 and 2 show that neither edit crossed over.
    Call("room_instance_add", {copy, 0, 0, 0});
    Call("room_tile_clear", {r});
    EXPECT_EQ(Room_Data(r)->definition->instances.length, 2);
    EXPECT_EQ(Room_Data(r)->definition->tiles.length, 0);
    EXPECT_EQ(Room_Data(copy)->definition->instances.length, 3);
    EXPECT_EQ(Room_Data(copy)->definition->tiles.length, 2);
    EXPECT_FLOAT_EQ(Room_Data(copy)->definition->tiles[1].xscale, 2);
    // The alpha goes into the top byte: 0.5 * 255 is 127.5, stored as 128.
    EXPECT_EQ(Room_Data(copy)->definition->tiles[1].colour >> 24, 128u);
    Call("room_instance_clear", {copy});
    EXPECT_EQ(Room_Data(copy)->definition->instances.length, 0);
    EXPECT_EQ(Room_Data(r)->definition->instances.length, 2);

    Call("room_set_background", {r, 8, 1, 1, bg, 0, 0, 1, 1, 0, 0, 1});
    // The 0 after the position 3, 4 is the horizontal tiling, and the closing 0.5 is the alpha.
    Call("room_set_background", {r, 2, 1, 0, bg, 3, 4, 0, 1, 1, 0, 0.5});
    const RoomBackground& layer = *Room_Data(r)->backgrounds[2];
    EXPECT_TRUE(layer.visible);
    EXPECT_EQ(layer.index, bg);
    EXPECT_FALSE(layer.htiled);
    EXPECT_DOUBLE_EQ(layer.alpha, 0.5);
    // room_set_view has no argument for the angle, so a value put in by hand shows whether the
    // call disturbs it.
    Room_Data(r)->views[1]->angle = 30;
    Call("room_set_view", {r, 1, 1, 1, 2, 300, 200, 0, 0, 600, 400, 8, 9, -1, -1, 0});
    EXPECT_EQ(Room_Data(r)->views[1]->wview, 300);
    EXPECT_EQ(Room_Data(r)->views[1]->vborder, 9);
    EXPECT_DOUBLE_EQ(Room_Data(r)->views[1]->angle, 30) << "the angle stays";
    Call("room_set_caption", {r, "Hello"});
    EXPECT_STREQ(Room_Data(r)->caption, "Hello");
    Call("room_duplicate", {77});
    EXPECT_EQ(LastError(), "Trying to duplicate non-existing room.");
}
} // namespace
