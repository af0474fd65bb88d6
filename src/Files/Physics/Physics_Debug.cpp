// Debug drawing of the physics state: Box2D's walk of a whole world through a
// renderer that turns its callbacks into the 2D primitives, and one body's
// shapes and joints drawn by us. Both draw in room pixels through the drawing
// hooks the game world installs; without them nothing is drawn.
#include "Files/Physics/Physics_Local.h"

#include <algorithm>
#include <cmath>

namespace
{
// A Box2D colour channel (0 to 1) as a byte: x 256, truncated, at most 255,
// so 1.0 is full rather than wrapping to 0.
int32_t Channel(float c)
{
    float v = c * 256.0f;
    if (!(v > 0)) return 0;
    return v >= 255.0f ? 255 : static_cast<int32_t>(v);
}

void SetColour(uint32_t colour)
{
    if (Physics_Hooks.drawSetColour) Physics_Hooks.drawSetColour(colour);
}

void Line(double x1, double y1, double x2, double y2)
{
    if (Physics_Hooks.drawLine) Physics_Hooks.drawLine(x1, y1, x2, y2);
}

class CPhysicsDebugRender : public b2Draw
{
public:
    explicit CPhysicsDebugRender(const CPhysicsWorld* w) : m_Pixels(w->scale > 0 ? 1.0 / w->scale : 0) {}

    void DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) override
    {
        Colour(colour);
        for (int32 i = 0; i < count; ++i)
        {
            const b2Vec2& a = v[i];
            const b2Vec2& b = v[(i + 1) % count];
            Line(a.x * m_Pixels, a.y * m_Pixels, b.x * m_Pixels, b.y * m_Pixels);
        }
    }
    void DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) override
    {
        Colour(colour);
        if (count < 3 || !Physics_Hooks.drawTriangle) return;
        for (int32 i = 1; i + 1 < count; ++i)
            Physics_Hooks.drawTriangle(v[0].x * m_Pixels, v[0].y * m_Pixels, v[i].x * m_Pixels,
                                       v[i].y * m_Pixels, v[i + 1].x * m_Pixels, v[i + 1].y * m_Pixels);
    }
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override
    {
        Colour(colour);
        Ellipse(centre, radius, true);
    }
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour) override
    {
        Colour(colour);
        Ellipse(centre, radius, false);
    }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override
    {
        Colour(colour);
        Line(p1.x * m_Pixels, p1.y * m_Pixels, p2.x * m_Pixels, p2.y * m_Pixels);
    }
    // The body's axes 0.4 metres long: x in red, y in blue.
    void DrawTransform(const b2Transform& xf) override
    {
        const b2Vec2 p = xf.p, ax = p + 0.4f * xf.q.GetXAxis(), ay = p + 0.4f * xf.q.GetYAxis();
        SetColour(0x0000FF);
        Line(p.x * m_Pixels, p.y * m_Pixels, ax.x * m_Pixels, ax.y * m_Pixels);
        SetColour(0xFF0000);
        Line(p.x * m_Pixels, p.y * m_Pixels, ay.x * m_Pixels, ay.y * m_Pixels);
    }
    // A filled square `size` pixels wide about the point.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override
    {
        Colour(colour);
        if (!Physics_Hooks.drawTriangle) return;
        double x = p.x * m_Pixels, y = p.y * m_Pixels, h = size / 2.0;
        Physics_Hooks.drawTriangle(x - h, y - h, x + h, y - h, x + h, y + h);
        Physics_Hooks.drawTriangle(x + h, y + h, x - h, y + h, x - h, y - h);
    }

private:
    void Colour(const b2Color& c) const { SetColour(Physics_DebugColour(c.r, c.g, c.b)); }
    void Ellipse(const b2Vec2& centre, float radius, bool outline) const
    {
        if (!Physics_Hooks.drawEllipse) return;
        double x = centre.x * m_Pixels, y = centre.y * m_Pixels, r = radius * m_Pixels;
        Physics_Hooks.drawEllipse(x - r, y - r, x + r, y + r, outline);
    }
    double m_Pixels; // room pixels per metre
};

// The script flags as Box2D's: shapes, joints, centres of mass, bounding boxes, pairs.
uint32_t Box2DFlags(int32_t flags)
{
    uint32_t out = 0;
    if (flags & 1) out |= b2Draw::e_shapeBit;
    if (flags & 2) out |= b2Draw::e_jointBit;
    if (flags & 4) out |= b2Draw::e_centerOfMassBit;
    if (flags & 8) out |= b2Draw::e_aabbBit;
    if (flags & 64) out |= b2Draw::e_pairBit;
    return out; // 16 (oriented boxes) and 32 (core shapes) have no counterpart
}
} // namespace

uint32_t Physics_DebugColour(float r, float g, float b)
{
    return uint32_t(Channel(r)) | uint32_t(Channel(g)) << 8 | uint32_t(Channel(b)) << 16;
}

void CPhysicsWorld::DrawDebug(int32_t flags)
{
    if (!world) return;
    CPhysicsDebugRender render(this);
    render.SetFlags(Box2DFlags(flags));
    world->SetDebugDraw(&render);
    world->DebugDraw();
    world->SetDebugDraw(nullptr);
}

void CPhysicsObject::DrawDebug(double k) const
{
    if (!body) return;
    const b2Vec2 pos = body->GetPosition();
    const double angle = body->GetAngle(), c = std::cos(angle), s = std::sin(angle);
    const double px = pos.x * k, py = pos.y * k;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle)
        {
            // About the body's position: the circle's own offset is not drawn here.
            double r = shape->m_radius * k;
            if (Physics_Hooks.drawEllipse) Physics_Hooks.drawEllipse(px - r, py - r, px + r, py + r, true);
        }
        else if (shape->GetType() == b2Shape::e_polygon)
        {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            int32_t n = poly->m_count;
            auto corner = [&](int32_t i, double* x, double* y)
            {
                const b2Vec2& v = poly->m_vertices[i];
                *x = (v.x * c - v.y * s + pos.x) * k;
                *y = (v.x * s + v.y * c + pos.y) * k;
            };
            for (int32_t i = 0; i < n; ++i)
            {
                double x1, y1, x2, y2;
                corner(i, &x1, &y1);
                corner((i + 1) % n, &x2, &y2);
                Line(x1, y1, x2, y2);
            }
        }
    }
    for (const b2JointEdge* e = body->GetJointList(); e; e = e->next)
    {
        b2Joint* j = e->joint;
        const b2Vec2 a = j->GetAnchorA(), b = j->GetAnchorB();
        switch (j->GetType())
        {
            case e_revoluteJoint:
            {
                double x = a.x * k, y = a.y * k;
                Line(x - 2, y - 2, x + 2, y + 2);
                Line(x - 2, y + 2, x + 2, y - 2);
                break;
            }
            case e_prismaticJoint:
                Line(a.x * k, a.y * k, px, py);
                break;
            case e_distanceJoint:
                Line(a.x * k, a.y * k, b.x * k, b.y * k);
                break;
            case e_pulleyJoint:
            {
                const auto* pj = static_cast<const b2PulleyJoint*>(j);
                const b2Vec2 ga = pj->GetGroundAnchorA(), gb = pj->GetGroundAnchorB();
                bool isA = j->GetBodyA() == body;
                const b2Vec2 own = isA ? a : b, ground = isA ? ga : gb;
                Line(own.x * k, own.y * k, ground.x * k, ground.y * k);
                Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
                break;
            }
            default:
                break;
        }
    }
}
