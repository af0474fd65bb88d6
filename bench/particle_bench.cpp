// One step of a system holding 100,000 live particles: the per-frame cost of
// the simulation (goal: under 8 ms on one core).
#include "Files/Base/Base_Random.h"
#include "Files/Particle/Particle.h"

#include <benchmark/benchmark.h>

namespace
{
// Particles that never die, so every step works on the full count.
int32_t MakeSystem(bool gravity, bool parts)
{
    Particle_Reset();
    CRT_Srand(1);
    int32_t t = ParticleType_Create();
    ParticleType_Life(t, 1000000000, 1000000000);
    ParticleType_Speed(t, 1, 3, 0, 0.5f);
    ParticleType_Direction(t, 0, 360, 1, 5);
    ParticleType_Color2(t, 0xFF0000, 0x0000FF);
    ParticleType_Alpha3(t, 1, 0.5f, 0);
    if (gravity) ParticleType_Gravity(t, 0.05f, 270);
    int32_t s = ParticleSystem_Create();
    if (parts)
    {
        int32_t a = ParticleAttractor_Create(s);
        ParticleAttractor_Position(s, a, 500, 500);
        ParticleAttractor_Force(s, a, 0.5f, 300, 1, true);
        ParticleDeflector_Region(s, ParticleDeflector_Create(s), 0, 50, 0, 1000);
        ParticleDestroyer_Region(s, ParticleDestroyer_Create(s), 2000, 2100, 2000, 2100, 1);
    }
    int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_Region(s, e, 0, 1000, 0, 1000, 0, 0);
    ParticleEmitter_Burst(s, e, t, 100000);
    return s;
}

void StepPlain(benchmark::State& state)
{
    int32_t s = MakeSystem(false, false);
    for (auto _ : state) ParticleSystem_Update(s);
    state.counters["particles"] = Particles_Count(s);
}
BENCHMARK(StepPlain)->Unit(benchmark::kMillisecond);

void StepGravityAndParts(benchmark::State& state)
{
    int32_t s = MakeSystem(true, true);
    for (auto _ : state) ParticleSystem_Update(s);
    state.counters["particles"] = Particles_Count(s);
}
BENCHMARK(StepGravityAndParts)->Unit(benchmark::kMillisecond);
} // namespace
