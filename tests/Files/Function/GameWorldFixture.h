// Script functions called in a running room of 10 x 10 blocks, with the
// mover as the calling instance where a test asks for one.
#pragma once

#include "Files/Room/Room_Main.h"
#include "support/BlockRoom.h"
#include "FunctionFixture.h"

#include <cmath>
#include <vector>

namespace vl_test
{
// Ids: 100001 mover at (100, 100), 100002 wall at (130, 100), 100003 wall at
// (300, 300), 100004 child at (100, 200), 100005 ghost (no sprite) at (50, 50).
class GameWorld : public FunctionTest
{
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        ASSERT_TRUE(BlockRoom_Start({{BLOCK_MOVER, 100, 100},
                                     {BLOCK_WALL, 130, 100},
                                     {BLOCK_WALL, 300, 300},
                                     {BLOCK_CHILD, 100, 200},
                                     {BLOCK_GHOST, 50, 50}},
                                    &m_Bytes, 640, 480, 2));
        m = I(100001);
    }
    void TearDown() override
    {
        EndGame();
        VMTest::TearDown();
    }
    static CInstance* I(int32_t id) { return Instance_Find(id); }
    double Self(const char* name, std::initializer_list<Arg> list = {}) { return Real(name, list, m); }
    std::vector<uint8_t> m_Bytes;
    CInstance* m = nullptr;
};

} // namespace vl_test
