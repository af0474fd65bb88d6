/*
 * Checks the built-in variables of a single instance that is created on its own, without a room,
 * physics body or world. Names are looked up to ids and then read or written through
 * Variable_GetValue and Variable_SetValue with that instance; some tests set or inspect its fields
 * directly to tell a stored value from a computed one. The tests cover rounding and flag rules,
 * read-only variables, and the links between variables, such as speed and direction with their
 * components. Variable_Init has to run before the first lookup, and the game is reset before and
 * after each test.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
class InstanceVars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Variable_Init();
        // Later tests rely on these arguments: x reads 10, id reads 100001 and object_index reads
        // 0.
        i = new CInstance(10, 20, 100001, 0, false);
    }
    void TearDown() override
    {
        delete i;
        Game_Reset();
    }
    double Get(const char* name, int32_t index = 0)
    {
        ScriptValue out = {VALUE_REAL, nullptr, -12345};
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        EXPECT_TRUE(Variable_GetValue(i, id, index, &out)) << name;
        return out.real;
    }
    // The id is checked here, so a false result means that the variable refused the write and not
    // that the name was unknown.
    bool Set(const char* name, double v, int32_t index = 0)
    {
        const ScriptValue value = {VALUE_REAL, nullptr, v};
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return Variable_SetValue(i, id, index, &value);
    }
    // Reports whether a read succeeds and drops the value, for variables that are expected to
    // refuse.
    bool CanRead(const char* name, int32_t index = 0)
    {
        ScriptValue out = {VALUE_REAL, nullptr, 0};
        return Variable_GetValue(i, Variable_BuiltIn_Find(name), index, &out);
    }
    // A sprite with frames, size and origin.
    int32_t MakeSprite(int32_t frames, int32_t w, int32_t h, int32_t xo, int32_t yo)
    {
        // The sizes are put straight into the sprite's record, so no picture data is involved. The
        // returned index is what sprite_index takes.
        const int32_t s = Sprite_Create();
        CSprite* d = Sprite_Data(s);
        d->frameCount = frames;
        d->width = w;
        d->height = h;
        d->xOrigin = xo;
        d->yOrigin = yo;
        return s;
    }
    CInstance* i = nullptr;
};

TEST_F(InstanceVars, WritesFollowTheirConversionRules)
{
    // There are two kinds of flag, and both round first. A nonzero flag is true for any rounded
    // value but 0, so -1 reads as 1 and 0.4 as 0. An at-least-one flag needs 1 or more, so -1
    // reads as 0 and 1.5, rounded to 2, reads as 1. Comparisons are exact, which is why
    // single-precision fields are expected as double(1.1f) and not 1.1.
    const struct
    {
        const char* name;
        double write;
        double read;
    } cases[] = {
        {"x", 1.1, double(1.1f)}, // single precision
        {"xstart", 3.5, 3.5},
        {"friction", 0.25, 0.25},
        {"gravity_direction", 180, 180},
        {"image_alpha", 0.5, 0.5},
        {"image_speed", 0.3, double(0.3f)},
        {"image_index", 7.5, 7.5},   // not wrapped
        {"image_blend", 255.5, 256}, // rounded, halves to even
        {"image_blend", 254.5, 254},
        {"image_blend", -1, 4294967295.0}, // read as unsigned
        {"mask_index", 2.5, 2},
        {"path_position", 1.5, 1}, // clamped
        {"path_position", -0.5, 0},
        {"path_positionprevious", 2, 1},
        {"path_scale", 2, 2},
        {"path_speed", -3, -3},
        {"path_endaction", 2.6, 3},
        {"timeline_index", 1.5, 2},
        {"timeline_position", 0.1, double(0.1f)},
        {"timeline_speed", -1, -1},
        {"solid", 0.4, 0}, // nonzero flag: 0.4 rounds to 0
        {"solid", 0.6, 1},
        {"visible", -1, 1}, // nonzero flag: -1 is true
        {"visible", 0.4, 0},
        {"persistent", 2, 1},
        {"timeline_running", -1, 0}, // at-least-one flag
        {"timeline_running", 0.5, 0},
        {"timeline_running", 1.5, 1},
        {"timeline_loop", 1, 1},
        {"depth", -100.25, -100.25},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Set(c.name, c.write)) << c.name;
        EXPECT_EQ(Get(c.name), c.read) << c.name << " = " << c.write;
    }
}

TEST_F(InstanceVars, ReadOnlyVariablesRefuseWrites)
{
    for (const char* name : {"object_index",     "id",
                             "bbox_left",        "bbox_right",
                             "bbox_top",         "bbox_bottom",
                             "image_number",     "sprite_width",
                             "sprite_height",    "sprite_xoffset",
                             "sprite_yoffset",   "path_index",
                             "phy_mass",         "phy_inertia",
                             "phy_com_x",        "phy_com_y",
                             "phy_dynamic",      "phy_kinematic",
                             "phy_sleeping",     "phy_collision_points",
                             "phy_collision_x",  "phy_collision_y",
                             "phy_col_normal_x", "phy_col_normal_y",
                             "async_load",       "display_aa",
                             "delta_time",       "webgl_enabled"})
        EXPECT_FALSE(Set(name, 3)) << name;
    // Both of these refused a write of 3 above and must still hold what the constructor gave them.
    EXPECT_EQ(Get("id"), 100001);
    EXPECT_EQ(Get("object_index"), 0);
    EXPECT_EQ(Get("path_index"), -1);
    EXPECT_EQ(Get("async_load"), -1);
    EXPECT_EQ(Get("webgl_enabled"), 1);
}

TEST_F(InstanceVars, MotionComponentsAndPolarFormFollowEachOther)
{
    // The vertical axis points down, so a vspeed of -4 means upwards: the speed is the root of 9 +
    // 16, which is 5, and the direction is the angle whose tangent is 4/3, about 53.13 degrees.
    EXPECT_TRUE(Set("hspeed", 3));
    EXPECT_TRUE(Set("vspeed", -4));
    EXPECT_EQ(Get("speed"), 5);
    EXPECT_NEAR(Get("direction"), 53.1301, 1e-3);

    EXPECT_TRUE(Set("speed", 2));
    EXPECT_TRUE(Set("direction", 90));
    EXPECT_EQ(Get("hspeed"), 0); // snapped, not a residue
    EXPECT_EQ(Get("vspeed"), -2);

    const struct
    {
        // Results lie from 0 up to but not including 360: -90 + 360 gives 270, 450 - 360 gives 90,
        // and 360 itself becomes 0.
        double write, read;
    } wraps[] = {{-90, 270}, {720, 0}, {360, 0}, {450, 90}, {-720, 0}};
    for (const auto& w : wraps)
    {
        EXPECT_TRUE(Set("direction", w.write));
        EXPECT_EQ(Get("direction"), w.read) << w.write;
    }

    // Writing the present speed changes nothing; writing a direction always recomputes.
    EXPECT_TRUE(Set("direction", 90));
    // The speed is still 2, so writing 2 again must leave this 7 alone; a recomputation at 90
    // degrees would have made it 0, as the direction write below does.
    i->hspeed = 7; // out of step on purpose
    EXPECT_TRUE(Set("speed", 2));
    EXPECT_EQ(Get("hspeed"), 7);
    EXPECT_TRUE(Set("direction", 90));
    EXPECT_EQ(Get("hspeed"), 0);
    EXPECT_EQ(Get("vspeed"), -2);
}

TEST_F(InstanceVars, DirectionsFarFromTheCircleStillLandOnIt)
{
    // Values where adding or taking 360 no longer changes a single-precision
    // number: the write must end, on the circle, with the components following.
    EXPECT_TRUE(Set("speed", 2));
    // At 1e30 neighbouring single-precision numbers lie much further apart than 360, and infinity
    // and NaN cannot be brought into range by steps at all. No particular angle is demanded, just
    // one on the circle, with components whose length is still the speed of 2.
    for (double write : {1e30, -1e30, 3.4e38, HUGE_VAL, -HUGE_VAL, std::nan("")})
    {
        EXPECT_TRUE(Set("direction", write));
        const double d = Get("direction");
        EXPECT_TRUE(d >= 0 && d < 360) << write << " -> " << d;
        EXPECT_NEAR(std::hypot(Get("hspeed"), Get("vspeed")), 2, 1e-5) << write;
    }
}

TEST_F(InstanceVars, AlarmsAddressAlarmZeroOutsideTheirRange)
{
    EXPECT_EQ(Get("alarm", 3), -1);
    // The valid indices are 0 to 11, so 12 is just past the end and goes to alarm 0, as does the
    // read at -1. Index 11 keeps its own value, 2.5 rounded to the even 2.
    EXPECT_TRUE(Set("alarm", 5, 12));
    EXPECT_EQ(i->alarm[0], 5);
    EXPECT_EQ(Get("alarm", -1), 5);
    EXPECT_TRUE(Set("alarm", 2.5, 11));
    EXPECT_EQ(i->alarm[11], 2);
    EXPECT_EQ(Get("alarm", 11), 2);
}

TEST_F(InstanceVars, SpriteAndImage)
{
    const int32_t three = MakeSprite(3, 16, 8, 4, 2);
    // The sprite has frames 0 to 2. An index of 3.7 is beyond them and is reset to 0, while 2.9 is
    // still within the last frame and keeps its fraction.
    i->image_index = 3.7f;
    EXPECT_TRUE(Set("sprite_index", three));
    EXPECT_EQ(Get("image_index"), 0); // past the new sprite's frames
    i->image_index = 2.9f;
    EXPECT_TRUE(Set("sprite_index", three));
    EXPECT_EQ(Get("image_index"), double(2.9f));
    EXPECT_EQ(Get("image_number"), 3);
    // Size and origin are scaled with their sign: 16 * 2 is 32, 8 * -0.5 is -4, 4 * 2 is 8 and 2 *
    // -0.5 is -1.
    EXPECT_TRUE(Set("image_xscale", 2));
    EXPECT_TRUE(Set("image_yscale", -0.5));
    EXPECT_EQ(Get("sprite_width"), 32);
    EXPECT_EQ(Get("sprite_height"), -4);
    EXPECT_EQ(Get("sprite_xoffset"), 8);
    EXPECT_EQ(Get("sprite_yoffset"), -1);

    // Setting a single image stops the animation and selects that frame; -1 sets the speed back to
    // 1, after which image_single reads -1 again.
    EXPECT_TRUE(Set("image_single", 2));
    EXPECT_EQ(Get("image_speed"), 0);
    EXPECT_EQ(Get("image_index"), 2);
    EXPECT_EQ(Get("image_single"), 2);
    EXPECT_TRUE(Set("image_single", -1));
    EXPECT_EQ(Get("image_speed"), 1);
    EXPECT_EQ(Get("image_single"), -1);

    EXPECT_TRUE(Set("sprite_index", 40)); // no such sprite
    EXPECT_EQ(Get("image_number"), 0);
    EXPECT_EQ(Get("sprite_width"), 0);
    EXPECT_EQ(Get("image_index"), 0);
}

TEST_F(InstanceVars, PositionWritesMarkTheBoxForRecomputing)
{
    // The mark is cleared by hand before a write, so that the write alone can account for it being
    // set again. Position and angle affect the box; xprevious does not.
    i->bbox_dirty = false;
    EXPECT_TRUE(Set("y", 33));
    EXPECT_TRUE(i->bbox_dirty);
    EXPECT_EQ(Get("x"), 10);
    EXPECT_EQ(Get("y"), 33);
    i->bbox_dirty = false;
    EXPECT_TRUE(Set("xprevious", 4));
    EXPECT_FALSE(i->bbox_dirty);
    EXPECT_TRUE(Set("image_angle", 45));
    EXPECT_TRUE(i->bbox_dirty);
    // The value is thrown away; the read is made for its side effect of recomputing the box and
    // clearing the mark.
    Get("bbox_left"); // recomputed on reading
    EXPECT_FALSE(i->bbox_dirty);
}

TEST_F(InstanceVars, PhysicsNeedsABodyAndAWorld)
{
    // The first list is tried for reading and writing, since both need the body. The second is
    // just read, because ReadOnlyVariablesRefuseWrites already covers writes to those names.
    for (const char* name :
         {"phy_rotation", "phy_position_x", "phy_angular_velocity", "phy_linear_velocity_y", "phy_speed_x",
          "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia", "phy_com_y",
          "phy_dynamic", "phy_kinematic", "phy_sleeping"})
    {
        EXPECT_FALSE(CanRead(name)) << name;
        EXPECT_FALSE(Set(name, 1)) << name;
    }
    // The contact queries need no body, but a room with a physics world.
    for (const char* name :
         {"phy_collision_points", "phy_collision_x", "phy_col_normal_x", "phy_col_normal_y"})
        EXPECT_FALSE(CanRead(name)) << name;
}
} // namespace
