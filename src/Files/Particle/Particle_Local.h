// Internals of the particle module shared by its files.
#pragma once

#include "Files/Particle/Particle.h"

// The module's tables: slots are handles; a destroyed slot is reused by the next create.
struct ParticleState
{
    std::vector<CParticleType> types;
    std::vector<CParticleSystem> systems;
};
extern ParticleState g_Particle;

// The type a particle reads: its record, or a cleared one for an index out of range.
const CParticleType& Particle_TypeOf(int32_t index);
// Sets up one particle of a type at a point, drawing randoms in the fixed order.
void Particle_Setup(CParticle* p, const CParticleType& t, int32_t type, float x, float y);
// True when (x, y) inside the region passes the shape test of destroyers and changers.
bool Particle_InShape(float x, float y, float xmin, float xmax, float ymin, float ymax, int32_t shape);
