// The editor's sound, score, particle, web page and drawing actions: what they
// change in the runtime, the events they raise, the slots of their particle
// system and the texts and colours they draw with.
#include "FunctionFixture.h"

#include "Files/Code/Code_Event.h"
#include "Files/Function/Function_ActionMedia.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/Function_Services.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "support/GameFileBuilder.h"

#include <string>
#include <vector>

using vl_test::Arg;
using vl_test::FunctionTest;
using vl_test::GameFileBuilder;

namespace
{
// Calls the media actions by name through the function table and then reads what they left behind:
// score, lives and health, captions, particle slots, window state and the last reported error. The
// fixture resets the particles, the relative switch and the recorded addresses around each test.
// Within a test the calls build on one another, so their order matters. LastError forgets the
// message it returns, so each check covers just the calls made since the previous one. Addresses
// handed to the URL opener collect in this list.
std::vector<std::string> g_Opened;

class ActionMedia : public FunctionTest
{
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        Particle_Reset();
        Function_Action_II_Init();
        Function_Action_ResetParticles();
        Argument_Relative = 0;
        g_Opened.clear();
        // The lambda captures nothing and writes to a namespace-level list. That list outlives
        // each fixture object, which is why it is emptied just before.
        Platform_SetUrlOpener([](const char* url) { g_Opened.push_back(url); });
    }
    void TearDown() override
    {
        Platform_SetUrlOpener(nullptr);
        Argument_Relative = 0;
        // Watch points CurrentRoom at m_Room, a member of this fixture, so the pointer must be
        // dropped before the fixture is destroyed.
        CurrentRoom = nullptr;
        World_Clear();
        Particle_Reset();
        FunctionTest::TearDown();
    }
    // A room holding one instance of an object with the given events.
    void Watch(const std::vector<vl_test::ObjectEventDesc>& events)
    {
        // Builds a game file in memory, finds its object chunk and loads it through the runtime's
        // own loader. A failed ASSERT leaves only this helper; the calling test carries on.
        vl_test::ObjectDesc o;
        o.name = "watcher";
        o.events = events;
        GameFileBuilder b;
        b.Objects({o}, g_GameHeader.version);
        m_Bytes = b.Build();
        ByteReader file(m_Bytes.data(), uint32_t(m_Bytes.size()));
        uint32_t off = 0, len = 0;
        ASSERT_TRUE(GameFileBuilder::FindChunk(m_Bytes, "OBJT", &off, &len));
        ASSERT_TRUE(Object_Load(file, off, len));
        ASSERT_TRUE(Object_Prepare());
        RoomChangeRequest = ROOM_CHANGE_NONE;
        CurrentRoom = &m_Room;
        // The chunk holds a single object, so its index is 0.
        m_Room.CreateInstance(0, 0, 0);
    }
    // A member, not a local of Watch, so the bytes that were loaded from stay in place until the
    // test ends.
    std::vector<uint8_t> m_Bytes;
    CRoom m_Room;
};

TEST_F(ActionMedia, NoMoreLivesAndNoMoreHealthAreRaisedOnceWhenCrossingZero)
{
    // The no-more-lives event adds 1 to the score, the no-more-health event 10.
    Watch({{7, 6, 0, "score += 1"}, {7, 9, 0, "score += 10"}});
    // The rows run in order on the same lives and health, and scoreAfter is the running total.
    // Lives go 1, 0, -1, 3, 0 and score 1 twice; health goes 0.5, 0, -5, 20, 0.5, 0 and scores 10
    // twice, which ends at 22. Going from 0 to below 0 raises nothing.
    const struct
    {
        const char* action;
        double value;
        bool relative;
        int32_t scoreAfter;
    } cases[] = {
        {"action_set_life", 1, false, 0},       {"action_set_life", 0, false, 1}, // above 0 to 0
        {"action_set_life", -1, false, 1},                                        // 0 to -1: nothing
        {"action_set_life", 3, false, 1},       {"action_set_life", -3, true, 2}, // 3 - 3 by the switch
        {"action_set_health", 0.5, false, 2},   {"action_set_health", 0, false, 12},
        {"action_set_health", -5, false, 12},   {"action_set_health", 20, false, 12},
        {"action_set_health", -19.5, true, 12}, {"action_set_health", -0.5, true, 22},
    };
    for (const auto& c : cases)
    {
        // The switch keeps its value between calls, so every row sets it, on or off.
        Argument_Relative = c.relative ? 1 : 0;
        Call(c.action, {c.value});
        EXPECT_EQ(Run_Score, c.scoreAfter) << c.action << " " << c.value;
    }
    EXPECT_EQ(Run_Lives, 0);
    EXPECT_DOUBLE_EQ(Run_Health, 0);
}

TEST_F(ActionMedia, ScoreIsSetRelativelyAndComparedByOperation)
{
    // 10.4 is stored as 10, and the relative 5 then gives 15.
    Call("action_set_score", {10.4});
    Argument_Relative = 1;
    Call("action_set_score", {5});
    EXPECT_EQ(Run_Score, 15);
    Run_Score = 2147483647;
    Call("action_set_score", {1});
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // literal.
    EXPECT_EQ(Run_Score, -2147483647 - 1) << "wraps, no overflow";
    Argument_Relative = 0;
    Run_Score = 15;
    Run_Lives = 3;
    Run_Health = 50.5;
    // Operation 0 asks for equal, 1 for less and 2 for greater, with the game's value on the left:
    // score 15 against 16 with operation 1 is 15 < 16, so 1. An unlisted operation such as 7 still
    // answers 1 for equal values.
    const struct
    {
        const char* action;
        double value;
        int32_t operation;
        double answer;
    } cases[] = {
        {"action_if_score", 15, 0, 1},    {"action_if_score", 16, 1, 1},    {"action_if_score", 15, 1, 0},
        {"action_if_score", 14, 2, 1},    {"action_if_score", 15, 7, 1},    {"action_if_life", 3, 0, 1},
        {"action_if_life", 3, 2, 0},      {"action_if_health", 50.5, 0, 1}, {"action_if_health", 50.6, 1, 1},
        {"action_if_health", 50.4, 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Real(c.action, {c.value, c.operation}), c.answer)
            << c.action << " " << c.value << " " << c.operation;
}

TEST_F(ActionMedia, CaptionsAreCopiedAndShownOnlyForOne)
{
    // Three pairs of flag and caption, for score, lives and health. Call frees its string
    // arguments before it returns, so the captions read below have to be copies.
    Call("action_set_caption", {1, "Points: ", 2, 5, 0.6, "HP "});
    EXPECT_EQ(Run_ShowScore, 1);
    EXPECT_STREQ(Run_ScoreCaption, "Points: ");
    EXPECT_EQ(Run_ShowLives, 0) << "only 1 shows";
    EXPECT_STREQ(Run_LivesCaption, "") << "a real gives an empty caption";
    EXPECT_EQ(Run_ShowHealth, 1) << "0.6 rounds to 1";
    EXPECT_STREQ(Run_HealthCaption, "HP ");
}

TEST_F(ActionMedia, DrawVariableWritesWholeRealsAsIntegersAndOthersInAFixedWidth)
{
    // The fixed form has two decimals padded to ten characters, and longer numbers simply run
    // over. 1e10 is whole but beyond the 32-bit range, and it takes the fixed form too.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {3, "3"},
        {3.25, "      3.25"},
        {-2, "-2"},
        {-0.5, "     -0.50"},
        {1e10, "10000000000.00"},
        {123456.789, " 123456.79"},
    };
    char buffer[kActionVariableTextBytes];
    for (const auto& c : cases)
    {
        ScriptValue v{VALUE_REAL, nullptr, c.value};
        EXPECT_STREQ(Action_VariableText(&v, buffer), c.text) << c.value;
    }
    // A writable array, since the value's string member is a plain char pointer. It lives on the
    // stack, so it must not go to ScriptValue_FreeString.
    char text[] = "as it is 3.25";
    ScriptValue s{VALUE_STRING, text, 0};
    EXPECT_STREQ(Action_VariableText(&s, buffer), "as it is 3.25");
    ScriptValue none{VALUE_STRING, nullptr, 0};
    EXPECT_STREQ(Action_VariableText(&none, buffer), "");
    ScriptValue huge{VALUE_REAL, nullptr, -1.7e308};
    // A sign, 309 digits before the point, the point and two decimals make 313 characters; the
    // buffer needs one more for the terminator.
    EXPECT_EQ(std::string(Action_VariableText(&huge, buffer)).size(), 313u) << "the fixed form fits";
}

TEST_F(ActionMedia, HealthBarChoicesPickTheirColours)
{
    // Colours hold red in the lowest byte, so 0x0000FF is red and 0xFFFF00 aqua. Background choice
    // 0 means none, and the list starts at 1. The bar has two gradients first, so its list starts
    // at 2: bar 6 and background 5 are both maroon.
    const struct
    {
        int32_t back, bar;
        bool showBack;
        uint32_t backColour, minimum, middle, maximum;
    } cases[] = {
        {0, 0, false, 0x000000, 0x0000FF, 0x00FFFF, 0x00FF00},  // no back; red, yellow, lime
        {1, 1, true, 0x000000, 0x000000, 0x808080, 0xFFFFFF},   // black back; black, gray, white
        {2, 2, true, 0x808080, 0x000000, 0x000000, 0x000000},   // gray back; black bar
        {5, 6, true, 0x000080, 0x000080, 0x000080, 0x000080},   // maroon both
        {16, 17, true, 0xFFFF00, 0xFFFF00, 0xFFFF00, 0xFFFF00}, // aqua both
        {11, 12, true, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}, // red both
        {17, 18, true, 0x000000, 0x000000, 0x000000, 0x000000}, // past the list: black
        {-1, -1, false, 0x000000, 0x000000, 0x000000, 0x000000},
    };
    for (const auto& c : cases)
    {
        const ActionHealthColours h = Action_HealthColours(c.back, c.bar);
        EXPECT_EQ(h.showBack, c.showBack) << c.back;
        EXPECT_EQ(h.back, c.backColour) << c.back;
        EXPECT_EQ(h.minimum, c.minimum) << c.bar;
        EXPECT_EQ(h.middle, c.middle) << c.bar;
        EXPECT_EQ(h.maximum, c.maximum) << c.bar;
    }
}

TEST_F(ActionMedia, ParticleSlotsAreMadeOnFirstUseAndResetBySystemCreate)
{
    // Slot 0 is made on first use, even before the system action ran.
    Call("action_parttype_life", {0, 5, 9});
    // Read only after the first action, because that call is what makes the system.
    const int32_t ps = g_ActionParticles.system;
    ASSERT_GE(ps, 0);
    const int32_t t0 = g_ActionParticles.types[0];
    ASSERT_TRUE(ParticleType_Exists(t0));
    EXPECT_EQ(ParticleType_Get(t0)->lifeMin, 5);
    EXPECT_EQ(ParticleType_Get(t0)->lifeMax, 9);

    // The type slot was filled on first use, but an emitter slot is not: a burst needs an explicit
    // create. The count of exactly 10 further down also shows that this refused burst added no
    // particles.
    Call("action_partemit_burst", {0, 0, 10});
    EXPECT_EQ(LastError(), "The particle emitter must first be created.");
    Call("action_partemit_create", {0, 0, 10, 20, 30, 40});
    const int32_t e0 = g_ActionParticles.emitters[0];
    ASSERT_TRUE(ParticleEmitter_Exists(ps, e0));
    Call("action_partemit_burst", {0, 0, 10});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Particles_Count(ps), 10);

    // The step type names a slot; one never made passes its negative id on.
    Call("action_parttype_secondary", {1, 0, 2, 3, 4});
    // The arguments name slot 0 with number 2 for the step and slot 3 with number 4 for death. The
    // type stores the particle type's id, not the slot number; slot 3 was never filled, so its
    // negative id arrives here.
    const CParticleType* t1 = ParticleType_Get(g_ActionParticles.types[1]);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->stepType, t0);
    EXPECT_EQ(t1->stepNumber, 2);
    EXPECT_LT(t1->deathType, 0);

    // A destroyed emitter's slot keeps its id until the system is made again.
    Call("action_partemit_destroy", {0});
    EXPECT_FALSE(ParticleEmitter_Exists(ps, e0));
    EXPECT_EQ(g_ActionParticles.emitters[0], e0);
    Call("action_partsyst_create", {-5});
    EXPECT_EQ(g_ActionParticles.system, ps) << "the existing system is kept";
    EXPECT_EQ(Particles_Count(ps), 0);
    // This includes emitter slot 0, which still held the id of the destroyed emitter until now.
    for (int32_t i = 0; i < kActionParticleSlots; ++i)
    {
        EXPECT_EQ(g_ActionParticles.types[i], -1);
        EXPECT_EQ(g_ActionParticles.emitters[i], -1);
    }
    // The slots have forgotten this type, so the id saved in t0 is what still reaches it.
    EXPECT_TRUE(ParticleType_Exists(t0)) << "the types themselves stay";

    Call("action_partsyst_destroy");
    EXPECT_FALSE(ParticleSystem_Exists(ps));
    EXPECT_EQ(g_ActionParticles.system, -1);
}

TEST_F(ActionMedia, ParticleSlotsOutsideTheTableAreRefused)
{
    // One below the first slot, one past the last (15), and a value far outside.
    for (double slot : {-1.0, 16.0, 1e9})
    {
        Call("action_parttype_life", {slot, 1, 2});
        EXPECT_EQ(LastError(), "The particle type must be between 0 and 15.") << slot;
        for (const char* emitter :
             {"action_partemit_create", "action_partemit_burst", "action_partemit_destroy"})
        {
            // All three get the same six arguments. Burst and destroy report the range here, not
            // an emitter that must first be created, so the range is tested first.
            Call(emitter, {slot, 0, 0, 0, 0, 0});
            EXPECT_EQ(LastError(), "The particle emitter must be between 0 and 15.")
                << emitter << " " << slot;
        }
    }
}

TEST_F(ActionMedia, OlderSoundLayerReportsMissingSoundsExceptForTheQuestion)
{
    g_GameOptions.newAudio = 0;
    Call("action_sound", {3, 1});
    EXPECT_EQ(LastError(), "Trying to play non-existing sound.");
    Call("action_end_sound", {3});
    EXPECT_EQ(LastError(), "Trying to stop non-existing sound.");
    // Asking about the same missing sound answers 0 and leaves no error behind, unlike playing or
    // stopping it.
    EXPECT_EQ(Real("action_if_sound", {3}), 0);
    EXPECT_EQ(LastError(), "");
}

TEST_F(ActionMedia, WebPagesOpenOnlyWebAddresses)
{
    // The scheme is matched without regard to case and passed on in lower case, while host and
    // path keep their capitals.
    Call("action_webpage", {"HTTPS://Example.com/Path"});
    Call("action_webpage", {"http://localhost/"});
    EXPECT_EQ(LastError(), "");
    for (Arg refused : {Arg("file:///etc/passwd"), Arg("xterm -e sh"), Arg("javascript:alert(1)"), Arg(""),
                        Arg(7), Arg::NoText()})
    {
        Call("action_webpage", {refused});
        EXPECT_EQ(LastError(), "Failed to open the webpage.");
    }
    // Just the two accepted addresses are listed, so no refused one reached the opener.
    EXPECT_EQ(g_Opened, (std::vector<std::string>{"https://Example.com/Path", "http://localhost/"}));
}

TEST_F(ActionMedia, FullScreenModesAndTheCursor)
{
    GR_Window_SetFullscreen(false);
    // Mode 2 turns full screen on and stays on when repeated, 1 turns it off, and 0 flips the
    // current state. The unlisted 7 flips as well: off after mode 1, on after 7. Each row starts
    // from the state the row before left.
    const struct
    {
        int32_t mode;
        bool after;
    } cases[] = {{2, true}, {2, true}, {0, false}, {0, true}, {1, false}, {7, true}};
    for (const auto& c : cases)
    {
        Call("action_fullscreen", {c.mode});
        EXPECT_EQ(GR_Window_GetFullscreen(), c.after) << c.mode;
    }
    GR_Window_SetFullscreen(false);

    Call("action_set_cursor", {4, 0.4});
    EXPECT_EQ(Run_CursorSprite, 4);
    EXPECT_EQ(g_GameOptions.showCursor, 0);
    EXPECT_EQ(GR_Window_GetCursor(), -1);
    // 0.5 already counts as on, where 0.4 above counted as off. The window cursor follows the
    // option: -1 when hidden, 0 when shown.
    Call("action_set_cursor", {-1, 0.5});
    EXPECT_EQ(g_GameOptions.showCursor, 1);
    EXPECT_EQ(GR_Window_GetCursor(), 0);
}
} // namespace
