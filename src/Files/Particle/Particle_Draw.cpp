// Particles drawn: shapes straight into the vertex batch, sprites through the
// game world's sprite drawer, systems on request or at their depth in the room.
#include "Files/Graphics/Graphics.h"
#include "Files/Particle/Particle_Local.h"
#include "Host/D3D/HostD3D.h"

#include <cmath>

namespace
{
constexpr float DegToRadF = 3.14159265358979323846f / 180.0f;

// The blend mode of the particles drawn so far in one system: additive types
// switch it on, and it goes back to normal before the next normal particle and
// at the end, so a run of additive particles shares one batch.
struct DrawState
{
    bool additive = false;
    void Set(bool on)
    {
        if (on == additive) return;
        GR_Set_Blend_Mode(on ? 1 : 0);
        additive = on;
    }
};

// A shape as two triangles of the four corners (the diagonal a fan of them
// would cut), so consecutive particles of one shape join one batch.
void DrawShape(Texture* tex, const CParticle& p, const CParticleType& t, float ox, float oy, float angle,
               float size, float z)
{
    auto* v =
        static_cast<VertexTexColour*>(Batch_Alloc(D3D::PT_TRIANGLELIST, tex, sizeof(VertexTexColour), 6));
    if (!v) return;
    float cx = std::trunc(p.x + ox), cy = std::trunc(p.y + oy);
    float hx = 32 * t.xScale * size, hy = 32 * t.yScale * size;
    float dx[4] = {-hx, hx, hx, -hx}, dy[4] = {-hy, -hy, hy, hy};
    float px[4], py[4];
    if (std::fabs(angle) >= 0.01f)
    {
        float a = angle * DegToRadF, s = std::sin(a), c = std::cos(a);
        for (int i = 0; i < 4; ++i)
        {
            px[i] = cx + dx[i] * c + dy[i] * s;
            py[i] = cy - dx[i] * s + dy[i] * c;
        }
    }
    else
        for (int i = 0; i < 4; ++i) px[i] = cx + dx[i], py[i] = cy + dy[i];
    static const float u[4] = {0, 1, 1, 0}, w[4] = {0, 0, 1, 1};
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    uint32_t colour = GR_ColourAlpha_To_ARGB(static_cast<uint32_t>(p.colour), p.alpha);
    for (int k = 0; k < 6; ++k)
    {
        int i = order[k];
        v[k] = VertexTexColour{px[i], py[i], z, colour, u[i], w[i]};
    }
}

void DrawParticle(const CParticle& p, float ox, float oy, float z, DrawState& state)
{
    if (p.life < 1) return;
    const CParticleType& t = Particle_TypeOf(p.type);
    const ParticleHooks& h = g_Particle.hooks;
    bool sprite = h.spriteExists && h.spriteExists(t.sprite);
    Texture* tex = nullptr;
    int32_t frame = 0;
    if (sprite)
    {
        int32_t frames = h.spriteFrames ? h.spriteFrames(t.sprite) : 0;
        if (frames < 1 || !h.spriteDraw) return;
        int64_t f = p.subimage;
        if (t.animate) f += t.stretch ? int64_t(p.age) * frames / p.life : p.age;
        // The sprite wraps the frame by its count; keep it in range of the argument.
        frame = static_cast<int32_t>(f % frames);
    }
    else
    {
        if (t.shape < 0 || t.shape >= PARTICLE_SHAPE_COUNT) return;
        tex = g_Particle.shapes[t.shape];
        if (!tex) return;
    }
    float angle = p.angle + (t.angRelative ? p.direction : 0.0f);
    if (t.angWiggle != 0) angle += t.angWiggle * Particle_WiggleOf<2, 16>(p.age, p.seed);
    float size = p.size;
    if (t.sizeWiggle != 0) size += t.sizeWiggle * Particle_WiggleOf<1, 16>(p.age, p.seed);
    state.Set(t.additive);
    if (sprite)
        h.spriteDraw(t.sprite, frame, p.x + ox, p.y + oy, t.xScale * size, t.yScale * size, angle,
                     static_cast<uint32_t>(p.colour), p.alpha);
    else
        DrawShape(tex, p, t, ox, oy, angle, size, z);
}
} // namespace

void Particle_SetHooks(const ParticleHooks& hooks)
{
    g_Particle.hooks = hooks;
}

void Particle_InitTextures()
{
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; ++i)
    {
        Texture_Free(g_Particle.shapes[i]);
        g_Particle.shapes[i] = BuiltinImages_CreateTexture(i + 1);
    }
}

void Particle_Shutdown()
{
    Particle_Reset();
    for (Texture*& t : g_Particle.shapes)
    {
        Texture_Free(t);
        t = nullptr;
    }
}

void ParticleSystem_Draw(int32_t ps)
{
    CParticleSystem* s = ParticleSystem_Get(ps);
    if (!s) return;
    bool interpolation = GR_Texture_Get_Interpolation();
    float z = GR_3D_GetDepth();
    DrawState state;
    // Drawing runs no game code, so the system and its list stay put meanwhile.
    for (int32_t n = 0; n < s->count; ++n)
    {
        int32_t i = s->oldToNew ? n : s->count - 1 - n;
        DrawParticle(s->particles[static_cast<size_t>(i)], s->x, s->y, z, state);
    }
    state.Set(false);
    GR_Texture_Set_Interpolation(interpolation);
}

double Particle_MaxSystemDepth()
{
    double best = -1e9;
    bool any = false;
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i)
    {
        CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->automaticDraw && (!any || s->depth > best))
        {
            best = s->depth;
            any = true;
        }
    }
    return best;
}

double Particle_NextSystemDepth(double depth)
{
    double best = -1e9;
    bool any = false;
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i)
    {
        CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->automaticDraw && s->depth < depth && (!any || s->depth > best))
        {
            best = s->depth;
            any = true;
        }
    }
    return best;
}

void Particle_DrawSystemsAtDepth(double depth)
{
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i)
    {
        CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->automaticDraw && std::fabs(s->depth - depth) < 0.01) ParticleSystem_Draw(i);
    }
}
