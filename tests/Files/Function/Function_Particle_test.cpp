// The particle functions: handles from game code checked quietly, argument
// rounding and choices, shared names, and one small effect run from source.
#include "FunctionFixture.h"

#include "Files/Graphics/Graphics.h"
#include "Files/Particle/Particle.h"

using vl_test::FunctionTest;

namespace
{
// Starts each test with empty particle state and the particle functions registered. Handles from
// game code are plain numbers, so the tests convert them to int32_t before looking up the objects
// behind them.
class ParticleFunctions : public FunctionTest
{
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        // The reset comes after the base set-up and before registration, so a system or type left
        // by an earlier test cannot affect the ids and counts below.
        Particle_Reset();
        Function_Particle_Init();
    }
    void TearDown() override
    {
        Particle_Reset();
        FunctionTest::TearDown();
    }
};

TEST_F(ParticleFunctions, BadIdsAreIgnoredWithoutAReport)
{
    int32_t t = int32_t(Real("part_type_create"));
    int32_t s = int32_t(Real("part_system_create"));
    EXPECT_EQ(Real("part_type_exists", {-1}), 0);
    EXPECT_EQ(Real("part_type_exists", {t}), 1);
    EXPECT_EQ(Real("part_system_exists", {s}), 1);
    // s keeps its number after this and serves as a stale handle for the rest of the test, next to
    // ids such as 99 that were not created here.
    Call("part_system_destroy", {s});
    EXPECT_EQ(Real("part_system_exists", {s}), 0);
    EXPECT_EQ(Real("part_particles_count", {s}), 0);
    // Every part kind answers -1 for a system that does not exist and 0 for a missing part.
    for (const char* kind : {"emitter", "attractor", "destroyer", "deflector", "changer"})
    {
        SCOPED_TRACE(kind);
        std::string create = std::string("part_") + kind + "_create";
        std::string exists = std::string("part_") + kind + "_exists";
        EXPECT_EQ(Real(create.c_str(), {s}), -1);
        EXPECT_EQ(Real(create.c_str(), {99}), -1);
        EXPECT_EQ(Real(exists.c_str(), {s, 0}), 0);
    }
    // Setters, bursts, steps and draws of missing things change nothing.
    Call("part_particles_create", {s, 0, 0, t, 10});
    Call("part_particles_create", {5, 0, 0, t, 10});
    Call("part_system_update", {-3});
    // 1e12 does not fit a 32-bit id; it has to be ignored like any other unknown system.
    Call("part_system_drawit", {1e12});
    // Aims one past the created type. The check of sizeMin below shows that the call did not fall
    // through to type t, whose minimum size is still 1.
    Call("part_type_size", {t + 1, 5, 5, 0, 0});
    Call("part_emitter_burst", {s, 0, t, 10});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(ParticleType_Get(t)->sizeMin, 1);

    int32_t s2 = int32_t(Real("part_system_create"));
    int32_t e = int32_t(Real("part_emitter_create", {s2}));
    // The first emitter has index 0, so 0 is a valid handle here and failure has to be told by -1.
    EXPECT_EQ(e, 0);
    Call("part_emitter_stream", {s2, e + 1, t, 3}); // no such emitter
    // The stream number stays 0 after the call with the wrong index, then becomes 3 with the right
    // one, so the setter does work and the first call was really ignored.
    EXPECT_EQ(ParticleSystem_Get(s2)->emitters[0].number, 0);
    Call("part_emitter_stream", {s2, e, t, 3});
    EXPECT_EQ(ParticleSystem_Get(s2)->emitters[0].number, 3);
}

TEST_F(ParticleFunctions, ArgumentsAreRoundedAndChoicesTrueFromAHalf)
{
    int32_t t = int32_t(Real("part_type_create"));
    Call("part_type_sprite", {t, 2.5, 0.5, 0.49, 1});
    // The pointer refers to the live type, so the calls below are seen through it without fetching
    // it again.
    const CParticleType* p = ParticleType_Get(t);
    // 2.5 rounds to 2 here while a life of 3.5 becomes 4 below: halves go to the even neighbour.
    // The flags follow another rule, where 0.5 already counts as true and 0.49 does not.
    EXPECT_EQ(p->sprite, 2) << "ties to even";
    EXPECT_TRUE(p->animate);
    EXPECT_FALSE(p->stretch);
    EXPECT_TRUE(p->random);
    Call("part_type_life", {t, 3.5, 10.4});
    EXPECT_EQ(p->lifeMin, 4);
    EXPECT_EQ(p->lifeMax, 10);
    // Speeds are kept as fractions in single precision, unlike the sprite and life values, hence
    // the float comparisons.
    Call("part_type_speed", {t, 0.25, 1.75, -0.1, 0.3});
    EXPECT_FLOAT_EQ(p->speedMax, 1.75f);
    EXPECT_FLOAT_EQ(p->speedIncr, -0.1f);
    Call("part_type_orientation", {t, 0, 90, 1, 2, 0.5});
    EXPECT_TRUE(p->angRelative);
    EXPECT_FLOAT_EQ(p->angMax, 90);
    // A call with fewer arguments than registered reads the rest as 0.
    Call("part_type_scale", {t, 2});
    EXPECT_EQ(p->xScale, 2);
    EXPECT_EQ(p->yScale, 0);
}

TEST_F(ParticleFunctions, SharedNamesBehaveAlike)
{
    // Two types get the same values through the two names of each function, so a difference
    // between them can come only from the name that was used.
    int32_t a = int32_t(Real("part_type_create")), b = int32_t(Real("part_type_create"));
    Call("part_type_color", {a, 0x0000FF, 0x00FF00, 0xFF0000});
    Call("part_type_color3", {b, 0x0000FF, 0x00FF00, 0xFF0000});
    Call("part_type_alpha", {a, 1, 0.5, 0.25});
    Call("part_type_alpha3", {b, 1, 0.5, 0.25});
    const CParticleType *x = ParticleType_Get(a), *y = ParticleType_Get(b);
    // The mode is pinned to 2 on one type and then compared with the other; comparing the two
    // alone would also pass if neither call had set it.
    EXPECT_EQ(x->colourMode, 2);
    EXPECT_EQ(x->colourMode, y->colourMode);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x->colourPar[i], y->colourPar[i]);
    // 0.25 is exact in single precision, so plain equality is enough.
    EXPECT_EQ(x->alpha3, 0.25f);
    EXPECT_EQ(x->alpha2, y->alpha2);
}

TEST_F(ParticleFunctions, GameCodeRunsASystemWithAnEmitter)
{
    // 10 particles created directly and 4 from the burst make 14. A life of 5 steps outlasts the
    // single update, so the result is 14 * 100 + 1 = 1401, where the final 1 says that the emitter
    // exists.
    EXPECT_EQ(Run("var s, t, e; s = part_system_create(); t = part_type_create();"
                  "part_type_life(t, 5, 5); part_particles_create(s, 1, 2, t, 10);"
                  "e = part_emitter_create(s); part_emitter_region(s, e, 0, 10, 0, 10, 3, 0);"
                  "part_emitter_burst(s, e, t, 4); part_system_update(s);"
                  "return part_particles_count(s) * 100 + part_emitter_exists(s, e);"),
              "1401");
    EXPECT_EQ(Run("effect_create_above(6, 10, 10, 1, 16777215); return 1;"), "1");
    // The effect adds its particle to the system drawn above, which is looked up here without a
    // handle from game code; effect_clear has to empty that same system.
    EXPECT_EQ(Particles_Count(Effect_AboveSystem()), 1);
    EXPECT_EQ(Run("effect_clear(); return 1;"), "1");
    EXPECT_EQ(Particles_Count(Effect_AboveSystem()), 0);
}
} // namespace
