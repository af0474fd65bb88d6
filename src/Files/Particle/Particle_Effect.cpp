// The ready-made effects: each kind configures particle types of its own and
// bursts them into one of two systems, drawn below or above everything else.
// Speeds and lifetimes follow the frame rate, so effects look alike at any rate.
#include "Files/Base/Base.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Particle/Particle_Local.h"

#include <cmath>

namespace
{
// The draw code takes the largest depth first and walks down from there, so the system at 100000
// is painted beneath the one at -100000.
constexpr float kBelowDepth = 100000;
constexpr float kAboveDepth = -100000;

// These numbers go into a type's shape field and index g_Particle.shapes, where entry i is made
// from built-in image i + 1, so SHAPE_LINE, 3, shows image 4.
enum : int32_t
{
    SHAPE_LINE = 3,
    SHAPE_STAR = 4,
    SHAPE_RING = 6,
    SHAPE_FLARE = 8,
    SHAPE_SPARK = 9,
    SHAPE_EXPLOSION = 10,
    SHAPE_SNOW = 13,
};

// 0 small, 2 large, anything else medium.
int32_t SizeSlot(int32_t size)
{
    // Sizes such as -1 or 7 give slot 1, so the result is a valid index into the three-entry
    // tables below.
    return size == 0 ? 0 : size == 2 ? 2 : 1;
}

// A lifetime in steps divided by the speed factor, to nearest, ties to even.
int32_t Life(double steps, double k)
{
    // With k = 0.5, 15 steps become 30. With k = 1, 12.5 steps become 12, the even neighbour.
    return static_cast<int32_t>(std::nearbyint(steps / k));
}

// Narrows a double to float after the scaling by k, so the product is rounded to float once.
float F(double v)
{
    return static_cast<float>(v);
}

// Configures two types, then bursts 20 particles of the first in the caller's colour and a single
// one of the second in colour 0.
void Explosion(int32_t ps, float x, float y, int32_t slot, int32_t colour, double k)
{
    // Speeds and increments are per step at k = 1 and get multiplied by k, while lifetimes are
    // divided by it. The start size is not scaled.
    struct Row
    {
        double size, aIncr, speed, speedIncr, lifeMin, lifeMax, bIncr, bLife;
    };
    // Rows follow the slot order small, medium, large. In the small row k = 0.5 turns the growth
    // 0.05 into 0.025 and the 10 steps into 20, so the total growth stays 0.5.
    static const Row rows[3] = {{0.1, 0.05, 2, -0.1, 10, 15, 0.1, 15},
                                {0.3, 0.1, 4, -0.18, 12, 17, 0.2, 17},
                                {0.4, 0.2, 7, -0.2, 15, 20, 0.4, 20}};
    const Row& r = rows[slot];
    const EffectState& e = g_Particle.effects;
    // Types lie in pairs per size: slot 1 uses entries 2 and 3.
    int32_t a = e.explosion[slot * 2], b = e.explosion[slot * 2 + 1];
    ParticleType_Shape(a, SHAPE_EXPLOSION);
    ParticleType_Size(a, F(r.size), F(r.size), F(r.aIncr * k), 0);
    ParticleType_Orientation(a, 0, 360, 0, 0, false);
    ParticleType_Direction(a, 0, 360, 0, 0);
    ParticleType_Speed(a, F(r.speed * k), F(r.speed * k), F(r.speedIncr * k), 0);
    ParticleType_Alpha2(a, 0.6f, 0);
    ParticleType_Life(a, Life(r.lifeMin, k), Life(r.lifeMax, k));
    ParticleType_Shape(b, SHAPE_EXPLOSION);
    ParticleType_Size(b, F(r.size), F(r.size), F(r.bIncr * k), 0);
    ParticleType_Orientation(b, 0, 360, 0, 0, false);
    ParticleType_Alpha2(b, 0.8f, 0);
    ParticleType_Life(b, Life(r.bLife, k), Life(r.bLife, k));
    Particles_CreateColor(ps, x, y, a, colour, 20);
    // The second type is given no speed above, so it keeps the zero speed from ResetType.
    Particles_CreateColor(ps, x, y, b, 0, 1);
}

// Ring and ellipse: one growing ring; the ellipse is squashed and grows faster.
void Ring(int32_t ps, float x, float y, int32_t slot, int32_t colour, double k, bool ellipse)
{
    static const double ringIncr[3] = {0.15, 0.25, 0.4}, ellipseIncr[3] = {0.2, 0.35, 0.6};
    static const double lifeMin[3] = {10, 13, 18}, lifeMax[3] = {12, 15, 20};
    int32_t t = ellipse ? g_Particle.effects.ellipse[slot] : g_Particle.effects.ring[slot];
    ParticleType_Shape(t, SHAPE_RING);
    ParticleType_Alpha2(t, 1, 0);
    // The size starts at 0, so the growth per step alone makes the ring visible.
    ParticleType_Size(t, 0, 0, F((ellipse ? ellipseIncr : ringIncr)[slot] * k), 0);
    // Ring types keep the 1 by 1 scale they were created with, so only the ellipse has to set one.
    if (ellipse) ParticleType_Scale(t, 1, 0.5f);
    ParticleType_Life(t, Life(lifeMin[slot], k), Life(lifeMax[slot], k));
    Particles_CreateColor(ps, x, y, t, colour, 1);
}

// All sizes configure the same type, entry 0; the slot picks only speeds, lifetimes, gravity and
// the number of particles.
void Firework(int32_t ps, float x, float y, int32_t slot, int32_t colour, double k)
{
    static const double maxSpeed[3] = {3, 6, 8}, lifeMin[3] = {15, 20, 30}, lifeMax[3] = {25, 30, 40};
    static const double gravity[3] = {0.1, 0.15, 0.17};
    static const int32_t count[3] = {75, 150, 250};
    int32_t t = g_Particle.effects.firework[0];
    ParticleType_Shape(t, SHAPE_FLARE);
    ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
    ParticleType_Speed(t, F(0.5 * k), F(maxSpeed[slot] * k), 0, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    ParticleType_Alpha2(t, 1, 0.4f);
    ParticleType_Life(t, Life(lifeMin[slot], k), Life(lifeMax[slot], k));
    // Directions are in degrees with 270 pointing down, so the sparks fall back.
    ParticleType_Gravity(t, F(gravity[slot] * k), 270);
    Particles_CreateColor(ps, x, y, t, colour, count[slot]);
}

// Smoke, rising or not: a few puffs at whole-pixel offsets around the point.
void Smoke(int32_t ps, float x, float y, int32_t slot, int32_t colour, double k, bool rising)
{
    static const float sizeMin[3] = {0.2f, 0.4f, 0.4f}, sizeMax[3] = {0.4f, 0.7f, 1};
    static const double life[3] = {25, 30, 50}, speedMin[3] = {3, 5, 6}, speedMax[3] = {4, 6, 7};
    static const int32_t count[3] = {6, 11, 16}, spread[3] = {10, 30, 60};
    int32_t t = rising ? g_Particle.effects.smokeUp[slot] : g_Particle.effects.smoke[slot];
    ParticleType_Shape(t, SHAPE_EXPLOSION);
    ParticleType_Alpha2(t, 0.4f, 0);
    // The negative increment makes each puff shrink while its alpha fades from 0.4 to 0.
    ParticleType_Size(t, sizeMin[slot], sizeMax[slot], F(-0.01 * k), 0);
    ParticleType_Life(t, Life(life[slot], k), Life(life[slot], k));
    if (rising)
    {
        // 90 degrees is straight up. Plain smoke skips this block and keeps the zero speed of a
        // fresh type.
        ParticleType_Direction(t, 90, 90, 0, 0);
        ParticleType_Speed(t, F(speedMin[slot] * k), F(speedMax[slot] * k), 0, 0);
    }
    // The draw over n is shifted by half of n to centre the puffs on the point: for n = 10 the
    // shift is -5.
    int32_t n = spread[slot];
    for (int32_t i = 0; i < count[slot]; ++i)
    {
        // The y offset is drawn first.
        int32_t dy = -n / 2 + Random_Int(n);
        // Separate statements fix the order of the two draws; as arguments of one call their order
        // would be left open by C++.
        int32_t dx = -n / 2 + Random_Int(n);
        Particles_CreateColor(ps, x + static_cast<float>(dx), y + static_cast<float>(dy), t, colour, 1);
    }
}

// Star, spark and flare: one shrinking, turned shape.
void Shrinking(int32_t ps, float x, float y, int32_t slot, int32_t colour, double k, int32_t kind)
{
    static const float sizeMin[3] = {0.4f, 0.75f, 1.2f};
    // Increment and life are matched to the start size so that the shape ends at nothing: 0.4 -
    // 0.02 * 20, 0.75 - 0.03 * 25 and 1.2 - 0.04 * 30 are all 0. Change one of them and the shape
    // vanishes early or pops out at the end.
    static const double incr[3] = {-0.02, -0.03, -0.04}, life[3] = {20, 25, 30};
    const EffectState& e = g_Particle.effects;
    // Any kind other than star or spark is treated as a flare, here and in the choice of shape.
    int32_t t = kind == EFFECT_STAR ? e.star[slot] : kind == EFFECT_SPARK ? e.spark[slot] : e.flare[slot];
    int32_t shape = kind == EFFECT_STAR ? SHAPE_STAR : kind == EFFECT_SPARK ? SHAPE_SPARK : SHAPE_FLARE;
    // The small star's range is 0.4 to 0.3, which gives 0.4.
    float sizeMax = kind == EFFECT_STAR && slot == 0 ? 0.3f : sizeMin[slot];
    ParticleType_Shape(t, shape);
    ParticleType_Size(t, sizeMin[slot], sizeMax, F(incr[slot] * k), 0);
    ParticleType_Orientation(t, 0, 360, 0, 0, false);
    ParticleType_Life(t, Life(life[slot], k), Life(life[slot], k));
    Particles_CreateColor(ps, x, y, t, colour, 1);
}

// One large flat puff with no speed of its own. DrawShape takes 32 * scale * size as half extents,
// so size 2 covers 128 by 64 pixels.
void Cloud(int32_t ps, float x, float y, int32_t slot, int32_t colour, double k)
{
    static const float size[3] = {2, 4, 8};
    int32_t t = g_Particle.effects.cloud[slot];
    ParticleType_Shape(t, SHAPE_EXPLOSION);
    ParticleType_Size(t, size[slot], size[slot], 0, 0);
    ParticleType_Scale(t, 1, 0.5f);
    // Fades in from nothing to 0.3 and out again, so the cloud neither pops up nor cuts off.
    ParticleType_Alpha3(t, 0, 0.3f, 0);
    ParticleType_Life(t, Life(100, k), Life(100, k));
    Particles_CreateColor(ps, x, y, t, colour, 1);
}

// Rain and snow fall over the whole running room, starting above it.
void Weather(int32_t ps, int32_t slot, int32_t colour, double k, bool snow)
{
    int32_t w = 0, h = 0, speed = 0;
    const ParticleHooks& hooks = g_Particle.hooks;
    // Without a room hook, or when it reports failure, there is no width or height to cover, so
    // nothing is made.
    if (!hooks.room || !hooks.room(&w, &h, &speed)) return;
    static const int32_t rainCount[3] = {2, 5, 9}, snowCount[3] = {1, 3, 7};
    int32_t t = snow ? g_Particle.effects.snow : g_Particle.effects.rain;
    if (snow)
    {
        ParticleType_Shape(t, SHAPE_SNOW);
        ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
        ParticleType_Alpha1(t, 0.6f);
        ParticleType_Orientation(t, 0, 360, 0, 0, false);
        ParticleType_Speed(t, F(2.5 * k), F(3 * k), 0, 0);
        ParticleType_Direction(t, 240, 300, 0, 20);
        // The life follows the room height so flakes can cross it: h = 480 gives 240 steps at k =
        // 1, a path of 600 to 720 pixels at speeds 2.5 to 3.
        ParticleType_Life(t, Life(h * 0.5, k), Life(h * 0.5, k));
    }
    else
    {
        ParticleType_Shape(t, SHAPE_LINE);
        ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
        // Relative orientation adds the direction at drawing time, so the line lies along its
        // fall.
        ParticleType_Orientation(t, 0, 0, 0, 0, true);
        ParticleType_Speed(t, F(7 * k), F(7 * k), 0, 0);
        ParticleType_Direction(t, 260, 260, 0, 0);
        ParticleType_Alpha1(t, 0.4f);
        // For h = 480 this is 96 steps at k = 1, and at speed 7 a path of 672 pixels.
        ParticleType_Life(t, Life(h * 0.2, k), Life(h * 0.2, k));
    }
    int32_t n = snow ? snowCount[slot] : rainCount[slot];
    for (int32_t i = 0; i < n; ++i)
    {
        // The integer draw comes first.
        float py = static_cast<float>(Random_Int(20) - 30);
        // The start range is 1.2 room widths. With w = 640 a fraction of 0.5 gives 384 for rain
        // and 324 for snow. Rain heads slightly left of down, so drops starting past the right
        // edge can still drift in.
        float px = Random_Fraction() * 1.2f * static_cast<float>(w) - (snow ? 60.0f : 0.0f);
        Particles_CreateColor(ps, px, py, t, colour, 1);
    }
}

// A system made for effects when the index names none.
void EnsureSystem(int32_t& index, float depth)
{
    // Both the initial -1 and the index of a destroyed system fail this test.
    if (ParticleSystem_Exists(index)) return;
    index = ParticleSystem_Create();
    // A new system has depth 0, so the depth must be set after each creation.
    ParticleSystem_Depth(index, depth);
}

// n must not exceed the length of the array behind types.
void CreateN(int32_t* types, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) types[i] = ParticleType_Create();
}
} // namespace

// Gives the factor k, 1 at 30 steps per second or less. Room speed 60 with 60 frames measured
// gives 30 / 60 = 0.5.
double Effect_SpeedFactor()
{
    int32_t w = 0, h = 0, speed = 0;
    const ParticleHooks& hooks = g_Particle.hooks;
    if (!hooks.room || !hooks.room(&w, &h, &speed)) return 1;
    // A missing fps hook counts as 0 and so ends in the factor 1 below.
    int32_t fps = hooks.fps ? hooks.fps() : 0;
    if (speed <= 30 || fps <= 30) return 1;
    // The room speed counts unless the measured rate lags well behind it. For 60 against 40 the
    // ratio is 1.5, so 40 is used and k is 0.75. The cast matters: integer division would give 1
    // and pick 60.
    double s = static_cast<double>(speed) / fps < 1.2 ? speed : fps;
    return 30.0 / s;
}

// Makes a new set on every call, so Effect_Init calls it only while typesMade is false.
void Effect_CreateTypes()
{
    EffectState& e = g_Particle.effects;
    e.typesMade = true;
    CreateN(e.explosion, 6);
    CreateN(e.ring, 3);
    CreateN(e.ellipse, 3);
    CreateN(e.firework, 3);
    CreateN(e.smoke, 3);
    CreateN(e.smokeUp, 3);
    CreateN(e.star, 3);
    CreateN(e.spark, 3);
    CreateN(e.flare, 3);
    CreateN(e.cloud, 3);
    e.rain = ParticleType_Create();
    e.snow = ParticleType_Create();
}

// Can be called repeatedly: each system is checked and remade if it is gone, while the types are
// made once until Particle_Reset clears the record.
void Effect_Init()
{
    EffectState& e = g_Particle.effects;
    EnsureSystem(e.below, kBelowDepth);
    EnsureSystem(e.above, kAboveDepth);
    if (!e.typesMade) Effect_CreateTypes();
}

// Prepares systems and types, then lets the kind's function configure its types and create the
// particles at once.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour)
{
    Effect_Init();
    int32_t ps = below ? g_Particle.effects.below : g_Particle.effects.above;
    int32_t slot = SizeSlot(size);
    // Worked out anew for each effect, so a changed frame rate applies from the next one on.
    double k = Effect_SpeedFactor();
    switch (kind)
    {
        case EFFECT_EXPLOSION:
            Explosion(ps, x, y, slot, colour, k);
            break;
        case EFFECT_RING:
        case EFFECT_ELLIPSE:
            Ring(ps, x, y, slot, colour, k, kind == EFFECT_ELLIPSE);
            break;
        case EFFECT_FIREWORK:
            Firework(ps, x, y, slot, colour, k);
            break;
        case EFFECT_SMOKE:
        case EFFECT_SMOKEUP:
            Smoke(ps, x, y, slot, colour, k, kind == EFFECT_SMOKEUP);
            break;
        case EFFECT_STAR:
        case EFFECT_SPARK:
        case EFFECT_FLARE:
            Shrinking(ps, x, y, slot, colour, k, kind);
            break;
        case EFFECT_CLOUD:
            Cloud(ps, x, y, slot, colour, k);
            break;
        case EFFECT_RAIN:
        case EFFECT_SNOW:
            // Weather covers the whole room, so x and y are not used.
            Weather(ps, slot, colour, k, kind == EFFECT_SNOW);
            break;
        // An unknown kind creates no particles, though the systems and types have been made by
        // then.
        default:
            break;
    }
}

// Removes only the particles; systems and types stay for the next effect. Before the first effect
// both indexes are -1 and nothing happens.
void Effect_Clear()
{
    Particles_Clear(g_Particle.effects.below);
    Particles_Clear(g_Particle.effects.above);
}

// Returns -1 until Effect_Init has run, and again after Particle_Reset.
int32_t Effect_BelowSystem()
{
    return g_Particle.effects.below;
}

int32_t Effect_AboveSystem()
{
    return g_Particle.effects.above;
}
