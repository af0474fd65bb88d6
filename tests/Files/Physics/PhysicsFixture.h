// Stand-in instances and the hook table that drives a physics world without
// rooms: each fake instance keeps its pose, object, body and the collision
// events it received.
#pragma once

#include "Files/Physics/Physics.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace vl_test
{
// Plays the part of a CInstance, which the physics code handles only as a pointer passed back to
// the hooks. It owns its body: the setBody hook deletes the old one on a change, and the harness
// deletes what remains.
struct FakeInstance
{
    double x = 0, y = 0, angle = 0; // pixels, degrees
    int32_t object = 0;
    CPhysicsObject* body = nullptr;
    std::vector<FakeInstance*> hits; // others of the collision events run
    int32_t pointsSeen = -1;         // contact points seen in the last event
};

// Installs the global hook table for as long as it lives. The hooks capture nothing and find their
// state through Current(), so only one harness may exist at a time, and it must be created before
// the worlds that use it.
struct PhysicsHarness
{
    // Returns a reference so that the constructor and destructor can assign the pointer.
    static PhysicsHarness*& Current()
    {
        static PhysicsHarness* h = nullptr;
        return h;
    }
    // A deque keeps its elements in place when it grows at the end, so pointers handed out by Add
    // stay valid.
    std::deque<FakeInstance> instances;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<int32_t> parents; // by object; -1 none
    std::vector<std::pair<std::string, bool>> reports;
    CPhysicsWorld* running = nullptr;
    CPhysicsWorld* inEvent = nullptr; // the world whose events run

    PhysicsHarness()
    {
        Current() = this;
        Physics_Reset();
        // Hooks not assigned below, such as the drawing ones, stay null until a test sets them.
        PhysicsHooks h = {};
        h.getPose = [](CInstance* i, double* x, double* y, double* a, int32_t* o)
        {
            FakeInstance* f = Of(i);
            *x = f->x;
            *y = f->y;
            *a = f->angle;
            *o = f->object;
        };
        h.setPose = [](CInstance* i, double x, double y, double a)
        {
            Of(i)->x = x;
            Of(i)->y = y;
            Of(i)->angle = a;
        };
        h.setBody = [](CInstance* i, CPhysicsObject* b)
        {
            // Storing the same body again must not delete it, or the instance would keep a
            // dangling pointer. Storing null deletes the current one.
            if (Of(i)->body != b) delete Of(i)->body;
            Of(i)->body = b;
        };
        h.collision = [](CInstance* self, CInstance* other)
        {
            Of(self)->hits.push_back(Of(other));
            CPhysicsWorld* w = Current()->inEvent;
            // The count has to be read here, since there is no current contact once the event is
            // over. Without inEvent set it stays -1.
            Of(self)->pointsSeen = w ? w->GetContactPointCount(self) : -1;
        };
        h.runningWorld = [] { return Current()->running; };
        h.pairCount = [] { return int32_t(Current()->pairs.size()); };
        h.pairAt = [](int32_t n, int32_t* a, int32_t* b)
        {
            *a = Current()->pairs[size_t(n)].first;
            *b = Current()->pairs[size_t(n)].second;
        };
        h.objectParent = [](int32_t o)
        {
            const auto& p = Current()->parents;
            // Objects outside the list have no parent, so with the list empty the answer is -1 for
            // each object.
            return o >= 0 && size_t(o) < p.size() ? p[size_t(o)] : -1;
        };
        h.objectName = [](int32_t) { return "obj"; };
        h.instanceObjectName = [](CInstance*) { return "obj_box"; };
        h.report = [](const char* text, bool fatal) { Current()->reports.emplace_back(text, fatal); };
        Physics_Hooks = h;
    }
    ~PhysicsHarness()
    {
        // The bodies are deleted while the hooks and Current() are still in place.
        for (FakeInstance& f : instances)
        {
            delete f.body;
            f.body = nullptr;
        }
        Physics_Reset();
        Physics_Hooks = PhysicsHooks{};
        Current() = nullptr;
    }
    // Only pointers made by As may come in here, because the cast back is unchecked.
    static FakeInstance* Of(CInstance* i) { return reinterpret_cast<FakeInstance*>(i); }
    static CInstance* As(FakeInstance* f) { return reinterpret_cast<CInstance*>(f); }

    FakeInstance* Add(double x, double y, int32_t object = 0)
    {
        instances.emplace_back();
        instances.back().x = x;
        instances.back().y = y;
        instances.back().object = object;
        return &instances.back();
    }
    // A box of the given half extents in metres bound at (x, y) pixels.
    FakeInstance* Box(CPhysicsWorld* w, double x, double y, double hw, double hh, double density,
                      int32_t object = 0)
    {
        FakeInstance* f = Add(x, y, object);
        CPhysicsFixture* fx = PhysicsFixture_Create();
        fx->SetBoxShape(hw, hh);
        fx->density = density;
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. Density
        // 0 makes a static body: Box(w, 0, 10, 5, 0.5, 0) is a floor 10 by 1 metres, or 100 by 10
        // pixels at scale 0.1.
        EXPECT_TRUE(w->BindFixture(fx, As(f)));
        return f;
    }
    bool Reported(const std::string& part) const
    {
        for (const auto& r : reports)
            if (r.first.find(part) != std::string::npos) return true;
        return false;
    }
};
} // namespace vl_test
