// Requests against a real server on 127.0.0.1: what the record holds after a
// GET or a POST, how answers of every size are kept, and how a server that
// stalls, closes early or names a wrong length is delivered as a failure.
#include "Host/Http/HostHttp.h"

#include "support/ConsoleCapture.h"
#include "support/HttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using vl_test::ConsoleCapture;
using vl_test::HttpAnswer;
using vl_test::HttpReply;
using vl_test::HttpRequestSeen;
using vl_test::TestHttpServer;

namespace
{
class Http : public ::testing::Test
{
protected:
    // The reset starts the ids at 0 again, which the tests rely on. The short timeouts keep a
    // request that gets no answer from holding up the run.
    void SetUp() override
    {
        Http_Reset();
        Http_SetTimeouts(2000, 3000);
    }
    void TearDown() override { Http_Reset(); }

    // Takes the one finished record of the request with this id.
    std::unique_ptr<HTTP_REQ_CONTEXT> Take(int32_t id)
    {
        // Passing the next id as the limit admits every id handed out so far. The record belongs
        // to the caller from here on, so it goes into a unique_ptr. A missing record comes back as
        // null, and the tests stop on that with ASSERT_TRUE.
        HTTP_REQ_CONTEXT* r = Http_TakeFinished(Http_NextId());
        EXPECT_NE(r, nullptr);
        if (r)
        {
            EXPECT_EQ(r->id, id);
        }
        return std::unique_ptr<HTTP_REQ_CONTEXT>(r);
    }
    std::string Body(const HTTP_REQ_CONTEXT& r)
    {
        // The length comes from the received count and not from the ending zero, so zero bytes
        // inside an answer would be kept.
        return std::string(reinterpret_cast<const char*>(r.buffer), static_cast<size_t>(r.received));
    }
};

TEST_F(Http, GetKeepsTheAnswerWithAZeroByteAfterIt)
{
    TestHttpServer server([](const HttpRequestSeen&) { return HttpReply{HttpAnswer(200, "0123456789")}; });
    const int32_t id = LoadSave_HttpGet(server.Url("/p?q=1").c_str(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(id, 0);
    auto r = Take(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, HTTP_STATE_DONE);
    EXPECT_EQ(r->httpStatus, 200);
    EXPECT_EQ(Body(*r), "0123456789");
    // The ten bytes fill indices 0 to 9, so index 10 holds the added zero and index 11 is the
    // first byte left untouched.
    EXPECT_EQ(r->buffer[10], 0);
    EXPECT_EQ(r->buffer[11], 0xFF); // the rest of the buffer keeps its fill
    // This index is still readable, so the block is at least one byte longer than
    // kHttp_BufferSize.
    EXPECT_EQ(r->buffer[kHttp_BufferSize], 0xFF);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].target, "/p?q=1");
    EXPECT_NE(server.Requests()[0].head.find("User-Agent: Vantaloom HTTP"), std::string::npos);
}

TEST_F(Http, AnswersAreKeptUpToTheirLengthOrCutWithoutOne)
{
    // Longer than kHttp_BufferSize, so whether the answer names its length decides if it is kept
    // whole or cut. In the case with a length of 4, only "abcd" of the eight bytes counts.
    const std::string big(200000, 'b');
    const struct
    {
        const char* what;
        std::string raw;
        int32_t received;
    } cases[] = {
        {"long with its length", HttpAnswer(200, big), 200000},
        {"long without a length", HttpAnswer(200, big, false), kHttp_BufferSize},
        {"exactly the buffer without a length", HttpAnswer(200, big.substr(0, kHttp_BufferSize), false),
         kHttp_BufferSize},
        {"a length shorter than the body", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcdefgh", 4},
        {"a not-found answer with its body", HttpAnswer(404, "missing"), 7},
    };
    for (const auto& c : cases)
    {
        // The handler refers to the current case, and the server lives only for this turn of the
        // loop, so the reference stays valid.
        TestHttpServer server([&](const HttpRequestSeen&) { return HttpReply{c.raw}; });
        const int32_t id = LoadSave_HttpGet(server.Url("/").c_str(), nullptr, nullptr, nullptr, nullptr);
        auto r = Take(id);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->received, c.received) << c.what;
        EXPECT_LE(r->received, r->bufferSize) << c.what;
        // The zero must follow even when an answer fills the buffer exactly, which takes one byte
        // beyond bufferSize.
        EXPECT_EQ(r->buffer[r->received], 0) << c.what;
        EXPECT_EQ(r->httpStatus, c.raw.find("404") != std::string::npos ? 404 : 200) << c.what;
    }
}

TEST_F(Http, PostSendsTheWholeBodyAsFormData)
{
    // The server answers with the number of body bytes it received, so a shortened upload shows in
    // the answer too. Here that is 4 + 300000, so "300004".
    TestHttpServer server([](const HttpRequestSeen& q)
                          { return HttpReply{HttpAnswer(200, std::to_string(q.body.size()))}; });
    const std::string body = "a=1&" + std::string(300000, 'z');
    const int32_t id =
        LoadSave_HttpPost(server.Url("/post").c_str(), body.c_str(), nullptr, nullptr, nullptr);
    auto r = Take(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(Body(*r), std::to_string(body.size()));
    ASSERT_EQ(server.Requests().size(), 1u);
    const HttpRequestSeen q = server.Requests()[0];
    EXPECT_EQ(q.method, "POST");
    EXPECT_EQ(q.body, body);
    EXPECT_NE(q.head.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
}

TEST_F(Http, FailuresAreDeliveredEmptyWithTheirStepOnTheConsole)
{
    // The point where the exchange breaks decides the step named on the console: before any answer
    // it is HttpSendRequest, and once the headers have come it is InternetReadFile. The second
    // field of the first reply makes the server stall instead of closing.
    const struct
    {
        const char* what;
        HttpReply reply;
        const char* operation;
    } cases[] = {
        {"a server that never answers", HttpReply{"", true}, "HttpSendRequest: "},
        {"a body cut short of its length", HttpReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"},
         "InternetReadFile: "},
        {"a length far beyond what comes",
         HttpReply{"HTTP/1.1 200 OK\r\nContent-Length: 900000000000\r\n\r\nx"}, "InternetReadFile: "},
        {"a connection closed before any answer", HttpReply{""}, "HttpSendRequest: "},
    };
    // Shorter than in SetUp, because the stalling server is waited for until the limit runs out.
    Http_SetTimeouts(500, 500);
    for (const auto& c : cases)
    {
        TestHttpServer server([&](const HttpRequestSeen&) { return c.reply; });
        ConsoleCapture console;
        const int32_t id = LoadSave_HttpGet(server.Url("/").c_str(), nullptr, nullptr, nullptr, nullptr);
        auto r = Take(id);
        ASSERT_TRUE(r) << c.what;
        // A partial body is dropped: the five bytes of "short" were sent, but the record reports
        // none.
        EXPECT_EQ(r->received, 0) << c.what;
        EXPECT_EQ(r->buffer[0], 0) << c.what;
        EXPECT_LE(r->bufferSize, 2 * kHttp_BufferSize) << c.what; // sized from what arrived
        EXPECT_TRUE(console.Has(c.operation)) << c.what << ": " << console.Text();
    }
}

TEST_F(Http, AnUnreachableServerKeepsTheIdsInStep)
{
    // A server is started only to learn a port and is destroyed at the end of the block, so
    // nothing of this test listens there any more.
    int port = 0;
    {
        TestHttpServer gone([](const HttpRequestSeen&) { return HttpReply{}; });
        port = gone.Port();
    }
    ConsoleCapture console;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // A request that cannot connect still takes an id and leaves a record, so a script waiting on
    // that id gets its answer.
    EXPECT_EQ(LoadSave_HttpGet(url.c_str(), nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(LoadSave_HttpGet(url.c_str(), nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(console.Has("InternetConnect: ")) << console.Text();
    EXPECT_EQ(Http_NextId(), 2);
    // Both wait, the newer first; a limit leaves later ones on the list.
    HTTP_REQ_CONTEXT* first = Http_TakeFinished(2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 1);
    // With no answer there is no status, and the field stays 0.
    EXPECT_EQ(first->httpStatus, 0);
    delete first;
    // The limit is exclusive: the remaining record has id 0, which is not below 0, so it is left
    // in place and still counted as pending. The reset in TearDown follows.
    EXPECT_EQ(Http_TakeFinished(0), nullptr);
    EXPECT_EQ(Http_PendingCount(), 1);
}

TEST_F(Http, OnlyWebAddressesCount)
{
    // The prefix must match in lower case and with both slashes. Other schemes, an empty text and
    // null do not count.
    for (const char* yes : {"http://a", "https://a"}) EXPECT_TRUE(Http_IsWebAddress(yes)) << yes;
    for (const char* no : {"HTTP://a", "ftp://a", "http:/a", "", "file:///etc/passwd"})
        EXPECT_FALSE(Http_IsWebAddress(no)) << no;
    EXPECT_FALSE(Http_IsWebAddress(nullptr));
}
} // namespace
