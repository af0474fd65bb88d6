/*
 * Loads time lines from game-file bytes built in memory, steps instances along them and checks
 * which moments ran, in what order, and where the position ended. In the fixture's tests a
 * recorder takes the place of the moment runner: it logs to g_Ran, then calls g_During, through
 * which a test can change the time lines or the instance in the middle of a walk. A test steps one
 * instance with Runner::Frame or the whole room with Run_TimeLines. The last test installs no
 * recorder and runs moments compiled from source text instead.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Code/Code_Event.h"
#include "Files/Run/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Rows.h"
#include "Files/TimeLine/TimeLine.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;
using vl_test::TimeLineDesc;

namespace
{
// Makes one moment per time, in the order given. The source text is "moment" plus the time, so {4,
// 8} yields "moment 4" and "moment 8". It is not valid code, so these lines suit tests that record
// moments or expect the compile to fail.
TimeLineDesc Line(const std::string& name, const std::vector<int32_t>& times)
{
    TimeLineDesc d;
    d.name = name;
    for (int32_t t : times) d.moments.push_back({t, "moment " + std::to_string(t), 0});
    return d;
}

// The moments that ran, as (time line, time).
struct Ran
{
    int32_t timeline, time;
    // Needed so that EXPECT_EQ can compare whole vectors of Ran, which checks order and count
    // together.
    bool operator==(const Ran&) const = default;
};
// Shared by the fixture's tests. SetUp empties it, and tests that loop over cases empty it again
// before each case.
std::vector<Ran> g_Ran;
// Called after a moment is logged; empty when a test has nothing to do in the middle of a walk.
// The second argument is the moment's index, not its time.
std::function<void(int32_t timeline, int32_t moment)> g_During;

// The time is read and logged before the hook runs, because the hook may delete the moment or the
// whole time line, and the index would then name another moment or none.
bool Record(CInstance*, int32_t timeline, int32_t moment)
{
    g_Ran.push_back({timeline, TimeLine_Data(timeline)->GetTime(moment)});
    if (g_During) g_During(timeline, moment);
    return true;
}

// An instance of the room with its time-line fields.
struct Runner
{
    CInstance* i;
    Runner(int32_t index = 0, float position = 0, float speed = 1, bool running = true, bool loop = false)
        : i(World_CreateInstance(0, 0, 0))
    {
        i->timeline_index = index;
        i->timeline_position = position;
        i->timeline_speed = speed;
        i->timeline_running = running;
        i->timeline_loop = loop;
    }
    // Steps this instance alone; others in the room stay where they are.
    void Frame() { TimeLine_RunInstance(i); }
    float Position() const { return i->timeline_position; }
};

class TimeLines : public ::testing::Test
{
protected:
    // The room has to be set before any Runner is made, since Runner creates its instance there.
    // The recorder goes in after TimeLine_Init.
    void SetUp() override
    {
        Game_Reset();
        World_SetRoom(true);
        RoomChangeRequest = ROOM_CHANGE_NONE;
        TimeLine_Init();
        TimeLine_SetMomentRunner(Record);
        g_Ran.clear();
        g_During = nullptr;
    }
    // The hook is cleared because the tests' lambdas capture locals by reference, and those are
    // gone once the test body ends.
    void TearDown() override
    {
        World_Clear();
        Game_Reset();
        g_During = nullptr;
    }
    // A nullopt entry becomes an empty slot that still takes an index. Loading again within a test
    // replaces the earlier table, which the tests that load more than once depend on.
    bool Load(const std::vector<std::optional<TimeLineDesc>>& lines)
    {
        GameFileBuilder b;
        b.TimeLines(lines);
        return LoadBytes(b.Build());
    }
    bool LoadBytes(std::vector<uint8_t> bytes)
    {
        // The bytes move into the member before the reader is made over them, so they outlive this
        // call and stay put for whatever was loaded from them. A missing TMLN chunk also gives
        // false.
        m_Bytes = std::move(bytes);
        ByteReader file(m_Bytes.data(), uint32_t(m_Bytes.size()));
        uint32_t off = 0, len = 0;
        if (!GameFileBuilder::FindChunk(m_Bytes, "TMLN", &off, &len)) return false;
        return TimeLine_Load(file, off, len);
    }
    // A missing time line and one without moments both give an empty list; tests that must tell
    // them apart use TimeLine_Exists.
    std::vector<int32_t> Times(int32_t index)
    {
        std::vector<int32_t> out;
        CTimeLine* t = TimeLine_Data(index);
        for (int32_t i = 0; t && i < t->GetCount(); ++i) out.push_back(t->GetTime(i));
        return out;
    }
    std::vector<uint8_t> m_Bytes;
};

TEST_F(TimeLines, ChunkFillsTheTableAndLookupsFollowIt)
{
    ASSERT_TRUE(
        Load({Line("tl_walk", {0, 10, 20}), std::nullopt, Line("tl_empty", {}), Line("tl_walk", {5})}));
    // The empty slot at index 1 counts too.
    EXPECT_EQ(TimeLine_Count(), 4);
    EXPECT_EQ(Times(0), (std::vector<int32_t>{0, 10, 20}));
    EXPECT_TRUE(TimeLine_Exists(0));
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_TRUE(TimeLine_Exists(2));
    EXPECT_FALSE(TimeLine_Exists(4));
    EXPECT_FALSE(TimeLine_Exists(-1));
    EXPECT_STREQ(TimeLine_Name(2), "tl_empty");
    EXPECT_STREQ(TimeLine_Name(1), "<undefined>");
    EXPECT_STREQ(TimeLine_Name(99), "<undefined>");
    EXPECT_EQ(TimeLine_Find("tl_walk"), 0); // the lowest index
    EXPECT_EQ(TimeLine_Find("TL_walk"), -1);
    EXPECT_EQ(TimeLine_Find(nullptr), -1);
    EXPECT_EQ(TimeLine_Data(1), nullptr);
    EXPECT_EQ(TimeLine_Add(), -1);

    CTimeLine* t = TimeLine_Data(0);
    // An index past the last moment gives time 0, which looks the same as a real moment at 0, so
    // callers have to check against GetCount first.
    EXPECT_EQ(t->GetTime(3), 0);
    EXPECT_EQ(t->GetEvent(-1), nullptr);
    EXPECT_NE(t->GetEvent(2), nullptr);
    // With moments at 0, 10 and 20, the first search gives the lowest index whose time is at least
    // the position, or the count if there is none; the second gives the highest index whose time
    // is at most the position, or -1. So 19.9 gives 2 and 1, while 25 gives 3 and 2.
    const struct
    {
        double position;
        int32_t after, before;
    } finds[] = {{-5, 0, -1}, {0, 0, 0}, {0.5, 1, 0}, {10, 1, 1}, {19.9, 2, 1}, {20, 2, 2}, {25, 3, 2}};
    for (const auto& f : finds)
    {
        EXPECT_EQ(t->FindMomentAtOrAfter(f.position), f.after) << f.position;
        EXPECT_EQ(t->FindMomentAtOrBefore(f.position), f.before) << f.position;
    }
    // The same rule with no moments: the count is 0, so "none after" is 0 and "none before" is -1.
    EXPECT_EQ(TimeLine_Data(2)->FindMomentAtOrAfter(3), 0);
    EXPECT_EQ(TimeLine_Data(2)->FindMomentAtOrBefore(3), -1);
}

TEST_F(TimeLines, BadChunksFailTheLoad)
{
    // A moment takes eight bytes, a time and an event offset. In the first case 0x20000000 moments
    // make exactly 2^32 bytes, which wraps to 0 in 32 bits, so a size check on a 32-bit product
    // would let the count through.
    const std::vector<std::function<void(ChunkWriter&)>> bad = {
        // A moment count far past the end of the file.
        [](ChunkWriter& w) { w.Table({[](ChunkWriter& e) { e.String("tl").U32(0x20000000); }}); },
        // A moment whose event record lies outside the file.
        [](ChunkWriter& w)
        { w.Table({[](ChunkWriter& e) { e.String("tl").U32(1).I32(0).U32(0x7FFFFFF0); }}); },
        // A name outside the file.
        [](ChunkWriter& w) { w.Table({[](ChunkWriter& e) { e.U32(0x7FFFFFF0).U32(0); }}); },
        // A table longer than the chunk.
        [](ChunkWriter& w) { w.U32(1000); },
    };
    for (size_t i = 0; i < bad.size(); ++i)
    {
        GameFileBuilder b;
        b.Chunk("TMLN", bad[i]);
        EXPECT_FALSE(LoadBytes(b.Build())) << i;
        // A failed load has to leave the table empty, not partly filled.
        EXPECT_EQ(TimeLine_Count(), 0) << i;
    }
}

TEST_F(TimeLines, MomentsRunAsThePositionPassesThem)
{
    ASSERT_TRUE(Load({Line("tl", {0, 9, 10, 20}), Line("tl_none", {})}));
    // Going forward, a frame runs the moments from the old position up to but not including the
    // new one; going backward, those from the old position down to but not including the new one.
    // From 10.5 at speed -2 the new position is 8.5, so 10 and then 9 run. Looping happens only
    // once the position is beyond the last moment or below 0, so stopping exactly on 20 does not
    // wrap.
    const struct
    {
        const char* what;
        float position, speed;
        bool running, loop;
        int32_t index;
        std::vector<int32_t> ran;
        float after;
    } cases[] = {
        {"first frame", 0, 1, true, false, 0, {0}, 1},
        {"between moments", 1, 1, true, false, 0, {}, 2},
        {"fast", 9, 2, true, false, 0, {9, 10}, 11},
        {"fraction", 9.5, 0.75, true, false, 0, {10}, 10.25},
        {"up to but not at a moment", 9.5, 0.5, true, false, 0, {}, 10},
        {"past the end", 20, 1, true, false, 0, {20}, 21},
        {"loops after the last", 20, 1, true, true, 0, {20}, 0},
        {"no loop at the last", 19, 1, true, true, 0, {}, 20},
        {"backwards", 10, -1, true, false, 0, {10}, 9},
        {"backwards over two", 10.5, -2, true, false, 0, {10, 9}, 8.5},
        {"not at the old position's lower end", 1, -1, true, false, 0, {}, 0},
        {"to below zero", 0, -1, true, false, 0, {0}, -1},
        {"backwards loops", 0, -1, true, true, 0, {0}, 20},
        {"stopped", 0, 1, false, false, 0, {}, 0},
        {"speed zero", 3, 0, true, true, 0, {}, 3},
        {"no moments", 0, 1, true, true, 1, {}, 0},
        {"no time line", 0, 1, true, true, -1, {}, 0},
        {"deleted slot", 0, 1, true, true, 7, {}, 0},
        {"single precision", 0, 0.1f, true, false, 0, {0}, 0.1f},
    };
    for (const auto& c : cases)
    {
        g_Ran.clear();
        // Earlier cases leave their instances in the room, but Frame steps only this one, so they
        // add nothing to the log.
        Runner r{c.index, c.position, c.speed, c.running, c.loop};
        r.Frame();
        std::vector<int32_t> ran;
        for (const Ran& x : g_Ran) ran.push_back(x.time);
        EXPECT_EQ(ran, c.ran) << c.what;
        // Exact comparison works because the expected values are rounded to float just as the
        // position is; 0.1 kept as a double would not match.
        EXPECT_EQ(r.Position(), float(c.after)) << c.what;
    }
}

TEST_F(TimeLines, LoopingRunsTheFirstMomentAgainNextFrame)
{
    ASSERT_TRUE(Load({Line("tl", {0, 10, 20})}));
    Runner r(0, 0, 1, true, true);
    std::vector<int32_t> frames; // frame numbers at which a moment ran
    // Frame n starts at position n - 1. Frame 21 starts at 20, runs that moment and steps to 21,
    // past the end, so the position wraps to 0 and frame 22 starts there. One round therefore
    // takes 21 frames, one more than the last time.
    for (int32_t frame = 1; frame <= 23; ++frame)
    {
        const size_t before = g_Ran.size();
        r.Frame();
        if (g_Ran.size() > before) frames.push_back(frame);
    }
    // Moment 0 in frame 1, 10 in frame 11, 20 in frame 21, 0 again in frame 22.
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 11, 21, 22}));
}

TEST_F(TimeLines, DeletingMoments)
{
    ASSERT_TRUE(Load({Line("tl", {0, 10, 20})}));
    CTimeLine* t = TimeLine_Data(0);
    // DeleteMoment takes a time, not an index, and does nothing when no moment has exactly that
    // time.
    t->DeleteMoment(5); // no moment there
    t->DeleteMoment(30);
    EXPECT_EQ(Times(0), (std::vector<int32_t>{0, 10, 20}));
    t->DeleteMoment(10);
    EXPECT_EQ(Times(0), (std::vector<int32_t>{0, 20}));
    t->DeleteMoment(20);
    t->DeleteMoment(0);
    EXPECT_EQ(t->GetCount(), 0);
    t->DeleteMoment(0);
    Runner r;
    // With no moments left the instance is not advanced at all, although it is running at speed 1.
    r.Frame();
    EXPECT_TRUE(g_Ran.empty());
    EXPECT_EQ(r.Position(), 0);
}

// Moments that delete moments, the whole time line or change the instance's
// time line while a walk is on it.
TEST_F(TimeLines, MomentsThatChangeTheWalkUnderIt)
{
    struct Case
    {
        const char* what;
        double speed;
        // Receives the runner, the time line's index and the moment's index at the time of the
        // call.
        std::function<void(Runner&, int32_t, int32_t)> during;
        std::vector<Ran> ran;
        std::vector<int32_t> left; // moments of time line 0 afterwards
    };
    // Forward cases go from 0.5 to 5.5 and the backward one from 4.5 to -0.5, so an undisturbed
    // walk would run all four moments. Deleting a moment shifts the indices of later ones, yet the
    // walk may neither skip a survivor nor run one twice: after 1 deletes itself, 2 sits at index
    // 0 and still has to run.
    const std::vector<Case> cases = {
        {"deletes itself",
         5,
         [](Runner&, int32_t tl, int32_t m)
         {
             if (TimeLine_Data(tl)->GetTime(m) == 1) TimeLine_Data(tl)->DeleteMoment(1);
         },
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}},
         {2, 3, 4}},
        {"deletes the next",
         5,
         [](Runner&, int32_t tl, int32_t m)
         {
             if (TimeLine_Data(tl)->GetTime(m) == 1) TimeLine_Data(tl)->DeleteMoment(2);
         },
         {{0, 1}, {0, 3}, {0, 4}},
         {1, 3, 4}},
        {"clears every moment",
         5,
         [](Runner&, int32_t tl, int32_t) { TimeLine_Data(tl)->Clear(); },
         {{0, 1}},
         {}},
        {"backwards deletes itself",
         -5,
         [](Runner&, int32_t tl, int32_t m)
         {
             if (TimeLine_Data(tl)->GetTime(m) == 4) TimeLine_Data(tl)->DeleteMoment(4);
         },
         {{0, 4}, {0, 3}, {0, 2}, {0, 1}},
         {1, 2, 3}},
        {"switches time line",
         5,
         [](Runner& r, int32_t, int32_t) { r.i->timeline_index = 1; },
         {{0, 1}},
         {1, 2, 3, 4}},
        {"is destroyed and deleted",
         5,
         [](Runner& r, int32_t, int32_t)
         {
             Instance_SetDestroyed(r.i, true);
             World_RemoveDestroyed();
         },
         {{0, 1}},
         {1, 2, 3, 4}},
        {"deletes its time line", 5, [](Runner&, int32_t tl, int32_t) { TimeLine_Delete(tl); }, {{0, 1}}, {}},
    };
    for (const Case& c : cases)
    {
        // Loaded afresh because the cases delete moments. The other time line has moments at 1 and
        // 2, inside the forward step, so a walk that carried on there after the switch would show
        // up in the log.
        ASSERT_TRUE(Load({Line("tl", {1, 2, 3, 4}), Line("other", {0, 1, 2})}));
        g_Ran.clear();
        Runner r(0, c.speed > 0 ? 0.5f : 4.5f, float(c.speed), true, true);
        g_During = [&](int32_t tl, int32_t m) { c.during(r, tl, m); };
        Run_TimeLines();
        // The later frame must run without the hook, which would otherwise change the time line
        // again.
        g_During = nullptr;
        EXPECT_EQ(g_Ran, c.ran) << c.what;
        EXPECT_EQ(Times(0), c.left) << c.what;
        // The walk is over: a later frame runs on the time line as it now stands.
        g_Ran.clear();
        Run_TimeLines();
        // Removes this case's instance, or the next case's phase would run it as well.
        World_Clear();
    }
}

TEST_F(TimeLines, DeletingATimeLineLeavesAnEmptySlot)
{
    ASSERT_TRUE(Load({Line("a", {0}), Line("b", {0}), Line("c", {0})}));
    // The first delete succeeds; a second on the now empty slot and one past the end both report
    // false.
    EXPECT_TRUE(TimeLine_Delete(1));
    EXPECT_FALSE(TimeLine_Delete(1));
    EXPECT_FALSE(TimeLine_Delete(3));
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_Name(1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("b"), -1);
    EXPECT_EQ(TimeLine_Find("c"), 2); // later time lines keep their indices

    // An instance still set to run the deleted time line runs nothing and keeps its position.
    Runner r(1);
    r.Frame();
    EXPECT_TRUE(g_Ran.empty());
    EXPECT_EQ(r.Position(), 0);
}

TEST_F(TimeLines, ThePhaseRunsEveryLiveInstanceOfTheRoomInListOrder)
{
    ASSERT_TRUE(Load({Line("a", {0}), Line("b", {0})}));
    Runner first(1), second(0), gone(0), idle(0, 0, 1, false);
    Instance_SetDestroyed(gone.i, true);
    std::vector<int32_t> order;
    g_During = [&](int32_t timeline, int32_t)
    {
        order.push_back(timeline);
        // An instance made by a moment waits for the next frame's phase.
        Runner late(1);
    };
    Run_TimeLines();
    EXPECT_EQ(order, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(first.Position(), 1);
    EXPECT_EQ(gone.Position(), 0);
    EXPECT_EQ(idle.Position(), 0);
}

TEST_F(TimeLines, PerformingAMomentFindsItsEvent)
{
    ASSERT_TRUE(Load({Line("a", {4, 8})}));
    ASSERT_NE(g_TimelineEventLookup, nullptr);
    // Starts at -1 so that the 8 below can only have come from the lookup, which takes a moment
    // index and reports that moment's time.
    int32_t step = -1;
    EXPECT_EQ(g_TimelineEventLookup(0, 1, &step), TimeLine_Data(0)->GetEvent(1));
    EXPECT_EQ(step, 8);
    EXPECT_EQ(g_TimelineEventLookup(0, 2, &step), nullptr);
    EXPECT_EQ(g_TimelineEventLookup(3, 0, &step), nullptr);
    EXPECT_STREQ(TimeLine_Data(0)->GetEvent(0)->text, "moment 4");
}

TEST_F(TimeLines, PreparingStopsAtTheFirstMomentThatDoesNotCompile)
{
    // "moment 3" is no valid statement.
    ASSERT_TRUE(Load({std::nullopt, Line("tl", {3, 7}), Line("later", {1})}));
    // Cleared so that the values checked below were set by TimeLine_Prepare.
    CurrentEvent = {};
    EXPECT_FALSE(TimeLine_Prepare());
    // The event record still describes the moment that failed: object is the time line's index, 1
    // because the empty slot before it counts, and subtype is the moment's time. Had compiling
    // gone on, subtype would have become 7 or 1.
    EXPECT_EQ(CurrentEvent.object, 1);
    EXPECT_EQ(CurrentEvent.type, 100000);
    EXPECT_EQ(CurrentEvent.subtype, 3);
    // Empty slots and time lines without moments have nothing to compile, so preparing succeeds.
    EXPECT_TRUE(Load({std::nullopt, Line("none", {})}));
    EXPECT_TRUE(TimeLine_Prepare());
}
} // namespace

namespace
{
// Moments compiled from source and run by the time-line phase of the running room.
TEST(TimeLineGame, MomentsRunTheirCodeForTheInstance)
{
    // The variable tables come first because the moments' code names score and timeline_position,
    // which have to be known when TimeLine_Prepare compiles it.
    Variable_Init();
    Variable_Prepare();
    TimeLine_Init();
    RoomChangeRequest = ROOM_CHANGE_NONE;
    Run_Score = 0;

    TimeLineDesc d;
    d.name = "tl_score";
    // The 0 that the second moment writes has to survive the end of its own frame. If the step
    // then stored 3 over it, frame 4 would pass nothing and the score would stay at 11.
    d.moments = {{0, "score += 1", 0}, {2, "score += 10; timeline_position = 0", 0}};
    GameFileBuilder b;
    b.TimeLines({d});
    std::vector<uint8_t> bytes = b.Build();
    ByteReader file(bytes.data(), uint32_t(bytes.size()));
    uint32_t off = 0, len = 0;
    ASSERT_TRUE(GameFileBuilder::FindChunk(bytes, "TMLN", &off, &len));
    ASSERT_TRUE(TimeLine_Load(file, off, len));
    ASSERT_TRUE(TimeLine_Prepare());
    // Preparing also writes this record; clearing it makes the check for type 0 after the frames
    // meaningful.
    CurrentEvent = {};

    CRoom room;
    CurrentRoom = &room;
    CInstance* i = room.CreateInstance(0, 0, 0);
    // Speed and position keep a new instance's values; the expected scores need these to be 1 and
    // 0.
    i->timeline_index = 0;
    i->timeline_running = true;
    std::vector<int32_t> scores;
    for (int32_t frame = 0; frame < 5; ++frame)
    {
        Run_TimeLines();
        scores.push_back(Run_Score);
    }
    // Frames 1 and 2 pass moments 0 and nothing; frame 3 passes moment 2,
    // whose code sends the position back to 0; frame 4 passes moment 0 again.
    EXPECT_EQ(scores, (std::vector<int32_t>{1, 1, 11, 12, 12}));
    EXPECT_EQ(CurrentEvent.type, 0); // the record is restored after each moment
    // The room is a local, so the global pointer must be dropped before it goes out of scope.
    CurrentRoom = nullptr;
    TimeLine_Free();
    Variable_FreeGlobals();
}
} // namespace
