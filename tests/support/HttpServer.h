// A tiny HTTP server on 127.0.0.1 for tests: one thread answers one
// connection at a time with the raw bytes a handler gives, so a test can send
// wrong headers, close early or never answer.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl_test
{
struct HttpRequestSeen
{
    std::string method, target; // "GET", "/p?q=1"
    std::string head;           // the request line and headers as sent
    std::string body;           // as many bytes as Content-Length said
};

struct HttpReply
{
    std::string raw;    // sent as it is, then the connection is closed
    bool stall = false; // send nothing and hold the connection until the client gives up
};

class TestHttpServer
{
public:
    using Handler = std::function<HttpReply(const HttpRequestSeen&)>;
    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return m_Port; }
    std::string Url(const std::string& target) const; // "http://127.0.0.1:<port>" + target
    std::vector<HttpRequestSeen> Requests();

private:
    void Serve();
    void Answer(int client);

    Handler m_Handler;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Mutex;
    std::vector<HttpRequestSeen> m_Requests;
    std::thread m_Thread;
};

// "HTTP/1.1 <status>" with the body, its Content-Length (unless withLength is
// false: the body then ends where the connection closes) and any extra header lines.
std::string HttpAnswer(int status, const std::string& body, bool withLength = true,
                       const std::string& extraHeaders = "");
} // namespace vl_test
