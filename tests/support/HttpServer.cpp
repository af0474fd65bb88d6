/*
 * Runs a loopback HTTP server on its own thread, which accepts a connection, reads one request,
 * records it, asks the handler for a reply and sends that. Waits on sockets are short polls, so
 * the thread notices m_Stop soon after the destructor sets it. The request list is shared with the
 * test's thread and guarded by m_Mutex.
 */
#include "support/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vl_test
{
namespace
{
// Waits up to 50 ms for fd to become readable; false on timeout.
bool Readable(int fd)
{
    // A hang-up or error also makes poll return above 0, so the recv that follows gets to see it.
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 50) > 0;
}

// The search begins after the first line break, which skips the request line. Header names match
// in any case, and a missing header counts as an empty body.
size_t ContentLength(const std::string& head)
{
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos)
    {
        at += 2;
        if (strncasecmp(head.c_str() + at, "content-length:", 15) == 0)
            return std::strtoul(head.c_str() + at + 15, nullptr, 10);
    }
    return 0;
}
} // namespace

TestHttpServer::TestHttpServer(Handler handler) : m_Handler(std::move(handler))
{
    m_Listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    a.sin_port = 0;
    bind(m_Listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_Listener, 16);
    socklen_t n = sizeof a;
    getsockname(m_Listener, reinterpret_cast<sockaddr*>(&a), &n);
    m_Port = ntohs(a.sin_port);
    // Started last, since Serve uses the listener at once. The socket already listens, so a client
    // may connect as soon as the constructor returns.
    m_Thread = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer()
{
    m_Stop = true;
    // Joined before the close, so the thread never polls a closed descriptor.
    m_Thread.join();
    close(m_Listener);
}

std::string TestHttpServer::Url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + target;
}

std::vector<HttpRequestSeen> TestHttpServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

void TestHttpServer::Serve()
{
    while (!m_Stop)
    {
        if (!Readable(m_Listener)) continue;
        const int client = accept(m_Listener, nullptr, nullptr);
        if (client < 0) continue;
        Answer(client);
        close(client);
    }
}

void TestHttpServer::Answer(int client)
{
    std::string in;
    char chunk[65536];
    HttpRequestSeen seen;
    size_t headEnd = std::string::npos;
    while (!m_Stop)
    {
        // The 4 is the blank line's "\r\n\r\n": a 40-byte head with Content-Length 5 is complete
        // at 49 bytes.
        if (headEnd != std::string::npos && in.size() >= headEnd + 4 + ContentLength(seen.head)) break;
        if (!Readable(client)) continue;
        const ssize_t got = recv(client, chunk, sizeof chunk, 0);
        // A client that leaves before its request is complete is neither recorded nor answered.
        if (got <= 0) return;
        in.append(chunk, static_cast<size_t>(got));
        if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos)
            seen.head = in.substr(0, headEnd);
    }
    if (headEnd == std::string::npos) return;
    seen.body = in.substr(headEnd + 4);
    const size_t space = seen.head.find(' ');
    seen.method = seen.head.substr(0, space);
    // For "GET /p?q=1 HTTP/1.1" the spaces are at 3 and 10, so 6 characters are taken from
    // position 4.
    seen.target = seen.head.substr(space + 1, seen.head.find(' ', space + 1) - space - 1);
    {
        // Recorded before the reply goes out, so a client holding an answer finds its request in
        // Requests(). The lock ends before the handler runs, so the handler may call Requests()
        // itself.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requests.push_back(seen);
    }
    const HttpReply reply = m_Handler(seen);
    if (reply.stall)
    {
        // Hold the connection until the client hangs up.
        while (!m_Stop)
            if (Readable(client) && recv(client, chunk, sizeof chunk, 0) <= 0) return;
        return;
    }
    for (size_t sent = 0; sent < reply.raw.size();)
    {
        // send may take only part of the data, hence the loop. Without MSG_NOSIGNAL, a client that
        // has closed would raise SIGPIPE and by default end the test process.
        const ssize_t n = send(client, reply.raw.data() + sent, reply.raw.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return; // the client stopped reading
        sent += static_cast<size_t>(n);
    }
}

// Each line in extraHeaders must bring its own "\r\n", as the next header is joined straight on.
std::string HttpAnswer(int status, const std::string& body, bool withLength, const std::string& extraHeaders)
{
    std::string s = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Status") + "\r\n";
    if (withLength) s += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    s += extraHeaders + "Connection: close\r\n\r\n" + body;
    return s;
}
} // namespace vl_test
