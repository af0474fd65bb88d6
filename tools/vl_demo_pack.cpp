// Packs the demo game's description (demo/game.txt) into a game file.
//   vl_demo_pack <demo folder> <output game file>
#include "support/GameFileBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
};

bool Fail(const std::string& message)
{
    std::fprintf(stderr, "vl_demo_pack: %s\n", message.c_str());
    return false;
}

uint32_t Number(const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 0)); }

// A room entry: the fixed record, then four empty lists (backgrounds, views, instances, tiles).
void WriteRoom(vl_test::ChunkWriter& w, const Room& r, const std::string& label)
{
    w.String(r.name).String(r.caption);
    w.I32(r.width).I32(r.height).I32(r.speed).I32(0).U32(r.colour).I32(1);
    w.I32(0); // no creation code
    w.I32(0); // views off
    for (const char* list : {"backgrounds", "views", "instances", "tiles"}) w.Offset(label + list);
    w.I32(0);      // no physics world
    w.Zeros(16);   // words not read
    w.F32(0).F32(10).F32(0.1f);
    for (const char* list : {"backgrounds", "views", "instances", "tiles"}) w.Label(label + list).I32(0);
}

bool Pack(const std::string& folder, const std::string& out)
{
    std::ifstream in(folder + "/game.txt");
    if (!in) return Fail("cannot read " + folder + "/game.txt");
    vl_test::HeaderDesc header;
    vl_test::OptionsDesc options;
    std::vector<Room> rooms;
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
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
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
        else
            return Fail("line " + std::to_string(lineNo) + ": unknown keyword " + key);
    }
    if (rooms.empty()) return Fail("the game has no room");
    for (size_t i = 0; i < rooms.size(); ++i) header.roomOrder.push_back(static_cast<int32_t>(i));

    vl_test::GameFileBuilder b;
    b.Header(header).Options(options);
    b.Chunk("ROOM", [&](vl_test::ChunkWriter& w) {
        std::vector<std::function<void(vl_test::ChunkWriter&)>> entries;
        for (size_t i = 0; i < rooms.size(); ++i)
            entries.push_back([&, i](vl_test::ChunkWriter& e) { WriteRoom(e, rooms[i], "room" + std::to_string(i)); });
        w.Table(entries);
    });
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
