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
    std::vector<vl_test::RoomInstanceDesc> instances;
};

// A sprite of one frame in a single colour.
struct Sprite
{
    std::string name;
    int32_t width = 1, height = 1;
    uint32_t colour = 0xFFFFFF; // 0xBBGGRR
};

// A "RAW " texture block of w × h pixels of one colour (bytes B, G, R, A).
std::vector<uint8_t> RawImage(int32_t w, int32_t h, uint32_t bgr)
{
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'A', 'W', ' '});
    word(static_cast<uint32_t>(w));
    word(static_cast<uint32_t>(h));
    word(0);
    for (int32_t i = 0; i < w * h; ++i)
        out.insert(out.end(), {static_cast<uint8_t>(bgr >> 16), static_cast<uint8_t>(bgr >> 8),
                               static_cast<uint8_t>(bgr), 0xFF});
    return out;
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
    std::vector<std::optional<vl_test::ObjectDesc>> objects;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line))
    {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        std::string rest;
        std::getline(words >> std::ws, rest);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
            rest.pop_back();
        std::istringstream args(rest);
        if (key == "game")
            header.gameName = rest;
        else if (key == "config")
            header.configName = rest;
        else if (key == "folder")
            header.saveFolder = rest;
        else if (key == "window")
        {
            std::string w, h, f;
            if (!(args >> w >> h >> f)) return Fail("line " + std::to_string(lineNo) + ": window W H FLAGS");
            header.windowWidth = static_cast<int32_t>(Number(w));
            header.windowHeight = static_cast<int32_t>(Number(h));
            header.windowFlags = Number(f);
        }
        else if (key == "constant")
        {
            std::string name, value;
            if (!(args >> name)) return Fail("line " + std::to_string(lineNo) + ": constant NAME VALUE");
            std::getline(args >> std::ws, value);
            options.pairs.push_back({name, value});
        }
        else if (key == "room")
        {
            Room r;
            std::string w, h, s, c;
            if (!(args >> r.name >> w >> h >> s >> c))
                return Fail("line " + std::to_string(lineNo) + ": room NAME W H SPEED COLOUR CAPTION");
            std::getline(args >> std::ws, r.caption);
            r.width = static_cast<int32_t>(Number(w));
            r.height = static_cast<int32_t>(Number(h));
            r.speed = static_cast<int32_t>(Number(s));
            r.colour = Number(c);
            rooms.push_back(r);
        }
        else if (key == "sprite")
        {
            Sprite sp;
            std::string w, h, c;
            if (!(args >> sp.name >> w >> h >> c))
                return Fail("line " + std::to_string(lineNo) + ": sprite NAME W H COLOUR");
            sp.width = static_cast<int32_t>(Number(w));
            sp.height = static_cast<int32_t>(Number(h));
            sp.colour = Number(c);
            if (sp.width < 1 || sp.height < 1 || sp.width > 1024 || sp.height > 1024)
                return Fail("line " + std::to_string(lineNo) + ": sprite size out of 1..1024");
            sprites.push_back(sp);
        }
        else if (key == "object")
        {
            vl_test::ObjectDesc o;
            std::string spr, depth;
            if (!(args >> o.name >> spr >> depth))
                return Fail("line " + std::to_string(lineNo) + ": object NAME SPRITE DEPTH");
            o.sprite = -1;
            for (size_t i = 0; i < sprites.size(); ++i)
                if (sprites[i].name == spr) o.sprite = static_cast<int32_t>(i);
            if (o.sprite < 0) return Fail("line " + std::to_string(lineNo) + ": no sprite " + spr);
            o.depth = static_cast<int32_t>(std::strtol(depth.c_str(), nullptr, 0));
            objects.push_back(o);
        }
        else if (key == "instance")
        {
            std::string obj, x, y;
            if (!(args >> obj >> x >> y))
                return Fail("line " + std::to_string(lineNo) + ": instance OBJECT X Y CODE");
            if (rooms.empty()) return Fail("line " + std::to_string(lineNo) + ": instance before any room");
            vl_test::RoomInstanceDesc d;
            d.object = -1;
            for (size_t i = 0; i < objects.size(); ++i)
                if (objects[i]->name == obj) d.object = static_cast<int32_t>(i);
            if (d.object < 0) return Fail("line " + std::to_string(lineNo) + ": no object " + obj);
            d.x = static_cast<int32_t>(std::strtol(x.c_str(), nullptr, 0));
            d.y = static_cast<int32_t>(std::strtol(y.c_str(), nullptr, 0));
            std::string code;
            std::getline(args >> std::ws, code);
            if (!code.empty()) d.code.text = code;
            int32_t placed = 0;
            for (const Room& r : rooms) placed += static_cast<int32_t>(r.instances.size());
            d.id = 100001 + placed;
            rooms.back().instances.push_back(d);
        }
        else
            return Fail("line " + std::to_string(lineNo) + ": unknown keyword " + key);
    }
    if (rooms.empty()) return Fail("the game has no room");
    for (size_t i = 0; i < rooms.size(); ++i) header.roomOrder.push_back(static_cast<int32_t>(i));

    vl_test::GameFileBuilder b;
    b.Header(header).Options(options);
    // Each sprite's frame sits on a texture page of its own.
    std::vector<vl_test::TexturePageDesc> items;
    std::vector<std::optional<vl_test::SpriteDesc>> spriteDescs;
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        const Sprite& sp = sprites[i];
        auto w = static_cast<int16_t>(sp.width), h = static_cast<int16_t>(sp.height);
        vl_test::TexturePageDesc item = vl_test::TexturePageItem("", 0, 0, w, h, 0, 0, w, h);
        item.label = "frame" + std::to_string(i);
        item.page = static_cast<uint16_t>(i);
        items.push_back(item);
        vl_test::SpriteDesc d;
        d.name = sp.name;
        d.width = sp.width;
        d.height = sp.height;
        d.right = sp.width - 1;
        d.bottom = sp.height - 1;
        d.precise = 0;
        d.frames = {item.label};
        d.masks = {std::vector<std::string>(size_t(sp.height), std::string(size_t(sp.width), '#'))};
        spriteDescs.push_back(d);
    }
    if (!sprites.empty())
    {
        b.TexturePages(items);
        b.Chunk("TXTR",
                [&](vl_test::ChunkWriter& w)
                {
                    std::vector<std::function<void(vl_test::ChunkWriter&)>> entries;
                    for (size_t i = 0; i < sprites.size(); ++i)
                        entries.push_back([i](vl_test::ChunkWriter& e)
                                          { e.U32(0).Offset("img" + std::to_string(i)); });
                    w.Table(entries);
                    for (size_t i = 0; i < sprites.size(); ++i)
                        w.Label("img" + std::to_string(i))
                            .Bytes(RawImage(sprites[i].width, sprites[i].height, sprites[i].colour));
                });
        b.Sprites(spriteDescs);
    }
    if (!objects.empty()) b.Objects(objects);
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
        d.instances = r.instances;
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
