// Internals of the particle module shared by its files.
#pragma once

#include "Files/Particle/Particle.h"

struct Texture;

// The ready-made effects: their two systems and the types they configure.
struct EffectState
{
    int32_t below = -1, above = -1; // system indexes; -1 until the first effect
    bool typesMade = false;
    int32_t explosion[6] = {}; // first and second type per size
    int32_t ring[3] = {}, ellipse[3] = {}, firework[3] = {}, smoke[3] = {}, smokeUp[3] = {};
    int32_t star[3] = {}, spark[3] = {}, flare[3] = {}, cloud[3] = {};
    int32_t rain = 0, snow = 0;
};

// The module's tables: slots are handles; a destroyed slot is reused by the next create.
struct ParticleState
{
    std::vector<CParticleType> types;
    std::vector<CParticleSystem> systems;
    ParticleHooks hooks;
    Texture* shapes[PARTICLE_SHAPE_COUNT] = {}; // made at start-up, owned until shutdown
    EffectState effects;
};
extern ParticleState g_Particle;

// The type a particle reads: its record, or a cleared one for an index out of range.
const CParticleType& Particle_TypeOf(int32_t index);
// Sets up one particle of a type at a point, drawing randoms in the fixed order.
void Particle_Setup(CParticle* p, const CParticleType& t, int32_t type, float x, float y);
// True when (x, y) inside the region passes the shape test of destroyers and changers.
bool Particle_InShape(float x, float y, float xmin, float xmax, float ymin, float ymax, int32_t shape);
// Colour_Merge's result by integer rounding, for components 0..255 and t in [0, 2].
int32_t Particle_MergeColour(int32_t a, int32_t b, float t);
// Particle_Wiggle for a fixed seed weight and period, which the step and the
// drawing use: the same wave, its P values computed once.
template <int32_t K, int32_t P> inline float Particle_WiggleOf(int32_t age, int32_t seed)
{
    struct Wave
    {
        float v[P] = {};
        constexpr Wave()
        {
            for (int32_t r = 0; r < P; ++r)
            {
                float x = static_cast<float>(r) * 4.0f / static_cast<float>(P);
                v[r] = x <= 2 ? x - 1 : 3 - x;
            }
        }
    };
    static constexpr Wave wave{};
    int64_t r = (static_cast<int64_t>(age) + int64_t{K} * seed) % P;
    if (r < 0) r += P;
    return wave.v[r];
}
