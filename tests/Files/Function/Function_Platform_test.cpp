/*
 * Checks the game functions that reach outside the game: hashes of files, web pages, achievements,
 * purchases, virtual keys, language and display size. The tests call them by name through Real,
 * Str and Call, then compare the answer, the text of LastError and the side effects in files, on
 * the console or in the tables. A recorder that fills g_Opened takes the place of the browser. The
 * state behind the functions is global, so it is reset around each test, and calls inside a test
 * build on the ones before.
 */
#include "Files/Function/Function_Platform.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Window.h"
#include "FileFunctionFixture.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using vl_test::Arg;
using vl_test::ConsoleCapture;

// The addresses handed to the opener, oldest first. It sits at namespace scope so that the opener,
// a lambda without captures, can reach it.
std::vector<std::string> g_Opened;

class PlatformServices : public vl_test::FileFunctionTest
{
protected:
    void SetUp() override
    {
        FileFunctionTest::SetUp();
        IO_Reset();
        Kibo_Functions_Init();
        g_Opened.clear();
        // push_back builds a std::string from the pointer, so the recorded address outlives the
        // buffer it came in.
        Platform_SetUrlOpener([](const char* url) { g_Opened.push_back(url); });
    }
    void TearDown() override
    {
        Platform_Reset();
        FileFunctionTest::TearDown();
    }
    // A cache file image: kind, name and its zero byte, value, per entry.
    static std::string Cache(const std::vector<std::tuple<int32_t, std::string, int32_t>>& entries)
    {
        std::string out;
        // The four bytes go out in the machine's own order, without padding, so an entry takes 4 +
        // name length + 1 + 4 bytes: 14 for "first", 9 for an empty name.
        auto put = [&out](int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
        for (const auto& [kind, name, value] : entries)
        {
            put(kind);
            out += name;
            // Appending a std::string leaves out its terminator, so the zero that ends the name
            // has to be added by hand.
            out += '\0';
            put(value);
        }
        return out;
    }
};

TEST_F(PlatformServices, HashesAndBase64OfTextsAndFiles)
{
    struct Case
    {
        const char* name;
        Arg arg;
        const char* expected;
    } cases[] = {
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // One 16-bit unit per character: the bytes 61 00 62 00 63 00.
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"md5_string_unicode", "\xC3\xA9\xE2\x82\xAC", "f5f1ec1f282573bf79778b3f0eca7402"},
        {"base64_encode", "Hello", "SGVsbG8="},
        {"base64_decode", "SGVsbG8=", "Hello"},
        {"base64_decode", "SGk=", "Hi"},
        {"base64_decode", "AGFi", ""}, // up to the first zero byte
        // A real argument leaves the empty text, without a report.
        {"md5_string_utf8", 5, ""},
        {"base64_encode", 5, ""},
        {"md5_file", "missing.bin", ""},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(Str(k.name, {k.arg}), k.expected) << k.name;
        EXPECT_EQ(LastError(), "") << k.name;
    }
    EXPECT_EQ(Str("md5_string_utf8", {"abc", "abc"}), "");
    // Round trips through Base64 keep every byte but zero.
    const std::string text = "line\none \xE2\x82\xAC\x01\xFF";
    // The inner result is a temporary std::string that lives until the whole expression ends, so
    // its c_str() is still valid during the decoding call.
    EXPECT_EQ(Str("base64_decode", {Str("base64_encode", {text.c_str()}).c_str()}), text);

    WriteBytes(game + "/data.bin", "file bytes");
    EXPECT_EQ(Str("md5_file", {"data.bin"}), "78205afdc31c9e4ffb1541bb14462afd");
    // The save area's file of the same name wins.
    WriteBytes(save + "/data.bin", "save bytes");
    EXPECT_EQ(Str("sha1_file", {"data.bin"}), "81b71f11cd4307b0cc8e2f1b6be750c4961b05fd");
}

// The functions answer 0 whether or not an address is opened, so g_Opened is what tells the two
// outcomes apart.
TEST_F(PlatformServices, OnlyWebAddressesReachTheOpener)
{
    struct Case
    {
        const char* url;
        const char* opened; // null: nothing opens
    } cases[] = {
        {"http://example.com/a", "http://example.com/a"},
        {"https://example.com/", "https://example.com/"},
        // The scheme is lowered; the path keeps its case.
        {"HTTPS://Example.com/Path?Q=A", "https://Example.com/Path?Q=A"},
        {"mailto:someone@example.com", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"http:/", nullptr},
        {"", nullptr},
        {" http://example.com", nullptr},
    };
    for (const char* name : {"url_open", "url_open_ext", "Kibo_OpenURL_full"})
        for (const Case& k : cases)
        {
            // SetUp runs once for the whole test, so the record must be emptied per case, or an
            // earlier address would show up in the next comparison.
            g_Opened.clear();
            EXPECT_EQ(Real(name, {k.url}), 0) << name;
            if (k.opened)
                EXPECT_EQ(g_Opened, (std::vector<std::string>{k.opened})) << name << " " << k.url;
            else
                EXPECT_TRUE(g_Opened.empty()) << name << " " << k.url;
        }
    g_Opened.clear();
    EXPECT_EQ(Real("url_open_ext", {"http://a.example/", "_blank"}), 0);
    EXPECT_EQ(g_Opened.size(), 1u);
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Real("url_open", {1}), 0);
    EXPECT_EQ(LastError(), "Illegal argument type");
    EXPECT_EQ(Real("url_open_ext"), 0);
    EXPECT_EQ(LastError(), "Illegal argument count");
    EXPECT_EQ(Str("url_get_domain", {1}), "localhost");

    // Without an opener of the test's own, the switch keeps the browser closed.
    Platform_SetUrlOpener(nullptr);
    setenv("VANTALOOM_NO_BROWSER", "1", 1);
    ConsoleCapture c;
    Real("url_open", {"http://example.com/"});
    EXPECT_NE(c.Text().find("Opening web pages is switched off: http://example.com/"), std::string::npos);
    unsetenv("VANTALOOM_NO_BROWSER");
}

// Takes the queue through three stages: a load and save round trip, the results of posts, and
// files cut short. The second stage goes on with the entries left in memory by the first.
TEST_F(PlatformServices, TheAchievementCacheIsReadBackAndWrittenUnchanged)
{
    const std::string three = Cache({{2, "first", 0}, {1, "high score", 1200}, {3, "", -5}});
    WriteBytes(save + "/achievementcache.dat", three);
    Platform_Start();
    EXPECT_EQ(AchievementCache_Count(), 3);
    // Nothing answers the posts here: the first entry stays being sent and the queue keeps them all.
    for (int frame = 0; frame < 5; ++frame) AchievementCache_Update();
    EXPECT_EQ(AchievementCache_Count(), 3);
    // Emptying the file first proves that the shutdown writes it; otherwise the old contents would
    // satisfy the comparison.
    WriteBytes(save + "/achievementcache.dat", "");
    Platform_Shutdown();
    EXPECT_EQ(ReadBytes(save + "/achievementcache.dat"), three);

    // A post that fails goes to the back after a wait; one that is sent leaves the queue.
    AchievementCache_SetState(3);
    AchievementCache_Update();
    // The loop makes 601 updates, enough to run out the wait after the failed post.
    for (int frame = 0; frame <= 600; ++frame) AchievementCache_Update();
    AchievementCache_Update(); // idle again: posts the new head
    AchievementCache_SetState(2);
    AchievementCache_Update();
    EXPECT_EQ(AchievementCache_Count(), 2);
    // The failure (state 3) moved "first" behind the other two, and sending the new head (state 2)
    // removed "high score". No shutdown comes in between, so the updates themselves write the
    // file.
    EXPECT_EQ(ReadBytes(save + "/achievementcache.dat"), Cache({{3, "", -5}, {2, "first", 0}}));

    // A file cut inside an entry keeps the complete entries before it.
    Platform_Reset();
    // Of the 42 bytes, 41 leave the last entry incomplete and give 2; 14 end exactly after the
    // first and give 1; 3 do not even fill its kind and give 0. The falling counts also show that
    // a start replaces the queue instead of adding to it.
    for (size_t cut : {three.size() - 1, size_t(14), size_t(3)})
    {
        WriteBytes(save + "/achievementcache.dat", three.substr(0, cut));
        Platform_Start();
        EXPECT_EQ(AchievementCache_Count(), cut > 14 ? 2 : cut == 14 ? 1 : 0) << cut;
    }
}

// Follows the handles that the purchase functions give out: the status map holds a list of product
// maps, and the map from iap_activate gets a list of files under a product's id.
TEST_F(PlatformServices, PurchasesAreSimulatedWithDataStructureMaps)
{
    EXPECT_EQ(Real("iap_status"), -1);
    double purchases = Real("iap_activate", {0});
    double status = Real("iap_status");
    ASSERT_GE(status, 0);
    EXPECT_NE(status, purchases);
    EXPECT_EQ(Str("ds_map_find_value", {status, "status"}), "App Store is available...");
    double products = Real("ds_map_find_value", {status, "purchases"});
    ASSERT_EQ(Real("ds_list_size", {products}), 3);
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i)
    {
        double product = Real("ds_list_find_value", {products, i});
        EXPECT_EQ(Str("ds_map_find_value", {product, "status"}), "Purchased");
        EXPECT_EQ(Str("ds_map_find_value", {product, "title"}), "Extra levels 1");
        EXPECT_EQ(Str("ds_map_find_value", {product, "price"}), "$1.00");
        ids.push_back(Str("ds_map_find_value", {product, "id"}));
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    // A second look changes nothing.
    EXPECT_EQ(Real("iap_status"), status);
    EXPECT_EQ(Real("ds_list_size", {products}), 3);

    EXPECT_EQ(Real("iap_files_purchased"), purchases);
    double files = Real("ds_map_find_value", {purchases, ids[0].c_str()});
    ASSERT_EQ(Real("ds_list_size", {files}), 4);
    EXPECT_EQ(Str("ds_list_find_value", {files, 3}), "ExtraLevels/Level3.dat");
    // A repeated call must keep the list already stored under the id, or handles held by game code
    // would change.
    Real("iap_files_purchased");
    EXPECT_EQ(Real("ds_map_find_value", {purchases, ids[0].c_str()}), files);
    EXPECT_EQ(LastError(), "");
}

TEST_F(PlatformServices, PurchasedFilesBeforeActivationReachAMissingMap)
{
    EXPECT_EQ(Real("iap_files_purchased"), -1);
    EXPECT_EQ(LastError(), "Data structure with index does not exist.");
}

TEST_F(PlatformServices, CountAndTypeChecks)
{
    struct Case
    {
        const char* name;
        std::vector<Arg> args;
        double result;
        const char* error; // "" for none
    };
    // The result on failure is not uniform: device_ios_get_image keeps its -1 when the count is
    // wrong, while Kibo_GetDevice answers -1 without arguments and 0 with one too many.
    const std::vector<Case> cases = {
        {"get_timer", {1}, 0, "Illegal argument count"},
        {"achievement_post", {"a"}, 0, "Illegal argument count"},
        {"achievement_post", {1, 2}, 0, "Illegal argument type"},
        {"achievement_post", {"a", 2}, 0, ""},
        {"achievement_available", {}, 1, ""},
        {"achievement_map_leaderboard", {"a", "b"}, 0, ""},
        {"achievement_map_leaderboard", {"a", "b", 2}, 0, ""},
        {"achievement_map_leaderboard", {"a", "b", 2, 3}, 0, "Illegal argument count"},
        {"shop_leave_rating", {"a", "b", 1, "d"}, 0, "Illegal argument type"},
        {"shop_leave_rating", {"a", "b", "c"}, 0, "Illegal argument count"},
        {"shop_leave_rating", {"a", "b", "c", "d"}, 0, ""},
        {"ads_enable", {1, "b", 3}, 0, "Illegal argument type"},
        {"Kibo_EnableAds", {1, 2, 3, 4}, 0, "Illegal argument count"},
        {"Kibo_GetDevice", {}, -1, ""},
        {"Kibo_GetDevice", {1}, 0, "Illegal argument count"},
        {"device_ios_get_image", {1}, -1, "Illegal argument count"},
        {"facebook_login", {}, 0, "Illegal argument count"},
        {"facebook_launch_offerwall", {1, 2, 3}, 0, ""},
        {"draw_enable_alphablend", {"yes"}, 0, "Illegal argument type: true/false expected"},
        {"virtual_key_add", {1, 2, 3, "4", 5}, 0, "Illegal argument type"},
        {"virtual_key_delete", {"1"}, 0, "Illegal argument"},
        {"virtual_key_delete", {0}, 0, "Illegal virtual key handle"},
        {"virtual_key_show", {129}, 0, "Illegal virtual key handle"},
        {"device_is_keypad_open", {1, 2}, 0, ""},
        {"os_is_paused", {}, 0, ""},
    };
    for (const Case& k : cases)
    {
        vl_test::Out o;
        // Call is given a braced list, whose length is fixed in the source, so the vector has to
        // be unpacked by its size. The rows hold at most five arguments; the default branch would
        // drop a sixth.
        switch (k.args.size())
        {
            case 0:
                o = Call(k.name);
                break;
            case 1:
                o = Call(k.name, {k.args[0]});
                break;
            case 2:
                o = Call(k.name, {k.args[0], k.args[1]});
                break;
            case 3:
                o = Call(k.name, {k.args[0], k.args[1], k.args[2]});
                break;
            case 4:
                o = Call(k.name, {k.args[0], k.args[1], k.args[2], k.args[3]});
                break;
            default:
                o = Call(k.name, {k.args[0], k.args[1], k.args[2], k.args[3], k.args[4]});
                break;
        }
        EXPECT_EQ(o.real, k.result) << k.name << " " << k.args.size();
        EXPECT_EQ(LastError(), k.error) << k.name << " " << k.args.size();
    }
    EXPECT_EQ(Str("openfeint_accept_challenge"), "");
    EXPECT_EQ(Str("facebook_status"), "IDLE");
    ConsoleCapture c;
    // The notice is printed again on the second call, so it must be found twice.
    Real("win8_share_url", {"a", "b", "c"});
    Real("win8_share_url", {"a", "b", "c"});
    size_t first = c.Text().find("Windows8 functionality not supported on this platform\n");
    // Without this stop, npos + 1 would wrap to 0 and the second search would start over from the
    // beginning.
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(c.Text().find("Windows8 functionality not supported on this platform\n", first + 1),
              std::string::npos);
}

// Handles count from 1 while IO_VirtualKey counts from 0, so handle 1 is entry 0.
TEST_F(PlatformServices, VirtualKeysTakeTheFirstFreeEntries)
{
    EXPECT_EQ(Real("virtual_key_add", {10.9, 20, 30, 40, 65}), 1);
    EXPECT_EQ(Real("virtual_key_add", {0, 0, 8, 8, 66}), 2);
    const IOVirtualButton* b = IO_VirtualKey(0);
    ASSERT_NE(b, nullptr);
    // The arguments are x, y, width, height and key: 10.9 is cut to 10, right is 10 + 30 = 40 and
    // bottom is 20 + 40 = 60.
    EXPECT_EQ(b->x, 10);
    EXPECT_EQ(b->right, 40);
    EXPECT_EQ(b->bottom, 60);
    EXPECT_EQ(b->key, 65);
    EXPECT_EQ(b->flags, 1); // in use, hidden
    Real("virtual_key_show", {1});
    EXPECT_EQ(IO_VirtualKey(0)->flags, 3);
    Real("virtual_key_hide", {1.7}); // cut toward zero: still handle 1
    EXPECT_EQ(IO_VirtualKey(0)->flags, 1);
    Real("virtual_key_delete", {1});
    EXPECT_EQ(IO_VirtualKey(0)->flags, 0);
    // Entry 0 was freed by the delete, so it is taken again although handle 2 is still in use.
    EXPECT_EQ(Real("virtual_key_add", {0, 0, 1, 1, 67}), 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(PlatformServices, LanguageGuiSizeAndDisplayDensity)
{
    struct Case
    {
        // The locale fields stand in the order in which the variables are consulted, and an empty
        // one is passed over: with "" and "fr_FR.UTF-8" the answer is fr, although LANG says
        // it_IT.
        const char *all, *messages, *lang, *code;
    } cases[] = {
        {"de_DE.UTF-8", "fr_FR", "it_IT", "de"},
        {"", "fr_FR.UTF-8", "it_IT", "fr"},
        {"", "", "pt_BR", "pt"},
        {"", "", "nb_NO.UTF-8", "no"},
        {"", "", "xx_YY", "--"},
        {"", "", "C.UTF-8", "en"},
        {"", "", "gsw_CH", "gsw"},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string kept[3];
    // Tells a variable that was unset from one that was empty, which the kept text alone could not
    // do.
    bool had[3];
    for (int i = 0; i < 3; ++i)
        if ((had[i] = std::getenv(names[i]) != nullptr)) kept[i] = std::getenv(names[i]);
    for (const Case& k : cases)
    {
        setenv("LC_ALL", k.all, 1);
        setenv("LC_MESSAGES", k.messages, 1);
        setenv("LANG", k.lang, 1);
        EXPECT_EQ(Str("os_get_language"), k.code) << k.lang;
    }
    for (int i = 0; i < 3; ++i)
        if (had[i])
            setenv(names[i], kept[i].c_str(), 1);
        else
            unsetenv(names[i]);

    g_Window.clientWidth = 800;
    g_Window.clientHeight = 600;
    EXPECT_EQ(Real("display_get_gui_width"), 800);
    Real("display_set_gui_size", {320.9, 200});
    EXPECT_EQ(Real("display_get_gui_width"), 320);
    EXPECT_EQ(Real("display_get_gui_height"), 200);
    // A negative width returns that side to the window's 800, independently of the height, which
    // becomes 10.
    Real("display_set_gui_size", {-5, 10});
    EXPECT_EQ(Real("display_get_gui_width"), 800);
    EXPECT_EQ(Real("display_get_gui_height"), 10);
    // No display is open here.
    EXPECT_EQ(Real("display_get_dpi_x"), 96);
    EXPECT_EQ(Real("display_get_dpi_y"), 96);
}
} // namespace
