/*
 * Turns short event specs into assembled code and builds a game file around them. Block writes
 * assembler source for each new spec and adds it to one shared program, and Event puts the index
 * it returns into an event record. Build then writes that program ahead of the objects that refer
 * to it by index, so the Block and Event calls have to come before Build. Said picks the printed
 * lines back out of the output.
 */
#include "support/EventGame.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vl_test
{
int32_t EventGame::Block(const std::string& spec)
{
    auto found = m_Blocks.find(spec);
    if (found != m_Blocks.end()) return found->second;
    std::string text = spec, calls;
    size_t bar = spec.find('|');
    if (bar != std::string::npos)
    {
        text = spec.substr(0, bar);
        calls = spec.substr(bar + 1);
    }
    std::string source;
    if (!text.empty()) source += "push.s \"" + text + "\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n";
    std::stringstream all(calls);
    for (std::string call; std::getline(all, call, ',');)
    {
        if (call.rfind("count ", 0) == 0)
        {
            // With count 3, substr(6) leaves 3. The run that brings global.n from 2 to 3 passes
            // sge and calls game_end; lower counts jump to skip.
            source += "push.v global.n\npush.e 1\nadd.i.v\npop.v.v global.n\npush.v global.n\npush.e " +
                      call.substr(6) + "\nsge.i.v\nbf skip\ncall.i game_end 0\npopz.v\nskip:\n";
            continue;
        }
        // The value is pushed first, then the instance -1 and the index 0, because the store to
        // stack.alarm[] takes those two from above it.
        if (call.rfind("alarm ", 0) == 0)
        {
            // alarm N: alarm[0] = N for self.
            source += "push.e " + call.substr(6) + "\npush.e -1\npush.e 0\npop.v.i stack.alarm[]\n";
            continue;
        }
        if (call.rfind("set ", 0) == 0)
        {
            // set NAME VALUE: self.NAME = VALUE.
            const std::string rest = call.substr(4);
            const size_t space = rest.find(' ');
            source += "push.e " + rest.substr(space + 1) + "\npop.v.i self." + rest.substr(0, space) + "\n";
            continue;
        }
        source += "call.i " + call + " 0\npopz.v\n";
    }
    // A spec with no text and no calls still gets a block with code: one value pushed and dropped.
    if (source.empty()) source = "push.s \"\"\nconv.s.v\npopz.v\n";
    // The index is the block's position in the program: one Add goes with one map entry, so the
    // map's size before the insertion is the next position.
    int32_t index = static_cast<int32_t>(m_Blocks.size());
    EXPECT_TRUE(m_Program.Add("gml_block" + std::to_string(index), source)) << m_Program.error << source;
    m_Blocks[spec] = index;
    return index;
}

ObjectEventDesc EventGame::Event(int32_t type, int32_t subtype, const std::string& spec)
{
    return ObjectEventDesc{type, subtype, Block(spec), ""};
}

std::vector<uint8_t> EventGame::Build(const std::vector<std::optional<ObjectDesc>>& objects,
                                      const std::vector<std::optional<RoomDesc>>& rooms,
                                      std::vector<int32_t> order, bool createFirst)
{
    GameFileBuilder b;
    b.Header({.roomOrder = order});
    OptionsDesc o;
    o.words[34] = createFirst ? 1 : 0;
    b.Options(o);
    if (m_Blocks.empty()) Block("");
    m_Program.AddTo(b);
    if (resources) resources(b);
    b.Objects(objects);
    b.Rooms(rooms);
    return b.Build();
}

ObjectDesc EventObject(const std::string& name, std::vector<ObjectEventDesc> events, int32_t persistent,
                       int32_t depth)
{
    ObjectDesc d;
    d.name = name;
    d.persistent = persistent;
    d.depth = depth;
    d.events = std::move(events);
    return d;
}

RoomDesc EventRoom(const std::string& name, std::vector<RoomInstanceDesc> instances, int32_t persistent,
                   int32_t speed)
{
    RoomDesc d;
    d.name = name;
    d.persistent = persistent;
    d.speed = speed;
    d.instances = std::move(instances);
    return d;
}

RoomInstanceDesc Placed(int32_t object, int32_t id, int32_t code)
{
    RoomInstanceDesc i;
    i.object = object;
    i.id = id;
    i.code.index = code;
    return i;
}
std::vector<std::string> Said(const std::string& out)
{
    std::vector<std::string> lines;
    std::stringstream all(out);
    for (std::string line; std::getline(all, line);)
        if (line.rfind("> ", 0) == 0) lines.push_back(line.substr(2));
    return lines;
}
} // namespace vl_test
