// One step of a system holding 100,000 live particles: the per-frame cost of
// the simulation (goal: under 8 ms on one core); and a frame that steps them
// and draws them as shapes into the batcher of the null device (the cost of
// building the vertices, without a rasteriser).
#include "Files/Base/Base_Random.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Particle/Particle.h"
#include "Host/D3D/HostD3D.h"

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
void StepAndDraw(benchmark::State& state)
{
    Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                              { return D3D::CreateRecordingDevice(pp, false); });
    Graphics_GameWidth = 640;
    Graphics_GameHeight = 480;
    if (!Graphics::CreateDevice(nullptr, 640, 480, 0))
    {
        state.SkipWithError("no device");
        return;
    }
    uint32_t size = 0;
    const uint8_t* images = BuiltinImages_Table(&size);
    BuiltinImages_Set(images, size);
    Particle_InitTextures();
    int32_t s = MakeSystem(false, false);
    ParticleType_Shape(0, 1);
    ParticleType_Orientation(0, 0, 360, 2, 0, false);
    D3D::Device* dev = Graphics_GetDevice();
    int64_t draws0 = dev->stats.drawCalls, frames = 0;
    for (auto _ : state)
    {
        ParticleSystem_Update(s);
        ParticleSystem_Draw(s);
        Batch_Flush();
        ++frames;
    }
    state.counters["particles"] = Particles_Count(s);
    state.counters["draws/frame"] = double(dev->stats.drawCalls - draws0) / double(frames ? frames : 1);
    Particle_Shutdown();
    Graphics::Shutdown();
    Graphics_SetDeviceFactory(nullptr);
}
BENCHMARK(StepAndDraw)->Unit(benchmark::kMillisecond);
} // namespace
