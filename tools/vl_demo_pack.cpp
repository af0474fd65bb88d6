// Packs the demo game's description (demo/game.txt) into a game file.
//   vl_demo_pack <demo folder> <output game file>
#include "support/GameFileBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Room
{
    std::string name, caption;
    int32_t width = 640, height = 480, speed = 30;
    uint32_t colour = 0xC0C0C0;
    std::optional<std::string> code;
    std::vector<vl_test::RoomInstanceDesc> instances;
    std::vector<vl_test::RoomBackgroundDesc> layers;
    std::vector<vl_test::RoomTileDesc> tiles;
    std::vector<vl_test::RoomViewDesc> views;
};

// A picture of w × h pixels: a sprite's frame or a background.
struct Image
{
    int32_t width = 1, height = 1;
    uint32_t colour = 0xFFFFFF, second = 0xFFFFFF; // 0xBBGGRR
    bool checker = false; // four quarters in the two colours, else one colour with a darker rim
};

struct Sprite
{
    std::string name;
    int32_t xOrigin = 0, yOrigin = 0;
    std::vector<Image> frames;
};

struct Background
{
    std::string name;
    Image image;
};

uint32_t Darker(uint32_t bgr)
{
    return (bgr >> 1) & 0x7F7F7F;
}

uint32_t PixelOf(const Image& im, int32_t x, int32_t y)
{
    if (im.checker) return ((x < im.width / 2) == (y < im.height / 2)) ? im.colour : im.second;
    bool rim = x == 0 || y == 0 || x == im.width - 1 || y == im.height - 1;
    return rim ? Darker(im.colour) : im.colour;
}

int32_t Int(const std::string& s)
{
    return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 0));
}

template <typename T> int32_t IndexOf(const std::vector<T>& list, const std::string& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// Event names of the event keyword: type and subtype.
bool EventKind(const std::string& name, int32_t* type, int32_t* subtype)
{
    static const struct
    {
        const char* name;
        int32_t type, subtype;
    } kEvents[] = {{"create", 0, 0}, {"step", 3, 0},       {"end_step", 3, 2}, {"alarm0", 2, 0},
                   {"draw", 8, 0},   {"room_start", 7, 4}, {"outside", 7, 0}};
    for (const auto& e : kEvents)
        if (name == e.name)
        {
            *type = e.type;
            *subtype = e.subtype;
            return true;
        }
    return false;
}

bool Fail(const std::string& message)
{
    std::fprintf(stderr, "vl_demo_pack: %s\n", message.c_str());
    return false;
}

uint32_t Number(const std::string& s)
{
    return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 0));
}

bool Pack(const std::string& folder, const std::string& out)
{
    std::ifstream in(folder + "/game.txt");
    if (!in) return Fail("cannot read " + folder + "/game.txt");
    vl_test::HeaderDesc header;
    vl_test::OptionsDesc options;
    std::vector<Room> rooms;
    std::vector<Sprite> sprites;
    std::vector<Background> backgrounds;
    std::vector<vl_test::ObjectDesc> objects;
    std::string line;
    int lineNo = 0;
    int32_t placed = 0, tilesPlaced = 0;
    while (std::getline(in, line))
    {
        ++lineNo;
        std::string where = "line " + std::to_string(lineNo) + ": ";
        // '#' starts a comment, except inside a code text's double quotes.
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i)
        {
            if (line[i] == '"') quoted = !quoted;
            if (line[i] == '#' && !quoted)
            {
                line.erase(i);
                break;
            }
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        std::string rest;
        std::getline(words >> std::ws, rest);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
            rest.pop_back();
        std::istringstream args(rest);
        auto tailText = [&args]
        {
            std::string t;
            std::getline(args >> std::ws, t);
            return t;
        };
        bool needsRoom =
            key == "instance" || key == "layer" || key == "tile" || key == "view" || key == "code";
        if (needsRoom && rooms.empty()) return Fail(where + key + " before any room");
        if (key == "game")
            header.gameName = rest;
        else if (key == "config")
            header.configName = rest;
        else if (key == "folder")
            header.saveFolder = rest;
        else if (key == "window")
        {
            std::string w, h, f;
            if (!(args >> w >> h >> f)) return Fail(where + "window W H FLAGS");
            header.windowWidth = static_cast<int32_t>(Number(w));
            header.windowHeight = static_cast<int32_t>(Number(h));
            header.windowFlags = Number(f);
        }
        else if (key == "constant")
        {
            std::string name;
            if (!(args >> name)) return Fail(where + "constant NAME VALUE");
            options.pairs.push_back({name, tailText()});
        }
        else if (key == "room")
        {
            Room r;
            std::string w, h, s, c;
            if (!(args >> r.name >> w >> h >> s >> c))
                return Fail(where + "room NAME W H SPEED COLOUR CAPTION");
            r.caption = tailText();
            r.width = Int(w);
            r.height = Int(h);
            r.speed = Int(s);
            r.colour = Number(c);
            rooms.push_back(r);
        }
        else if (key == "sprite")
        {
            Sprite sp;
            std::string w, h, xo, yo, c;
            if (!(args >> sp.name >> w >> h >> xo >> yo >> c))
                return Fail(where + "sprite NAME W H XORIGIN YORIGIN COLOUR...");
            Image im;
            im.width = Int(w);
            im.height = Int(h);
            if (im.width < 1 || im.height < 1 || im.width > 1024 || im.height > 1024)
                return Fail(where + "sprite size out of 1..1024");
            sp.xOrigin = Int(xo);
            sp.yOrigin = Int(yo);
            do
            {
                im.colour = Number(c);
                sp.frames.push_back(im);
            } while (args >> c);
            sprites.push_back(sp);
        }
        else if (key == "background")
        {
            Background bg;
            std::string w, h, c1, c2;
            if (!(args >> bg.name >> w >> h >> c1 >> c2))
                return Fail(where + "background NAME W H COLOUR COLOUR");
            bg.image.width = Int(w);
            bg.image.height = Int(h);
            if (bg.image.width < 2 || bg.image.height < 2 || bg.image.width > 1024 || bg.image.height > 1024)
                return Fail(where + "background size out of 2..1024");
            bg.image.colour = Number(c1);
            bg.image.second = Number(c2);
            bg.image.checker = true;
            backgrounds.push_back(bg);
        }
        else if (key == "object")
        {
            vl_test::ObjectDesc o;
            std::string spr, depth;
            if (!(args >> o.name >> spr >> depth)) return Fail(where + "object NAME SPRITE DEPTH");
            o.sprite = spr == "none" ? -1 : IndexOf(sprites, spr);
            if (o.sprite < 0 && spr != "none") return Fail(where + "no sprite " + spr);
            o.depth = Int(depth);
            objects.push_back(o);
        }
        else if (key == "event")
        {
            std::string kind;
            vl_test::ObjectEventDesc e;
            if (objects.empty()) return Fail(where + "event before any object");
            if (!(args >> kind) || !EventKind(kind, &e.type, &e.subtype))
                return Fail(where + "event KIND CODE");
            e.text = tailText();
            objects.back().events.push_back(e);
        }
        else if (key == "instance")
        {
            std::string obj, x, y;
            if (!(args >> obj >> x >> y)) return Fail(where + "instance OBJECT X Y CODE");
            vl_test::RoomInstanceDesc d;
            d.object = IndexOf(objects, obj);
            if (d.object < 0) return Fail(where + "no object " + obj);
            d.x = Int(x);
            d.y = Int(y);
            std::string code = tailText();
            if (!code.empty()) d.code.text = code;
            d.id = 100001 + placed++;
            rooms.back().instances.push_back(d);
        }
        else if (key == "code")
            rooms.back().code = tailText();
        else if (key == "layer")
        {
            std::string bg, x, y, hs, vs;
            if (!(args >> bg >> x >> y >> hs >> vs))
                return Fail(where + "layer BACKGROUND X Y HSPEED VSPEED");
            vl_test::RoomBackgroundDesc l;
            l.visible = 1;
            l.index = IndexOf(backgrounds, bg);
            if (l.index < 0) return Fail(where + "no background " + bg);
            l.x = Int(x);
            l.y = Int(y);
            l.hspeed = Int(hs);
            l.vspeed = Int(vs);
            rooms.back().layers.push_back(l);
        }
        else if (key == "tile")
        {
            std::string bg, l, t, w, h, x, y, depth;
            if (!(args >> bg >> l >> t >> w >> h >> x >> y >> depth))
                return Fail(where + "tile BACKGROUND LEFT TOP W H X Y DEPTH");
            vl_test::RoomTileDesc d;
            d.background = IndexOf(backgrounds, bg);
            if (d.background < 0) return Fail(where + "no background " + bg);
            d.left = Int(l);
            d.top = Int(t);
            d.width = Int(w);
            d.height = Int(h);
            d.x = Int(x);
            d.y = Int(y);
            d.depth = Int(depth);
            d.id = 10000001 + tilesPlaced++;
            rooms.back().tiles.push_back(d);
        }
        else if (key == "view")
        {
            std::string x, y, w, h, obj;
            if (!(args >> x >> y >> w >> h >> obj)) return Fail(where + "view X Y W H OBJECT");
            vl_test::RoomViewDesc v;
            v.visible = 1;
            v.xview = Int(x);
            v.yview = Int(y);
            v.wview = v.wport = Int(w);
            v.hview = v.hport = Int(h);
            v.object = obj == "none" ? -1 : IndexOf(objects, obj);
            if (v.object < 0 && obj != "none") return Fail(where + "no object " + obj);
            v.hborder = v.wview / 3;
            v.vborder = v.hview / 3;
            rooms.back().views.push_back(v);
        }
        else
            return Fail(where + "unknown keyword " + key);
    }
    if (rooms.empty()) return Fail("the game has no room");
    for (size_t i = 0; i < rooms.size(); ++i) header.roomOrder.push_back(static_cast<int32_t>(i));

    vl_test::GameFileBuilder b;
    b.Header(header).Options(options);
    // Each picture (sprite frame or background) sits on a texture page of its own.
    vl_test::PicturePages pages;
    auto addImage = [&](const Image& im)
    { return pages.Add(im.width, im.height, [&im](int32_t x, int32_t y) { return PixelOf(im, x, y); }); };
    std::vector<std::optional<vl_test::SpriteDesc>> spriteDescs;
    for (const Sprite& sp : sprites)
    {
        std::vector<std::string> frames;
        for (const Image& f : sp.frames) frames.push_back(addImage(f));
        spriteDescs.push_back(pages.Sprite(sp.name, sp.xOrigin, sp.yOrigin, frames));
    }
    std::vector<std::optional<vl_test::BackgroundDesc>> backgroundDescs;
    for (const Background& bg : backgrounds)
    {
        vl_test::BackgroundDesc d;
        d.name = bg.name;
        d.page = addImage(bg.image);
        backgroundDescs.push_back(d);
    }
    if (!pages.Empty()) pages.WriteTo(b);
    if (!spriteDescs.empty()) b.Sprites(spriteDescs);
    if (!backgroundDescs.empty()) b.Backgrounds(backgroundDescs);
    if (!objects.empty()) b.Objects({objects.begin(), objects.end()});
    std::vector<std::optional<vl_test::RoomDesc>> roomDescs;
    for (const Room& r : rooms)
    {
        vl_test::RoomDesc d;
        d.name = r.name;
        d.caption = r.caption;
        d.width = r.width;
        d.height = r.height;
        d.speed = r.speed;
        d.colour = static_cast<int32_t>(r.colour);
        if (r.code) d.code.text = r.code;
        d.instances = r.instances;
        d.backgrounds = r.layers;
        d.tiles = r.tiles;
        d.views = r.views;
        d.viewsEnabled = r.views.empty() ? 0 : 1;
        roomDescs.push_back(d);
    }
    b.Rooms(roomDescs);
    if (!b.WriteTo(out)) return Fail("cannot write " + out);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: vl_demo_pack <demo folder> <output game file>\n");
        return 2;
    }
    return Pack(argv[1], argv[2]) ? 0 : 1;
}
