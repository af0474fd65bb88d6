// Answers of HTTP requests reach the game's asynchronous event in the next
// frame, with their map in async_load, by the real player headless against a
// server on 127.0.0.1; a failed request is delivered too and the game goes on,
// and a request made by such an event waits for the next frame.
#include "Files/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"
#include "support/EventGame.h"
#include "support/GameFileBuilder.h"
#include "support/HttpServer.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using vl_test::HttpAnswer;
using vl_test::HttpReply;
using vl_test::HttpRequestSeen;

// The type and subtype pairs used in these tests are 0, 0 for the create event, 3, 0 for the step
// event, and type 7 with subtype 60, 62 or 63 for an arrived image, an HTTP answer and a login
// answer.
vl_test::ObjectEventDesc Code(int32_t type, int32_t subtype, const std::string& text)
{
    vl_test::ObjectEventDesc e;
    e.type = type;
    e.subtype = subtype;
    e.text = text;
    return e;
}

TEST(AsyncEvents, HttpAnswersArriveInTheNextFrameNewestFirst)
{
    vl_test::TestHttpServer server(
        [](const HttpRequestSeen& q)
        {
            // An empty reply stands for a server that gives no HTTP answer. The game still has to
            // get its event, with an empty result, http_status 0 and status -1.
            if (q.target == "/closed") return HttpReply{""};
            return HttpReply{HttpAnswer(200, "got-" + q.method + (q.body.empty() ? "" : "-" + q.body))};
        });
    // The ids count up from 0 in the order of the calls. The ftp address is refused at once with
    // -1 and uses up no id, and async_load is -1 outside an asynchronous event.
    const std::string create =
        "global.n = 0;\n"
        "show_debug_message('> ids ' + string(http_get('" +
        server.Url("/get") + "')) + ' ' + string(http_post_string('" + server.Url("/post") +
        "', 'k=v')) + ' ' + string(http_get('" + server.Url("/closed") +
        "')) + ' ' + string(http_get('ftp://127.0.0.1/')) + ' ' + string(async_load));";
    // The answer with id 2 is delivered first, as the newest, and makes a further request while 1
    // and 0 are still waiting. The fourth answer ends the game; if one went missing, the run would
    // end in the timeout.
    const std::string answer = "var m; m = async_load;\n"
                               "show_debug_message('> ' + string(ds_map_find_value(m, 'id')) + ' ' +"
                               " ds_map_find_value(m, 'url') + ' [' + ds_map_find_value(m, 'result') + '] ' +"
                               " string(ds_map_find_value(m, 'http_status')) + ' ' +"
                               " string(ds_map_find_value(m, 'status')));\n"
                               "if (ds_map_find_value(m, 'id') == 2) http_get('" +
                               server.Url("/again") +
                               "');\n"
                               "global.n += 1; if (global.n == 4) game_end();";
    // The step lines mark the frames in the output and show between which of them an answer was
    // delivered.
    const std::string step = "show_debug_message('> step ' + string(global.n));";
    vl_test::GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Objects({vl_test::EventObject("obj_net", {Code(0, 0, create), Code(3, 0, step), Code(7, 62, answer)})});
    b.Rooms({vl_test::EventRoom("rm_main", {vl_test::Placed(0, 100001)})});

    vl_test::TempDir dir;
    ASSERT_TRUE(vl_test::WriteFile(dir / "game.win", b.Build()));
    vl_test::RunOptions o;
    o.args = {"-game", "game.win"};
    o.workingDirectory = dir.Path();
    o.timeoutMs = 20000;
    const vl_test::RunResult r = vl_test::RunPlayer(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Said returns the lines the scripts marked with "> ", without the mark. "step 3" has to stand
    // before the answer with id 3: all three first answers came in one frame, and the new one
    // waited for the next.
    const std::vector<std::string> expected = {
        "ids 0 1 2 -1 -1",
        "step 0",
        "2 " + server.Url("/closed") + " [] 0 -1",
        "1 " + server.Url("/post") + " [got-POST-k=v] 200 0",
        "0 " + server.Url("/get") + " [got-GET] 200 0",
        // Asked for from an answer's event: answered at once, delivered a frame later.
        "step 3",
        "3 " + server.Url("/again") + " [got-GET] 200 0",
    };
    EXPECT_EQ(vl_test::Said(r.out), expected) << r.out;
    EXPECT_NE(r.out.find("HttpSendRequest: "), std::string::npos) << r.out;
}
TEST(AsyncEvents, ASpriteFromAWebAddressFillsInWhenItsImageArrives)
{
    // Six by two pixels, loaded as a sprite of two frames side by side, so the finished sprite is
    // 6 / 2 = 3 wide.
    std::vector<uint32_t> px(6 * 2, 0xFF00FF00u);
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(px.data(), 6, 2, &size);
    // The image contains zero bytes, so the string is made with an explicit size. The copy has to
    // come before the encoder's buffer is freed. The string is declared ahead of the server, whose
    // handler refers to it, and so outlives it.
    const std::string picture(reinterpret_cast<char*>(bmp), static_cast<size_t>(size));
    VL_FREE(bmp);
    vl_test::TestHttpServer server([&](const HttpRequestSeen&)
                                   { return HttpReply{HttpAnswer(200, picture)}; });
    // sprite_add returns a usable index at once. Until the image arrives the sprite is a
    // placeholder 1 wide.
    const std::string create = "global.s = sprite_add('" + server.Url("/pic.bmp") +
                               "', 2, false, false, 0, 0);\n"
                               "show_debug_message('> added ' + string(sprite_get_width(global.s)));";
    // The id in the map is the sprite's own index, so a game can tell which sprite was filled. The
    // width read inside the event is already the final one.
    const std::string loaded =
        "show_debug_message('> loaded ' + string(ds_map_find_value(async_load, 'id') =="
        " global.s) + ' ' + string(ds_map_find_value(async_load, 'status')) + ' ' +"
        " string(sprite_get_width(global.s)) + ' ' + ds_map_find_value(async_load, "
        "'filename')); game_end();";
    vl_test::GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Objects({vl_test::EventObject("obj_net", {Code(0, 0, create), Code(7, 60, loaded)})});
    b.Rooms({vl_test::EventRoom("rm_main", {vl_test::Placed(0, 100001)})});
    vl_test::TempDir dir;
    ASSERT_TRUE(vl_test::WriteFile(dir / "game.win", b.Build()));
    vl_test::RunOptions o;
    o.args = {"-game", "game.win"};
    o.workingDirectory = dir.Path();
    o.timeoutMs = 20000;
    const vl_test::RunResult r = vl_test::RunPlayer(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = {"added 1", "loaded 1 0 3 " + server.Url("/pic.bmp")};
    EXPECT_EQ(vl_test::Said(r.out), expected) << r.out;
}
// Headless, the login box is answered as cancelled at once; the answer reaches
// event 63 once, with the id get_login_async gave, and a new login may start there.
TEST(AsyncEvents, ALoginAnswerArrivesOnceWithItsId)
{
    const std::string create =
        "global.n = 0; show_debug_message('> id ' + string(get_login_async('me', 'pw')));";
    // The size of the map is printed as well: 4 entries, namely id, username, password and status.
    // The second login starts within the first one's event and has an empty password, hence the
    // two spaces in its expected line.
    const std::string answer =
        "var m; m = async_load;\n"
        "show_debug_message('> ' + string(ds_map_find_value(m, 'id')) + ' ' +"
        " ds_map_find_value(m, 'username') + ' ' + ds_map_find_value(m, 'password') + ' ' +"
        " string(ds_map_find_value(m, 'status')) + ' ' + string(ds_map_size(m)));\n"
        "global.n += 1;\n"
        "if (global.n == 1) show_debug_message('> again ' + string(get_login_async('you', '')));";
    // The game ends from a step event and not from the answer itself, so both answers have been
    // handled by then.
    const std::string step = "if (global.n == 2) { show_debug_message('> done'); game_end(); }";
    vl_test::GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Objects(
        {vl_test::EventObject("obj_login", {Code(0, 0, create), Code(3, 0, step), Code(7, 63, answer)})});
    b.Rooms({vl_test::EventRoom("rm_main", {vl_test::Placed(0, 100001)})});

    vl_test::TempDir dir;
    ASSERT_TRUE(vl_test::WriteFile(dir / "game.win", b.Build()));
    vl_test::RunOptions o;
    o.args = {"-game", "game.win"};
    o.workingDirectory = dir.Path();
    o.timeoutMs = 20000;
    const vl_test::RunResult r = vl_test::RunPlayer(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The hand-over's own record takes an id from the shared counter too.
    const std::vector<std::string> expected = {"id 0", "0 me pw -1 4", "again 2", "2 you  -1 4", "done"};
    EXPECT_EQ(vl_test::Said(r.out), expected) << r.out;
    // The password reaches only the game: the one line with it is the game's own.
    const std::string all = r.out + r.err;
    // The first and the last place found are the same when the text occurs once. A log line with
    // the password between spaces would make them differ.
    EXPECT_EQ(all.find(" pw "), all.rfind(" pw ")) << all;
}
} // namespace
