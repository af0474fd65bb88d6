// The particle functions of game code: types, systems, their emitters,
// attractors, destroyers, deflectors and changers, and the ready-made effects.
// Thin wrappers: the particle module checks every handle and ignores bad ones.
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Particle/Particle.h"

namespace
{
// Gives each wrapper the one signature the table at the end stores. The names result, argc and
// args matter, because I, R and B expand to code that uses them. Both instance parameters are
// unnamed, so no wrapper here can depend on which instance is calling.
#define PART_FN(name)                                                                                        \
    void name([[maybe_unused]] ScriptValue* result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,   \
              [[maybe_unused]] ScriptValue* args)

// Indexes, shapes, kinds, counts and colours are rounded; the rest are single
// precision; choices are true from 0.5.
#define I(n) Function_ArgInt(argc, args, n)
// The cast leaves about seven significant digits: 16777217 arrives as 16777216. Ordinary room
// coordinates and fractions such as 0.25 pass unharmed.
#define R(n) static_cast<float>(Function_ArgReal(argc, args, n))
#define B(n) ScriptValue_IsTrue(Function_ArgReal(argc, args, n))

// Scripts get the answer as the real 1 or 0, which B would read back as true or false if the
// script passed it on to another function.
void SetBool(ScriptValue* result, bool v)
{
    Function_SetReal(result, v ? 1 : 0);
}

// ---- types ----
PART_FN(F_TypeCreate)
{
    Function_SetReal(result, ParticleType_Create());
}
PART_FN(F_TypeDestroy)
{
    // Wrappers with nothing to return leave result untouched, so its content is whatever the
    // caller put there.
    ParticleType_Destroy(I(0));
}
PART_FN(F_TypeExists)
{
    SetBool(result, ParticleType_Exists(I(0)));
}
PART_FN(F_TypeClear)
{
    ParticleType_Clear(I(0));
}
PART_FN(F_TypeShape)
{
    ParticleType_Shape(I(0), I(1));
}
PART_FN(F_TypeSprite)
{
    // Three choices follow two integers. They are plain bools in a row, so a swapped pair still
    // compiles; keep script argument order and parameter order in step.
    ParticleType_Sprite(I(0), I(1), B(2), B(3), B(4));
}
PART_FN(F_TypeSize)
{
    ParticleType_Size(I(0), R(1), R(2), R(3), R(4));
}
PART_FN(F_TypeScale)
{
    ParticleType_Scale(I(0), R(1), R(2));
}
PART_FN(F_TypeLife)
{
    // Both limits are whole numbers, so a script passing 10.4 and 20.6 gets 10 and 21.
    ParticleType_Life(I(0), I(1), I(2));
}
PART_FN(F_TypeStep)
{
    ParticleType_Step(I(0), I(1), I(2));
}
PART_FN(F_TypeDeath)
{
    ParticleType_Death(I(0), I(1), I(2));
}
PART_FN(F_TypeSpeed)
{
    ParticleType_Speed(I(0), R(1), R(2), R(3), R(4));
}
PART_FN(F_TypeDirection)
{
    ParticleType_Direction(I(0), R(1), R(2), R(3), R(4));
}
PART_FN(F_TypeOrientation)
{
    // Five numbers and one choice: argument 5 goes through B while its neighbours go through R, so
    // 0.4 there means false and not a fraction.
    ParticleType_Orientation(I(0), R(1), R(2), R(3), R(4), B(5));
}
PART_FN(F_TypeGravity)
{
    ParticleType_Gravity(I(0), R(1), R(2));
}
PART_FN(F_TypeColorMix)
{
    ParticleType_ColorMix(I(0), I(1), I(2));
}
PART_FN(F_TypeColorRGB)
{
    ParticleType_ColorRGB(I(0), I(1), I(2), I(3), I(4), I(5), I(6));
}
PART_FN(F_TypeColorHSV)
{
    ParticleType_ColorHSV(I(0), I(1), I(2), I(3), I(4), I(5), I(6));
}
PART_FN(F_TypeColor1)
{
    ParticleType_Color1(I(0), I(1));
}
PART_FN(F_TypeColor2)
{
    ParticleType_Color2(I(0), I(1), I(2));
}
// Registered under two names, part_type_color3 and part_type_color, so a change here alters both
// script functions.
PART_FN(F_TypeColor3)
{
    ParticleType_Color3(I(0), I(1), I(2), I(3));
}
PART_FN(F_TypeAlpha1)
{
    // Alpha has to use R. Rounding it like the colours would turn 0.4 into 0 and lose every partly
    // transparent value.
    ParticleType_Alpha1(I(0), R(1));
}
PART_FN(F_TypeAlpha2)
{
    ParticleType_Alpha2(I(0), R(1), R(2));
}
// Also serves part_type_alpha, in the same way that F_TypeColor3 serves part_type_color.
PART_FN(F_TypeAlpha3)
{
    ParticleType_Alpha3(I(0), R(1), R(2), R(3));
}
PART_FN(F_TypeBlend)
{
    ParticleType_Blend(I(0), B(1));
}

// ---- systems and particles ----
PART_FN(F_SystemCreate)
{
    Function_SetReal(result, ParticleSystem_Create());
}
PART_FN(F_SystemDestroy)
{
    ParticleSystem_Destroy(I(0));
}
PART_FN(F_SystemExists)
{
    SetBool(result, ParticleSystem_Exists(I(0)));
}
PART_FN(F_SystemClear)
{
    ParticleSystem_Clear(I(0));
}
PART_FN(F_SystemDrawOrder)
{
    ParticleSystem_DrawOrder(I(0), B(1));
}
PART_FN(F_SystemDepth)
{
    // Depth is not rounded here, so 10.5 reaches the particle module still lying between 10 and
    // 11.
    ParticleSystem_Depth(I(0), R(1));
}
PART_FN(F_SystemPosition)
{
    ParticleSystem_Position(I(0), R(1), R(2));
}
PART_FN(F_SystemAutomaticUpdate)
{
    ParticleSystem_AutomaticUpdate(I(0), B(1));
}
PART_FN(F_SystemAutomaticDraw)
{
    ParticleSystem_AutomaticDraw(I(0), B(1));
}
PART_FN(F_SystemUpdate)
{
    // Nothing here looks at the flag set by F_SystemAutomaticUpdate; a script's call is handed to
    // the module whatever that flag is. F_SystemDrawit treats the automatic draw flag the same
    // way.
    ParticleSystem_Update(I(0));
}
PART_FN(F_SystemDrawit)
{
    ParticleSystem_Draw(I(0));
}
PART_FN(F_ParticlesCreate)
{
    Particles_Create(I(0), R(1), R(2), I(3), I(4));
}
PART_FN(F_ParticlesCreateColor)
{
    // Takes one integer more than F_ParticlesCreate, and its row in the table says 6 instead of 5.
    // Position stays fractional in both.
    Particles_CreateColor(I(0), R(1), R(2), I(3), I(4), I(5));
}
PART_FN(F_ParticlesClear)
{
    Particles_Clear(I(0));
}
PART_FN(F_ParticlesCount)
{
    Function_SetReal(result, Particles_Count(I(0)));
}

// ---- parts of a system ----
PART_FN(F_EmitterCreate)
{
    // Takes the owning system and returns the new part's index. From then on a part is addressed
    // by the pair of system (argument 0) and index (argument 1). Both are integers, so the
    // compiler will not notice them swapped. Attractors, destroyers, deflectors and changers
    // follow the same pattern.
    Function_SetReal(result, ParticleEmitter_Create(I(0)));
}
PART_FN(F_EmitterDestroy)
{
    ParticleEmitter_Destroy(I(0), I(1));
}
PART_FN(F_EmitterDestroyAll)
{
    // Needs just the system, since it is not aimed at a single emitter; the other DestroyAll
    // wrappers are called the same way.
    ParticleEmitter_DestroyAll(I(0));
}
PART_FN(F_EmitterExists)
{
    SetBool(result, ParticleEmitter_Exists(I(0), I(1)));
}
PART_FN(F_EmitterClear)
{
    ParticleEmitter_Clear(I(0), I(1));
}
PART_FN(F_EmitterRegion)
{
    // Four real bounds are followed by two integer codes. The destroyer and changer regions take
    // one code and the deflector region none, so these calls cannot be copied from one family to
    // another unchanged.
    ParticleEmitter_Region(I(0), I(1), R(2), R(3), R(4), R(5), I(6), I(7));
}
PART_FN(F_EmitterBurst)
{
    ParticleEmitter_Burst(I(0), I(1), I(2), I(3));
}
PART_FN(F_EmitterStream)
{
    // Takes the same four integers as F_EmitterBurst, so a script can switch between the two
    // without touching its arguments.
    ParticleEmitter_Stream(I(0), I(1), I(2), I(3));
}

PART_FN(F_AttractorCreate)
{
    Function_SetReal(result, ParticleAttractor_Create(I(0)));
}
PART_FN(F_AttractorDestroy)
{
    ParticleAttractor_Destroy(I(0), I(1));
}
PART_FN(F_AttractorDestroyAll)
{
    ParticleAttractor_DestroyAll(I(0));
}
PART_FN(F_AttractorExists)
{
    SetBool(result, ParticleAttractor_Exists(I(0), I(1)));
}
PART_FN(F_AttractorClear)
{
    ParticleAttractor_Clear(I(0), I(1));
}
PART_FN(F_AttractorPosition)
{
    ParticleAttractor_Position(I(0), I(1), R(2), R(3));
}
PART_FN(F_AttractorForce)
{
    // Mixes all three conversions: two reals, then a rounded integer, then a choice. A force of
    // 0.3 survives, while 0.3 as argument 5 is false.
    ParticleAttractor_Force(I(0), I(1), R(2), R(3), I(4), B(5));
}

PART_FN(F_DestroyerCreate)
{
    Function_SetReal(result, ParticleDestroyer_Create(I(0)));
}
PART_FN(F_DestroyerDestroy)
{
    ParticleDestroyer_Destroy(I(0), I(1));
}
PART_FN(F_DestroyerDestroyAll)
{
    ParticleDestroyer_DestroyAll(I(0));
}
PART_FN(F_DestroyerExists)
{
    SetBool(result, ParticleDestroyer_Exists(I(0), I(1)));
}
PART_FN(F_DestroyerClear)
{
    ParticleDestroyer_Clear(I(0), I(1));
}
PART_FN(F_DestroyerRegion)
{
    ParticleDestroyer_Region(I(0), I(1), R(2), R(3), R(4), R(5), I(6));
}

PART_FN(F_DeflectorCreate)
{
    Function_SetReal(result, ParticleDeflector_Create(I(0)));
}
PART_FN(F_DeflectorDestroy)
{
    ParticleDeflector_Destroy(I(0), I(1));
}
PART_FN(F_DeflectorDestroyAll)
{
    ParticleDeflector_DestroyAll(I(0));
}
PART_FN(F_DeflectorExists)
{
    SetBool(result, ParticleDeflector_Exists(I(0), I(1)));
}
PART_FN(F_DeflectorClear)
{
    ParticleDeflector_Clear(I(0), I(1));
}
PART_FN(F_DeflectorRegion)
{
    // Ends after the four bounds, which is why this is registered with 6 arguments where the
    // destroyer's region has 7.
    ParticleDeflector_Region(I(0), I(1), R(2), R(3), R(4), R(5));
}
PART_FN(F_DeflectorKind)
{
    ParticleDeflector_Kind(I(0), I(1), I(2));
}
PART_FN(F_DeflectorFriction)
{
    // Friction stays a real. With I, as used for the kind just above, 0.2 would become 0.
    ParticleDeflector_Friction(I(0), I(1), R(2));
}

PART_FN(F_ChangerCreate)
{
    Function_SetReal(result, ParticleChanger_Create(I(0)));
}
PART_FN(F_ChangerDestroy)
{
    ParticleChanger_Destroy(I(0), I(1));
}
PART_FN(F_ChangerDestroyAll)
{
    ParticleChanger_DestroyAll(I(0));
}
PART_FN(F_ChangerExists)
{
    SetBool(result, ParticleChanger_Exists(I(0), I(1)));
}
PART_FN(F_ChangerClear)
{
    ParticleChanger_Clear(I(0), I(1));
}
PART_FN(F_ChangerRegion)
{
    ParticleChanger_Region(I(0), I(1), R(2), R(3), R(4), R(5), I(6));
}
PART_FN(F_ChangerKind)
{
    ParticleChanger_Kind(I(0), I(1), I(2));
}
PART_FN(F_ChangerTypes)
{
    // The last two integers are passed in script order, and exchanging them would still compile.
    ParticleChanger_Types(I(0), I(1), I(2), I(3));
}

// ---- effects ----
PART_FN(F_EffectCreateBelow)
{
    // Below and above share one module call and differ only in its first argument, true here and
    // false in F_EffectCreateAbove. Keep the other five arguments identical in both.
    Effect_Create(true, I(0), R(1), R(2), I(3), I(4));
}
PART_FN(F_EffectCreateAbove)
{
    Effect_Create(false, I(0), R(1), R(2), I(3), I(4));
}
PART_FN(F_EffectClear)
{
    Effect_Clear();
}

#undef I
#undef R
#undef B

// Each row holds the script name, the wrapper and its argument count. The count must be one more
// than the highest index the wrapper reads: F_EmitterRegion reads up to I(7), so its row says 8.
// When a wrapper gains an argument, change its row too.
const FunctionEntry kParticleFunctions[] = {
    {"part_type_create", F_TypeCreate, 0},
    {"part_type_destroy", F_TypeDestroy, 1},
    {"part_type_exists", F_TypeExists, 1},
    {"part_type_clear", F_TypeClear, 1},
    {"part_type_shape", F_TypeShape, 2},
    {"part_type_sprite", F_TypeSprite, 5},
    {"part_type_size", F_TypeSize, 5},
    {"part_type_scale", F_TypeScale, 3},
    {"part_type_life", F_TypeLife, 3},
    {"part_type_step", F_TypeStep, 3},
    {"part_type_death", F_TypeDeath, 3},
    {"part_type_speed", F_TypeSpeed, 5},
    {"part_type_direction", F_TypeDirection, 5},
    {"part_type_orientation", F_TypeOrientation, 6},
    {"part_type_gravity", F_TypeGravity, 3},
    {"part_type_color_mix", F_TypeColorMix, 3},
    {"part_type_color_rgb", F_TypeColorRGB, 7},
    {"part_type_color_hsv", F_TypeColorHSV, 7},
    {"part_type_color1", F_TypeColor1, 2},
    {"part_type_color2", F_TypeColor2, 3},
    {"part_type_color3", F_TypeColor3, 4},
    {"part_type_color", F_TypeColor3, 4},
    {"part_type_alpha1", F_TypeAlpha1, 2},
    {"part_type_alpha2", F_TypeAlpha2, 3},
    {"part_type_alpha3", F_TypeAlpha3, 4},
    {"part_type_alpha", F_TypeAlpha3, 4},
    {"part_type_blend", F_TypeBlend, 2},
    {"part_system_create", F_SystemCreate, 0},
    {"part_system_destroy", F_SystemDestroy, 1},
    {"part_system_exists", F_SystemExists, 1},
    {"part_system_clear", F_SystemClear, 1},
    {"part_system_draw_order", F_SystemDrawOrder, 2},
    {"part_system_depth", F_SystemDepth, 2},
    {"part_system_position", F_SystemPosition, 3},
    {"part_system_automatic_update", F_SystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_SystemAutomaticDraw, 2},
    {"part_system_update", F_SystemUpdate, 1},
    {"part_system_drawit", F_SystemDrawit, 1},
    {"part_particles_create", F_ParticlesCreate, 5},
    {"part_particles_create_color", F_ParticlesCreateColor, 6},
    {"part_particles_clear", F_ParticlesClear, 1},
    {"part_particles_count", F_ParticlesCount, 1},
    {"part_emitter_create", F_EmitterCreate, 1},
    {"part_emitter_destroy", F_EmitterDestroy, 2},
    {"part_emitter_destroy_all", F_EmitterDestroyAll, 1},
    {"part_emitter_exists", F_EmitterExists, 2},
    {"part_emitter_clear", F_EmitterClear, 2},
    {"part_emitter_region", F_EmitterRegion, 8},
    {"part_emitter_burst", F_EmitterBurst, 4},
    {"part_emitter_stream", F_EmitterStream, 4},
    {"part_attractor_create", F_AttractorCreate, 1},
    {"part_attractor_destroy", F_AttractorDestroy, 2},
    {"part_attractor_destroy_all", F_AttractorDestroyAll, 1},
    {"part_attractor_exists", F_AttractorExists, 2},
    {"part_attractor_clear", F_AttractorClear, 2},
    {"part_attractor_position", F_AttractorPosition, 4},
    {"part_attractor_force", F_AttractorForce, 6},
    {"part_destroyer_create", F_DestroyerCreate, 1},
    {"part_destroyer_destroy", F_DestroyerDestroy, 2},
    {"part_destroyer_destroy_all", F_DestroyerDestroyAll, 1},
    {"part_destroyer_exists", F_DestroyerExists, 2},
    {"part_destroyer_clear", F_DestroyerClear, 2},
    {"part_destroyer_region", F_DestroyerRegion, 7},
    {"part_deflector_create", F_DeflectorCreate, 1},
    {"part_deflector_destroy", F_DeflectorDestroy, 2},
    {"part_deflector_destroy_all", F_DeflectorDestroyAll, 1},
    {"part_deflector_exists", F_DeflectorExists, 2},
    {"part_deflector_clear", F_DeflectorClear, 2},
    {"part_deflector_region", F_DeflectorRegion, 6},
    {"part_deflector_kind", F_DeflectorKind, 3},
    {"part_deflector_friction", F_DeflectorFriction, 3},
    {"part_changer_create", F_ChangerCreate, 1},
    {"part_changer_destroy", F_ChangerDestroy, 2},
    {"part_changer_destroy_all", F_ChangerDestroyAll, 1},
    {"part_changer_exists", F_ChangerExists, 2},
    {"part_changer_clear", F_ChangerClear, 2},
    {"part_changer_region", F_ChangerRegion, 7},
    {"part_changer_kind", F_ChangerKind, 3},
    {"part_changer_types", F_ChangerTypes, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};
} // namespace

// The wrappers have internal linkage and are referred to by the table alone, so this call is what
// makes them reachable for game code. A wrapper without a row could not be called.
void Function_Particle_Init()
{
    Function_AddAll(kParticleFunctions);
}
