// Game files whose objects' events print lines and make calls, written as
// small assembled code blocks: "A step|room_goto_next" prints "A step" with
// show_debug_message and then asks for the next room; "|count 3" adds 1 to
// global.n and ends the game once it reaches 3; "|alarm 2" sets alarm[0] to 2;
// "|set timeline_index 0" sets a variable of self to a whole number.
#pragma once

#include "support/Assembler.h"
#include "support/GameFileBuilder.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vl_test
{
class EventGame
{
public:
    // The code entry of a block (made on first use).
    int32_t Block(const std::string& spec);
    ObjectEventDesc Event(int32_t type, int32_t subtype, const std::string& spec);
    std::vector<uint8_t> Build(const std::vector<std::optional<ObjectDesc>>& objects,
                               const std::vector<std::optional<RoomDesc>>& rooms, std::vector<int32_t> order,
                               bool createFirst = false);

    // Writes more chunks (sprites and the like) ahead of the objects.
    std::function<void(GameFileBuilder&)> resources;

private:
    AsmProgram m_Program;
    std::map<std::string, int32_t> m_Blocks;
};

ObjectDesc EventObject(const std::string& name, std::vector<ObjectEventDesc> events, int32_t persistent = 0,
                       int32_t depth = 0);
RoomDesc EventRoom(const std::string& name, std::vector<RoomInstanceDesc> instances, int32_t persistent = 0,
                   int32_t speed = 30);
RoomInstanceDesc Placed(int32_t object, int32_t id, int32_t code = -1);
// The lines the game's own code printed with the "> " marker, without it.
std::vector<std::string> Said(const std::string& out);
} // namespace vl_test
