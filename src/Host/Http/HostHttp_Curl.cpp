// The libcurl back end: one blocking transfer per request, certificates
// verified, only http and https (redirects included), bounded by a connect
// and a total timeout. The answer is kept as it arrives: up to the buffer's
// size, or up to a larger Content-Length, never beyond what came.
#include "Host/Http/HostHttp_Local.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
struct Transfer
{
    HTTP_REQ_CONTEXT* record;
    int64_t contentLength = -1; // of the answer now arriving; -1 without the header
    bool headersSeen = false;   // some answer began
    bool cut = false;           // the answer was longer than it may be: the rest was left unread
};

size_t OnHeader(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * n;
    t->headersSeen = true;
    // Every answer of a redirect chain starts with its status line and its own headers.
    if (bytes >= 5 && std::strncmp(data, "HTTP/", 5) == 0) t->contentLength = -1;
    static const char kName[] = "content-length:";
    const size_t nameLength = sizeof kName - 1;
    if (bytes > nameLength && strncasecmp(data, kName, nameLength) == 0)
    {
        char text[32] = {};
        std::memcpy(text, data + nameLength, std::min(bytes - nameLength, sizeof text - 1));
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (end != text && value >= 0) t->contentLength = value;
    }
    return bytes;
}

size_t OnBody(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    HTTP_REQ_CONTEXT* r = t->record;
    const int64_t bytes = static_cast<int64_t>(size * n);
    int64_t limit = kHttp_BufferSize;
    if (t->contentLength > limit) limit = t->contentLength;
    const int32_t fit = Http_MakeRoom(r, bytes, limit);
    std::memcpy(r->buffer + r->received, data, static_cast<size_t>(fit));
    r->received += fit;
    if (fit < bytes)
    {
        t->cut = true;
        return 0; // stops the transfer: the answer is cut here
    }
    return static_cast<size_t>(bytes);
}

bool Start()
{
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

// Names the step of the request that failed, as the console has always named them.
const char* Operation(CURLcode code, CURL* curl, const Transfer& t)
{
    switch (code)
    {
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "InternetCanonicalizeUrl";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return "InternetConnect";
        default:
            break;
    }
    if (t.headersSeen) return "InternetReadFile";
    curl_off_t connected = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
    return connected > 0 ? "HttpSendRequest" : "InternetConnect";
}

void Perform(HTTP_REQ_CONTEXT* r, const HttpRequest& q)
{
    CURL* curl = curl_easy_init();
    if (!curl)
    {
        LoadSave_ReportInternetError("the transfer library could not start", "InternetOpen");
        r->httpStatus = 0;
        return;
    }
    Transfer t{r};
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, q.url ? q.url : "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vantaloom HTTP");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(q.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(q.totalTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Always from the server, never from a cache on the way.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    if (q.post)
    {
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        headers = curl_slist_append(headers, "Accept: */*");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, q.body->data());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    r->state = HTTP_STATE_SENT;
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    if (t.headersSeen) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    r->httpStatus = static_cast<int32_t>(status);
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.cut))
    {
        LoadSave_ReportInternetError(error[0] ? error : curl_easy_strerror(code), Operation(code, curl, t));
        r->received = 0; // a failed read delivers an empty answer
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}
} // namespace

const HttpBackend Http_CurlBackend = {Start, Perform};
