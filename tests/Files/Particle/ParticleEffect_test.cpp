// The ready-made effects: the systems and types the first one makes, the
// frame-rate factor, and what each kind and size puts into its system.
#include "Files/Base/Base.h"
#include "Files/Base/Base_Random.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Particle/Particle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Plays the game's room for the hooks. They read it at each call, so a test can change it between
// two effects. Its default speed and rate of 30 give a speed factor of 1.
struct FakeRoom
{
    bool running = true;
    int32_t width = 640, height = 480, speed = 30, fps = 30;
};
FakeRoom g_Room;

class Effects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Particle_Reset();
        CRT_Srand(777);
        g_Room = FakeRoom{};
        ParticleHooks h;
        h.room = [](int32_t* w, int32_t* ht, int32_t* speed)
        {
            // Returning false is how the effects learn that there is no room; the outputs are then
            // left untouched.
            if (!g_Room.running) return false;
            *w = g_Room.width;
            *ht = g_Room.height;
            *speed = g_Room.speed;
            return true;
        };
        h.fps = [] { return g_Room.fps; };
        Particle_SetHooks(h);
    }
    void TearDown() override
    {
        // Later tests must not find hooks that still answer from g_Room.
        Particle_SetHooks({});
        Particle_Reset();
    }
    // Call it only once an effect has been created: before that the system's index is -1, and the
    // pointer is dereferenced without a check. The index is looked up at each call, so it also
    // holds after a system has been made again.
    static const CParticleSystem& Sys(bool below)
    {
        return *ParticleSystem_Get(below ? Effect_BelowSystem() : Effect_AboveSystem());
    }
    static const CParticle& At(bool below, int32_t i) { return Sys(below).particles[static_cast<size_t>(i)]; }
};

TEST_F(Effects, TheFirstEffectMakesTwoSystemsAndTheTypesLaterOnesNone)
{
    int32_t own = ParticleType_Create(); // game code's type keeps slot 0
    Effect_Create(true, 12, 0, 0, 1, 0); // an unknown kind still makes them
    EXPECT_EQ(ParticleSystem_Count(), 2);
    EXPECT_EQ(ParticleType_Count(), 1 + 35);
    EXPECT_EQ(Particles_Count(Effect_BelowSystem()), 0);
    EXPECT_EQ(Sys(true).depth, 100000);
    EXPECT_EQ(Sys(false).depth, -100000);
    EXPECT_TRUE(Sys(true).automaticDraw && Sys(true).automaticUpdate);
    // Runs all twelve kinds, the even ones below and the odd ones above. The counts must not move
    // from 2 systems and 36 types, which are the 35 of the effects and the one made above.
    for (int32_t kind = 0; kind < 12; ++kind) Effect_Create(kind % 2 == 0, kind, 100, 100, 1, 0xFF);
    EXPECT_EQ(ParticleSystem_Count(), 2);
    EXPECT_EQ(ParticleType_Count(), 36);
    EXPECT_EQ(own, 0);

    // A destroyed effect system is made again; the types are not.
    ParticleSystem_Destroy(Effect_AboveSystem());
    Effect_Create(false, 0, 0, 0, 0, 0);
    EXPECT_EQ(Sys(false).depth, -100000);
    // Exactly 21 shows that the particles the odd kinds had put above went away with the destroyed
    // system.
    EXPECT_EQ(Particles_Count(Effect_AboveSystem()), 21);
    EXPECT_EQ(ParticleType_Count(), 36);

    // Clearing empties both systems and keeps them.
    Effect_Clear();
    EXPECT_EQ(Particles_Count(Effect_BelowSystem()), 0);
    EXPECT_EQ(Particles_Count(Effect_AboveSystem()), 0);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_BelowSystem()));
}

TEST_F(Effects, SpeedFactorFollowsRoomSpeedAndMeasuredRate)
{
    // The factor is 30 divided by the chosen rate. With both above 30, the room speed is chosen if
    // speed / fps is below 1.2, else the measured rate: 60 / 55 = 1.09 gives 30 / 60, and 60 / 45
    // = 1.33 gives 30 / 45.
    struct Case
    {
        int32_t speed, fps;
        double k;
    } cases[] = {
        {60, 60, 0.5},          // both above 30, speed / fps below 1.2: the room speed
        {60, 45, 30.0 / 45},    // 1.33 is not below 1.2: the measured rate
        {60, 55, 0.5},          // 1.09
        {30, 120, 1},           // a room at 30 runs as made
        {120, 30, 1},           // a rate of 30 too
        {100, 200, 30.0 / 100}, // faster than the room: the room speed
    };
    for (const Case& c : cases)
    {
        g_Room.speed = c.speed;
        g_Room.fps = c.fps;
        EXPECT_DOUBLE_EQ(Effect_SpeedFactor(), c.k) << c.speed << " at " << c.fps;
    }
    g_Room.running = false;
    EXPECT_EQ(Effect_SpeedFactor(), 1) << "no room";
}

TEST_F(Effects, AtHalfSpeedAnExplosionMovesHalfAsFastForTwiceAsLong)
{
    g_Room.speed = g_Room.fps = 60;
    Effect_Create(false, 0, 50, 60, 0, 0x00FF00);
    ASSERT_EQ(Sys(false).count, 21);
    // The burst puts its 20 coloured particles in first and the single black one after them, at
    // index 20.
    for (int32_t i = 0; i < 20; ++i)
    {
        const CParticle& p = At(false, i);
        // With k = 0.5 speeds are multiplied by k and lives divided by it: a speed of 2 becomes 1,
        // and 10 to 15 steps become 20 to 30.
        EXPECT_FLOAT_EQ(p.speed, 1);
        EXPECT_GE(p.life, 20);
        EXPECT_LE(p.life, 30);
        EXPECT_EQ(p.colour, 0x00FF00);
        EXPECT_EQ(p.x, 50);
    }
    const CParticle& b = At(false, 20);
    EXPECT_EQ(b.colour, 0) << "the second type is black";
    EXPECT_EQ(b.life, 30);
    EXPECT_EQ(b.speed, 0);
    const CParticleType* a = ParticleType_Get(At(false, 0).type);
    EXPECT_FLOAT_EQ(a->speedIncr, -0.05f);
    // Growth per step shrinks with the factor too: the 0.05 listed for this kind and size in the
    // table further down becomes 0.025.
    EXPECT_FLOAT_EQ(a->sizeIncr, 0.025f);
    EXPECT_EQ(a->shape, 10);
    EXPECT_FLOAT_EQ(a->alpha2, 0.3f);
}

TEST_F(Effects, LifetimesAreDividedByTheFactorAndRounded)
{
    // k = 30 / 36: a small ring lives 10 / k = 12 to 12 / k = 14.4, so 12 to 14 steps.
    g_Room.speed = g_Room.fps = 36;
    Effect_Create(true, 1, 0, 0, 0, 0);
    const CParticleType* ring = ParticleType_Get(At(true, 0).type);
    EXPECT_EQ(ring->lifeMin, 12);
    EXPECT_EQ(ring->lifeMax, 14);
    // Speed 48 at 40 fps: 1.2 is not below 1.2, so k = 30 / 40; a small star lives 26.67 -> 27
    // steps, a medium smoke 40.
    g_Room.speed = 48;
    g_Room.fps = 40;
    Effect_Create(true, 6, 0, 0, 0, 0);
    // The ring and the star are one particle each in the same system, so the star is at index 1
    // and the first smoke particle at 2. Their lives come from 20 / 0.75 = 26.67 and 30 / 0.75 =
    // 40.
    EXPECT_EQ(ParticleType_Get(At(true, 1).type)->lifeMin, 27);
    Effect_Create(true, 4, 0, 0, 1, 0);
    EXPECT_EQ(ParticleType_Get(At(true, 2).type)->lifeMin, 40);
}

TEST_F(Effects, EachKindAndSizeBurstsItsParticles)
{
    // The room runs at 30, so sizes and increments appear unscaled. Any size other than 0 or 2
    // counts as medium: kind 5 with size -1 gives 11 particles, between the 6 of size 0 and the 16
    // of size 2.
    struct Case
    {
        int32_t kind, size, count, shape;
        float sizeMin, sizeIncr;
    } cases[] = {
        {0, 0, 21, 10, 0.1f, 0.05f}, {0, 1, 21, 10, 0.3f, 0.1f},    {0, 2, 21, 10, 0.4f, 0.2f},
        {1, 0, 1, 6, 0, 0.15f},      {1, 7, 1, 6, 0, 0.25f},        {1, 2, 1, 6, 0, 0.4f},
        {2, 0, 1, 6, 0, 0.2f},       {2, 1, 1, 6, 0, 0.35f},        {2, 2, 1, 6, 0, 0.6f},
        {3, 0, 75, 8, 0.1f, 0},      {3, 1, 150, 8, 0.1f, 0},       {3, 2, 250, 8, 0.1f, 0},
        {4, 0, 6, 10, 0.2f, -0.01f}, {4, 1, 11, 10, 0.4f, -0.01f},  {4, 2, 16, 10, 0.4f, -0.01f},
        {5, 0, 6, 10, 0.2f, -0.01f}, {5, -1, 11, 10, 0.4f, -0.01f}, {5, 2, 16, 10, 0.4f, -0.01f},
        {6, 0, 1, 4, 0.4f, -0.02f},  {6, 1, 1, 4, 0.75f, -0.03f},   {6, 2, 1, 4, 1.2f, -0.04f},
        {7, 0, 1, 9, 0.4f, -0.02f},  {8, 2, 1, 8, 1.2f, -0.04f},    {9, 0, 1, 10, 2, 0},
        {9, 1, 1, 10, 4, 0},         {9, 2, 1, 10, 8, 0},           {10, 0, 2, 3, 0.2f, 0},
        {10, 1, 5, 3, 0.2f, 0},      {10, 2, 9, 3, 0.2f, 0},        {11, 0, 1, 13, 0.1f, 0},
        {11, 1, 3, 13, 0.1f, 0},     {11, 2, 7, 13, 0.1f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " size " << c.size);
        Effect_Create(true, c.kind, 300, 200, c.size, 0x123456);
        const CParticleSystem& s = Sys(true);
        ASSERT_EQ(s.count, c.count);
        const CParticle& p = s.particles[0];
        const CParticleType* t = ParticleType_Get(p.type);
        EXPECT_EQ(t->shape, c.shape);
        EXPECT_FLOAT_EQ(t->sizeIncr, c.sizeIncr);
        EXPECT_FLOAT_EQ(t->sizeMin, c.sizeMin);
        EXPECT_EQ(p.colour, 0x123456);
        // The count is that of the whole system, so each case has to start from an empty one.
        Effect_Clear();
    }
}

TEST_F(Effects, SmokeStartsAtWholePixelOffsetsAndRisesOnlyWhenAsked)
{
    Effect_Create(true, 4, 100.25f, 50, 1, 0);
    ASSERT_EQ(Sys(true).count, 11);
    for (int32_t i = 0; i < 11; ++i)
    {
        const CParticle& p = At(true, i);
        // 100.25 and its sums with small whole numbers are exact in a float, so the offset comes
        // back without error and can be compared with its floor.
        float dx = p.x - 100.25f, dy = p.y - 50;
        EXPECT_GE(dx, -15);
        EXPECT_LT(dx, 15);
        EXPECT_GE(dy, -15);
        EXPECT_LT(dy, 15);
        EXPECT_EQ(dx, std::floor(dx));
        EXPECT_EQ(dy, std::floor(dy));
        EXPECT_EQ(p.speed, 0);
    }
    // The y offset is drawn first: replay the draws.
    CRT_Srand(5);
    Effect_Create(false, 5, 0, 0, 0, 0);
    CRT_Srand(5);
    // Repeats the effect's first two draws from the same seed. Declarators are evaluated from left
    // to right, so dy takes the first number as the effect does; swapping them would break the
    // match.
    int32_t dy = -5 + Random_Int(10), dx = -5 + Random_Int(10);
    const CParticle& up = At(false, 0);
    EXPECT_EQ(up.y, 0 + dy);
    EXPECT_EQ(up.x, 0 + dx);
    EXPECT_EQ(up.direction, 90);
    EXPECT_GE(up.speed, 3);
    EXPECT_LE(up.speed, 4);
}

TEST_F(Effects, RainAndSnowCoverTheRoomFromAboveAndNeedOne)
{
    g_Room.width = 200;
    g_Room.height = 100;
    Effect_Create(true, 10, 5000, 5000, 2, 0);
    Effect_Create(true, 11, 5000, 5000, 2, 0);
    ASSERT_EQ(Sys(true).count, 9 + 7);
    // The 9 rain particles were created first and the 7 snow ones follow, so the index tells them
    // apart.
    for (int32_t i = 0; i < 16; ++i)
    {
        const CParticle& p = At(true, i);
        bool snow = i >= 9;
        EXPECT_GE(p.y, -30);
        EXPECT_LT(p.y, -10);
        // The position passed to the effect, 5000, has no influence. Rain falls into x from 0 up
        // to 240 in this room of width 200, snow into a band that begins and ends 60 further left.
        EXPECT_GE(p.x, snow ? -60 : 0);
        EXPECT_LT(p.x, 240 - (snow ? 60 : 0));
        // With a room height of 100 and a factor of 1, rain lives 0.2 and snow 0.5 of the height
        // in steps.
        EXPECT_EQ(p.life, snow ? 50 : 20) << "a share of the room's height";
    }
    EXPECT_EQ(At(true, 0).direction, 260);
    EXPECT_TRUE(ParticleType_Get(At(true, 0).type)->angRelative);
    EXPECT_FLOAT_EQ(ParticleType_Get(At(true, 9).type)->dirWiggle, 20);

    g_Room.running = false;
    Effect_Clear();
    Effect_Create(true, 10, 0, 0, 2, 0);
    Effect_Create(true, 11, 0, 0, 2, 0);
    EXPECT_EQ(Sys(true).count, 0) << "no room to rain on";
}

TEST_F(Effects, ResetForgetsTheEffectSystemsWithTheTables)
{
    Effect_Create(true, 0, 0, 0, 0, 0);
    // The stored system indices must go together with the tables, or the next effect would put its
    // particles into a slot that no longer exists.
    Particle_Reset();
    EXPECT_EQ(Effect_BelowSystem(), -1);
    Effect_Create(true, 0, 0, 0, 0, 0);
    // 35 and not 70: the tables were emptied, and the types were made once more.
    EXPECT_EQ(ParticleType_Count(), 35);
    EXPECT_EQ(Particles_Count(Effect_BelowSystem()), 21);
}
} // namespace
