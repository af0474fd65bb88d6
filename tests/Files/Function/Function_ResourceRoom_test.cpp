// A room that game code builds with room_add and room_instance_add, then
// enters: its placed instances are made and run their events.
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/ConsoleCapture.h"
#include "support/EventGame.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vl_test::GameFileBuilder;
using vl_test::ObjectDesc;
using vl_test::ObjectEventDesc;
using vl_test::RoomDesc;

namespace
{
// The game's tables and variables are global, so each test starts from a reset game and resets it
// again afterwards.
class ResourceRoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        Run_InitGlobals();
    }
    void TearDown() override { Game_Reset(); }
    // Kept in the fixture, so the bytes that the ByteReader points into still exist while TearDown
    // resets the game.
    std::vector<uint8_t> m_Bytes;
};

// Room 0 holds one boot instance, whose code builds room 1, puts two walkers (object 1) in it and
// goes there.
TEST_F(ResourceRoom, ARoomBuiltByGameCodeRunsWhenEntered)
{
    ObjectDesc boot, walker;
    boot.name = "boot";
    boot.events = {ObjectEventDesc{0, 0, 0,
                                   "var r; r = room_add();"
                                   "room_set_width(r, 320);"
                                   "room_instance_add(r, 10, 20, 1);"
                                   "room_instance_add(r, 30, 40, 1);"
                                   "room_goto(r);"}};
    walker.name = "walker";
    walker.events = {
        ObjectEventDesc{0, 0, 0,
                        "show_debug_message(\"> \" + room_get_name(room) + \" \" + string(x) + \",\" +"
                        " string(y) + \" \" + string(room_width));"},
        ObjectEventDesc{3, 0, 0, "show_debug_message(\"> step\"); game_end();"}};
    RoomDesc start;
    start.name = "start";
    start.instances = {vl_test::Placed(0, 100001)};
    GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Options({});
    b.Objects({boot, walker});
    b.Rooms({start});
    m_Bytes = b.Build();
    ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
    vl_test::ConsoleCapture c;
    ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare()) << c.Text();
    Run_Start();
    // The limit of five ticks keeps a game that does not end from hanging the test.
    for (int32_t t = 0; t < 5 && Run_Running == 1; ++t) Run_Tick();
    std::vector<std::string> said = vl_test::Said(c.Text());
    // Two creations and one step: game_end in one walker's step stops the game before the other
    // walker's step speaks.
    ASSERT_EQ(said.size(), 3u) << c.Text();
    std::sort(said.begin(), said.begin() + 2); // the two creations in the room's own order
    // The added room takes index 1 and is named after it; 320 is the width set by the boot code
    // before the room was entered.
    EXPECT_EQ(said, (std::vector<std::string>{"__newroom1 10,20 320", "__newroom1 30,40 320", "step"}));
}
} // namespace
