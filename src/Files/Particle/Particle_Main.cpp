// The particle type and system tables and the parts of a system.
#include "Files/Particle/Particle_Local.h"

// The one instance behind the whole module. Handles are positions in its vectors, so they survive
// growth of a table, but pointers into a table do not.
ParticleState g_Particle;

namespace
{
// Sets the defaults: shape 0 in white, fully opaque, 100 steps of life and no motion. It leaves
// exists alone, so callers that create or destroy must set that themselves.
void ResetType(CParticleType& t)
{
    t.sprite = -1;
    t.animate = true;
    t.stretch = false;
    t.random = false;
    t.shape = 0;
    t.sizeMin = t.sizeMax = 1;
    t.sizeIncr = t.sizeWiggle = 0;
    t.xScale = t.yScale = 1;
    t.lifeMin = t.lifeMax = 100;
    // A number of 0 goes with type 0 here, so that a fresh type asks for no particles on step or
    // death.
    t.deathType = t.deathNumber = 0;
    t.stepType = t.stepNumber = 0;
    t.speedMin = t.speedMax = t.speedIncr = t.speedWiggle = 0;
    t.dirMin = t.dirMax = t.dirIncr = t.dirWiggle = 0;
    t.gravAmount = 0;
    t.gravDir = 270;
    t.angMin = t.angMax = t.angIncr = t.angWiggle = 0;
    t.angRelative = false;
    t.colourMode = 0;
    // Parameters 4 to 6 are left as they were.
    t.colourPar[0] = t.colourPar[1] = t.colourPar[2] = 0xFFFFFF;
    t.alpha1 = t.alpha2 = t.alpha3 = 1;
    t.additive = false;
}

// The lookup behind the type setters. It gives null for a negative index, one past the end or a
// free slot, which makes a setter with a bad index do nothing.
CParticleType* Type(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_Particle.types.size())) return nullptr;
    CParticleType& t = g_Particle.types[static_cast<size_t>(index)];
    return t.exists ? &t : nullptr;
}

// Empties a system and restores its defaults but leaves exists to the caller.
void ClearSystem(CParticleSystem& s)
{
    s.particles = {};
    // The count must drop together with the list, because drawing reads count entries from it.
    s.count = 0;
    s.emitters = {};
    s.attractors = {};
    s.destroyers = {};
    s.deflectors = {};
    s.changers = {};
    s.oldToNew = true;
    s.depth = 0;
    s.x = s.y = 0;
    s.automaticUpdate = true;
    s.automaticDraw = true;
}

// The first slot not in use, or a new one at the end.
template <typename T> size_t FreeSlot(std::vector<T>& v)
{
    // Lowest slot first: with slots 0 to 2 and 1 destroyed, the next create returns 1. An old
    // handle to slot 1 then names the new object.
    for (size_t i = 0; i < v.size(); ++i)
        if (!v[i].exists) return i;
    // Growing may move the whole vector, so pointers obtained earlier must not be used after a
    // create. The caller has to set exists, or the slot is handed out again.
    v.emplace_back();
    return v.size() - 1;
}

// The five kinds of part share one pattern: the list of a system and its record's reset.
template <typename T> std::vector<T>& List(CParticleSystem& s);
// Each specialisation ties a record type to its vector, which lets the Part templates below serve
// all five kinds. The argument is the same for each, so callers must name the kind, as in
// List<T>(s).
template <> std::vector<CParticleEmitter>& List(CParticleSystem& s)
{
    return s.emitters;
}
template <> std::vector<CParticleAttractor>& List(CParticleSystem& s)
{
    return s.attractors;
}
template <> std::vector<CParticleDestroyer>& List(CParticleSystem& s)
{
    return s.destroyers;
}
template <> std::vector<CParticleDeflector>& List(CParticleSystem& s)
{
    return s.deflectors;
}
template <> std::vector<CParticleChanger>& List(CParticleSystem& s)
{
    return s.changers;
}

// The ResetPart overloads fill a record by position, so the values must follow the field order of
// the struct. The leading true marks the record as in use.
void ResetPart(CParticleEmitter& e)
{
    e = CParticleEmitter{true, 0, 0, 0, 0, 0, 0, 0, 0};
}
void ResetPart(CParticleAttractor& a)
{
    a = CParticleAttractor{true, 0, 0, 0, 0, 0, true};
}
void ResetPart(CParticleDestroyer& d)
{
    d = CParticleDestroyer{true, 0, 0, 0, 0, 0};
}
void ResetPart(CParticleDeflector& d)
{
    d = CParticleDeflector{true, 0, 0, 0, 0, 0, 0};
}
void ResetPart(CParticleChanger& c)
{
    // The two -1 values are the from and to types; no slot has that number, so a fresh changer
    // names no type.
    c = CParticleChanger{true, 0, 0, 0, 0, 0, -1, -1, 0};
}

// Resolves the system first and then the part within it, giving null if either is missing or
// destroyed. The pointer holds only until that list grows or is emptied.
template <typename T> T* Part(int32_t ps, int32_t index)
{
    CParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return nullptr;
    std::vector<T>& v = List<T>(*s);
    if (index < 0 || index >= static_cast<int32_t>(v.size())) return nullptr;
    T& p = v[static_cast<size_t>(index)];
    return p.exists ? &p : nullptr;
}

// Returns the index within this system, or -1 if the system does not exist.
template <typename T> int32_t PartCreate(int32_t ps)
{
    CParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return -1;
    std::vector<T>& v = List<T>(*s);
    size_t slot = FreeSlot(v);
    // Wipes what a destroyed part left in a reused slot; ResetPart then sets the defaults and
    // marks it in use.
    v[slot] = T{};
    ResetPart(v[slot]);
    return static_cast<int32_t>(slot);
}

// Only marks the slot as free. Erasing it from the vector would shift the indexes of the parts
// behind it.
template <typename T> void PartDestroy(int32_t ps, int32_t index)
{
    if (T* p = Part<T>(ps, index)) p->exists = false;
}

// Empties the list itself, so all indexes of this kind lapse and numbering starts again at 0.
template <typename T> void PartDestroyAll(int32_t ps)
{
    if (CParticleSystem* s = ParticleSystem_Get(ps)) List<T>(*s) = {};
}

// The part keeps its index. The lookup must come first, because ResetPart sets exists and would
// bring a destroyed slot back to life.
template <typename T> void PartClear(int32_t ps, int32_t index)
{
    if (T* p = Part<T>(ps, index)) ResetPart(*p);
}
} // namespace

// ---- module -----------------------------------------------------------------------
void ParticleType_FreeAll()
{
    // Drops all types at once, so the next one created gets index 0.
    g_Particle.types = {};
}

void ParticleSystem_FreeAll()
{
    // The particles and parts go too, since each system holds its own.
    g_Particle.systems = {};
}

// Tables and effect record must be cleared together: with typesMade still true, Effect_Init would
// make no types, and the old numbers would name whatever is created next. Hooks and shape textures
// are kept.
void Particle_Reset()
{
    ParticleType_FreeAll();
    ParticleSystem_FreeAll();
    // The effects' systems and types went with the tables.
    g_Particle.effects = {};
}

// Null for an index not in use. The pointer goes into the table, so do not hold it across
// ParticleType_Create.
CParticleType* ParticleType_Get(int32_t index)
{
    return Type(index);
}

// Follows the same rules as Type, for systems: null for a bad or free index, and a pointer that
// holds only until the table grows or is freed.
CParticleSystem* ParticleSystem_Get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_Particle.systems.size())) return nullptr;
    CParticleSystem& s = g_Particle.systems[static_cast<size_t>(index)];
    return s.exists ? &s : nullptr;
}

// Counts slots, including destroyed ones, so it serves as a loop bound and not as the number of
// live types.
int32_t ParticleType_Count()
{
    return static_cast<int32_t>(g_Particle.types.size());
}

// Also a slot count; loops over it must test each index with ParticleSystem_Get, as the drawing
// code does.
int32_t ParticleSystem_Count()
{
    return static_cast<int32_t>(g_Particle.systems.size());
}

// Unlike Type this never fails and does not look at exists: particles may outlive their type, and
// then read the defaults that ParticleType_Destroy left in the slot.
const CParticleType& Particle_TypeOf(int32_t index)
{
    // Built once on first use; the lambda allows the record to be const.
    static const CParticleType cleared = []
    {
        // The braces matter, because ResetType does not set exists or the last three colour
        // parameters.
        CParticleType t{};
        ResetType(t);
        return t;
    }();
    if (index < 0 || index >= static_cast<int32_t>(g_Particle.types.size())) return cleared;
    return g_Particle.types[static_cast<size_t>(index)];
}

// ---- types ------------------------------------------------------------------------
int32_t ParticleType_Create()
{
    // If no slot is free the table grows, which ends the life of earlier pointers and references
    // to types.
    size_t slot = FreeSlot(g_Particle.types);
    CParticleType& t = g_Particle.types[slot];
    t.exists = true;
    ResetType(t);
    return static_cast<int32_t>(slot);
}

// The reset is needed although the slot is given up: Particle_TypeOf still hands out this record
// to living particles until the slot is reused.
void ParticleType_Destroy(int32_t index)
{
    if (CParticleType* t = Type(index))
    {
        ResetType(*t);
        t->exists = false;
    }
}

bool ParticleType_Exists(int32_t index)
{
    return Type(index) != nullptr;
}

// The type keeps its index, and living particles are drawn with the defaults from then on.
void ParticleType_Clear(int32_t index)
{
    if (CParticleType* t = Type(index)) ResetType(*t);
}

// Stores any number; DrawParticle skips a shape outside the table.
void ParticleType_Shape(int32_t index, int32_t shape)
{
    if (CParticleType* t = Type(index))
    {
        t->shape = shape;
        // Drawing prefers an existing sprite over the shape, so an earlier sprite has to be
        // dropped for the shape to show.
        t->sprite = -1;
    }
}

// The shape is kept and is drawn when the sprite does not exist. With animate the frame advances
// with age, and stretch spreads the frames over the life: 8 frames, life 40 and age 10 add 10 * 8
// / 40 = 2.
void ParticleType_Sprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random)
{
    if (CParticleType* t = Type(index))
    {
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->random = random;
    }
}

// Size 1 draws a shape 64 pixels wide at scale 1. The wiggle is read from the type at drawing
// time, so it also affects living particles.
void ParticleType_Size(int32_t index, float min, float max, float incr, float wiggle)
{
    if (CParticleType* t = Type(index))
    {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncr = incr;
        t->sizeWiggle = wiggle;
    }
}

// Read at drawing time and multiplied with the particle's size, so a change shows on living
// particles at once.
void ParticleType_Scale(int32_t index, float x, float y)
{
    if (CParticleType* t = Type(index))
    {
        t->xScale = x;
        t->yScale = y;
    }
}

// The range is stored unchecked; a particle whose life is below 1 is not drawn.
void ParticleType_Life(int32_t index, int32_t min, int32_t max)
{
    if (CParticleType* t = Type(index))
    {
        t->lifeMin = min;
        t->lifeMax = max;
    }
}

// The number comes before the type, while ParticleEmitter_Stream takes the type first. Both are
// int32_t, so the compiler will not catch a swap.
void ParticleType_Step(int32_t index, int32_t number, int32_t type)
{
    if (CParticleType* t = Type(index))
    {
        t->stepNumber = number;
        t->stepType = type;
    }
}

// Same argument order as ParticleType_Step: number, then type.
void ParticleType_Death(int32_t index, int32_t number, int32_t type)
{
    if (CParticleType* t = Type(index))
    {
        t->deathNumber = number;
        t->deathType = type;
    }
}

void ParticleType_Speed(int32_t index, float min, float max, float incr, float wiggle)
{
    if (CParticleType* t = Type(index))
    {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncr = incr;
        t->speedWiggle = wiggle;
    }
}

// Angles in degrees, with 90 up and 270 down.
void ParticleType_Direction(int32_t index, float min, float max, float incr, float wiggle)
{
    if (CParticleType* t = Type(index))
    {
        t->dirMin = min;
        t->dirMax = max;
        t->dirIncr = incr;
        t->dirWiggle = wiggle;
    }
}

// With relative set, drawing adds the particle's direction to its angle, so the picture turns with
// its course.
void ParticleType_Orientation(int32_t index, float min, float max, float incr, float wiggle, bool relative)
{
    if (CParticleType* t = Type(index))
    {
        t->angMin = min;
        t->angMax = max;
        t->angIncr = incr;
        t->angWiggle = wiggle;
        t->angRelative = relative;
    }
}

// A fresh type has amount 0 and direction 270, so gravity is off until an amount is set.
void ParticleType_Gravity(int32_t index, float amount, float direction)
{
    if (CParticleType* t = Type(index))
    {
        t->gravAmount = amount;
        t->gravDir = direction;
    }
}

namespace
{
// Writes mode and parameters together, since the mode tells what the parameters mean. n may be at
// most 6, and entries from n on keep their old values: mode 1 with two colours leaves entry 2
// alone.
void SetColours(int32_t index, int32_t mode, int32_t n, const int32_t* par)
{
    if (CParticleType* t = Type(index))
    {
        t->colourMode = mode;
        for (int32_t i = 0; i < n; ++i) t->colourPar[i] = par[i];
    }
}
} // namespace

void ParticleType_Color1(int32_t index, int32_t colour)
{
    // The address of the parameter serves as an array of one; it is copied before the call
    // returns.
    SetColours(index, 0, 1, &colour);
}

void ParticleType_Color2(int32_t index, int32_t start, int32_t end)
{
    const int32_t p[] = {start, end};
    SetColours(index, 1, 2, p);
}

void ParticleType_Color3(int32_t index, int32_t start, int32_t middle, int32_t end)
{
    const int32_t p[] = {start, middle, end};
    SetColours(index, 2, 3, p);
}

void ParticleType_ColorRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                           int32_t bmin, int32_t bmax)
{
    // Minimum and maximum alternate, so the minima are at 0, 2 and 4 and the maxima at 1, 3 and 5.
    const int32_t p[] = {rmin, rmax, gmin, gmax, bmin, bmax};
    SetColours(index, 3, 6, p);
}

void ParticleType_ColorHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                           int32_t vmin, int32_t vmax)
{
    // Laid out like the RGB ranges; only mode 4 tells the two apart.
    const int32_t p[] = {hmin, hmax, smin, smax, vmin, vmax};
    SetColours(index, 4, 6, p);
}

void ParticleType_ColorMix(int32_t index, int32_t colour1, int32_t colour2)
{
    const int32_t p[] = {colour1, colour2};
    // Stores two colours just as ParticleType_Color2 does, so only mode 5 instead of 1 makes them
    // a mix.
    SetColours(index, 5, 2, p);
}

// Three equal values keep the alpha constant over the whole life.
void ParticleType_Alpha1(int32_t index, float alpha)
{
    ParticleType_Alpha3(index, alpha, alpha, alpha);
}

void ParticleType_Alpha2(int32_t index, float start, float end)
{
    // The mean as the middle value makes the fade even: 1 to 0.4 passes through 0.7.
    ParticleType_Alpha3(index, start, (start + end) / 2, end);
}

void ParticleType_Alpha3(int32_t index, float start, float middle, float end)
{
    if (CParticleType* t = Type(index))
    {
        t->alpha1 = start;
        t->alpha2 = middle;
        t->alpha3 = end;
    }
}

// Read for each particle drawn, so it applies to living ones too. Neighbours in the list with the
// same setting cause no blend mode change.
void ParticleType_Blend(int32_t index, bool additive)
{
    if (CParticleType* t = Type(index)) t->additive = additive;
}

// ---- systems ----------------------------------------------------------------------
int32_t ParticleSystem_Create()
{
    // Creating may move all systems in memory, so look up pointers from ParticleSystem_Get again
    // afterwards.
    size_t slot = FreeSlot(g_Particle.systems);
    CParticleSystem& s = g_Particle.systems[slot];
    s.exists = true;
    ClearSystem(s);
    return static_cast<int32_t>(slot);
}

// Clearing drops the particles and parts right away instead of when the slot is reused.
void ParticleSystem_Destroy(int32_t index)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
    {
        ClearSystem(*s);
        s->exists = false;
    }
}

bool ParticleSystem_Exists(int32_t index)
{
    return ParticleSystem_Get(index) != nullptr;
}

// Resets depth, position, draw order and the automatic flags as well as removing all parts. Use
// Particles_Clear to remove the particles alone.
void ParticleSystem_Clear(int32_t index)
{
    if (CParticleSystem* s = ParticleSystem_Get(index)) ClearSystem(*s);
}

// With false the list is drawn from its end: for three particles the order is 2, 1, 0.
void ParticleSystem_DrawOrder(int32_t index, bool oldToNew)
{
    if (CParticleSystem* s = ParticleSystem_Get(index)) s->oldToNew = oldToNew;
}

// Larger depths are drawn first. Particle_DrawSystemsAtDepth accepts a difference below 0.01, so
// systems closer than that can be drawn in the same pass.
void ParticleSystem_Depth(int32_t index, float depth)
{
    if (CParticleSystem* s = ParticleSystem_Get(index)) s->depth = depth;
}

// The offset is added at drawing time, so it moves existing particles on screen without changing
// their own coordinates.
void ParticleSystem_Position(int32_t index, float x, float y)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
    {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_AutomaticUpdate(int32_t index, bool flag)
{
    if (CParticleSystem* s = ParticleSystem_Get(index)) s->automaticUpdate = flag;
}

// With false the depth functions pass the system over, but ParticleSystem_Draw still draws it on
// request.
void ParticleSystem_AutomaticDraw(int32_t index, bool flag)
{
    if (CParticleSystem* s = ParticleSystem_Get(index)) s->automaticDraw = flag;
}

// Emitters and other parts stay, as do the system's settings.
void Particles_Clear(int32_t index)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
    {
        s->particles = {};
        s->count = 0;
    }
}

// A missing system also gives 0, so use ParticleSystem_Exists to tell it from an empty one.
int32_t Particles_Count(int32_t index)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    return s ? s->count : 0;
}

// ---- parts ------------------------------------------------------------------------
int32_t ParticleEmitter_Create(int32_t ps)
{
    return PartCreate<CParticleEmitter>(ps);
}
void ParticleEmitter_Destroy(int32_t ps, int32_t index)
{
    PartDestroy<CParticleEmitter>(ps, index);
}
void ParticleEmitter_DestroyAll(int32_t ps)
{
    PartDestroyAll<CParticleEmitter>(ps);
}
bool ParticleEmitter_Exists(int32_t ps, int32_t index)
{
    return Part<CParticleEmitter>(ps, index) != nullptr;
}
void ParticleEmitter_Clear(int32_t ps, int32_t index)
{
    PartClear<CParticleEmitter>(ps, index);
}

// Both x bounds come before the y bounds. They are stored as given, without swapping a minimum
// above its maximum.
void ParticleEmitter_Region(int32_t ps, int32_t index, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution)
{
    if (CParticleEmitter* e = Part<CParticleEmitter>(ps, index))
    {
        e->xmin = xmin;
        e->xmax = xmax;
        e->ymin = ymin;
        e->ymax = ymax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

// The type comes first here. It is stored without a check that such a type exists.
void ParticleEmitter_Stream(int32_t ps, int32_t index, int32_t type, int32_t number)
{
    if (CParticleEmitter* e = Part<CParticleEmitter>(ps, index))
    {
        e->type = type;
        e->number = number;
    }
}

int32_t ParticleAttractor_Create(int32_t ps)
{
    return PartCreate<CParticleAttractor>(ps);
}
void ParticleAttractor_Destroy(int32_t ps, int32_t index)
{
    PartDestroy<CParticleAttractor>(ps, index);
}
void ParticleAttractor_DestroyAll(int32_t ps)
{
    PartDestroyAll<CParticleAttractor>(ps);
}
bool ParticleAttractor_Exists(int32_t ps, int32_t index)
{
    return Part<CParticleAttractor>(ps, index) != nullptr;
}
void ParticleAttractor_Clear(int32_t ps, int32_t index)
{
    PartClear<CParticleAttractor>(ps, index);
}

// Sets only the point; force and distance keep their values.
void ParticleAttractor_Position(int32_t ps, int32_t index, float x, float y)
{
    if (CParticleAttractor* a = Part<CParticleAttractor>(ps, index))
    {
        a->x = x;
        a->y = y;
    }
}

// Replaces all four settings at once, so pass the current values for those that should stay.
void ParticleAttractor_Force(int32_t ps, int32_t index, float force, float distance, int32_t kind,
                             bool additive)
{
    if (CParticleAttractor* a = Part<CParticleAttractor>(ps, index))
    {
        a->force = force;
        a->distance = distance;
        a->kind = kind;
        a->additive = additive;
    }
}

int32_t ParticleDestroyer_Create(int32_t ps)
{
    return PartCreate<CParticleDestroyer>(ps);
}
void ParticleDestroyer_Destroy(int32_t ps, int32_t index)
{
    PartDestroy<CParticleDestroyer>(ps, index);
}
void ParticleDestroyer_DestroyAll(int32_t ps)
{
    PartDestroyAll<CParticleDestroyer>(ps);
}
bool ParticleDestroyer_Exists(int32_t ps, int32_t index)
{
    return Part<CParticleDestroyer>(ps, index) != nullptr;
}
void ParticleDestroyer_Clear(int32_t ps, int32_t index)
{
    PartClear<CParticleDestroyer>(ps, index);
}

// The region starts as all zeros on creation and after a clear, so set it before relying on the
// destroyer.
void ParticleDestroyer_Region(int32_t ps, int32_t index, float xmin, float xmax, float ymin, float ymax,
                              int32_t shape)
{
    if (CParticleDestroyer* d = Part<CParticleDestroyer>(ps, index))
    {
        d->xmin = xmin;
        d->xmax = xmax;
        d->ymin = ymin;
        d->ymax = ymax;
        d->shape = shape;
    }
}

int32_t ParticleDeflector_Create(int32_t ps)
{
    return PartCreate<CParticleDeflector>(ps);
}
void ParticleDeflector_Destroy(int32_t ps, int32_t index)
{
    PartDestroy<CParticleDeflector>(ps, index);
}
void ParticleDeflector_DestroyAll(int32_t ps)
{
    PartDestroyAll<CParticleDeflector>(ps);
}
bool ParticleDeflector_Exists(int32_t ps, int32_t index)
{
    return Part<CParticleDeflector>(ps, index) != nullptr;
}
void ParticleDeflector_Clear(int32_t ps, int32_t index)
{
    PartClear<CParticleDeflector>(ps, index);
}

// Takes no shape, unlike the regions of the other kinds.
void ParticleDeflector_Region(int32_t ps, int32_t index, float xmin, float xmax, float ymin, float ymax)
{
    if (CParticleDeflector* d = Part<CParticleDeflector>(ps, index))
    {
        d->xmin = xmin;
        d->xmax = xmax;
        d->ymin = ymin;
        d->ymax = ymax;
    }
}

// Kind, friction and region are set apart, so changing one leaves the others as they are.
void ParticleDeflector_Kind(int32_t ps, int32_t index, int32_t kind)
{
    if (CParticleDeflector* d = Part<CParticleDeflector>(ps, index)) d->kind = kind;
}

void ParticleDeflector_Friction(int32_t ps, int32_t index, float friction)
{
    if (CParticleDeflector* d = Part<CParticleDeflector>(ps, index)) d->friction = friction;
}

int32_t ParticleChanger_Create(int32_t ps)
{
    return PartCreate<CParticleChanger>(ps);
}
void ParticleChanger_Destroy(int32_t ps, int32_t index)
{
    PartDestroy<CParticleChanger>(ps, index);
}
void ParticleChanger_DestroyAll(int32_t ps)
{
    PartDestroyAll<CParticleChanger>(ps);
}
bool ParticleChanger_Exists(int32_t ps, int32_t index)
{
    return Part<CParticleChanger>(ps, index) != nullptr;
}
void ParticleChanger_Clear(int32_t ps, int32_t index)
{
    PartClear<CParticleChanger>(ps, index);
}

// Sets only where the changer works; the types and kind have their own setters.
void ParticleChanger_Region(int32_t ps, int32_t index, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape)
{
    if (CParticleChanger* c = Part<CParticleChanger>(ps, index))
    {
        c->xmin = xmin;
        c->xmax = xmax;
        c->ymin = ymin;
        c->ymax = ymax;
        c->shape = shape;
    }
}

// Both start at -1 and return to it on ParticleChanger_Clear, so they must be set again after a
// clear.
void ParticleChanger_Types(int32_t ps, int32_t index, int32_t fromType, int32_t toType)
{
    if (CParticleChanger* c = Part<CParticleChanger>(ps, index))
    {
        c->fromType = fromType;
        c->toType = toType;
    }
}

// A fresh or cleared changer has kind 0.
void ParticleChanger_Kind(int32_t ps, int32_t index, int32_t kind)
{
    if (CParticleChanger* c = Part<CParticleChanger>(ps, index)) c->kind = kind;
}
