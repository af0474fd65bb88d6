// Sprites and backgrounds added from a web address: the slot exists at once,
// the image arrives with the request's answer, and a slot deleted meanwhile
// or an answer that is not an image is never reported as loaded.
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Trundor/Trundor.h"
#include "Host/Http/HostHttp.h"
#include "Platform/MemoryManager.h"
#include "support/HttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using vl_test::HttpAnswer;
using vl_test::HttpReply;
using vl_test::HttpRequestSeen;

// A 4 x 2 picture, white and black columns.
std::string Picture()
{
    // Two rows of W B W B: cut into two frames, each is 2 pixels wide, while a background keeps
    // the full width of 4.
    std::vector<uint32_t> px = {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u,
                                0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(px.data(), 4, 2, &size);
    // The length is passed because a BMP holds zero bytes, which would end a C string early. The
    // copy also lets the encoder's block be freed before returning.
    std::string bytes(reinterpret_cast<char*>(bmp), static_cast<size_t>(size));
    VL_FREE(bmp);
    return bytes;
}

// The defaults differ from the results the tests expect, so a map that lacks an entry fails the
// comparison instead of passing by chance.
struct Delivered
{
    int32_t subtype = -1;
    std::string filename;
    double id = -1, status = 99;
};

class AddFromUrl : public ::testing::Test
{
protected:
    void SetUp() override { Game_Reset(); }
    void TearDown() override { Game_Reset(); }

    // What the next frame does with the oldest finished request: its map and event subtype.
    static Delivered Deliver()
    {
        Delivered d;
        // From here the request belongs to this function, which runs its callbacks and then
        // deletes it.
        HTTP_REQ_CONTEXT* r = Http_TakeFinished(Http_NextId());
        EXPECT_NE(r, nullptr);
        // EXPECT_NE does not leave the function, so a null request has to be turned away here.
        if (!r) return d;
        int32_t map = -1;
        d.subtype = r->process(r, r->userData, &map);
        const CDS_Map* m = g_DSMaps.Get(map);
        EXPECT_NE(m, nullptr);
        // The key is borrowed: the cast only satisfies the field's type, and nothing may free it.
        // With no map the lookup gives null, and the reads below keep their defaults.
        auto field = [&](const char* key) -> const CDS_MapEntry*
        {
            const ScriptValue k{VALUE_STRING, const_cast<char*>(key), 0};
            return m ? m->FindValue(&k) : nullptr;
        };
        if (const CDS_MapEntry* e = field("filename")) d.filename = e->GetValue().string;
        if (const CDS_MapEntry* e = field("id")) d.id = e->GetValue().real;
        if (const CDS_MapEntry* e = field("status")) d.status = e->GetValue().real;
        // The callback is optional and takes the request itself, so it has to run before the
        // delete.
        if (r->finish) r->finish(r);
        delete r;
        return d;
    }

    // As a member, the server is running before SetUp and outlives TearDown. A path other than the
    // two named here gets a 404 with no body, which is how "/nothing" gives the empty answer.
    vl_test::TestHttpServer server{[](const HttpRequestSeen& q)
                                   {
                                       if (q.target == "/pic.bmp")
                                           return HttpReply{HttpAnswer(200, Picture())};
                                       if (q.target == "/junk")
                                           return HttpReply{HttpAnswer(200, "not a picture")};
                                       return HttpReply{HttpAnswer(404, "")};
                                   }};
};

TEST_F(AddFromUrl, TheSpriteIsEmptyUntilItsImageArrives)
{
    const std::string url = server.Url("/pic.bmp");
    const int32_t i = Sprite_Add(url.c_str(), 2, true, true, false, true, 1, 0);
    ASSERT_GE(i, 0);
    EXPECT_TRUE(Sprite_Exists(i));
    EXPECT_EQ(Sprite_Data(i)->frameCount, 0);
    const Delivered d = Deliver();
    EXPECT_EQ(d.subtype, 60);
    EXPECT_EQ(d.filename, url);
    EXPECT_EQ(d.id, i);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(Sprite_Data(i)->frameCount, 2);
    // Half of the picture's width of 4, because two frames were asked for.
    EXPECT_EQ(Sprite_Data(i)->width, 2);
    EXPECT_EQ(Sprite_Data(i)->xOrigin, 1);
}

TEST_F(AddFromUrl, AnswersThatAreNoImageOrComeTooLateReportFailure)
{
    const std::string pic = server.Url("/pic.bmp");
    const struct
    {
        const char* what;
        std::string url;
        bool deleteFirst;
    } cases[] = {
        {"an answer that is not an image", server.Url("/junk"), false},
        {"an empty answer", server.Url("/nothing"), false},
        {"a sprite deleted while loading", pic, true},
    };
    for (const auto& c : cases)
    {
        // With one frame asked for, a picture wrongly accepted would show as a frameCount of 1
        // below.
        const int32_t i = Sprite_Add(c.url.c_str(), 1, true, true, false, true, 0, 0);
        if (c.deleteFirst)
        {
            // The request is still undelivered here, so its sprite is gone by the time the answer
            // is processed.
            ASSERT_TRUE(Sprite_Delete(i));
            // The slot is filled again by another sprite, which the late image must leave alone.
            const int32_t other = Sprite_Create();
            ASSERT_TRUE(Sprite_Assign(i, other));
        }
        const Delivered d = Deliver();
        EXPECT_EQ(d.status, -1) << c.what;
        EXPECT_EQ(d.id, i) << c.what;
        // The sprite put into the slot has no frames either, so 0 is right for all three cases.
        EXPECT_EQ(Sprite_Data(i)->frameCount, 0) << c.what;
    }
}

TEST_F(AddFromUrl, BackgroundsTakeTheirImageTheSameWay)
{
    const int32_t i = Background_Add(server.Url("/pic.bmp").c_str(), false, false, false);
    const int32_t junk = Background_Add(server.Url("/junk").c_str(), false, false, false);
    ASSERT_GE(i, 0);
    ASSERT_GE(junk, 0);
    // The slot is valid already, but it has no size until its own request is delivered.
    EXPECT_EQ(Background_Data(i)->width, 0);
    // The newest request is delivered first.
    EXPECT_EQ(Deliver().status, -1);
    const Delivered d = Deliver();
    EXPECT_EQ(d.subtype, 60);
    EXPECT_EQ(d.id, i);
    EXPECT_EQ(d.status, 0);
    // A background is not cut into frames: the 4 x 2 picture arrives whole.
    EXPECT_EQ(Background_Data(i)->width, 4);
    EXPECT_EQ(Background_Data(i)->height, 2);
}
} // namespace
