/*
 * Checks how names resolve to constants and resources: first in the table itself, then through the
 * classifier, and last through the definitions a game brings along. The base fixture sets up the
 * built-in table for each test, and resources are loaded from file images built in memory, so that
 * their list positions become the numbers a lookup must return. A derived fixture adds a message
 * hook and a small script function, which lets the definition tests compare error texts and
 * evaluate calls.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Base/Base.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Room/Room_Main.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Phase2.h"
#include "Files/Path/Path_Main.h"
#include "Files/Script/Script.h"
#include "Files/TimeLine/TimeLine.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using vl_test::GameFileBuilder;
using vl_test::PathDesc;
using vl_test::TimeLineDesc;

namespace
{
class Constants : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Code_Constant_Init();
    }
    void TearDown() override { Game_Reset(); }

    // Loads paths and time lines of these names from one game file.
    void LoadResources(const std::vector<std::string>& paths, const std::vector<std::string>& timeLines)
    {
        // The builder writes a whole image, and each loader is then pointed at its own chunk by
        // offset and length. A failed ASSERT leaves just this helper, so the calling test would go
        // on and fail at its lookups.
        GameFileBuilder b;
        std::vector<std::optional<PathDesc>> p;
        for (const auto& n : paths)
        {
            PathDesc d;
            d.name = n;
            p.push_back(d);
        }
        std::vector<std::optional<TimeLineDesc>> t;
        for (const auto& n : timeLines)
        {
            TimeLineDesc d;
            d.name = n;
            t.push_back(d);
        }
        b.Paths(p).TimeLines(t);
        // Kept in the fixture rather than in a local, so the bytes outlive this call for as long
        // as the test uses what was loaded.
        m_Bytes = b.Build();
        ByteReader file(m_Bytes.data(), uint32_t(m_Bytes.size()));
        uint32_t off = 0, len = 0;
        ASSERT_TRUE(GameFileBuilder::FindChunk(m_Bytes, "PATH", &off, &len));
        ASSERT_TRUE(Path_Load(file, off, len));
        ASSERT_TRUE(GameFileBuilder::FindChunk(m_Bytes, "TMLN", &off, &len));
        ASSERT_TRUE(TimeLine_Load(file, off, len));
    }

    // Returns the number a name resolves to. The preset -12345 equals no value expected in these
    // tests, so a lookup that fails and leaves it alone cannot pass for a hit.
    double Real(const char* name)
    {
        ScriptValue v = {VALUE_REAL, nullptr, -12345};
        EXPECT_TRUE(Code_Constant_Find(name, &v)) << name;
        EXPECT_EQ(v.kind, VALUE_REAL) << name;
        ScriptValue_FreeString(&v);
        return v.real;
    }
    std::vector<uint8_t> m_Bytes;
    std::vector<uint8_t> m_Objects;
};

TEST_F(Constants, BuiltInTableHoldsEveryConstantWithItsValue)
{
    // 320 of the engine and 27 of the platform.
    EXPECT_EQ(Code_Constant_Count(), 347);
    const struct
    {
        const char* name;
        double value;
    } cases[] = {
        {"self", -1},
        {"local", -7},
        {"false", 0},
        {"c_orange", 4235519},
        {"c_silver", 12632256},
        {"bm_src_alpha_sat", 11},
        {"vk_f1", 112},
        {"vk_f12", 123},
        {"vk_numpad9", 105},
        {"vk_ralt", 165},
        {"ev_joystick1_button1", 21},
        {"ev_joystick2_button8", 43},
        {"ev_user15", 25},
        {"ev_close_button", 30},
        {"cr_size_all", -22},
        {"phy_joint_angle", 8},
        {"phy_joint_motor_speed", 7},
        {"audio_falloff_exponent_distance_clamped", 6},
        {"os_linux", 6},
        {"leaderboard_type_time_mins_secs", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Real(c.name), c.value) << c.name;

    // Pi is the single-precision value.
    const double pi = Real("pi");
    // The bits are compared because a short decimal print would hide the difference. A float
    // widened to double has its low 29 bits clear, as the ending 60000000 shows, while the double
    // nearest to pi ends in 54442D18.
    uint64_t bits = 0;
    std::memcpy(&bits, &pi, sizeof bits);
    EXPECT_EQ(bits, 0x400921FB60000000ull);

    // Self fails on its capital letter, vk_f13 would be the name after vk_f12, which does exist,
    // and the empty name must match no entry.
    ScriptValue v = {VALUE_REAL, nullptr, 0};
    for (const char* missing : {"c_nothing", "Self", "", "vk_f13"})
        EXPECT_FALSE(Code_Constant_Find(missing, &v));
}

TEST_F(Constants, NewerConstantsHideOlderOnesAndValuesAreCopied)
{
    // For 5 to win over the built-in 255, the lookup has to prefer the entry added last.
    Code_Constant_AddReal("c_red", 5);
    EXPECT_EQ(Real("c_red"), 5);

    char text[] = "hello";
    const ScriptValue s = {VALUE_STRING, text, 0};
    Code_Constant_Add("greeting", &s);
    text[0] = 'J'; // the table holds its own copy
    ScriptValue out = {VALUE_REAL, nullptr, 0};
    ASSERT_TRUE(Code_Constant_Find("greeting", &out));
    ASSERT_EQ(out.kind, VALUE_STRING);
    EXPECT_STREQ(out.string, "hello");
    // A real constant found into a string value leaves no string behind.
    ASSERT_TRUE(Code_Constant_Find("c_red", &out));
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.string, nullptr);
    ScriptValue_FreeString(&out);
}

// The list position of a resource is the number its name gives. Paths are thing 0, c_red 1 and
// path_b 2; time lines are thing 0, tl_a 1, tl_b 2 and Tl_A 3. Scripts get 0, 1 and 2 in the order
// they are added, so tl_a giving 1 means that the time line won over script 0.
TEST_F(Constants, ResourcesComeBeforeConstantsInTheirOrder)
{
    LoadResources({"thing", "c_red", "path_b"}, {"thing", "tl_a", "tl_b", "Tl_A"});
    Script_Add("tl_a", nullptr);
    Script_Add("scr_only", nullptr);
    Script_Add("true", nullptr);

    EXPECT_EQ(Real("c_red"), 1);    // a path hides the colour
    EXPECT_EQ(Real("thing"), 0);    // a path hides a time line
    EXPECT_EQ(Real("tl_a"), 1);     // a time line hides a script
    EXPECT_EQ(Real("Tl_A"), 3);     // names compare exactly
    EXPECT_EQ(Real("scr_only"), 1); // a script by its index
    EXPECT_EQ(Real("true"), 2);     // a script hides a constant
    EXPECT_EQ(Real("c_blue"), 16711680);

    // Objects come first of all, rooms last of the resources.
    {
        vl_test::ObjectDesc o;
        o.name = "path_b";
        vl_test::RoomDesc r;
        r.name = "c_green";
        vl_test::RoomDesc r2;
        r2.name = "scr_only";
        GameFileBuilder b;
        // The empty slot in front moves the object to index 1, which tells it apart from path_b at
        // index 2 of the paths. Rooms scr_only and c_green get 0 and 1.
        b.Objects({std::nullopt, o}, g_GameHeader.version).Rooms({r2, r});
        m_Objects = b.Build();
        ByteReader file(m_Objects.data(), uint32_t(m_Objects.size()));
        uint32_t off = 0, len = 0;
        ASSERT_TRUE(GameFileBuilder::FindChunk(m_Objects, "OBJT", &off, &len));
        ASSERT_TRUE(Object_Load(file, off, len));
        ASSERT_TRUE(GameFileBuilder::FindChunk(m_Objects, "ROOM", &off, &len));
        ASSERT_TRUE(Room_Load(file, off, len));
    }
    EXPECT_EQ(Real("path_b"), 1);   // the object, not path 2
    EXPECT_EQ(Real("c_green"), 1);  // a room hides a constant
    EXPECT_EQ(Real("scr_only"), 1); // script 1 hides room 0
    Script_Free();
    EXPECT_EQ(Real("scr_only"), 0); // without the script, room 0
    Object_Free();
    Room_Free();

    // A deleted resource no longer resolves; the constant shows through again.
    ASSERT_TRUE(Path_Delete(1));
    EXPECT_EQ(Real("c_red"), 255);
}

TEST_F(Constants, FindNoCaseTakesTheNewestOfAnyCase)
{
    const ScriptValue* v = Code_Constant_FindNoCase("VK_LEFT");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->real, 37);
    ASSERT_NE(Code_Constant_FindNoCase("mb_Left"), nullptr);
    EXPECT_EQ(Code_Constant_FindNoCase("mb_Left")->real, 1);
    Code_Constant_AddReal("Vk_Left", 99);
    EXPECT_EQ(Code_Constant_FindNoCase("VK_LEFT")->real, 99);
    // A mere prefix of a name is no match, and a null name is answered with null.
    EXPECT_EQ(Code_Constant_FindNoCase("vk_lef"), nullptr);
    EXPECT_EQ(Code_Constant_FindNoCase(nullptr), nullptr);
}

// A name starts with an ASCII letter or an underscore and goes on with letters, digits and
// underscores. Accented letters, blanks and tabs fail, as do empty and null texts.
TEST(ConstantNames, IdentifierRule)
{
    const struct
    {
        const char* text;
        bool ok;
    } cases[] = {{"a", true},  {"_", true},    {"_a1", true},    {"A_Z_9", true},
                 {"", false},  {"1a", false},  {"a-b", false},   {"a b", false},
                 {"é", false}, {"a.b", false}, {"abc\t", false}, {"x9_", true}};
    for (const auto& c : cases) EXPECT_EQ(Code_IsIdentifier(c.text), c.ok) << c.text;
    EXPECT_FALSE(Code_IsIdentifier(nullptr));
}

// Names of constants and resources become numbers at classification: 255, 42, and 0 for the index
// of path_a. A constant must therefore be defined before the code that uses it is classified, or
// its name becomes a variable, as unknown_name does.
TEST_F(Constants, TheClassifierReadsConstantsAndResourcesAsLiterals)
{
    LoadResources({"path_a"}, {});
    Code_Constant_AddReal("LIMIT", 42);
    LexTokenList tokens = {};
    CodeTokenList list = {};
    ASSERT_TRUE(Code_Phase1_Lex(nullptr, "c_red + LIMIT + path_a + unknown_name", &tokens));
    ASSERT_TRUE(Code_Phase2_Classify(nullptr, &tokens, &list));
    std::vector<double> literals;
    int32_t variables = 0;
    for (int32_t i = 0; i < list.m_Count; ++i)
    {
        if (list.m_pTokens[i].m_Kind == TOKEN_CONSTANT) literals.push_back(list.m_pTokens[i].m_Value.real);
        if (list.m_pTokens[i].m_Kind == TOKEN_VARIABLE) ++variables;
    }
    EXPECT_EQ(literals, (std::vector<double>{255, 42, 0}));
    EXPECT_EQ(variables, 1);
    Code_Phase2_Release(&list);
    Code_Phase1_Release(&tokens);
}
} // namespace

namespace
{
// Filled by KeepMessage in the order the messages are shown. It is a global because the hook is a
// plain function that gets the text alone.
std::vector<std::string> g_Messages;
void KeepMessage(const char* text)
{
    g_Messages.push_back(text);
}
// Ignores its arguments and gives 7, so a call inside a constant's value has a known result.
void Seven(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    *result = {VALUE_REAL, nullptr, 7};
}

class ConstantDefinitions : public Constants
{
protected:
    void SetUp() override
    {
        Constants::SetUp();
        g_Messages.clear();
        g_ShowMessageHook = KeepMessage;
        int32_t id = 0;
        if (!Code_Function_Find("vl_test_colour", &id)) Code_Function_Add("vl_test_colour", Seven, -1);
    }
    // The hook goes first, so nothing shown during the base reset lands in the list.
    void TearDown() override
    {
        g_ShowMessageHook = nullptr;
        Constants::TearDown();
    }
};

TEST_F(ConstantDefinitions, NamesAreTrimmedAndCheckedAndValuesEvaluated)
{
    // The rows run in order on one table: twice reads the LIMIT of the first row and becomes 84. A
    // refused name costs 0 evaluations, because the name is checked before the value is evaluated,
    // while a broken value still counts as 1. The empty name leaves three blanks in its message,
    // one before it and two after.
    const struct
    {
        const char* name;
        const char* value;
        bool ok;
        const char* message; // "" for none
        int32_t evaluations; // how many value texts the definition evaluates
    } cases[] = {
        {"LIMIT", "42", true, "", 1},
        {" \tpadded \n", "7", true, "", 1},
        {"greeting", "\"hi\"", true, "", 1},
        {"negative", "-5", true, "", 1},
        {"red_plus", "c_red + 1", true, "", 1},
        {"twice", "LIMIT * 2", true, "", 1},
        {"1abc", "3", false, "Constant name 1abc  is not valid.", 0},
        {"a-b", "3", false, "Constant name a-b  is not valid.", 0},
        {"", "3", false, "Constant name   is not valid.", 0},
        {"broken", "1 +", false, "Value for constant broken  is not valid.", 1},
        {"empty", "", true, "", 1}, // an empty expression is 0
        // A name not yet defined reads as an unset variable of the evaluating instance: 0.
        {"early", "LATER + 1", true, "", 1},
        {"called", "vl_test_colour(1, 2) + 1", true, "", 1},
        {"bad_call", "vl_test_colour(", false, "Value for constant bad_call  is not valid.", 1},
    };
    for (const auto& c : cases)
    {
        g_Messages.clear();
        // The counter runs on across definitions, so each row is judged by the difference.
        const int32_t before = Code_Constant_EvaluatedCount();
        EXPECT_EQ(Code_Constant_Define(c.name, c.value), c.ok) << c.name;
        EXPECT_EQ(Code_Constant_EvaluatedCount() - before, c.evaluations) << c.name;
        if (*c.message)
            EXPECT_EQ(g_Messages, std::vector<std::string>{c.message}) << c.name;
        else
            EXPECT_TRUE(g_Messages.empty()) << c.name;
    }
    EXPECT_EQ(Real("LIMIT"), 42);
    EXPECT_EQ(Real("padded"), 7);
    EXPECT_EQ(Real("negative"), -5);
    EXPECT_EQ(Real("red_plus"), 256);
    EXPECT_EQ(Real("twice"), 84);
    EXPECT_EQ(Real("empty"), 0);
    const ScriptValue* greeting = Code_Constant_FindExact("greeting");
    ASSERT_NE(greeting, nullptr);
    ASSERT_EQ(greeting->kind, VALUE_STRING);
    EXPECT_STREQ(greeting->string, "hi");
    EXPECT_EQ(Real("called"), 8);
    EXPECT_EQ(Real("early"), 1);
    EXPECT_EQ(Code_Constant_FindExact("bad_call"), nullptr);
}

TEST_F(ConstantDefinitions, PrepareDefinesTheGameConstantsInOrderAndStopsAtAFailure)
{
    // Replaces the game's constant list by loading a freshly built OPTN chunk, so Prepare gets its
    // pairs through the real option loader.
    auto load =
        [this](const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>& pairs)
    {
        vl_test::OptionsDesc o;
        o.pairs = pairs;
        GameFileBuilder b;
        b.Options(o);
        m_Bytes = b.Build();
        ByteReader file(m_Bytes.data(), uint32_t(m_Bytes.size()));
        uint32_t off = 0, len = 0;
        ASSERT_TRUE(GameFileBuilder::FindChunk(m_Bytes, "OPTN", &off, &len));
        ASSERT_TRUE(Option_Load(file, off, len));
    };
    load({{"BASE", "10"}, {"NEXT", "BASE + 1"}, {"c_red", "5"}});
    EXPECT_TRUE(Code_Constant_Prepare());
    EXPECT_EQ(Real("NEXT"), 11);
    EXPECT_EQ(Real("c_red"), 5); // a game constant hides the built-in one

    Code_Constant_Init();
    load({{"FIRST", "(1"}, {"SECOND", "1"}});
    EXPECT_FALSE(Code_Constant_Prepare());
    // The list has not been cleared since SetUp, so a single message also shows that the first
    // round reported nothing.
    EXPECT_EQ(g_Messages, std::vector<std::string>{"Value for constant FIRST  is not valid."});
    EXPECT_EQ(Code_Constant_FindExact("SECOND"), nullptr); // the walk stopped

    Code_Constant_Init();
    load({});
    EXPECT_TRUE(Code_Constant_Prepare());
    // A pair without a name makes the preparation fail, whereas an empty list is a success.
    load({{std::nullopt, "1"}});
    EXPECT_FALSE(Code_Constant_Prepare());
}
} // namespace
