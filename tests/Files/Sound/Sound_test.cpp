#include "Files/Trundor/Trundor_Statics.h"
#include "Files/Physics/Physics.h"
#include "Files/Sound/Sound.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;

namespace
{
TEST(SoundServices, ChunkReadersKeepAnEmptySlotForEveryNullEntry)
{
    GameFileBuilder b;
    b.Chunk("SOND",
            [](ChunkWriter& w) {
                w.Table({[](ChunkWriter& e) { e.U32(1); }, nullptr, [](ChunkWriter& e) { e.U32(2); }});
            });
    std::vector<uint8_t> f = b.Build();
    ByteReader r(f.data(), static_cast<uint32_t>(f.size()));
    uint32_t len = 0;
    r.U32(12, len);
    ASSERT_TRUE(Audio_Load(r, 16, len));
    ASSERT_EQ(g_AudioSounds.length, 3);
    EXPECT_NE(g_AudioSounds.Get(0), nullptr);
    EXPECT_EQ(g_AudioSounds.Get(1), nullptr);
    ASSERT_TRUE(Sound_Init(r, 16, len));
    EXPECT_EQ(g_Sounds.length, 3);
    EXPECT_EQ(Sound_Find("anything"), -1);
    EXPECT_FALSE(Audio_Load(r, 16, 8)) << "three entries do not fit in eight bytes";
    Audio_ClearSounds();
    Sound_ClearList();
}

TEST(Statics, SoundAndPhysicsRowsStartAndEndTheirState)
{
    Statics_Init();
    EXPECT_EQ(Audio_NextPlayId, 200000);
    EXPECT_EQ(Physics_Table.mask, 127);
    CPhysicsFixture* f = PhysicsFixture_Create();
    EXPECT_FALSE(f->AddPoint(1, 1)) << "not a polygon";
    f->SetPolygonShape();
    // A convex octagon, clockwise on screen.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(f->AddPoint(std::cos(i * 0.785398), std::sin(i * 0.785398)));
    EXPECT_FALSE(f->AddPoint(9, 9)) << "eight points at most";
    g_Sounds.SetLength(2);
    g_Sounds.Set(0, new CSound());
    g_Sounds.Set(1, nullptr);
    Statics_Exit();
    EXPECT_EQ(g_PhysicsFixtures.count, 0);
    EXPECT_EQ(g_Sounds.length, 0);
    EXPECT_EQ(Physics_Table.buckets, nullptr);
    int n = 0;
    const StaticEntry* rows = Statics_Table(&n);
    for (int i = 1; i < n; ++i)
        EXPECT_LT(rows[i - 1].order, rows[i].order) << "rows stay in their fixed order";
    Statics_Init();
}
} // namespace
