/*
 * Steps particle systems with ParticleSystem_Update or ParticleSystem_UpdateAll and compares the
 * particles with values that can be worked out by hand. Types get equal lower and upper limits
 * where chance would blur the result; the tests about chance use a fixed seed with bounds,
 * recorded values or a second run. A step ages particles and handles death before it moves them,
 * and new particles join the end of the array, so indices and ages in the checks rest on that
 * order.
 */
#include "Files/Base/Base_Random.h"
#include "Files/Base/Base.h"
#include "Files/Base/Base_Colour.h"
#include "Files/Particle/Particle_Local.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Gives each test empty tables, a fixed seed and one system. Tests that loop over cases call
// Particle_Reset themselves and must then make sys and their types again, since the old indices
// are gone.
class ParticleStep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Particle_Reset();
        CRT_Srand(12345);
        sys = ParticleSystem_Create();
    }
    void TearDown() override { Particle_Reset(); }
    // The index is a place in the array and not an identity. When a particle is removed, later
    // ones move up: in DestroyerShapes the corner particle is created second and is read at 0 once
    // the centre one is gone.
    const CParticle& At(int32_t i) const
    {
        return ParticleSystem_Get(sys)->particles[static_cast<size_t>(i)];
    }
    // A resting type that lives long enough for the test.
    static int32_t Still(int32_t life = 100)
    {
        // Everything but the life stays at the type's defaults; the tests count on speed 0 and
        // size 1 among them.
        int32_t t = ParticleType_Create();
        ParticleType_Life(t, life, life);
        return t;
    }
    int32_t sys = -1;
};

TEST_F(ParticleStep, GravityBendsTheMotion)
{
    int32_t t = Still();
    ParticleType_Speed(t, 5, 5, 0, 0);
    ParticleType_Gravity(t, 0.5f, 270);
    Particles_Create(sys, 100, 100, t, 1);
    ParticleSystem_Update(sys);
    // Direction 270 points down, so the motion (5, 0) becomes (5, 0.5): speed is the root of 25 +
    // 0.25, and the angle lies atan(0.5 / 5), about 5.7 degrees, below 360. The position already
    // moves by the new motion, hence 105 and 100.5.
    EXPECT_NEAR(At(0).speed, std::sqrt(25.25), 1e-4);
    EXPECT_NEAR(At(0).direction, 360 - std::atan(0.1) * 180 / M_PI, 1e-3) << "right and a little down";
    EXPECT_NEAR(At(0).x, 105, 1e-3);
    EXPECT_NEAR(At(0).y, 100.5, 1e-3);
    EXPECT_EQ(At(0).xprev, 100);
}

TEST_F(ParticleStep, SpeedAndDirectionChangeEveryStep)
{
    int32_t t = Still();
    ParticleType_Speed(t, 1, 1, -0.4f, 0);
    ParticleType_Direction(t, 90, 90, 10, 0);
    Particles_Create(sys, 0, 0, t, 1);
    for (int32_t i = 0; i < 3; ++i) ParticleSystem_Update(sys);
    // The speed runs 1, 0.6, 0.2 and would then be -0.2, so the third step holds it at 0. The
    // direction goes on turning by 10 a step even so, from 90 to 120.
    EXPECT_EQ(At(0).speed, 0) << "speed stops at 0";
    EXPECT_FLOAT_EQ(At(0).direction, 120);
}

TEST_F(ParticleStep, AttractorStrengthByKindAndAdditiveFlag)
{
    struct Case
    {
        int32_t kind;
        bool additive;
        float speed, dx;
    };
    // The particle is 50 away from an attractor of force 1 and range 100. Kind 0 pulls with the
    // full force, kind 1 with the share (100 - 50) / 100 = 0.5 and kind 2 with its square, 0.25.
    // Without the additive flag the pull shifts the position by 1 and leaves the speed at 0.
    const Case cases[] = {{0, true, 1, 1}, {1, true, 0.5f, 0.5f}, {2, true, 0.25f, 0.25f}, {0, false, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind * 10 + c.additive);
        Particle_Reset();
        sys = ParticleSystem_Create();
        int32_t t = Still();
        int32_t a = ParticleAttractor_Create(sys);
        ParticleAttractor_Position(sys, a, 150, 100);
        ParticleAttractor_Force(sys, a, 1, 100, c.kind, c.additive);
        Particles_Create(sys, 100, 100, t, 1);
        ParticleSystem_Update(sys);
        EXPECT_NEAR(At(0).speed, c.speed, 1e-5);
        EXPECT_NEAR(At(0).x - 100, c.dx, 1e-5);
        EXPECT_NEAR(At(0).y, 100, 1e-5);
        // Only an additive pull goes into the particle's own motion, so only then does its
        // direction tell anything.
        if (c.additive)
        {
            EXPECT_NEAR(At(0).direction, 0, 1e-5);
        }
    }
}

TEST_F(ParticleStep, DestroyerShapes)
{
    // Region (0, 100) x (0, 100): one particle at the centre, one near a corner.
    struct Case
    {
        int32_t shape;
        int32_t left;
    };
    // Shape 0 takes both particles. For the ellipse, shape 1, the corner one is outside: it is 48
    // of 50 from the centre on both axes, and 0.96 squared twice is 1.84, above 1. Shape 2 spares
    // it as well, and shape 3 takes neither.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}})
    {
        SCOPED_TRACE(c.shape);
        Particle_Reset();
        sys = ParticleSystem_Create();
        int32_t t = Still();
        ParticleDestroyer_Region(sys, ParticleDestroyer_Create(sys), 0, 100, 0, 100, c.shape);
        Particles_Create(sys, 50, 50, t, 1);
        Particles_Create(sys, 2, 2, t, 1);
        ParticleSystem_Update(sys);
        EXPECT_EQ(Particles_Count(sys), c.left);
        if (c.left == 1)
        {
            EXPECT_EQ(At(0).x, 2) << "the corner one stays";
        }
    }
    // An improper region acts on nothing.
    ParticleDestroyer_Region(sys, 0, 100, 0, 0, 100, 0);
    // Shape 3 ran last and left both particles, so two are there to survive. The left edge of 100
    // lies beyond the right edge of 0, which makes the region improper.
    ParticleSystem_Update(sys);
    EXPECT_EQ(Particles_Count(sys), 2);
}

TEST_F(ParticleStep, DeflectorsTurnAndStepBack)
{
    struct Case
    {
        int32_t kind;
        float direction;
    };
    // Kind 1 mirrors the horizontal part of the motion, 180 - 30 = 150, and kind 0 the vertical
    // part, 360 - 30 = 330. Friction is taken off the speed once: 2 - 0.5 = 1.5.
    for (Case c : {Case{1, 150}, Case{0, 330}})
    {
        SCOPED_TRACE(c.kind);
        Particle_Reset();
        sys = ParticleSystem_Create();
        int32_t t = Still();
        ParticleType_Speed(t, 2, 2, 0, 0);
        ParticleType_Direction(t, 30, 30, 0, 0);
        int32_t d = ParticleDeflector_Create(sys);
        ParticleDeflector_Region(sys, d, 0, 100, 0, 100);
        ParticleDeflector_Kind(sys, d, c.kind);
        ParticleDeflector_Friction(sys, d, 0.5f);
        Particles_Create(sys, 50, 50, t, 1);
        ParticleSystem_Update(sys);
        EXPECT_NEAR(At(0).direction, c.direction, 1e-4);
        EXPECT_FLOAT_EQ(At(0).speed, 1.5f);
        float dx = 2 * std::cos(30 * M_PI / 180), dy = -2 * std::sin(30 * M_PI / 180);
        // The particle ends one full step of 2 from its start in the new direction, so friction
        // shows in the speed but not yet in the distance. With dx = 1.73 and dy = -1, kind 1 ends
        // at (48.27, 49) and kind 0 at (51.73, 51).
        EXPECT_NEAR(At(0).x, c.kind == 1 ? 50 - dx : 50 + dx, 1e-4);
        EXPECT_NEAR(At(0).y, c.kind == 1 ? 50 + dy : 50 - dy, 1e-4);
    }
}

TEST_F(ParticleStep, AlphaOverALifeOfTen)
{
    int32_t t = Still(10);
    ParticleType_Alpha3(t, 1, 0.5f, 0);
    Particles_Create(sys, 0, 0, t, 1);
    for (int32_t i = 0; i < 5; ++i) ParticleSystem_Update(sys);
    EXPECT_FLOAT_EQ(At(0).alpha, 0.5f);
    // Four more steps make age 9, which is 0.8 of the way through the second half: 0.5 * (1 - 0.8)
    // = 0.1.
    for (int32_t i = 0; i < 4; ++i) ParticleSystem_Update(sys);
    EXPECT_NEAR(At(0).alpha, 0.1f, 1e-6);
    ParticleSystem_Update(sys);
    EXPECT_EQ(Particles_Count(sys), 0) << "dies at the tenth step";
}

TEST_F(ParticleStep, DeathSpawnsAtTheUnmovedPosition)
{
    int32_t child = Still();
    int32_t t = Still(1);
    ParticleType_Speed(t, 10, 10, 0, 0);
    // Two parents with three children each make the six counted below; none of the parents is
    // left.
    ParticleType_Death(t, 3, child);
    Particles_Create(sys, 20, 30, t, 2);
    ParticleSystem_Update(sys);
    ASSERT_EQ(Particles_Count(sys), 6) << "life-1 particles are removed before moving";
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(At(i).type, child);
        // With a speed of 10 to the right, a parent that had moved before dying would have left
        // its children at 30.
        EXPECT_EQ(At(i).x, 20);
        EXPECT_EQ(At(i).y, 30);
        EXPECT_EQ(At(i).age, 1);
    }
}

TEST_F(ParticleStep, NegativeDeathNumberIsAChance)
{
    int32_t child = Still();
    int32_t t = Still(1);
    // -4 means one child with a chance of 1 in 4, so 4000 deaths give about 1000 children. The
    // standard deviation is about 27, which puts the bounds more than five of them away. The
    // parents all die in the step and do not count.
    ParticleType_Death(t, -4, child);
    Particles_Create(sys, 0, 0, t, 4000);
    ParticleSystem_Update(sys);
    EXPECT_GT(Particles_Count(sys), 850);
    EXPECT_LT(Particles_Count(sys), 1150);
}

TEST_F(ParticleStep, StepSpawnsAreAgedInTheSamePass)
{
    int32_t child = Still(5);
    int32_t t = Still();
    ParticleType_Step(t, 2, child);
    Particles_Create(sys, 0, 0, t, 1);
    ParticleSystem_Update(sys);
    // The parent survives at index 0 and its two children follow it. Their age of 1 shows that the
    // running pass reached them too.
    ASSERT_EQ(Particles_Count(sys), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(At(i).age, 1);
    EXPECT_EQ(At(1).type, child);
}

TEST_F(ParticleStep, SelfFeedingSpawnsStopAtTheSystemLimit)
{
    int32_t t = Still();
    // Each new particle is reached by the same pass and spawns another, so a single update fills
    // the system. Only the limit on creation ends that pass.
    ParticleType_Step(t, 1, t);
    Particles_Create(sys, 0, 0, t, 1);
    ParticleSystem_Update(sys);
    EXPECT_EQ(Particles_Count(sys), PARTICLE_SYSTEM_MAX);
    Particles_Create(sys, 0, 0, t, 10);
    EXPECT_EQ(Particles_Count(sys), PARTICLE_SYSTEM_MAX) << "creation beyond the limit is dropped";
}

TEST_F(ParticleStep, ColourOverLife)
{
    int32_t t = Still(10);
    ParticleType_Color3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    Particles_Create(sys, 0, 0, t, 1);
    EXPECT_EQ(At(0).colour, 0x0000FF);
    // Half of a life of 10 is age 5, exactly where the first blend ends and the second starts, so
    // the second colour appears unmixed.
    for (int32_t i = 0; i < 5; ++i) ParticleSystem_Update(sys);
    EXPECT_EQ(At(0).colour, 0x00FF00);
    ParticleSystem_Update(sys);
    // Age 6 is a fifth of the way through the second half: 255 * 0.2 = 51, or 0x33, in the byte
    // that only the third colour fills.
    EXPECT_EQ(At(0).colour & 0xFF0000, 0x330000) << "towards the third colour";

    // A colour of its own stays unless the type's mode recomputes it.
    int32_t one = Still(), two = Still(10);
    ParticleType_Color2(two, 0, 0xFFFFFF);
    Particles_Clear(sys);
    Particles_CreateColor(sys, 0, 0, one, 0x123456, 1);
    Particles_CreateColor(sys, 0, 0, two, 0x123456, 1);
    // After one step the first type has nothing to recompute. The second is a tenth of the way
    // from black to white and overwrites the given colour.
    ParticleSystem_Update(sys);
    EXPECT_EQ(At(0).colour, 0x123456);
    EXPECT_NE(At(1).colour, 0x123456);
}

TEST_F(ParticleStep, ChangerKinds)
{
    int32_t from = Still(), to = Still(50);
    ParticleType_Speed(to, 3, 3, 0, 0);
    ParticleType_Size(to, 2, 2, 0, 0);
    // What each kind takes over from the new type: kind 0 life, motion and size, kind 1 the size
    // but not life or speed, kind 2 the speed but not life or size. The type itself changes in all
    // three.
    struct Case
    {
        int32_t kind;
        int32_t life;
        float speed, size;
    };
    for (Case c : {Case{0, 50, 3, 2}, Case{1, 100, 0, 2}, Case{2, 100, 3, 1}})
    {
        SCOPED_TRACE(c.kind);
        // Removes the last case's changer along with the particles; a kind 0 changer left behind
        // would spoil the next cases. Unlike Particle_Reset it keeps sys and the types valid.
        ParticleSystem_Clear(sys);
        int32_t ch = ParticleChanger_Create(sys);
        ParticleChanger_Region(sys, ch, 0, 10, 0, 10, 0);
        ParticleChanger_Types(sys, ch, from, to);
        ParticleChanger_Kind(sys, ch, c.kind);
        Particles_Create(sys, 5, 5, from, 1);
        ParticleSystem_Update(sys);
        EXPECT_EQ(At(0).type, to);
        EXPECT_EQ(At(0).life, c.life);
        EXPECT_EQ(At(0).speed, c.speed);
        EXPECT_EQ(At(0).size, c.size);
    }
}

TEST_F(ParticleStep, LineEmitterPlacesOnTheDiagonal)
{
    int32_t t = Still();
    int32_t e = ParticleEmitter_Create(sys);
    ParticleEmitter_Region(sys, e, 0, 100, 0, 50, 3, 1);
    ParticleEmitter_Burst(sys, e, t, 200);
    ASSERT_EQ(Particles_Count(sys), 200);
    // The line runs from the corner (0, 0) to (100, 50), so y is half of x wherever along it a
    // particle is placed.
    for (int32_t i = 0; i < 200; ++i) EXPECT_NEAR(At(i).y, At(i).x / 2, 1e-3);
    ParticleEmitter_Burst(sys, e + 1, t, 5); // no such emitter
    EXPECT_EQ(Particles_Count(sys), 200);
}

// A negative count is one particle with chance 1 in -count; the most negative
// count has no positive twin and must not overflow.
TEST_F(ParticleStep, NegativeCountsMakeAtMostOne)
{
    int32_t t = Still();
    int32_t e = ParticleEmitter_Create(sys);
    ParticleEmitter_Region(sys, e, 0, 10, 0, 10, 0, 0);
    ParticleEmitter_Burst(sys, e, t, -1);
    EXPECT_EQ(Particles_Count(sys), 1) << "chance 1 in 1";
    // The chance is about 1 in two billion per burst, so the count should stay at the 1 from
    // above; the bound leaves room for two lucky draws.
    for (int32_t i = 0; i < 50; ++i) ParticleEmitter_Burst(sys, e, t, INT32_MIN);
    EXPECT_LE(Particles_Count(sys), 3);
    ParticleEmitter_Stream(sys, e, t, INT32_MIN);
    // The default life of 100 outlasts these 50 steps, so nothing dies and the count can only
    // grow.
    for (int32_t i = 0; i < 50; ++i) ParticleSystem_UpdateAll();
    EXPECT_LE(Particles_Count(sys), 5);
}

TEST_F(ParticleStep, StreamsOnlyAutomaticallyUpdatedSystems)
{
    int32_t t = Still();
    int32_t e = ParticleEmitter_Create(sys);
    ParticleEmitter_Region(sys, e, 0, 10, 0, 10, 1, 0);
    ParticleEmitter_Stream(sys, e, t, 4);
    int32_t frozen = ParticleSystem_Create();
    Particles_Create(frozen, 0, 0, t, 1);
    ParticleSystem_AutomaticUpdate(frozen, false);
    ParticleSystem_UpdateAll();
    ParticleSystem_UpdateAll();
    // Two updates with a stream of 4 make 8. The frozen system's particle keeps age 0, since
    // UpdateAll passes that system over.
    EXPECT_EQ(Particles_Count(sys), 8);
    EXPECT_EQ(ParticleSystem_Get(frozen)->particles[0].age, 0);
    for (int32_t i = 0; i < 8; ++i)
    {
        // The region from 0 to 10 has its centre at 5 and a radius of 5, so the squared distance
        // is at most 25; the rest is slack for rounding.
        float dx = At(i).x - 5, dy = At(i).y - 5;
        EXPECT_LE(dx * dx + dy * dy, 25.001f) << "inside the ellipse";
    }
}

// A fixed seed replays the same particles: guards the order of random draws.
TEST_F(ParticleStep, GoldenPositions)
{
    int32_t t = ParticleType_Create();
    ParticleType_Life(t, 20, 40);
    ParticleType_Speed(t, 1, 3, 0.05f, 0.5f);
    ParticleType_Direction(t, 0, 360, 1, 10);
    ParticleType_Gravity(t, 0.1f, 270);
    ParticleType_ColorRGB(t, 0, 255, 0, 255, 0, 255);
    int32_t e = ParticleEmitter_Create(sys);
    ParticleEmitter_Region(sys, e, 0, 100, 0, 100, 2, 2);
    ParticleEmitter_Stream(sys, e, t, 3);
    for (int32_t i = 0; i < 30; ++i) ParticleSystem_Update(sys);
    // The stream made 3 * 30 = 90 particles. With lives from 20 steps up, 8 of the early ones are
    // already gone, so the figures depend on deaths as well.
    ASSERT_EQ(Particles_Count(sys), 82);
    struct Golden
    {
        int32_t i;
        float x, y, speed, direction;
        int32_t colour;
    };
    // One random draw more, fewer or in another place shifts these values. The index counts
    // survivors, so how dead particles are removed matters too.
    const Golden golden[] = {{0, -7.3495f, -9.2878f, 2.6722f, 202.3885f, 0x404F1E},
                             {1, 16.5509f, 165.0550f, 6.1530f, 280.5363f, 0x0BE160},
                             {7, 94.7298f, 167.9253f, 6.6833f, 281.3129f, 0xBFF88F},
                             {40, 69.3026f, 53.2156f, 3.3386f, 283.0342f, 0x518A31}};
    for (const Golden& g : golden)
    {
        SCOPED_TRACE(g.i);
        EXPECT_NEAR(At(g.i).x, g.x, 1e-3);
        EXPECT_NEAR(At(g.i).y, g.y, 1e-3);
        EXPECT_NEAR(At(g.i).speed, g.speed, 1e-3);
        EXPECT_NEAR(At(g.i).direction, g.direction, 1e-3);
        EXPECT_EQ(At(g.i).colour, g.colour);
    }
}
// The step takes one pass for ageing, motion and looks when a system has no
// deflectors, changers or destroyers; it must leave every field as the
// separate passes do. An improper deflector (skipped by the step) forces them.
TEST_F(ParticleStep, OnePassStepMatchesSeparatePasses)
{
    auto run = [](bool split)
    {
        Particle_Reset();
        // Both runs start from empty tables and the same seed, so the two ways of stepping must
        // also take their random numbers in the same order to agree.
        CRT_Srand(99);
        int32_t s = ParticleSystem_Create();
        int32_t spark = ParticleType_Create();
        ParticleType_Life(spark, 3, 9);
        ParticleType_Color3(spark, 0x0000FF, 0x00FF00, 0xFF0000);
        ParticleType_Speed(spark, 0, 2, 0.1f, 0.3f);
        ParticleType_Direction(spark, 0, 360, 2, 7);
        int32_t t = ParticleType_Create();
        ParticleType_Life(t, 4, 12);
        ParticleType_Speed(t, 1, 3, -0.05f, 0.5f);
        ParticleType_Direction(t, 0, 360, 1, 10);
        ParticleType_Gravity(t, 0.2f, 250);
        ParticleType_Color2(t, 0x123456, 0xFEDCBA);
        ParticleType_Alpha3(t, 1, 0.25f, 0);
        ParticleType_Size(t, 0.5f, 1, -0.02f, 0.1f);
        // Spawning by chance at each step and surely at death mixes new particles into the pass,
        // where a wrong order would show. A spark spawns nothing itself, so the chain ends there.
        ParticleType_Step(t, -3, spark);
        ParticleType_Death(t, 2, spark);
        int32_t a = ParticleAttractor_Create(s);
        ParticleAttractor_Position(s, a, 50, 50);
        ParticleAttractor_Force(s, a, 0.3f, 80, 2, true);
        int32_t e = ParticleEmitter_Create(s);
        ParticleEmitter_Region(s, e, 0, 100, 0, 100, 1, 1);
        ParticleEmitter_Stream(s, e, t, 4);
        // Left and right are both 10, so the region has no width and deflects nothing; the
        // deflector's mere presence selects the separate passes.
        if (split) ParticleDeflector_Region(s, ParticleDeflector_Create(s), 10, 10, 0, 100);
        for (int32_t i = 0; i < 25; ++i) ParticleSystem_Update(s);
        const CParticleSystem* p = ParticleSystem_Get(s);
        // Returns copies, because the next run resets the tables. Only the first count entries are
        // taken, as the array may hold more than the live particles.
        return std::vector<CParticle>(p->particles.begin(), p->particles.begin() + p->count);
    };
    std::vector<CParticle> one = run(false), split = run(true);
    ASSERT_EQ(one.size(), split.size());
    // Guards against agreement that means little, such as two nearly empty systems.
    ASSERT_GT(one.size(), 50u);
    for (size_t i = 0; i < one.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CParticle &a = one[i], &b = split[i];
        // The fields are compared for exact equality with no tolerance, so even a different order
        // of float operations would show.
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.age, b.age);
        EXPECT_EQ(a.life, b.life);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.speed, b.speed);
        EXPECT_EQ(a.direction, b.direction);
        EXPECT_EQ(a.colour, b.colour);
        EXPECT_EQ(a.alpha, b.alpha);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.seed, b.seed);
    }
}

// The step's colour blend rounds as Colour_Merge does, ties to even included.
TEST(ParticleColour, MergeMatchesTheColourLibrary)
{
    CRT_Srand(4);
    // Weights above 1 are included, since they reach up to 2 here. The 0.5 brings about ties:
    // channel values 1 and 2 meet at 1.5.
    const float ts[] = {0, 0.5f, 1, 0.25f, 0.75f, 1.5f, 2, 1.0f / 3, 0.999999f};
    for (int32_t n = 0; n < 20000; ++n)
    {
        // The three draws may be evaluated in any order; that does no harm, because both functions
        // get the same finished colour.
        auto colour = [] { return Random_Int(256) | Random_Int(256) << 8 | Random_Int(256) << 16; };
        int32_t a = colour(), b = colour();
        if (n % 3 == 0) a |= int32_t(0xFF000000u); // stray high bits are ignored by both
        // The first 900 rounds go through the table a hundred times, then the weights are random
        // between 0 and 2. In the table rounds the stray bits fall on the weights 0, 0.25 and 2,
        // at places 0, 3 and 6.
        float t = n < 9 * 100 ? ts[n % 9] : Random_Fraction() * 2;
        ASSERT_EQ(Particle_MergeColour(a, b, t), Colour_Merge(a, b, t))
            << std::hex << a << " " << b << " " << t;
    }
}
} // namespace
