// Particles live here: creation, emission and one step of a system. Random
// draws happen in a fixed order so that a seeded game replays the same particles.
#include "Files/Base/Base.h"
#include "Files/Base/Base_Colour.h"
#include "Files/Particle/Particle_Local.h"

#include <cmath>

namespace
{
constexpr double DegToRad = 3.14159265358979323846 / 180.0;

// min + fraction x (max - min), drawing the fraction only for a proper range.
float Range(float min, float max)
{
    float d = max - min;
    return d > 0 ? min + Random_Fraction() * d : min;
}

// A component drawn from [min, max] and cut to an integer.
int32_t RangeInt(int32_t min, int32_t max)
{
    return static_cast<int32_t>(Range(static_cast<float>(min), static_cast<float>(max)));
}

inline int32_t MergeColour(int32_t a, int32_t b, float t)
{
    // Colour_Merge's arithmetic; its rounding to the low byte (nearest, ties
    // to even, modulo 256) is one integer conversion for the finite values here.
    const double u = 1.0f - t, w = t;
    auto mix = [&](int32_t ca, int32_t cb)
    {
        double v = double(ca) * u + double(cb) * w;
        return std::isfinite(v) ? static_cast<int32_t>(std::lrint(v) & 0xFF) : 0;
    };
    return mix(a & 0xFF, b & 0xFF) | mix((a >> 8) & 0xFF, (b >> 8) & 0xFF) << 8 |
           mix((a >> 16) & 0xFF, (b >> 16) & 0xFF) << 16;
}

void ComputeColour(CParticle& p, const CParticleType& t)
{
    const int32_t* c = t.colourPar;
    if (p.age <= 0 || p.life <= 0)
    {
        switch (t.colourMode)
        {
            case 0:
            case 1:
            case 2:
                p.colour = c[0];
                break;
            case 3:
            {
                int32_t r = RangeInt(c[0], c[1]);
                int32_t g = RangeInt(c[2], c[3]);
                int32_t b = RangeInt(c[4], c[5]);
                p.colour = (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
                break;
            }
            case 4:
            {
                uint8_t hsv[3];
                hsv[0] = static_cast<uint8_t>(RangeInt(c[0], c[1]));
                hsv[1] = static_cast<uint8_t>(RangeInt(c[2], c[3]));
                hsv[2] = static_cast<uint8_t>(RangeInt(c[4], c[5]));
                p.colour = Colour_FromHSV(hsv);
                break;
            }
            case 5:
                p.colour = Colour_Merge(c[0], c[1], Random_Fraction());
                break;
            default:
                break;
        }
        return;
    }
    if (t.colourMode == 1)
    {
        float f = static_cast<float>(p.age) / static_cast<float>(p.life);
        p.colour = MergeColour(c[0], c[1], f > 1 ? 1 : f);
    }
    else if (t.colourMode == 2)
    {
        float f = 2.0f * static_cast<float>(p.age) / static_cast<float>(p.life);
        if (f < 1)
            p.colour = MergeColour(c[0], c[1], f);
        else if (f <= 2)
            p.colour = MergeColour(c[1], c[2], f - 1);
        else
            p.colour = c[2];
    }
}

// Appends a fresh slot at the end of the list, or null when the system is full.
CParticle* Append(CParticleSystem& s)
{
    if (s.count >= PARTICLE_SYSTEM_MAX) return nullptr;
    if (s.count >= static_cast<int32_t>(s.particles.size()))
        s.particles.resize(static_cast<size_t>(s.count) + 100);
    CParticle& p = s.particles[static_cast<size_t>(s.count++)];
    p = CParticle{};
    return &p;
}

// Creates number particles of an existing type; returns the index of the first.
int32_t CreateIn(CParticleSystem& s, float x, float y, int32_t type, int32_t number)
{
    int32_t first = s.count;
    const CParticleType* t = ParticleType_Get(type);
    if (!t || number < 1) return first;
    for (int32_t i = 0; i < number; ++i)
    {
        CParticle* p = Append(s);
        if (!p) break;
        Particle_Setup(p, *t, type, x, y);
    }
    return first;
}

// Draws the chance 1 in -number of a negative spawn count; the most negative
// count has no positive twin in 32 bits, so it takes the largest.
bool NegativeCountHits(int32_t number)
{
    const int32_t n = number == INT32_MIN ? INT32_MAX : -number;
    return Random_Int(n) == 0;
}

// A spawn count: n particles, or for -n one with chance 1 in n.
void Spawn(CParticleSystem& s, float x, float y, int32_t type, int32_t number)
{
    if (number > 0)
        CreateIn(s, x, y, type, number);
    else if (number < 0 && NegativeCountHits(number))
        CreateIn(s, x, y, type, 1);
}

// Drops the dead particles, keeping the living in order; none before `from` is dead.
void Compact(CParticleSystem& s, int32_t from = 0)
{
    int32_t n = from;
    while (n < s.count && s.particles[static_cast<size_t>(n)].alive) ++n; // the living prefix stays put
    for (int32_t i = n; i < s.count; ++i)
    {
        if (!s.particles[static_cast<size_t>(i)].alive) continue;
        if (n != i) s.particles[static_cast<size_t>(n)] = s.particles[static_cast<size_t>(i)];
        ++n;
    }
    s.count = n;
}

bool Proper(float xmin, float xmax, float ymin, float ymax)
{
    return xmin < xmax && ymin < ymax;
}

bool Inside(const CParticle& p, float xmin, float xmax, float ymin, float ymax)
{
    return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax;
}

// The type of a particle: its record while the index is in range (destroyed
// types keep their reset fields), else a cleared one.
inline const CParticleType& TypeOf(const std::vector<CParticleType>& types, int32_t index)
{
    return static_cast<size_t>(index) < types.size() ? types[static_cast<size_t>(index)]
                                                     : Particle_TypeOf(index);
}

// One step older; a particle that reaches its life dies and leaves its death
// spawns, one still alive leaves its step spawns. The list may grow (and move).
// True while the particle lives.
bool AgeOne(CParticleSystem& s, int32_t i, const CParticleType& t)
{
    CParticle& p = s.particles[static_cast<size_t>(i)];
    p.age += 1;
    float x = p.x, y = p.y;
    if (p.age >= p.life)
    {
        p.alive = false;
        if (t.deathNumber != 0) Spawn(s, x, y, t.deathType, t.deathNumber);
        return false;
    }
    if (t.stepNumber != 0) Spawn(s, x, y, t.stepType, t.stepNumber);
    return true;
}

// The gravity vector of the last direction seen: types share few directions,
// and the same direction gives the same cosine and sine.
struct GravityCache
{
    float dir = 270;
    double cos = std::cos(270 * DegToRad), sin = std::sin(270 * DegToRad);
    void For(float d)
    {
        if (d == dir) return;
        dir = d;
        cos = std::cos(d * DegToRad);
        sin = std::sin(d * DegToRad);
    }
};

void MoveOne(CParticle& p, const CParticleType& t, const std::vector<CParticleAttractor>& attractors,
             GravityCache& gravity)
{
    p.xprev = p.x;
    p.yprev = p.y;
    p.speed += t.speedIncr;
    if (p.speed < 0) p.speed = 0;
    p.direction += t.dirIncr;
    p.angle += t.angIncr;
    double sx = 0, sy = 0;
    if (t.gravAmount != 0 || !attractors.empty())
    {
        double d = p.direction * DegToRad;
        double vx = p.speed * std::cos(d), vy = -p.speed * std::sin(d);
        gravity.For(t.gravDir);
        vx += t.gravAmount * gravity.cos;
        vy += -t.gravAmount * gravity.sin;
        for (const CParticleAttractor& a : attractors)
        {
            if (!a.exists || a.distance == 0 || a.force == 0) continue;
            double dx = a.x - p.x, dy = a.y - p.y;
            double r = std::sqrt(dx * dx + dy * dy);
            if (r == 0 || r > a.distance) continue;
            double f = a.force / r;
            double k = (a.distance - r) / a.distance;
            if (a.kind == 1)
                f *= k;
            else if (a.kind == 2)
                f *= k * k;
            if (a.additive)
            {
                vx += f * dx;
                vy += f * dy;
            }
            else
            {
                sx += f * dx;
                sy += f * dy;
            }
        }
        p.speed = static_cast<float>(std::sqrt(vx * vx + vy * vy));
        // A motion of length 0 keeps its direction.
        if (vx == 0)
        {
            if (vy > 0)
                p.direction = 270;
            else if (vy < 0)
                p.direction = 90;
        }
        else
        {
            double dir = -std::atan2(vy, vx) / DegToRad;
            if (dir < 0) dir += 360;
            if (dir >= 360) dir -= 360;
            p.direction = static_cast<float>(dir);
        }
    }
    double dir = p.direction;
    double spd = p.speed;
    if (t.dirWiggle != 0) dir += t.dirWiggle * Particle_WiggleOf<3, 24>(p.age, p.seed);
    if (t.speedWiggle != 0) spd += t.speedWiggle * Particle_WiggleOf<4, 20>(p.age, p.seed);
    // Single precision is plenty for one step of motion and twice as fast.
    float rad = static_cast<float>(dir * DegToRad);
    p.x = static_cast<float>(p.x + std::cos(rad) * spd + sx);
    p.y = static_cast<float>(p.y - std::sin(rad) * spd + sy);
}

// Size, colour and alpha over the life.
void LooksOne(CParticle& p, const CParticleType& t)
{
    p.size += t.sizeIncr;
    if (p.size < 0) p.size = 0;
    ComputeColour(p, t);
    float f = p.life >= 1 ? 2.0f * static_cast<float>(p.age) / static_cast<float>(p.life) : 1.0f;
    p.alpha = f < 1 ? (1 - f) * t.alpha1 + f * t.alpha2 : (2 - f) * t.alpha2 + (f - 1) * t.alpha3;
}

// Ageing, spawning and moving in one pass over the list as it grows (new
// particles are aged and moved in the pass that made them), then the dead are
// dropped. Motion draws no random numbers, so interleaving it with the spawns
// replays the same particles as ageing everything first. With `looks` the
// size, colour and alpha are brought up to date in the same pass: after ageing
// every living particle has an age from 1 below its life, so that draws none either.
void AgeAndMove(CParticleSystem& s, bool looks)
{
    const std::vector<CParticleType>& types = g_Particle.types;
    int32_t firstDead = -1;
    GravityCache gravity;
    for (int32_t i = 0; i < s.count; ++i)
    {
        const CParticleType& t = TypeOf(types, s.particles[static_cast<size_t>(i)].type);
        if (!AgeOne(s, i, t))
        {
            if (firstDead < 0) firstDead = i;
            continue;
        }
        CParticle& p = s.particles[static_cast<size_t>(i)];
        MoveOne(p, t, s.attractors, gravity);
        if (looks) LooksOne(p, t);
    }
    if (firstDead >= 0) Compact(s, firstDead);
}

void Deflect(CParticleSystem& s)
{
    for (const CParticleDeflector& d : s.deflectors)
    {
        if (!d.exists || !Proper(d.xmin, d.xmax, d.ymin, d.ymax)) continue;
        for (int32_t i = 0; i < s.count; ++i)
        {
            CParticle& p = s.particles[static_cast<size_t>(i)];
            if (!Inside(p, d.xmin, d.xmax, d.ymin, d.ymax)) continue;
            if (d.kind == 1)
            {
                p.direction = 180 - p.direction;
                if (p.direction < 0) p.direction += 360;
                p.x = p.xprev - (p.x - p.xprev);
            }
            else
            {
                p.direction = 360 - p.direction;
                p.y = p.yprev - (p.y - p.yprev);
            }
            p.speed -= d.friction;
            if (p.speed < 0) p.speed = 0;
        }
    }
}

void Change(CParticleSystem& s)
{
    for (const CParticleChanger& c : s.changers)
    {
        if (!c.exists || !Proper(c.xmin, c.xmax, c.ymin, c.ymax)) continue;
        for (int32_t i = 0; i < s.count; ++i)
        {
            CParticle& p = s.particles[static_cast<size_t>(i)];
            if (p.type != c.fromType || !Particle_InShape(p.x, p.y, c.xmin, c.xmax, c.ymin, c.ymax, c.shape))
                continue;
            CParticle n{};
            const CParticleType* to = ParticleType_Get(c.toType);
            if (to) Particle_Setup(&n, *to, c.toType, p.x, p.y);
            p.type = to ? c.toType : 0;
            if (c.kind == 0)
            {
                n.type = p.type;
                p = n;
            }
            else if (c.kind == 1)
            {
                p.angle = n.angle;
                p.colour = n.colour;
                p.alpha = n.alpha;
                p.size = n.size;
                p.subimage = n.subimage;
            }
            else
            {
                p.speed = n.speed;
                p.direction = n.direction;
            }
        }
    }
}

void Destroy(CParticleSystem& s)
{
    for (const CParticleDestroyer& d : s.destroyers)
    {
        if (!d.exists || !Proper(d.xmin, d.xmax, d.ymin, d.ymax)) continue;
        for (int32_t i = 0; i < s.count; ++i)
        {
            CParticle& p = s.particles[static_cast<size_t>(i)];
            if (Particle_InShape(p.x, p.y, d.xmin, d.xmax, d.ymin, d.ymax, d.shape)) p.alive = false;
        }
    }
    Compact(s);
}

void Looks(CParticleSystem& s)
{
    const std::vector<CParticleType>& types = g_Particle.types;
    for (int32_t i = 0; i < s.count; ++i)
    {
        CParticle& p = s.particles[static_cast<size_t>(i)];
        LooksOne(p, TypeOf(types, p.type));
    }
}
} // namespace

float Particle_Wiggle(int32_t age, int32_t seed, int32_t k, int32_t p)
{
    int64_t r = (static_cast<int64_t>(age) + static_cast<int64_t>(k) * seed) % p;
    if (r < 0) r += p;
    float v = static_cast<float>(r) * 4.0f / static_cast<float>(p);
    return v <= 2 ? v - 1 : 3 - v;
}

int32_t Particle_MergeColour(int32_t a, int32_t b, float t)
{
    return MergeColour(a, b, t);
}

bool Particle_InShape(float x, float y, float xmin, float xmax, float ymin, float ymax, int32_t shape)
{
    if (x < xmin || x > xmax || y < ymin || y > ymax) return false;
    float nx = (x - (xmin + xmax) / 2) * 2 / (xmax - xmin);
    float ny = (y - (ymin + ymax) / 2) * 2 / (ymax - ymin);
    switch (shape)
    {
        case 0:
            return true;
        case 1:
            return nx * nx + ny * ny <= 1;
        case 2:
            return std::fabs(nx) + std::fabs(ny) <= 1;
        default:
            return false;
    }
}

float Particle_RandomDistributed(float a, float b, int32_t distribution)
{
    float d = b - a;
    if (d <= 0) return a;
    if (distribution == 1 || distribution == 2)
    {
        float x;
        do x = (Random_Fraction() - 0.5f) * 6;
        while (!(std::exp(-x * x / 2) > Random_Fraction()));
        if (distribution == 1) return a + (x + 3) / 6 * d;
        if (x < 0) x += 6;
        return a + x / 6 * d;
    }
    return a + Random_Fraction() * d;
}

void Particle_Setup(CParticle* p, const CParticleType& t, int32_t type, float x, float y)
{
    p->alive = true;
    p->type = type;
    p->x = p->xprev = x;
    p->y = p->yprev = y;
    p->speed = Range(t.speedMin, t.speedMax);
    p->direction = Range(t.dirMin, t.dirMax);
    p->angle = Range(t.angMin, t.angMax);
    p->life = static_cast<int32_t>(Range(static_cast<float>(t.lifeMin), static_cast<float>(t.lifeMax)));
    p->age = 0;
    ComputeColour(*p, t);
    p->alpha = t.alpha1;
    p->size = Range(t.sizeMin, t.sizeMax);
    p->subimage = t.random ? Random_Int(10000) : 0;
    p->seed = Random_Int(100000);
}

void Particles_Create(int32_t ps, float x, float y, int32_t type, int32_t number)
{
    if (CParticleSystem* s = ParticleSystem_Get(ps)) CreateIn(*s, x, y, type, number);
}

void Particles_CreateColor(int32_t ps, float x, float y, int32_t type, int32_t colour, int32_t number)
{
    CParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return;
    for (int32_t i = CreateIn(*s, x, y, type, number); i < s->count; ++i)
        s->particles[static_cast<size_t>(i)].colour = colour;
}

void ParticleEmitter_Burst(int32_t ps, int32_t emitter, int32_t type, int32_t number)
{
    CParticleSystem* s = ParticleSystem_Get(ps);
    if (!s || !ParticleEmitter_Exists(ps, emitter)) return;
    const CParticleEmitter e = s->emitters[static_cast<size_t>(emitter)];
    if (number < 0)
    {
        if (!NegativeCountHits(number)) return;
        number = 1;
    }
    int64_t want = static_cast<int64_t>(s->count) + number;
    if (want > PARTICLE_SYSTEM_MAX) want = PARTICLE_SYSTEM_MAX;
    if (want > static_cast<int64_t>(s->particles.size())) s->particles.resize(static_cast<size_t>(want));
    for (int32_t i = 0; i < number; ++i)
    {
        float fx, fy;
        for (;;)
        {
            fx = Particle_RandomDistributed(0, 1, e.distribution);
            fy = Particle_RandomDistributed(0, 1, e.distribution);
            if (e.distribution == 2 && e.shape != 3)
            {
                if (Random_Fraction() < 0.5f)
                    fx = Random_Fraction();
                else
                    fy = Random_Fraction();
            }
            if (e.shape == 1 && (fx - 0.5f) * (fx - 0.5f) + (fy - 0.5f) * (fy - 0.5f) > 0.25f) continue;
            if (e.shape == 2 && std::fabs(fx - 0.5f) + std::fabs(fy - 0.5f) > 0.5f) continue;
            if (e.shape == 3) fy = fx;
            break;
        }
        CreateIn(*s, e.xmin + (e.xmax - e.xmin) * fx, e.ymin + (e.ymax - e.ymin) * fy, type, 1);
    }
}

void ParticleSystem_Update(int32_t ps)
{
    CParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return;
    bool parts = !s->deflectors.empty() || !s->changers.empty() || !s->destroyers.empty();
    AgeAndMove(*s, !parts);
    if (!s->deflectors.empty()) Deflect(*s);
    if (!s->changers.empty()) Change(*s);
    if (!s->destroyers.empty()) Destroy(*s);
    if (parts) Looks(*s);
    // Emitters are indexed afresh: a burst may not add or remove parts, but stay safe.
    for (size_t i = 0; i < s->emitters.size(); ++i)
    {
        const CParticleEmitter& e = s->emitters[i];
        if (e.exists && e.number != 0) ParticleEmitter_Burst(ps, static_cast<int32_t>(i), e.type, e.number);
    }
}

void ParticleSystem_UpdateAll()
{
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i)
    {
        CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->automaticUpdate) ParticleSystem_Update(i);
    }
}
