// Particle types and systems: shared descriptions of how particles look, move
// and live, and the systems that hold live particles with their emitters,
// attractors, destroyers, deflectors and changers. Handles given to game code
// are slot indexes; every call checks them and does nothing on a bad one.
// Below the game world: what drawing needs of it arrives through hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Each system holds at most this many particles; creation beyond it is
// dropped, which also bounds a type whose spawns feed themselves in one step.
constexpr int32_t PARTICLE_SYSTEM_MAX = 1000000;
// Built-in shapes 0..13, each drawn from a 64 x 64 texture.
constexpr int32_t PARTICLE_SHAPE_COUNT = 14;

class CParticleType
{
public:
    bool exists;                  // 1 while in use; 0
    int32_t sprite;               // sprite index, -1 for the built-in shape; -1
    bool animate;                 // frames advance with age; 1
    bool stretch;                 // frames spread over the whole life; 0
    bool random;                  // start at a random frame; 0
    int32_t shape;                // built-in shape 0..13; 0
    float sizeMin, sizeMax;       // starting size range; 1, 1
    float sizeIncr;               // added to the size every step; 0
    float sizeWiggle;             // size wiggle amplitude; 0
    float xScale, yScale;         // drawing scale; 1, 1
    int32_t lifeMin, lifeMax;     // lifetime range in steps; 100, 100
    int32_t deathType;            // type spawned where a particle dies; 0
    int32_t deathNumber;          // how many (-n: one with chance 1 in n); 0
    int32_t stepType;             // type spawned from a particle every step; 0
    int32_t stepNumber;           // how many (-n: one with chance 1 in n); 0
    float speedMin, speedMax;     // starting speed range, pixels per step; 0
    float speedIncr;              // per-step change; 0
    float speedWiggle;            // wiggle amplitude; 0
    float dirMin, dirMax;         // starting direction range, degrees; 0
    float dirIncr;                // per-step change; 0
    float dirWiggle;              // wiggle amplitude; 0
    float gravAmount;             // gravity per step; 0
    float gravDir;                // gravity direction, degrees; 270
    float angMin, angMax;         // starting drawing angle range, degrees; 0
    float angIncr;                // per-step change; 0
    float angWiggle;              // wiggle amplitude; 0
    bool angRelative;             // drawing angle added to the direction; 0
    int32_t colourMode;           // 0..5; 0
    int32_t colourPar[6];         // by mode; first three 0xFFFFFF, last three kept by Clear
    float alpha1, alpha2, alpha3; // alpha at start, middle, end; 1, 1, 1
    bool additive;                // additive blending; 0
};

class CParticle
{
public:
    bool alive;         // 1 while alive
    int32_t type;       // type index
    int32_t age;        // steps lived
    int32_t life;       // lifetime in steps
    float x, y;         // room pixels
    float xprev, yprev; // position before the last move
    float speed;        // pixels per step
    float direction;    // degrees
    float angle;        // drawing angle, degrees
    int32_t colour;     // 0x00BBGGRR
    float alpha;        // 0..1
    float size;         // drawing size
    int32_t subimage;   // sprite frame offset
    int32_t seed;       // 0..99999, phase of the wiggles
};

class CParticleEmitter
{
public:
    bool exists;
    int32_t number;               // per step; -n: one with chance 1 in n
    float xmin, xmax, ymin, ymax; // region
    int32_t distribution;         // 0 linear, 1 gaussian, 2 inverse gaussian
    int32_t shape;                // 0 rectangle, 1 ellipse, 2 diamond, 3 line
    int32_t type;                 // type streamed
};

class CParticleAttractor
{
public:
    bool exists;
    float x, y;     // position
    float force;    // pixels per step at full strength
    float distance; // reach in pixels
    int32_t kind;   // 0 constant, 1 linear, 2 quadratic
    bool additive;  // 1: changes speed and direction; 0: displaces only
};

class CParticleDestroyer
{
public:
    bool exists;
    float xmin, xmax, ymin, ymax;
    int32_t shape; // as for emitters
};

class CParticleDeflector
{
public:
    bool exists;
    float xmin, xmax, ymin, ymax;
    int32_t kind;   // 0 vertical, 1 horizontal
    float friction; // speed lost at each deflection
};

class CParticleChanger
{
public:
    bool exists;
    float xmin, xmax, ymin, ymax;
    int32_t shape;
    int32_t fromType, toType;
    int32_t kind; // 0 all, 1 shape, 2 motion
};

class CParticleSystem
{
public:
    bool exists;
    // Live particles in slots 0..count-1, oldest first; the vector's size is the capacity.
    std::vector<CParticle> particles;
    int32_t count;
    std::vector<CParticleEmitter> emitters; // a part's handle is its slot
    std::vector<CParticleAttractor> attractors;
    std::vector<CParticleDestroyer> destroyers;
    std::vector<CParticleDeflector> deflectors;
    std::vector<CParticleChanger> changers;
    bool oldToNew;        // draw oldest first; 1
    float depth;          // drawing depth; 0
    float x, y;           // drawing offset; 0, 0
    bool automaticUpdate; // stepped every frame; 1
    bool automaticDraw;   // drawn by the room; 1
};

// ---- module -----------------------------------------------------------------------
void Particle_Reset(); // frees every type and system
void ParticleType_FreeAll();
void ParticleSystem_FreeAll();
// The record behind a handle, or null when it is out of range or not existing.
CParticleType* ParticleType_Get(int32_t index);
CParticleSystem* ParticleSystem_Get(int32_t index);
int32_t ParticleType_Count();   // slots in the type table
int32_t ParticleSystem_Count(); // slots in the system table

// ---- types ------------------------------------------------------------------------
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t index);
bool ParticleType_Exists(int32_t index);
void ParticleType_Clear(int32_t index);
void ParticleType_Shape(int32_t index, int32_t shape);
void ParticleType_Sprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_Scale(int32_t index, float x, float y);
void ParticleType_Life(int32_t index, int32_t min, int32_t max);
void ParticleType_Step(int32_t index, int32_t number, int32_t type);
void ParticleType_Death(int32_t index, int32_t number, int32_t type);
void ParticleType_Speed(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_Direction(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_Orientation(int32_t index, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_Gravity(int32_t index, float amount, float direction);
void ParticleType_Color1(int32_t index, int32_t colour);
void ParticleType_Color2(int32_t index, int32_t start, int32_t end);
void ParticleType_Color3(int32_t index, int32_t start, int32_t middle, int32_t end);
void ParticleType_ColorRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                           int32_t bmin, int32_t bmax);
void ParticleType_ColorHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                           int32_t vmin, int32_t vmax);
void ParticleType_ColorMix(int32_t index, int32_t colour1, int32_t colour2);
void ParticleType_Alpha1(int32_t index, float alpha);
void ParticleType_Alpha2(int32_t index, float start, float end);
void ParticleType_Alpha3(int32_t index, float start, float middle, float end);
void ParticleType_Blend(int32_t index, bool additive);

// ---- systems ----------------------------------------------------------------------
int32_t ParticleSystem_Create();
void ParticleSystem_Destroy(int32_t index);
bool ParticleSystem_Exists(int32_t index);
void ParticleSystem_Clear(int32_t index);
void ParticleSystem_DrawOrder(int32_t index, bool oldToNew);
void ParticleSystem_Depth(int32_t index, float depth);
void ParticleSystem_Position(int32_t index, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t index, bool flag);
void ParticleSystem_AutomaticDraw(int32_t index, bool flag);
void Particles_Clear(int32_t index);
int32_t Particles_Count(int32_t index);

// ---- parts: create returns the handle or -1 when the system does not exist -------
int32_t ParticleEmitter_Create(int32_t ps);
void ParticleEmitter_Destroy(int32_t ps, int32_t index);
void ParticleEmitter_DestroyAll(int32_t ps);
bool ParticleEmitter_Exists(int32_t ps, int32_t index);
void ParticleEmitter_Clear(int32_t ps, int32_t index);
void ParticleEmitter_Region(int32_t ps, int32_t index, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution);
void ParticleEmitter_Stream(int32_t ps, int32_t index, int32_t type, int32_t number);

int32_t ParticleAttractor_Create(int32_t ps);
void ParticleAttractor_Destroy(int32_t ps, int32_t index);
void ParticleAttractor_DestroyAll(int32_t ps);
bool ParticleAttractor_Exists(int32_t ps, int32_t index);
void ParticleAttractor_Clear(int32_t ps, int32_t index);
void ParticleAttractor_Position(int32_t ps, int32_t index, float x, float y);
void ParticleAttractor_Force(int32_t ps, int32_t index, float force, float distance, int32_t kind,
                             bool additive);

int32_t ParticleDestroyer_Create(int32_t ps);
void ParticleDestroyer_Destroy(int32_t ps, int32_t index);
void ParticleDestroyer_DestroyAll(int32_t ps);
bool ParticleDestroyer_Exists(int32_t ps, int32_t index);
void ParticleDestroyer_Clear(int32_t ps, int32_t index);
void ParticleDestroyer_Region(int32_t ps, int32_t index, float xmin, float xmax, float ymin, float ymax,
                              int32_t shape);

int32_t ParticleDeflector_Create(int32_t ps);
void ParticleDeflector_Destroy(int32_t ps, int32_t index);
void ParticleDeflector_DestroyAll(int32_t ps);
bool ParticleDeflector_Exists(int32_t ps, int32_t index);
void ParticleDeflector_Clear(int32_t ps, int32_t index);
void ParticleDeflector_Region(int32_t ps, int32_t index, float xmin, float xmax, float ymin, float ymax);
void ParticleDeflector_Kind(int32_t ps, int32_t index, int32_t kind);
void ParticleDeflector_Friction(int32_t ps, int32_t index, float friction);

int32_t ParticleChanger_Create(int32_t ps);
void ParticleChanger_Destroy(int32_t ps, int32_t index);
void ParticleChanger_DestroyAll(int32_t ps);
bool ParticleChanger_Exists(int32_t ps, int32_t index);
void ParticleChanger_Clear(int32_t ps, int32_t index);
void ParticleChanger_Region(int32_t ps, int32_t index, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape);
void ParticleChanger_Types(int32_t ps, int32_t index, int32_t fromType, int32_t toType);
void ParticleChanger_Kind(int32_t ps, int32_t index, int32_t kind);

// ---- simulation -------------------------------------------------------------------
void Particles_Create(int32_t ps, float x, float y, int32_t type, int32_t number);
void Particles_CreateColor(int32_t ps, float x, float y, int32_t type, int32_t colour, int32_t number);
void ParticleEmitter_Burst(int32_t ps, int32_t emitter, int32_t type, int32_t number);
void ParticleSystem_Update(int32_t ps);
void ParticleSystem_UpdateAll(); // every existing system with automatic update, in index order
float Particle_RandomDistributed(float a, float b, int32_t distribution);
// Triangle wave in [-1, 1] of the age, phased by the seed: period p, seed weight k.
float Particle_Wiggle(int32_t age, int32_t seed, int32_t k, int32_t p);

// ---- drawing ----------------------------------------------------------------------
// What drawing and the effects need of the game world, installed by the entry;
// any may be null (no sprites, no running room).
struct ParticleHooks
{
    bool (*spriteExists)(int32_t sprite) = nullptr;
    int32_t (*spriteFrames)(int32_t sprite) = nullptr; // frames of an existing sprite
    // One frame (wrapped by the sprite) at a room position; angle in degrees.
    void (*spriteDraw)(int32_t sprite, int32_t frame, float x, float y, float xScale, float yScale,
                       float angle, uint32_t colour, float alpha) = nullptr;
    // The running room's size (pixels) and speed (steps per second); false without one.
    bool (*room)(int32_t* width, int32_t* height, int32_t* speed) = nullptr;
    int32_t (*fps)() = nullptr; // frames measured in the last second
};
void Particle_SetHooks(const ParticleHooks& hooks);
// Particle_InitTextures and Particle_Shutdown are declared with the graphics layer.

void ParticleSystem_Draw(int32_t ps); // now, in the current drawing state, whatever its automatic flag
// Depths of the existing systems with automatic draw: the largest, the largest
// below a depth, -1e9 when there is none; and every one within 0.01 of a depth drawn.
double Particle_MaxSystemDepth();
double Particle_NextSystemDepth(double depth);
void Particle_DrawSystemsAtDepth(double depth);

// ---- effects ----------------------------------------------------------------------
enum : int32_t
{
    EFFECT_EXPLOSION = 0,
    EFFECT_RING,
    EFFECT_ELLIPSE,
    EFFECT_FIREWORK,
    EFFECT_SMOKE,
    EFFECT_SMOKEUP,
    EFFECT_STAR,
    EFFECT_SPARK,
    EFFECT_FLARE,
    EFFECT_CLOUD,
    EFFECT_RAIN,
    EFFECT_SNOW,
};
// An effect of a kind at (x, y) into the system below everything (below) or
// above it; size 0 small, 2 large, else medium. An unknown kind does nothing.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour);
void Effect_Init(); // the two systems and the effect types, made when missing
void Effect_CreateTypes();
// Effect_Clear (both effect systems' particles) is declared with the graphics layer.
// 1, or 30 over the room speed or the measured rate when both run above 30 steps a second.
double Effect_SpeedFactor();
int32_t Effect_BelowSystem(); // -1 before the first effect
int32_t Effect_AboveSystem();
