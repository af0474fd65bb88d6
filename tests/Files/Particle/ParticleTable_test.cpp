/*
 * Drives the particle tables through their public functions and reads the stored records back to
 * check them. Types sit in one shared table, while emitters, changers and attractors sit in lists
 * inside a system, so a system has to be created before its parts. Creation hands out an index,
 * destruction frees it for reuse with default values, and calls on a freed or out-of-range index
 * change nothing. The state is global, so the fixture resets it around each test and numbering
 * starts at 0.
 */
#include "Files/Particle/Particle_Local.h"

#include <gtest/gtest.h>

namespace
{
class ParticleTable : public ::testing::Test
{
protected:
    void SetUp() override { Particle_Reset(); }
    void TearDown() override { Particle_Reset(); }
};

TEST_F(ParticleTable, TypeSlotsAreReusedAndClearedToDefaults)
{
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(ParticleType_Create(), i);
    // These values differ from the defaults, so the checks after the slot is reused would show
    // anything left over.
    ParticleType_Size(2, 3, 4, 5, 6);
    ParticleType_Gravity(2, 1, 90);
    ParticleType_ColorRGB(2, 1, 2, 3, 4, 5, 6);
    ParticleType_Destroy(2);
    EXPECT_FALSE(ParticleType_Exists(2));
    EXPECT_EQ(ParticleType_Create(), 2);
    const CParticleType* t = ParticleType_Get(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sizeMin, 1);
    EXPECT_EQ(t->sizeIncr, 0);
    EXPECT_EQ(t->gravAmount, 0);
    EXPECT_EQ(t->gravDir, 270);
    EXPECT_EQ(t->lifeMin, 100);
    EXPECT_EQ(t->sprite, -1);
    EXPECT_TRUE(t->animate);
    EXPECT_EQ(t->colourMode, 0);
    EXPECT_EQ(t->colourPar[0], 0xFFFFFF);
    EXPECT_EQ(t->colourPar[3], 4) << "parameters 4 to 6 survive a clear";
    // Slot 2 is taken again, so the table has to grow to index 5.
    EXPECT_EQ(ParticleType_Create(), 5);
}

TEST_F(ParticleTable, TypeSettersWriteTheirFields)
{
    int32_t t = ParticleType_Create();
    // The middle alpha is the mean of the two ends: (1 + 0) / 2 = 0.5.
    ParticleType_Alpha2(t, 1, 0);
    EXPECT_FLOAT_EQ(ParticleType_Get(t)->alpha2, 0.5f);
    EXPECT_FLOAT_EQ(ParticleType_Get(t)->alpha3, 0.0f);
    ParticleType_Sprite(t, 7, false, true, true);
    EXPECT_EQ(ParticleType_Get(t)->sprite, 7);
    ParticleType_Shape(t, 4);
    EXPECT_EQ(ParticleType_Get(t)->sprite, -1) << "a shape replaces the sprite";
    EXPECT_EQ(ParticleType_Get(t)->shape, 4);
    ParticleType_Color3(t, 1, 2, 3);
    EXPECT_EQ(ParticleType_Get(t)->colourMode, 2);
    EXPECT_EQ(ParticleType_Get(t)->colourPar[2], 3);
}

TEST_F(ParticleTable, BadTypeIdsAreIgnored)
{
    int32_t t = ParticleType_Create();
    // With one type in the table, -1 lies below the range, 1 equals the count and 1000000 is far
    // past it.
    for (int32_t bad : {-1, 1, 1000000})
    {
        ParticleType_Size(bad, 9, 9, 9, 9);
        ParticleType_Destroy(bad);
        EXPECT_FALSE(ParticleType_Exists(bad));
    }
    EXPECT_EQ(ParticleType_Count(), 1);
    ParticleType_Destroy(t);
    // Index 0 is still inside the table here, so a range check alone would let this write through.
    ParticleType_Life(t, 5, 5);
    EXPECT_EQ(g_Particle.types[0].lifeMin, 100) << "a destroyed type keeps its defaults";
}

TEST_F(ParticleTable, SystemsStartCleanAndIgnoreCallsOnceDestroyed)
{
    int32_t t = ParticleType_Create();
    int32_t s = ParticleSystem_Create();
    CParticleSystem* r = ParticleSystem_Get(s);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->oldToNew);
    EXPECT_EQ(r->depth, 0);
    EXPECT_TRUE(r->automaticUpdate);
    EXPECT_TRUE(r->automaticDraw);
    Particles_Create(s, 1, 2, t, 3);
    EXPECT_EQ(ParticleEmitter_Create(s), 0);
    EXPECT_EQ(Particles_Count(s), 3);
    ParticleSystem_Depth(s, 12);
    // Clearing does more than remove particles: the depth goes from 12 back to 0 and emitter 0 is
    // gone.
    ParticleSystem_Clear(s);
    EXPECT_EQ(Particles_Count(s), 0);
    EXPECT_EQ(r->depth, 0);
    EXPECT_FALSE(ParticleEmitter_Exists(s, 0));

    ParticleSystem_Destroy(s);
    // One index whose slot was freed, one negative and one past the end.
    for (int32_t sys : {s, -1, 5})
    {
        Particles_Create(sys, 0, 0, t, 5);
        ParticleSystem_Update(sys);
        EXPECT_EQ(Particles_Count(sys), 0);
        EXPECT_EQ(ParticleEmitter_Create(sys), -1);
        EXPECT_EQ(ParticleChanger_Create(sys), -1);
        EXPECT_FALSE(ParticleSystem_Exists(sys));
    }
    EXPECT_EQ(ParticleSystem_Create(), s) << "the destroyed slot is handed out again";
}

TEST_F(ParticleTable, PartSlotsFollowCreateDestroyAndDestroyAll)
{
    int32_t s = ParticleSystem_Create();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ParticleEmitter_Create(s), i);
    ParticleEmitter_Stream(s, 1, 4, 5);
    ParticleEmitter_Destroy(s, 1);
    EXPECT_FALSE(ParticleEmitter_Exists(s, 1));
    ParticleEmitter_Stream(s, 1, 7, 7); // destroyed: ignored
    EXPECT_EQ(ParticleEmitter_Create(s), 1);
    const CParticleEmitter& e = ParticleSystem_Get(s)->emitters[1];
    // The first stream call set type 4 and number 5, so zeros here show that the reused slot was
    // wiped.
    EXPECT_EQ(e.number, 0);
    EXPECT_EQ(e.type, 0);
    ParticleEmitter_DestroyAll(s);
    EXPECT_EQ(ParticleEmitter_Create(s), 0);

    int32_t c = ParticleChanger_Create(s);
    // This reference points into the system's own list, so it must not be used after a call that
    // could move the elements.
    const CParticleChanger& ch = ParticleSystem_Get(s)->changers[static_cast<size_t>(c)];
    EXPECT_EQ(ch.fromType, -1);
    EXPECT_EQ(ch.toType, -1);
    EXPECT_EQ(ch.kind, 0);
    ParticleChanger_Kind(s, c + 1, 2); // index equal to the count: nothing
    EXPECT_FALSE(ParticleChanger_Exists(s, c + 1));
    ParticleChanger_Destroy(s, c);
    EXPECT_FALSE(ParticleChanger_Exists(s, c));

    int32_t a = ParticleAttractor_Create(s);
    EXPECT_TRUE(ParticleSystem_Get(s)->attractors[static_cast<size_t>(a)].additive);
    // Both values move away from their defaults so that the clear has something to restore.
    ParticleAttractor_Force(s, a, 1, 2, 1, false);
    ParticleAttractor_Clear(s, a);
    EXPECT_TRUE(ParticleSystem_Get(s)->attractors[static_cast<size_t>(a)].additive);
    EXPECT_EQ(ParticleSystem_Get(s)->attractors[static_cast<size_t>(a)].force, 0);
}

TEST_F(ParticleTable, DrawDepthsCountOnlyAutomaticallyDrawnSystems)
{
    // -1e9 is the answer when no system qualifies, and it also ends a walk through the depths.
    EXPECT_EQ(Particle_MaxSystemDepth(), -1e9);
    int32_t a = ParticleSystem_Create(), b = ParticleSystem_Create(), c = ParticleSystem_Create();
    ParticleSystem_Depth(a, 10);
    ParticleSystem_Depth(b, -5);
    ParticleSystem_Depth(c, 50);
    ParticleSystem_AutomaticDraw(c, false);
    // Depth 50 is the largest, but its system is not drawn automatically, so the walk runs 10, -5,
    // then the end value.
    EXPECT_EQ(Particle_MaxSystemDepth(), 10);
    EXPECT_EQ(Particle_NextSystemDepth(10), -5);
    EXPECT_EQ(Particle_NextSystemDepth(-5), -1e9);
}
} // namespace
