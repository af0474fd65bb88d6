#include "Files/Base/Base_Exit.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Function/Function_Services.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Trundor/Trundor_Window.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/VM/VM.h"
#include "support/Assembler.h"
#include "support/ConsoleCapture.h"
#include "support/EventGame.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using vl_test::AsmProgram;
using vl_test::ConsoleCapture;
using vl_test::GameFileBuilder;
using vl_test::ObjectDesc;
using vl_test::ObjectEventDesc;
using vl_test::RoomDesc;
using vl_test::RoomInstanceDesc;

namespace
{
// A clock that moves on by itself: every reading is 50 µs later, every sleep as long as asked.
int64_t g_Now = 0;
int64_t g_Slept = 0;
int64_t FakeNow()
{
    return g_Now += 50;
}
void FakeSleep(int32_t ms)
{
    g_Now += int64_t(ms) * 1000;
    g_Slept += int64_t(ms) * 1000;
}

class RunLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Now = 0;
        g_Slept = 0;
        StartOver();
    }
    void TearDown() override
    {
        EndGame();
        Game_Reset();
    }
    // A fresh program with the game's variables and the fake clock.
    static void StartOver()
    {
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        Timer_SetSource(FakeNow, FakeSleep);
        Run_InitGlobals();
    }
    // Ends the game of one case so that the next case starts from nothing.
    void NextGame()
    {
        EndGame();
        StartOver();
    }
    // Starts a game of one room whose one instance prints nothing.
    bool StartQuietGame()
    {
        vl_test::EventGame g;
        if (!Load(g.Build({vl_test::EventObject("obj", {g.Event(3, 0, "")})},
                          {vl_test::EventRoom("rm", {vl_test::Placed(0, 100001)})}, {0})))
            return false;
        Run_Start();
        return true;
    }
    bool Load(const std::vector<uint8_t>& bytes)
    {
        m_Bytes = bytes;
        ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
        return ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare();
    }
    // Starts the game and runs ticks until it stops or the limit is reached; the lines printed by the game.
    std::vector<std::string> Run(int32_t ticks, ConsoleCapture& c)
    {
        Run_Start();
        for (int32_t t = 0; t < ticks && Run_Running == 1; ++t) Run_Tick();
        return Said(c);
    }
    static std::vector<std::string> Said(ConsoleCapture& c)
    {
        // Only the lines the game's code printed: they carry a marker.
        std::vector<std::string> out;
        std::stringstream all(c.Text());
        for (std::string line; std::getline(all, line);)
            if (line.rfind("> ", 0) == 0) out.push_back(line.substr(2));
        return out;
    }
    std::vector<uint8_t> m_Bytes;
};

using Game = vl_test::EventGame;
using vl_test::Placed;

ObjectDesc Object(const std::string& name, std::vector<ObjectEventDesc> events, int32_t persistent = 0)
{
    return vl_test::EventObject(name, std::move(events), persistent);
}

RoomDesc Room(const std::string& name, std::vector<RoomInstanceDesc> instances, int32_t persistent = 0)
{
    return vl_test::EventRoom(name, std::move(instances), persistent);
}

TEST_F(RunLoop, RoomsStartAndEndWithTheirEventsAndPersistentInstancesTravel)
{
    Game g;
    auto bytes = g.Build({Object("obj_a", {g.Event(0, 0, "> A create"), g.Event(3, 1, "> A begin"),
                                           g.Event(3, 0, "> A step|room_goto_next"),
                                           g.Event(3, 2, "> A end step"), g.Event(7, 2, "> A game start"),
                                           g.Event(7, 4, "> A room start"), g.Event(7, 5, "> A room end")}),
                          Object("obj_p",
                                 {g.Event(0, 0, "> P create"), g.Event(3, 0, "> P step"),
                                  g.Event(7, 4, "> P room start"), g.Event(7, 5, "> P room end")},
                                 1),
                          Object("obj_b", {g.Event(0, 0, "> B create"), g.Event(3, 0, "> B step|game_end"),
                                           g.Event(7, 5, "> B room end"), g.Event(7, 3, "> B game end")})},
                         {Room("rm_first", {Placed(0, 100001, g.Block("> A code")), Placed(1, 100002)}),
                          Room("rm_second", {Placed(2, 100003)})},
                         {0, 1});
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    std::vector<std::string> said = Run(10, c);
    EXPECT_EQ(Run_Running, 0);
    EndGame();
    said = Said(c);
    const std::vector<std::string> expected = {
        // Creation in reverse list order, the creation code before the create event.
        "P create", "A code", "A create", "A game start", "A room start", "P room start",
        // The first frame stops after the step that asked for the next room.
        "A begin", "A step", "A room end", "P room end",
        // The persistent instance arrives without a second create event.
        "B create", "P room start",
        // Step events run by object index; game end ends the loop after the frame.
        "P step", "B step", "B room end", "P room end", "B game end"};
    EXPECT_EQ(said, expected) << c.Text();
    EXPECT_EQ(CurrentRoom, nullptr);
}

// A persistent instance arrives at the depth it carries: a new instance for
// it, or the room's own of the same id taking its state, enters by that depth.
TEST_F(RunLoop, KeptInstancesEnterTheNextRoomByTheirOwnDepth)
{
    for (bool sameId : {false, true})
    {
        SCOPED_TRACE(sameId ? "the room holds its id" : "a new instance");
        Game g;
        auto bytes = g.Build(
            {vl_test::EventObject("obj_p", {g.Event(0, 0, "|set depth 5"), g.Event(3, 0, "|room_goto_next")},
                                  1),
             vl_test::EventObject("obj_near", {}, 0, -10), vl_test::EventObject("obj_far", {}, 0, 10)},
            {Room("rm_first", {Placed(0, 100001)}),
             Room("rm_second", {Placed(2, sameId ? 100001 : 100004), Placed(2, 100002), Placed(1, 100003),
                                Placed(2, 100005)})},
            {0, 1});
        ConsoleCapture c;
        ASSERT_TRUE(Load(bytes)) << c.Text();
        Run(1, c); // the first step asks for the next room
        ASSERT_NE(CurrentRoom, nullptr);
        ASSERT_EQ(CurrentRoomIndex, 1);
        std::vector<int32_t> ids;
        std::vector<float> depths;
        for (CInstance* i = CurrentRoom->active.first; i; i = i->next)
        {
            ids.push_back(i->id);
            depths.push_back(i->depth);
        }
        if (sameId)
            EXPECT_EQ(ids, (std::vector<int32_t>{100003, 100001, 100002, 100005}));
        else
            EXPECT_EQ(ids, (std::vector<int32_t>{100003, 100001, 100004, 100002, 100005}));
        EXPECT_TRUE(std::is_sorted(depths.begin(), depths.end()));
        EXPECT_TRUE(CurrentRoom->active.InDepthOrder());
        NextGame();
    }
}

TEST_F(RunLoop, TheCreateEventCanComeBeforeTheCreationCode)
{
    Game g;
    auto bytes = g.Build({Object("obj_a", {g.Event(0, 0, "> create"), g.Event(3, 0, "|game_end")})},
                         {Room("rm", {Placed(0, 100001, g.Block("> code"))})}, {0}, true);
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    EXPECT_EQ(Run(5, c), (std::vector<std::string>{"create", "code"}));
}

TEST_F(RunLoop, AFrameRunsItsPhasesInOrderAndCountsItsSteps)
{
    Game g;
    auto bytes =
        g.Build({Object("obj_a", {g.Event(3, 1, "> begin"), g.Event(3, 0, "> step"),
                                  g.Event(3, 2, "> end|count 2"), g.Event(7, 7, "> animation end")})},
                {Room("rm", {Placed(0, 100001)})}, {0});
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    // Without a sprite the animation end comes in every frame.
    EXPECT_EQ(Run(10, c),
              (std::vector<std::string>{"begin", "step", "end", "animation end", "begin", "step", "end"}));
    EXPECT_EQ(Run_Running, 0);
    // The frame that ended the game stopped after its end step: no animation, no step count.
    EXPECT_EQ(Run_StepCounter, 1);
}

TEST_F(RunLoop, AlarmsCountDownOnlyForObjectsWithTheAlarm)
{
    Game g;
    auto bytes = g.Build({Object("obj_a", {g.Event(2, 0, "> alarm 0"), g.Event(3, 2, "|count 4")}),
                          Object("obj_b", {g.Event(3, 0, "")})},
                         {Room("rm", {Placed(0, 100001), Placed(1, 100002)})}, {0});
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    Run_Start();
    CInstance* a = Instance_Find(100001);
    CInstance* b = Instance_Find(100002);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->alarm[0] = 2;
    b->alarm[0] = 2;
    Run_Tick();
    EXPECT_EQ(a->alarm[0], 1);
    EXPECT_EQ(b->alarm[0], 2); // obj_b has no alarm event: its alarm stands still
    Run_Tick();
    EXPECT_EQ(a->alarm[0], 0);
    EXPECT_EQ(Said(c), (std::vector<std::string>{"alarm 0"}));
    Run_Tick();
    EXPECT_EQ(a->alarm[0], -1);
    EXPECT_EQ(Said(c).size(), 1u);
}

// The time-line phase and the removal of destroyed instances are passed over
// while nothing needs them; a time line or a destruction begun during the
// frame before either is still served in that frame.
TEST_F(RunLoop, ATimeLineOrADestructionBegunInAFrameIsServedInThatFrame)
{
    for (bool withMoments : {true, false})
    {
        SCOPED_TRACE(withMoments ? "a time line with moments" : "only an empty time line");
        NextGame();
        Game g;
        vl_test::TimeLineDesc t;
        t.name = "tl";
        if (withMoments) t.moments = {{0, "", g.Block("> moment 0")}};
        g.resources = [t](GameFileBuilder& b) { b.TimeLines({t}); };
        auto bytes =
            g.Build({Object("obj_a", {g.Event(3, 1, "> begin|set timeline_index 0,set timeline_running 1"),
                                      g.Event(3, 0, "> step"), g.Event(3, 2, "|instance_destroy")}),
                     Object("obj_b", {g.Event(3, 0, "")})},
                    {Room("rm", {Placed(1, 100001), Placed(0, 100002), Placed(1, 100003)})}, {0});
        ConsoleCapture c;
        ASSERT_TRUE(Load(bytes)) << c.Text();
        Run_Start();
        ASSERT_EQ(CurrentRoom->active.count, 3);
        Run_Tick();
        const std::vector<std::string> ran = withMoments
                                                 ? std::vector<std::string>{"begin", "moment 0", "step"}
                                                 : std::vector<std::string>{"begin", "step"};
        EXPECT_EQ(Said(c), ran);
        // Destroyed in the end step, gone at the frame's end; the others stay in their order.
        EXPECT_EQ(Instance_Find(100002), nullptr);
        EXPECT_EQ(Instance_MarkedDestroyed(), 0u);
        ASSERT_EQ(CurrentRoom->active.count, 2);
        EXPECT_EQ(CurrentRoom->active.first->id, 100001);
        EXPECT_EQ(CurrentRoom->active.first->next->id, 100003);
        // Frames that destroy nothing keep the room as it is.
        Run_Tick();
        EXPECT_EQ(CurrentRoom->active.count, 2);
    }
}

TEST_F(RunLoop, PersistentRoomsResumeWithoutCreationAndRestartsDropKeptInstances)
{
    Game g;
    // Room 0 is persistent; its instance counts room starts and leaves for room 1, which comes back.
    auto bytes = g.Build({Object("obj_home", {g.Event(0, 0, "> home create"), g.Event(7, 4, "> home start"),
                                              g.Event(3, 0, "> home step|room_goto_next")}),
                          Object("obj_away", {g.Event(0, 0, "> away create"),
                                              g.Event(3, 0, "> away step|room_goto_previous")})},
                         {Room("rm_home", {Placed(0, 100001, g.Block("> home code"))}, 1),
                          Room("rm_away", {Placed(1, 100002)})},
                         {0, 1});
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    Run(4, c);
    // Back in the stored room: its start event again, but no creation code and no create event.
    EXPECT_EQ(Said(c), (std::vector<std::string>{"home code", "home create", "home start", "home step",
                                                 "away create", "away step", "home start", "home step",
                                                 "away create", "away step", "home start"}));
    CRoom* home = Run_StoredRoom(0);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home, CurrentRoom);
    EXPECT_EQ(Run_StoredRoom(1), nullptr); // an ordinary room is not kept
    EXPECT_EQ(home->active.count, 1);
    EXPECT_EQ(Instance_Find(100001), home->active.first); // back in the id table while it runs
}

TEST_F(RunLoop, RestartStartsAgainFromTheFirstRoomWithoutKeptInstances)
{
    Game g;
    auto bytes = g.Build(
        {Object("obj_p", {g.Event(0, 0, "> p create"), g.Event(7, 2, "> game start")}, 1),
         Object("obj_a", {g.Event(3, 0, "> a step|room_goto_next")}),
         Object("obj_q", {g.Event(0, 0, "> q create"), g.Event(3, 0, "> q step|game_restart")})},
        {Room("rm_a", {Placed(0, 100001), Placed(1, 100002)}), Room("rm_b", {Placed(2, 100003)})}, {0, 1});
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    Run(3, c);
    // The persistent instance reaches rm_b without a create event; the restart
    // builds rm_a from its definition and drops the instance that was carried.
    EXPECT_EQ(Said(c), (std::vector<std::string>{"p create", "game start", "a step", "q create", "q step",
                                                 "p create", "game start", "a step", "q create"}));
    EXPECT_EQ(Run_Running, 1);
    ASSERT_NE(CurrentRoom, nullptr);
    EXPECT_EQ(CurrentRoom->active.count, 2); // one carried p and the q of rm_b
    EXPECT_EQ(Run_KeptInstanceCount(), 0);
}

TEST_F(RunLoop, BadRoomRequestsStopTheGameWithAFatalError)
{
    struct Case
    {
        const char* call;
        const char* message;
    } cases[] = {
        {"room_goto_next", "Moving to next room after the last room."},
        {"room_goto_previous", "Moving to previous room before the first room."},
    };
    for (const Case& k : cases)
    {
        Game g;
        auto bytes = g.Build({Object("obj", {g.Event(3, 0, std::string("|") + k.call)})},
                             {Room("rm", {Placed(0, 100001)})}, {0});
        ConsoleCapture c;
        ASSERT_TRUE(Load(bytes)) << c.Text();
        Run(5, c);
        EXPECT_EQ(Run_Running, 0) << k.call;
        EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_ERROR_STOP) << k.call;
        EXPECT_TRUE(c.Has(k.message)) << c.Text();
        NextGame();
    }
    // A room that does not exist.
    Room_Free();
    RoomChangeRequest = ROOM_CHANGE_NONE;
    ConsoleCapture c;
    Run_RoomGoto(7);
    EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_ERROR_STOP);
    EXPECT_TRUE(c.Has("Unexisting room number: 7")) << c.Text();
    // A room outside the order has no neighbours: the request names room -1.
    Code_Error_Reset();
    Room_Order.SetLength(2);
    Room_Order[0] = 0;
    Room_Order[1] = 1;
    CurrentRoomIndex = 5;
    for (void (*move)() : {&Run_RoomGotoPrevious, &Run_RoomGotoNext})
    {
        Code_Error_Reset();
        ConsoleCapture each;
        RoomChangeRequest = ROOM_CHANGE_NONE;
        move();
        EXPECT_EQ(RoomChangeRequest, ROOM_CHANGE_ERROR_STOP);
        EXPECT_TRUE(each.Has("Unexisting room number: -1")) << each.Text();
    }
    Room_Order.Clear();
}

// An 8 x 8 sprite whose mask is full.
void BoxSprite(GameFileBuilder& b)
{
    vl_test::TexturePageDesc page;
    page.label = "p0";
    b.TexturePages({page});
    vl_test::SpriteDesc box;
    box.name = "spr_box";
    box.width = box.height = 8;
    box.right = box.bottom = 7;
    box.frames = {"p0"};
    box.masks = {std::vector<std::string>(8, "########")};
    b.Sprites({box});
}

TEST_F(RunLoop, OtherEventsComeBeforeCollisionsAndSolidInstancesGoBack)
{
    Game g;
    g.resources = BoxSprite;
    ObjectDesc a = Object("obj_a", {g.Event(4, 1, "> A hits B")});
    a.sprite = 0;
    ObjectDesc b = Object("obj_b", {g.Event(4, 0, "> B hits A"), g.Event(3, 2, "|count 1")});
    b.sprite = 0;
    b.solid = 1;
    ObjectDesc c = Object("obj_c", {g.Event(7, 0, "> C outside"), g.Event(7, 1, "> C boundary")});
    RoomInstanceDesc pa = Placed(0, 100001), pb = Placed(1, 100002), pc = Placed(2, 100003);
    pb.x = 4;
    pc.x = -10;
    auto bytes = g.Build({a, b, c}, {Room("rm", {pa, pb, pc})}, {0});
    ConsoleCapture con;
    ASSERT_TRUE(Load(bytes)) << con.Text();
    Run_Start();
    CInstance* ia = Instance_Find(100001);
    ASSERT_NE(ia, nullptr);
    ia->hspeed = 2; // moves into b's box, and back out of it because b is solid
    Run_Tick();
    EXPECT_EQ(Said(con), (std::vector<std::string>{"C outside", "C boundary", "A hits B", "B hits A"}));
    // Back at its previous place, then moved on by its speed and back again: it still overlaps.
    EXPECT_EQ(ia->x, 0);
}

// shift_mover(): instance 100001 five pixels to the right.
void ShiftMover(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    r->real = 0;
    if (CInstance* m = Instance_Find(100001)) m->SetPosition(m->x + 5, m->y);
}

// The previous position is where an instance stood when the frame began,
// whether or not code ran before motion, and a speed given by an event before
// motion moves it in that frame.
TEST_F(RunLoop, ThePreviousPositionIsTheFramesStartAndMotionFollowsWhatRanBefore)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> others; // events of a second object: "type subtype spec"
        float x, xprevious;
        std::vector<std::string> said;
    } cases[] = {
        {"nothing runs", {}, 13, 10, {}},
        {"a begin step moves it", {"3 1 |shift_mover"}, 18, 10, {}},
        {"an alarm moves it", {"2 0 |shift_mover"}, 18, 10, {}},
        {"a step gives it a speed", {"3 0 |set hspeed 4"}, 14, 10, {}},
        {"only the animation ends", {"7 7 > end"}, 13, 10, {"end"}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        NextGame();
        Code_Function_Add("shift_mover", &ShiftMover, 0);
        Game g;
        std::vector<ObjectEventDesc> events;
        for (const std::string& e : k.others)
        {
            std::istringstream in(e);
            int32_t type = 0, subtype = 0;
            in >> type >> subtype;
            events.push_back(g.Event(type, subtype, e.substr(e.find(' ', e.find(' ') + 1) + 1)));
        }
        ObjectDesc mover = Object("obj_mover", {});
        ObjectDesc other = Object("obj_other", events);
        // The step event that gives the speed belongs to the mover itself.
        const bool own = k.others.size() == 1 && k.others[0].rfind("3 0 ", 0) == 0;
        if (own) std::swap(mover, other);
        ConsoleCapture c;
        ASSERT_TRUE(Load(g.Build({mover, other}, {Room("rm", {Placed(0, 100001), Placed(1, 100002)})}, {0})))
            << c.Text();
        Run_Start();
        CInstance* m = Instance_Find(100001);
        ASSERT_NE(m, nullptr);
        m->SetPosition(10, 0);
        if (!own) m->SetHSpeed(3);
        CInstance* o = Instance_Find(100002);
        ASSERT_NE(o, nullptr);
        o->alarm[0] = 1;
        Run_Tick();
        EXPECT_EQ(m->x, k.x);
        EXPECT_EQ(m->xprevious, k.xprevious);
        EXPECT_EQ(m->yprevious, 0);
        EXPECT_EQ(Said(c), k.said);
    }
}

// make_second(): an instance of object 1 at the room's corner.
void MakeSecond(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    r->real = CurrentRoom ? CurrentRoom->CreateInstance(0, 0, 1)->id : -4;
}

TEST_F(RunLoop, AnInstanceMadeByOneObjectsEventWaitsOrNotAsItsDispatchSays)
{
    // Mouse events take a dispatch per object visited: the second object's
    // walk already sees the instance the first made. The views' outside
    // checks are one dispatch for all views: an instance made while view 0 is
    // checked waits for the next frame's view 1 check.
    struct Case
    {
        const char* name;
        int32_t event;
        int32_t x;
        int32_t ticks;
        std::vector<std::string> said;
    } cases[] = {
        {"mouse", 3, 0, 1, {"first", "second"}},
        {"views", 40, 500, 2, {"first", "first", "second"}},
    };
    for (const Case& k : cases)
    {
        Code_Function_Add("make_second", &MakeSecond, 0);
        Game g;
        g.resources = BoxSprite;
        ObjectDesc first =
            Object("obj_first", {g.Event(k.event < 40 ? 6 : 7, k.event, "> first|make_second")});
        ObjectDesc second = Object(
            "obj_second", {g.Event(k.event < 40 ? 6 : 7, k.event + (k.event < 40 ? 0 : 1), "> second")});
        first.sprite = second.sprite = 0;
        RoomDesc room = Room("rm", {Placed(0, 100001)});
        room.instances[0].x = room.instances[0].y = k.x;
        room.viewsEnabled = 1;
        room.views.resize(2);
        room.views[0].visible = room.views[1].visible = 1;
        room.views[0].wview = room.views[0].hview = room.views[1].wview = room.views[1].hview = 100;
        room.views[1].xview = 200;
        auto bytes = g.Build({first, second}, {room}, {0});
        ConsoleCapture c;
        ASSERT_TRUE(Load(bytes)) << c.Text();
        Instance_LastId = 200000; // past the placed instance's id
        EXPECT_EQ(Run(k.ticks, c), k.said) << k.name;
        NextGame();
    }
}

TEST_F(RunLoop, AnInstanceMadeByAnEventOfAListWalkPastTheNextOneIsReachedToo)
{
    // The walk has read the link to the third instance before the first's
    // event runs; the new one enters after that third, so the walk reaches
    // it: in the room start, and in the animation (no sprite: its end comes
    // in every frame).
    for (int32_t event : {4, 7})
    {
        Code_Function_Add("make_second", &MakeSecond, 0);
        Game g;
        auto bytes = g.Build({Object("obj_first", {g.Event(7, event, "> first|make_second")}),
                              Object("obj_second", {g.Event(7, event, "> second")}), Object("obj_still", {})},
                             {Room("rm", {Placed(0, 100001), Placed(2, 100002)})}, {0});
        ConsoleCapture c;
        ASSERT_TRUE(Load(bytes)) << c.Text();
        Instance_LastId = 200000;
        EXPECT_EQ(Run(event == 4 ? 0 : 1, c), (std::vector<std::string>{"first", "second"})) << event;
        NextGame();
    }
}

TEST_F(RunLoop, AnInstanceThatMovesBackInTheRoomDuringAWalkIsReachedAgain)
{
    // The animation walk (no sprite: the end comes in every frame) has read
    // the link to b before a's event moves a behind c, so it goes on to b, c
    // and then a once more; in the next frame a is last and is met once.
    Game g;
    auto bytes = g.Build({Object("obj_a", {g.Event(7, 7, "> a|set depth 10")}),
                          Object("obj_b", {g.Event(7, 7, "> b")}), Object("obj_c", {g.Event(7, 7, "> c")})},
                         {Room("rm", {Placed(0, 100001), Placed(1, 100002), Placed(2, 100003)})}, {0});
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    EXPECT_EQ(Run(2, c), (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a"}));
}

// remove_others(): every other instance of the room deleted at once.
void RemoveOthers(ScriptValue* r, CInstance* self, CInstance*, int32_t, ScriptValue*)
{
    for (CInstance* i = CurrentRoom->active.first; i;)
    {
        CInstance* next = i->next;
        if (i != self) CurrentRoom->RemoveInstance(i);
        i = next;
    }
    r->real = 0;
}

TEST_F(RunLoop, AnEventThatDeletesTheNextInstanceEndsTheRoomStartWalkSafely)
{
    Code_Function_Add("remove_others", &RemoveOthers, 0);
    Game g;
    auto bytes = g.Build({Object("obj_first", {g.Event(7, 4, "> first|remove_others")}),
                          Object("obj_second", {g.Event(7, 4, "> second")})},
                         {Room("rm", {Placed(0, 100001), Placed(1, 100002)})}, {0});
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    EXPECT_EQ(Run(0, c), (std::vector<std::string>{"first"}));
    EXPECT_EQ(CurrentRoom->active.count, 1);
}

TEST_F(RunLoop, AnInstanceWithASpriteOrAMaskHasAShapeForTheOutsideRoomTest)
{
    // Each object prints its name when outside the room. A mask that names
    // no sprite still gives a shape, whose box lies far outside.
    struct Case
    {
        const char* name;
        int32_t sprite, mask, x;
        bool outside;
    } cases[] = {
        {"sprite inside", 0, -1, 10, false},    {"missing mask", 0, 7, 10, true},
        {"no shape inside", -1, -1, 10, false}, {"no shape outside", -1, -1, -5, true},
        {"mask only", -1, 0, -4, false},        {"mask only outside", -1, 0, -9, true},
    };
    Game g;
    g.resources = BoxSprite;
    std::vector<std::optional<ObjectDesc>> objects;
    std::vector<RoomInstanceDesc> placed;
    std::vector<std::string> expected;
    int32_t n = 0;
    for (const Case& k : cases)
    {
        ObjectDesc o =
            Object(std::string("obj") + std::to_string(n), {g.Event(7, 0, std::string("> ") + k.name)});
        o.sprite = k.sprite;
        o.mask = k.mask;
        objects.push_back(o);
        RoomInstanceDesc p = Placed(n, 100001 + n);
        p.x = k.x;
        p.y = 10;
        placed.push_back(p);
        if (k.outside) expected.push_back(k.name);
        ++n;
    }
    auto bytes = g.Build(objects, {Room("rm", placed)}, {0});
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    EXPECT_EQ(Run(1, c), expected);
}

TEST_F(RunLoop, PausedTicksRunNoFrameAndTheDebuggerStepsOneAtATime)
{
    Game g;
    auto bytes = g.Build({Object("obj", {g.Event(0, 0, "> create"), g.Event(3, 0, "> step")})},
                         {Room("rm", {Placed(0, 100001)})}, {0});
    ConsoleCapture c;
    ASSERT_TRUE(Load(bytes)) << c.Text();
    Run_Start();
    Run_Pause();
    int32_t counted = Run_FrameCount;
    Run_Tick();
    Run_Tick();
    EXPECT_EQ(Run_StepCounter, 0);
    EXPECT_EQ(Run_FrameCount, counted + 2); // the rate count goes on
    Run_StepOneFrame();
    EXPECT_EQ(Run_StepCounter, 1);
    Run_Start(); // resumes: the game is not started again
    EXPECT_EQ(Run_Paused, 0);
    Run_Tick();
    EXPECT_EQ(Said(c), (std::vector<std::string>{"create", "step", "step"}));
    Run_Quit();
    EXPECT_EQ(Run_Running, 0);
}

TEST_F(RunLoop, ThePauseEventOfTheSystemIsLatchedForOneFrameEvenWhileFrozen)
{
    ConsoleCapture c;
    ASSERT_TRUE(StartQuietGame()) << c.Text();
    g_GameOptions.freezeWhenInactive = 1;
    g_Window.hasFocus = false;
    OS_RaisePauseEvent();
    Run_Tick();
    EXPECT_TRUE(Kibo_IsPaused());
    EXPECT_EQ(Run_StepCounter, 0); // frozen: no events and no step count
    Run_Tick();
    EXPECT_FALSE(Kibo_IsPaused());
    EXPECT_TRUE(c.Has("Pause event has been registered for this frame\n")) << c.Text();
    EXPECT_TRUE(c.Has("Pause event has been unregistered\n")) << c.Text();
    g_Window.hasFocus = 1;
}

TEST(RunClock, TheFrameDelayFollowsTheRoomSpeed)
{
    struct Case
    {
        int32_t speed;
        int64_t now, reference, delay;
    } cases[] = {
        {30, 0, 0, 33333},  {60, 0, 0, 16666},  {30, 10000, 0, 23333},
        {30, 50000, 0, 0},  {0, 0, 0, 1000000}, {-5, 0, 0, 1000000},
        {1, 0, 0, 1000000}, {1000000, 0, 0, 1}, {30, 0, 100000, 133333},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Run_FrameDelay(k.speed, k.now, k.reference), k.delay) << k.speed << " " << k.now;
    // A long-late reference never asks for more than a second.
    EXPECT_EQ(Run_FrameDelay(30, 0, 5000000), 1000000);
}

TEST_F(RunLoop, TicksKeepTheRoomSpeedOnTheClockAndCountTheFrameRate)
{
    ConsoleCapture c;
    ASSERT_TRUE(StartQuietGame()) << c.Text();
    CurrentRoom->speed = 0; // corrected to 1 in the room before the delay
    Run_Tick();
    EXPECT_EQ(CurrentRoom->speed, 1);
    CurrentRoom->speed = 30;
    int64_t start = Timer_Get();
    for (int t = 0; t < 90; ++t) Run_Tick();
    int64_t spent = Timer_Get() - start;
    // 90 frames at 30 a second are three seconds on the game clock, give or take a frame.
    EXPECT_NEAR(double(spent), 3000000.0, 40000.0);
    EXPECT_NEAR(Run_FrameRate, 30, 1);
    EXPECT_EQ(Run_StepCounter, 91);
}
} // namespace
