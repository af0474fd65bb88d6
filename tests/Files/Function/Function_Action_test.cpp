// The action functions of motion, instances, rooms, timing and questions.
#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Main.h"
#include "GameWorldFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace vl_test;

// Calls the motion, instance, room, timing and question actions and checks the calling instance m,
// the current room's instance list, the pending room change and the last error. Self calls act for
// m, while Real without an instance calls with none. The relative switch is shared by all actions
// and stays as set, so tests turn it on and off around the calls it should affect, and TearDown
// clears it for the next test.
class Actions : public GameWorld
{
protected:
    void TearDown() override
    {
        Argument_Relative = 0;
        GameWorld::TearDown();
    }
    // Goes through the action itself and uses values on both sides of the limit: 0.5 counts as on,
    // 0.49 as off.
    void Relative(bool on) { Real("action_set_relative", {on ? 0.5 : 0.49}); }
};

TEST_F(Actions, RelativeArgumentsAreNarrowedTo32BitsBeforeTheyAreAdded)
{
    Relative(false);
    Self("action_move_to", {1.00000001, 7.5});
    EXPECT_FLOAT_EQ(m->x, 1);
    EXPECT_FLOAT_EQ(m->y, 7.5);
    Relative(true);
    EXPECT_EQ(Argument_Relative, 1);
    // 16,777,216 + 1.00000001 would round up to 16,777,218 in double; the
    // argument narrowed to 1 makes a tie, which rounds to even.
    m->SetPosition(16777216, 10);
    Self("action_move_to", {1.00000001, -2.5});
    // Floats at this size are 2 apart, so 16,777,217 lies halfway and goes to the even neighbour.
    // EXPECT_FLOAT_EQ tolerates 4 steps and would accept 16,777,218 too, hence the exact
    // comparison.
    EXPECT_EQ(m->x, 16777216.0f);
    EXPECT_FLOAT_EQ(m->y, 7.5);
    m->SetPosition(100, 100);
    m->SetHSpeed(2);
    Self("action_set_hspeed", {1.5});
    EXPECT_FLOAT_EQ(m->hspeed, 3.5);
    Self("action_set_friction", {0.25});
    Self("action_set_friction", {0.25});
    EXPECT_FLOAT_EQ(m->friction, 0.5);
    // The time-line speed takes the argument unnarrowed.
    m->timeline_speed = 16777216;
    Self("action_set_timeline_speed", {1.00000001});
    // Added in double, the sum is 16,777,217.00000001, just past halfway, so it rounds up to
    // 16,777,218. A narrowed argument would have given 16,777,216.
    EXPECT_EQ(m->timeline_speed, 16777218.0f);
    Relative(false);
    Self("action_set_hspeed", {1.5});
    EXPECT_FLOAT_EQ(m->hspeed, 1.5);
}

TEST_F(Actions, ActionMoveDrawsOneOfTheMarkedDirections)
{
    // The nine characters stand for keypad keys 1 to 9 in order, so index 0 is down-left (225),
    // index 4 the centre and index 8 up-right (45). Any other length, or a real, reports the error
    // and leaves the motion alone.
    struct Case
    {
        Arg directions;
        double speed;
        const char* error;
        float wantSpeed, wantDirection;
    } cases[] = {
        {"000010000", 4, "", 0, 0},                                 // the centre stops
        {"000000000", 4, "", 2, 90},                                // nothing marked: nothing changes
        {"100000000", 4, "", 4, 225},                               // down-left on the keypad
        {"000000001", 4, "", 4, 45},                                // up-right
        {"00000000", 4, "Wrong argument to action_move().", 2, 90}, // 8 characters
        {"0000000000", 4, "Wrong argument to action_move().", 2, 90},
        {3, 4, "Wrong argument to action_move().", 2, 90},
    };
    for (const Case& k : cases)
    {
        // Each row starts from direction 90 and speed 2, so a result of 2 and 90 means the action
        // changed nothing.
        m->SetDirection(90);
        m->SetSpeed(2);
        Out o = Call("action_move", {k.directions, k.speed}, m);
        EXPECT_EQ(LastError(), k.error) << k.directions.text;
        EXPECT_FLOAT_EQ(m->speed, k.wantSpeed) << (k.directions.text ? k.directions.text : "real");
        EXPECT_FLOAT_EQ(m->direction, k.wantDirection) << (k.directions.text ? k.directions.text : "real");
        EXPECT_EQ(o.real, 0);
    }
    // Relative: the speed is added.
    Relative(true);
    m->SetSpeed(2);
    // Index 7 is key 8, straight up, which is 90 degrees; 2 + 3 gives speed 5.
    Self("action_move", {"000000010", 3});
    EXPECT_FLOAT_EQ(m->speed, 5);
    EXPECT_FLOAT_EQ(m->direction, 90);
}

TEST_F(Actions, AlarmsAndTimeLines)
{
    Relative(true);
    m->SetAlarm(0, -1);
    Self("action_set_alarm", {5, 0});
    EXPECT_EQ(m->GetAlarm(0), 5); // an alarm that is off gets the steps, not steps - 1
    Self("action_set_alarm", {5, 0});
    // The alarm is now running, so the relative steps are added: 5 + 5.
    EXPECT_EQ(m->GetAlarm(0), 10);
    Relative(false);
    Self("action_set_alarm", {3, 0});
    EXPECT_EQ(m->GetAlarm(0), 3);
    Self("action_set_alarm", {3, 12}); // no such alarm: nothing
    // The third argument starts the time line when it is 0 and not when it is 1; the fourth loops
    // it for 1 and not for 2. The next call uses the opposite pair.
    Self("action_timeline_set", {0, 4, 1, 2});
    EXPECT_FALSE(m->timeline_running);
    EXPECT_FALSE(m->timeline_loop);
    EXPECT_FLOAT_EQ(m->timeline_position, 4);
    Self("action_timeline_set", {0, 4, 0, 1});
    EXPECT_TRUE(m->timeline_running);
    EXPECT_TRUE(m->timeline_loop);
    Self("action_timeline_stop");
    EXPECT_FALSE(m->timeline_running);
    // Stopping also rewinds: the position was 4.
    EXPECT_FLOAT_EQ(m->timeline_position, 0);
}

TEST_F(Actions, CreatingInstancesTestsTheIndexItCreates)
{
    ConsoleCapture c;
    int32_t before = CurrentRoom->active.count;
    // 3.6 truncates to 3, which exists: created, no error.
    Self("action_create_object", {3.6, 10, 20});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(CurrentRoom->active.count, before + 1);
    // A new instance goes to the end of the active list, so last is the one just made.
    EXPECT_EQ(CurrentRoom->active.last->object_index, BLOCK_GHOST);
    EXPECT_TRUE(CurrentRoom->active.last->created);
    Self("action_create_object", {4.4, 10, 20});
    EXPECT_EQ(LastError(), "Creating instance for non-existing object: 4");
    Relative(true);
    Self("action_create_object_motion", {BLOCK_WALL, 10, 20, 3, 90});
    CInstance* made = CurrentRoom->active.last;
    // The position is relative to m at 100, 100. The speed of 3 in direction 90 points up, and
    // since y grows downwards the vertical speed is -3.
    EXPECT_FLOAT_EQ(made->x, 110);
    EXPECT_FLOAT_EQ(made->y, 120);
    EXPECT_FLOAT_EQ(made->vspeed, -3);
    Relative(false);
    before = CurrentRoom->active.count;
    // The first four arguments are candidate objects and none of these exists; the action then
    // makes nothing and, unlike action_create_object, reports no error.
    Self("action_create_object_random", {7, 8, -1, 9, 10, 10});
    EXPECT_EQ(CurrentRoom->active.count, before);
    EXPECT_EQ(LastError(), "");
    // Only one candidate exists, so the random choice has a fixed outcome.
    Self("action_create_object_random", {7, BLOCK_WALL, -1, 9, 10, 10});
    EXPECT_EQ(CurrentRoom->active.last->object_index, BLOCK_WALL);
    // Without a calling instance nothing is made.
    before = CurrentRoom->active.count;
    Real("action_create_object", {BLOCK_WALL, 0, 0});
    EXPECT_EQ(CurrentRoom->active.count, before);
}

TEST_F(Actions, QuestionsAnswerOneOrZero)
{
    // Operations are 0 equal, 1 less, 2 greater, 3 less or equal and 4 greater or equal; 7 falls
    // back to equal, so 3 against 2 answers 0. The byte 0xC3 is 195 and beats z at 122, but as a
    // signed char it would be negative and lose.
    struct Case
    {
        Arg a, b;
        double op;
        double answer;
    } cases[] = {
        {"abc", "abd", 1, 1}, {"abc", "abd", 2, 0}, {"abd", "abc", 4, 1},
        {"abc", "abc", 0, 1}, {"abc", "abc", 3, 1}, {"\xC3\xA9", "z", 2, 1}, // bytes compare unsigned
        {1, 2, 1, 1},         {2, 2, 3, 1},         {2, 2.0000001, 0, 0},    // exact, no tolerance
        {3, 2, 7, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Real("action_if_variable", {k.a, k.b, k.op}), k.answer)
            << (k.a.text ? k.a.text : "real") << " op " << k.op;
    // A text and a real are not converted to each other: the answer is 0 with an error.
    EXPECT_EQ(Real("action_if_variable", {"1", 1, 0}), 0);
    EXPECT_EQ(LastError(), "Cannot compare arguments.");

    EXPECT_EQ(Self("action_if_empty", {125, 100, 0}), 0);
    EXPECT_EQ(Self("action_if_collision", {125, 100, 0}), 1);
    Relative(true);
    // With m at 100, 100 the offset 25, 0 is the same spot as 125, 100 above.
    EXPECT_EQ(Self("action_if_empty", {25, 0, 0}), 0);
    EXPECT_EQ(Self("action_if_object", {25, 0, BLOCK_WALL}), 0); // object first, then x and y
    EXPECT_EQ(Self("action_if_object", {BLOCK_WALL, 25, 0}), 1);
    Relative(false);
    // Two walls exist: 2 is less than 3, and 2 equals 2.
    EXPECT_EQ(Real("action_if_number", {BLOCK_WALL, 3, 1}), 1);
    EXPECT_EQ(Real("action_if_number", {BLOCK_WALL, 2, 0}), 1);
    // With one side or fewer the answer is 1 whatever the random numbers are, so this can be
    // tested without a seed.
    EXPECT_EQ(Real("action_if_dice", {1}), 1);
    EXPECT_EQ(Real("action_if_dice", {-3}), 1);
    // The value comes back unchanged, text included, so Call is used here because Real expects a
    // real.
    EXPECT_EQ(Call("action_if", {"yes"}).text, "yes");
    EXPECT_EQ(Real("action_if", {0.25}), 0.25);
    m->SetPosition(32, 48.0005f);
    // 48.0005 is slightly off the grid line at 3 x 16 and still counts as aligned.
    EXPECT_EQ(Self("action_if_aligned", {16, 16}), 1);
    EXPECT_EQ(Real("action_if_next_room"), 1);
    EXPECT_EQ(Real("action_if_previous_room"), 0);
    // Headless the question cannot be shown, and a question nobody saw is not a Yes.
    ConsoleCapture c;
    EXPECT_EQ(Real("action_if_question", {"sure#really?"}), 0);
    // The question turns # into a carriage return, while action_message prints it unchanged.
    EXPECT_TRUE(c.Has("sure\rreally?")) << c.Text();
}

TEST_F(Actions, MessagesAndTheRemainingNames)
{
    ConsoleCapture c;
    EXPECT_EQ(Real("action_message", {3}), 1);
    EXPECT_EQ(Real("action_message", {"a#b"}), 1); // shown as it stands
    EXPECT_EQ(Real("action_message", {Arg::NoText()}), 1);
    // A string value without text adds no line, not even an empty one.
    EXPECT_EQ(c.Text(), "3.000000e+00\na#b\n");
    for (const char* name :
         {"action_path_old", "action_draw_font", "action_draw_font_old", "action_fill_color",
          "action_line_color", "action_highscore", "action_inherited"})
        EXPECT_EQ(Real(name, {1, 2, 3}), 0) << name;
    // Mode 3 mirrors both axes, so both scales turn negative.
    Self("action_sprite_transform", {2, 3, 45, 3});
    EXPECT_FLOAT_EQ(m->image_xscale, -2);
    EXPECT_FLOAT_EQ(m->image_yscale, -3);
    Self("action_sprite_transform", {2, 3, 45, 1.5});
    EXPECT_FLOAT_EQ(m->image_xscale, 2);
    Self("action_replace_sprite", {0, "missing.png", 1});
    EXPECT_EQ(LastError(), "File does not exist.");
    // Same missing file, different error: the sprite index is tested before the file.
    Self("action_replace_sprite", {9, "missing.png", 1});
    EXPECT_EQ(LastError(), "Trying to replace non-existing resource.");
    // A saved game that is nowhere is not asked for (the file name goes through the sandbox).
    RoomChangeRequest = ROOM_CHANGE_NONE;
    Real("action_load_game", {"no-such-game.sav"});
    Real("action_load_game", {4});
    EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_NONE);
    Real("action_next_room", {0});
    EXPECT_EQ(RoomChangeRequest, 1);
    Real("action_end_game");
    // The end of the game replaces the room change that was still pending.
    EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_GAME_END);
}
} // namespace
