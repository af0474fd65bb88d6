// A running room of 10 x 10 pixel blocks for the movement, planning and
// instance tests: sprite 0 is a full 10 x 10 mask with its origin at the
// top-left corner; object 0 "wall" (solid), object 1 "mover", object 2
// "child" (parent 1) and object 3 "ghost" (no sprite) all use it but the
// ghost. Instances get the ids 100001, 100002, ... in the order given.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "support/EventGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vl_test
{
enum : int32_t
{
    BLOCK_WALL = 0,
    BLOCK_MOVER = 1,
    BLOCK_CHILD = 2,
    BLOCK_GHOST = 3,
};

struct BlockAt
{
    int32_t object;
    int32_t x, y;
};

// Builds and starts the game; the caller resets the game before and after.
// Returns false (with a test failure) when the game does not start.
inline bool BlockRoom_Start(const std::vector<BlockAt>& placed, std::vector<uint8_t>* bytes,
                            int32_t width = 640, int32_t height = 480, int32_t roomCount = 1)
{
    EventGame g;
    g.resources = [](GameFileBuilder& b)
    {
        TexturePageDesc page;
        page.label = "p0";
        b.TexturePages({page});
        SpriteDesc d;
        d.name = "spr_block";
        d.width = d.height = 10;
        d.right = d.bottom = 9;
        d.precise = 0;
        d.frames = {"p0"};
        d.masks = {std::vector<std::string>(10, std::string(10, '#'))};
        b.Sprites({d});
    };
    ObjectDesc wall = EventObject("wall", {});
    wall.sprite = 0;
    wall.solid = 1;
    ObjectDesc mover = EventObject("mover", {});
    mover.sprite = 0;
    ObjectDesc child = EventObject("child", {});
    child.sprite = 0;
    child.parent = 1;
    ObjectDesc ghost = EventObject("ghost", {});
    std::vector<RoomInstanceDesc> instances;
    int32_t id = 100001;
    for (const BlockAt& p : placed)
    {
        RoomInstanceDesc i = Placed(p.object, id++);
        i.x = p.x, i.y = p.y;
        instances.push_back(i);
    }
    std::vector<std::optional<RoomDesc>> rooms;
    std::vector<int32_t> order;
    for (int32_t r = 0; r < roomCount; ++r)
    {
        RoomDesc room =
            EventRoom("rm" + std::to_string(r), r == 0 ? instances : std::vector<RoomInstanceDesc>{});
        room.width = width;
        room.height = height;
        rooms.push_back(room);
        order.push_back(r);
    }
    *bytes = g.Build({wall, mover, child, ghost}, rooms, order);
    ByteReader reader(bytes->data(), uint32_t(bytes->size()));
    bool ok = ReadHeaderChunks(reader) && ProcessChunks(reader) && Object_Prepare();
    EXPECT_TRUE(ok);
    if (!ok) return false;
    // New instances get ids past the placed ones, as a real game file's header gives.
    Instance_SetLastIds(id - 1, Tile_LastId);
    Run_Start();
    EXPECT_NE(CurrentRoom, nullptr);
    return CurrentRoom != nullptr;
}
} // namespace vl_test
