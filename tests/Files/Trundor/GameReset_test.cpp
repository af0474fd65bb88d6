// The whole-game reset: a game loaded and left running is taken apart as a
// fresh process would find it, and the same game then runs the same way again.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"
#include "support/EventGame.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A persistent room whose instance leaves for an ordinary room and comes back,
// and a persistent instance carried along: the game is stopped in the middle,
// with a stored room and instances in flight.
std::vector<uint8_t> TravellingGame()
{
    vl_test::EventGame g;
    return g.Build(
        {vl_test::EventObject("obj_home", {g.Event(0, 0, "> home create"), g.Event(7, 4, "> home start"),
                                           g.Event(3, 0, "> home step|room_goto_next")}),
         vl_test::EventObject(
             "obj_away", {g.Event(0, 0, "> away create"), g.Event(3, 0, "> away step|room_goto_previous")}),
         vl_test::EventObject("obj_carried", {g.Event(0, 0, "> carried create")}, 1)},
        {vl_test::EventRoom("rm_home", {vl_test::Placed(0, 100001), vl_test::Placed(2, 100003)}, 1),
         vl_test::EventRoom("rm_away", {vl_test::Placed(1, 100002)})},
        {0, 1});
}

TEST(GameReset, ARunningGameIsTakenApartAndRunsTheSameAgain)
{
    Game_Reset();
    const int32_t blocks = MemoryManager::g_LiveBlocks;
    std::vector<std::string> first;
    for (int round = 0; round < 2; ++round)
    {
        Variable_Init();
        Variable_Prepare();
        vl_test::UseFakeClock();
        Run_InitGlobals();
        std::vector<uint8_t> bytes = TravellingGame();
        vl_test::ConsoleCapture c;
        ByteReader r(bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare()) << c.Text();
        Run_Start();
        for (int t = 0; t < 3 && Run_Running == 1; ++t) Run_Tick();
        ASSERT_NE(Run_StoredRoom(0), nullptr) << "the persistent room is kept while the game runs";
        std::vector<std::string> said = vl_test::Said(c.Text());
        if (round == 0)
            first = said;
        else
            EXPECT_EQ(said, first) << "ids, rooms and counters start over as in a fresh process";

        Game_Reset();
        EXPECT_EQ(Room_Count(), 0);
        EXPECT_EQ(Run_StoredRoom(0), nullptr);
        EXPECT_EQ(Run_KeptInstanceCount(), 0);
        EXPECT_EQ(CurrentRoom, nullptr);
        EXPECT_EQ(Instance_Find(100001), nullptr);
        EXPECT_EQ(Object_Count, 0);
        EXPECT_FALSE(Script_Exists(0));
        EXPECT_EQ(Code_EntryCount(), 0);
        EXPECT_EQ(g_FunctionCount, 0);
        EXPECT_EQ(g_pGlobalVariables, nullptr);
        EXPECT_EQ(RoomChangeRequest, 0);
        EXPECT_EQ(Run_Running, 0);
        // Everything the game made through the memory manager went with it.
        EXPECT_EQ(MemoryManager::g_LiveBlocks, blocks) << "round " << round;
    }
    EXPECT_GE(first.size(), 4u);
}
} // namespace
