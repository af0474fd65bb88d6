// Built games whose own code reads back what the real player drew, headless:
// a probe instance at the lowest depth is drawn last, reads pixels of the
// frame through draw_getpixel, surface_getpixel and screen_save, prints them
// and ends the game.
#include "Host/Image/HostImage.h"
#include "support/GameFileBuilder.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using vl_test::RunOptions;
using vl_test::RunPlayer;
using vl_test::RunResult;
using vl_test::TempDir;

namespace
{
// Script colours (0xBBGGRR).
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kCyan = 0xFFFF00,
                   kRoom = 0x402010, kMagenta = 0xFF00FF;

// A picture of w × h script colours, from a function of the pixel.
struct Image
{
    int32_t w = 1, h = 1;
    std::function<uint32_t(int32_t, int32_t)> colour;
};
Image Solid(int32_t w, int32_t h, uint32_t c)
{
    return {w, h, [c](int32_t, int32_t) { return c; }};
}

struct SpriteSpec
{
    std::string name;
    std::vector<Image> frames;
    int32_t xOrigin = 0, yOrigin = 0;
};

// A game of sprites and backgrounds (each picture on a texture page of its
// own), objects whose events are code texts, and one room.
struct DrawnGame
{
    std::vector<SpriteSpec> sprites;
    std::vector<std::pair<std::string, Image>> backgrounds;
    std::optional<Image> loadingImage; // shown by the load form while the game prepares
    std::vector<std::optional<vl_test::ObjectDesc>> objects;
    vl_test::RoomDesc room;

    std::vector<uint8_t> Build() const
    {
        vl_test::PicturePages pages;
        auto addImage = [&](const Image& im) { return pages.Add(im.w, im.h, im.colour); };
        std::vector<std::optional<vl_test::SpriteDesc>> spriteDescs;
        for (const SpriteSpec& s : sprites)
        {
            std::vector<std::string> frames;
            for (const Image& f : s.frames) frames.push_back(addImage(f));
            spriteDescs.push_back(pages.Sprite(s.name, s.xOrigin, s.yOrigin, frames));
        }
        std::vector<std::optional<vl_test::BackgroundDesc>> backgroundDescs;
        for (const auto& [name, im] : backgrounds)
        {
            vl_test::BackgroundDesc d;
            d.name = name;
            d.page = addImage(im);
            backgroundDescs.push_back(d);
        }
        vl_test::OptionsDesc options;
        if (loadingImage) options.loadingImageLabel = addImage(*loadingImage);
        vl_test::GameFileBuilder b;
        b.Header({.gameName = "Drawn", .saveFolder = "vl_drawn", .roomOrder = {0}});
        b.Options(options);
        pages.WriteTo(b);
        if (!spriteDescs.empty()) b.Sprites(spriteDescs);
        if (!backgroundDescs.empty()) b.Backgrounds(backgroundDescs);
        b.Objects(objects);
        b.Rooms({room});
        return b.Build();
    }
};

vl_test::ObjectDesc Object(const std::string& name, int32_t sprite, int32_t depth,
                           std::vector<vl_test::ObjectEventDesc> events = {})
{
    vl_test::ObjectDesc o;
    o.name = name;
    o.sprite = sprite;
    o.depth = depth;
    o.events = std::move(events);
    return o;
}
vl_test::ObjectEventDesc Draw(const std::string& code)
{
    return {8, 0, 0, code};
}
vl_test::RoomInstanceDesc At(int32_t object, int32_t x, int32_t y, int32_t id)
{
    vl_test::RoomInstanceDesc d;
    d.object = object;
    d.x = x;
    d.y = y;
    d.id = id;
    return d;
}

// The probe: an instance without a sprite, drawn last. draw_getpixel and
// screen_save read the back buffer, which holds the frame presented before,
// so the probe reads on its third draw, of a scene that has not changed.
// everyDraw runs on each of its draws, then (on draw readOn) onRead and a
// line "px NAME COLOUR" for each named room point, then the game ends.
vl_test::ObjectDesc Probe(const std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>>& points,
                          const std::string& everyDraw = "", const std::string& onRead = "",
                          int32_t readOn = 3)
{
    std::string code = everyDraw + "draws += 1;\nif (draws == " + std::to_string(readOn) + ") {\n" + onRead;
    for (const auto& [name, p] : points)
        code += "show_debug_message(\"px " + name + " \" + string(draw_getpixel(" + std::to_string(p.first) +
                ", " + std::to_string(p.second) + ")));\n";
    code += "game_end();\n}\n";
    vl_test::ObjectDesc o;
    o.name = "obj_probe";
    o.depth = -10000;
    o.events = {{0, 0, 0, "draws = 0;"}, {8, 0, 0, code}};
    return o;
}

// The colours the game printed, by name.
std::map<std::string, uint32_t> Pixels(const std::string& out)
{
    std::map<std::string, uint32_t> px;
    for (const std::string& line : vl_test::Lines(out))
    {
        std::istringstream words(line);
        std::string tag, name;
        double value = 0;
        if (words >> tag >> name >> value && tag == "px") px[name] = static_cast<uint32_t>(value);
    }
    return px;
}

RunResult Play(const DrawnGame& game, const TempDir& dir)
{
    EXPECT_TRUE(vl_test::WriteFile(dir / "game.win", game.Build()));
    RunOptions o;
    o.args = {"-game", "game.win"};
    o.workingDirectory = dir.Path();
    o.dataHome = dir / "data";
    o.timeoutMs = 30000;
    RunResult r = RunPlayer(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
}

void ExpectPixels(const RunResult& r, const std::map<std::string, uint32_t>& expected)
{
    std::map<std::string, uint32_t> got = Pixels(r.out);
    for (const auto& [name, colour] : expected)
    {
        ASSERT_TRUE(got.count(name)) << name << " was not read\n" << r.out << r.err;
        EXPECT_EQ(got[name], colour) << name << std::hex << ": 0x" << got[name] << " not 0x" << colour;
    }
}

enum
{
    kSprRed,
    kSprGreen,
    kSprBlue
};

DrawnGame ThreeSprites()
{
    DrawnGame g;
    g.sprites = {{"spr_red", {Solid(16, 16, kRed)}, 8, 8},
                 {"spr_green", {Solid(16, 16, kGreen)}},
                 {"spr_blue", {Solid(16, 16, kBlue)}}};
    g.room.name = "rm_test";
    g.room.colour = static_cast<int32_t>(kRoom);
    return g;
}

TEST(PlayerDrawing, RoomColourSpritesAtTheirOriginsInDepthOrderAndDrawEvents)
{
    DrawnGame g = ThreeSprites();
    g.objects = {
        Object("obj_origin", kSprRed, 0),
        // The nearer instance is placed (and so created) first: depth, not creation order, puts it on top.
        Object("obj_near", kSprGreen, -5), Object("obj_far", kSprBlue, 5),
        // Its draw event replaces the sprite at its place with one 40 pixels to the right.
        Object("obj_custom", kSprRed, 0, {Draw("draw_sprite(spr_blue, 0, x + 40, y);")}),
        Probe({{"room", {50, 50}},
               {"origin_tl", {92, 92}},
               {"origin_br", {107, 107}},
               {"origin_left", {91, 100}},
               {"origin_past", {110, 110}},
               {"overlap", {212, 212}},
               {"far_only", {222, 222}},
               {"near_only", {202, 202}},
               {"custom_place", {305, 305}},
               {"custom_drawn", {345, 305}}})};
    g.room.instances = {At(0, 100, 100, 100001), At(1, 200, 200, 100002), At(2, 208, 208, 100003),
                        At(3, 300, 300, 100004), At(4, 0, 0, 100005)};
    TempDir dir;
    RunResult r = Play(g, dir);
    ExpectPixels(r, {{"room", kRoom},
                     {"origin_tl", kRed},
                     {"origin_br", kRed},
                     {"origin_left", kRoom},
                     {"origin_past", kRoom},
                     {"overlap", kGreen},
                     {"far_only", kBlue},
                     {"near_only", kGreen},
                     {"custom_place", kRoom},
                     {"custom_drawn", kBlue}});
}

TEST(PlayerDrawing, BackgroundLayerAndTilesAtTheirDepthsAroundAnInstance)
{
    DrawnGame g = ThreeSprites();
    // A 32 × 32 tile sheet: yellow left half, cyan right half.
    g.backgrounds = {{"bg_fill", Solid(8, 8, kMagenta)},
                     {"bg_sheet", {32, 32, [](int32_t x, int32_t) { return x < 16 ? kYellow : kCyan; }}}};
    g.objects = {Object("obj_block", kSprGreen, 0), Probe({{"layer", {5, 470}},
                                                           {"tile_cyan", {70, 70}},
                                                           {"tile_past", {81, 70}},
                                                           {"behind", {132, 132}},
                                                           {"tile_only_behind", {140, 140}},
                                                           {"in_front", {232, 232}}})};
    vl_test::RoomBackgroundDesc layer;
    layer.visible = 1;
    layer.index = 0;
    g.room.backgrounds = {layer};
    // The right half of the sheet at (64, 64); tiles behind (depth 100) and in
    // front of (depth -100) an instance of depth 0.
    g.room.tiles = {{64, 64, 1, 16, 0, 16, 16, 0, 10000001},
                    {128, 128, 1, 0, 0, 16, 16, 100, 10000002},
                    {228, 228, 1, 0, 0, 16, 16, -100, 10000003}};
    g.room.instances = {At(0, 124, 124, 100001), At(0, 224, 224, 100002), At(1, 0, 0, 100003)};
    TempDir dir;
    RunResult r = Play(g, dir);
    ExpectPixels(r, {{"layer", kMagenta},
                     {"tile_cyan", kCyan},
                     {"tile_past", kMagenta},
                     {"behind", kGreen},
                     {"tile_only_behind", kYellow},
                     {"in_front", kYellow}});
}

TEST(PlayerDrawing, ViewScrolledOverALargerRoomAsSavedFromTheScreen)
{
    DrawnGame g = ThreeSprites();
    g.room.width = 1280;
    g.room.height = 960;
    g.room.viewsEnabled = 1;
    vl_test::RoomViewDesc view;
    view.visible = 1;
    view.xview = 400;
    view.yview = 300;
    g.room.views = {view};
    g.objects = {Object("obj_block", kSprGreen, 0),
                 Probe({{"through_view", {455, 355}}}, "", "screen_save(\"shot.png\");\n")};
    // At (450, 350) of the room: (50, 50) of the window.
    g.room.instances = {At(0, 450, 350, 100001), At(1, 0, 0, 100002)};
    TempDir dir;
    RunResult r = Play(g, dir);
    ExpectPixels(r, {{"through_view", kGreen}});
    std::string shot;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
        if (e.path().filename() == "shot.png") shot = e.path().string();
    ASSERT_FALSE(shot.empty()) << "no shot.png was saved\n" << r.out;
    HostImage* im = HostImage_LoadFile(shot.c_str());
    ASSERT_NE(im, nullptr);
    ASSERT_EQ(HostImage_Width(im), 640);
    ASSERT_EQ(HostImage_Height(im), 480);
    const uint32_t* px = HostImage_Frame(im, 0); // 0xAARRGGBB
    auto at = [&](int32_t x, int32_t y) { return px[y * 640 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(55, 55), 0x00FF00u);
    EXPECT_EQ(at(45, 45), 0x102040u); // the room's colour
    EXPECT_EQ(at(455, 355), 0x102040u);
    HostImage_Free(im);
}

TEST(PlayerDrawing, TheLoadFormShowsTheLoadingImageCentredBeforeTheFirstFrame)
{
    DrawnGame g = ThreeSprites();
    g.loadingImage = Solid(64, 32, kCyan);
    // The first draw reads the last frame the load form presented: the image
    // at ((640 - 64) / 2, (480 - 32) / 2) on the black of the splash frames.
    g.objects = {Probe({{"centre", {320, 240}},
                        {"image_tl", {288, 224}},
                        {"image_br", {351, 255}},
                        {"left_of_it", {287, 240}},
                        {"below_it", {320, 256}}},
                       "", "", 1)};
    g.room.instances = {At(0, 0, 0, 100001)};
    TempDir dir;
    RunResult r = Play(g, dir);
    ExpectPixels(
        r, {{"centre", kCyan}, {"image_tl", kCyan}, {"image_br", kCyan}, {"left_of_it", 0}, {"below_it", 0}});
}

TEST(PlayerDrawing, SurfaceDrawnToAndReadBack)
{
    DrawnGame g = ThreeSprites();
    // A surface made and drawn to on every draw; the last one is read back before it is freed.
    std::string code = "if (draws > 0) surface_free(s);\n"
                       "s = surface_create(64, 64);\n"
                       "surface_set_target(s);\n"
                       "draw_clear(c_black);\n"
                       "draw_sprite(spr_blue, 0, 10, 10);\n"
                       "draw_sprite(spr_red, 0, 40, 40);\n"
                       "surface_reset_target();\n"
                       "draw_surface(s, 300, 200);\n";
    std::string reads = "show_debug_message(\"px s_blue \" + string(surface_getpixel(s, 12, 12)));\n"
                        "show_debug_message(\"px s_red \" + string(surface_getpixel(s, 33, 33)));\n"
                        "show_debug_message(\"px s_clear \" + string(surface_getpixel(s, 60, 2)));\n";
    g.objects = {
        Probe({{"screen_blue", {312, 212}}, {"screen_red", {333, 233}}, {"screen_clear", {360, 202}}}, code,
              reads)};
    g.room.instances = {At(0, 0, 0, 100001)};
    TempDir dir;
    RunResult r = Play(g, dir);
    ExpectPixels(r, {{"s_blue", kBlue},
                     {"s_red", kRed},
                     {"s_clear", 0},
                     {"screen_blue", kBlue},
                     {"screen_red", kRed},
                     {"screen_clear", 0}});
}
} // namespace
