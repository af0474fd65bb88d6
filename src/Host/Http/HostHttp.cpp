// The pending list of request records, the request counter, and GET and POST
// over the back end chosen on first use.
#include "Host/Http/HostHttp.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Support/Support_DS_Map.h"
#include "Host/Http/HostHttp_Local.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The same values the header promises as defaults: Http_Reset returns to them by assigning a fresh
// HttpState.
constexpr int32_t kDefaultConnectMs = 10000;
constexpr int32_t kDefaultTotalMs = 30000;

struct HttpState
{
    HTTP_REQ_CONTEXT* head = nullptr;      // newest record first; null
    int32_t counter = 0;                   // the id of the next record; 0
    const HttpBackend* backend = nullptr;  // chosen on first request; null
    int32_t connectMs = kDefaultConnectMs; // milliseconds; 10,000
    int32_t totalMs = kDefaultTotalMs;     // milliseconds; 30,000
};
HttpState s_Http;

// The choice is made once and kept: if libcurl fails to start, the null back end serves all later
// requests and the start is not tried again.
const HttpBackend* Backend()
{
    if (!s_Http.backend) s_Http.backend = Http_CurlBackend.start() ? &Http_CurlBackend : &Http_NullBackend;
    return s_Http.backend;
}

// The constructor has already put the record on the pending list when the transfer begins, so the
// list owns it and only the id goes back to the caller.
int32_t Perform(const char* url, bool post, const char* body, HttpProcessCallback process,
                HttpFinishCallback finish, void* userData)
{
    auto* r = new HTTP_REQ_CONTEXT(url, kHttp_BufferSize, process, finish, userData);
    // q.body points at this copy and the curl back end hands its bytes to libcurl without copying,
    // so it must live until perform returns. A null body becomes an empty one.
    const std::string text = body ? body : "";
    HttpRequest q;
    q.url = r->url;
    q.post = post;
    q.body = &text;
    q.connectTimeoutMs = s_Http.connectMs;
    q.totalTimeoutMs = s_Http.totalMs;
    Backend()->perform(r, q);
    // Whatever happened, the record is delivered: a failure as an empty answer.
    r->buffer[std::max(0, r->received)] = 0;
    // Http_TakeFinished passes over records in any other state, so without this a failed request
    // would stay on the list and its event would never come.
    r->state = HTTP_STATE_DONE;
    return r->id;
}
} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url_, int32_t bufferSize_, HttpProcessCallback process_,
                                   HttpFinishCallback finish_, void* userData_)
    : process(process_), finish(finish_), userData(userData_), url(url_ ? VL_STRDUP(url_) : nullptr),
      id(s_Http.counter++), bufferSize(std::max(0, bufferSize_))
{
    // One byte more than the answer may fill, so the 0 byte after it always fits.
    buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bufferSize) + 1));
    std::memset(buffer, 0xFF, static_cast<size_t>(bufferSize) + 1);
    next = s_Http.head;
    s_Http.head = this;
}

// Does not unlink: the record must be off the pending list first, as Http_TakeFinished and
// Http_Reset see to, or the list would keep a dangling pointer.
HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    std::free(buffer);
    VL_FREE(url);
}

// With 131,000 bytes received, a buffer of 131,072 and n = 1,000, a limit of 200,000 grows the
// buffer to 200,000 (doubling is capped by the limit) and answers 1,000. A limit of 131,072 grows
// nothing and answers 72, which OnBody takes as the sign to cut the answer.
int32_t Http_MakeRoom(HTTP_REQ_CONTEXT* r, int64_t n, int64_t limit)
{
    // Keeps size + 1, the room with the closing 0 byte, within 32 bits.
    limit = std::min<int64_t>(limit, INT32_MAX - 1);
    const int64_t want = std::min<int64_t>(r->received + n, limit);
    if (want > r->bufferSize)
    {
        // Grows with what arrives, never ahead of it by more than doubling.
        const int64_t size = std::min<int64_t>(limit, std::max<int64_t>(want, int64_t{r->bufferSize} * 2));
        auto* grown = static_cast<uint8_t*>(std::realloc(r->buffer, static_cast<size_t>(size) + 1));
        // A failed realloc leaves the old block valid and still the record's, so the answer is
        // just the room left in it.
        if (!grown) return std::max<int32_t>(0, r->bufferSize - r->received);
        r->buffer = grown;
        r->bufferSize = static_cast<int32_t>(size);
    }
    return static_cast<int32_t>(std::max<int64_t>(0, want - r->received));
}

int32_t LoadSave_HttpGet(const char* url, const char*, HttpProcessCallback process, HttpFinishCallback finish,
                         void* userData)
{
    return Perform(url, false, nullptr, process, finish, userData);
}

int32_t LoadSave_HttpPost(const char* url, const char* body, HttpProcessCallback process,
                          HttpFinishCallback finish, void* userData)
{
    return Perform(url, true, body, process, finish, userData);
}

void LoadSave_ReportInternetError(const char* text, const char* operation)
{
    g_pConsole->Output("%s: %s\n", operation ? operation : "", text ? text : "");
}

bool Http_IsWebAddress(const char* name)
{
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

int32_t Http_ImageLoadedMap(const HTTP_REQ_CONTEXT* r, int32_t index, bool loaded, int32_t* mapIndex)
{
    const DSMapPair pairs[] = {
        {"filename", 0, r->url ? r->url : ""},
        {"id", static_cast<double>(index), nullptr},
        {"status", loaded ? 0.0 : -1.0, nullptr},
    };
    *mapIndex = DS_MapFromPairs(3, pairs);
    return 60;
}

int32_t Http_NextId()
{
    return s_Http.counter;
}

// Shares the counter with the constructor, so such an id cannot equal a record's until Http_Reset
// starts the count again.
int32_t Http_TakeId()
{
    return s_Http.counter++;
}

HTTP_REQ_CONTEXT* Http_TakeFinished(int32_t idLimit)
{
    // link is the address of the pointer that leads to the record, so the head and a record
    // further down are unlinked by the same assignment.
    for (HTTP_REQ_CONTEXT** link = &s_Http.head; *link; link = &(*link)->next)
    {
        HTTP_REQ_CONTEXT* r = *link;
        if (!r->active || r->state != HTTP_STATE_DONE || r->id >= idLimit) continue;
        *link = r->next;
        r->next = nullptr;
        return r;
    }
    return nullptr;
}

int32_t Http_PendingCount()
{
    int32_t n = 0;
    for (const HTTP_REQ_CONTEXT* r = s_Http.head; r; r = r->next) ++n;
    return n;
}

void Http_SetTimeouts(int32_t connectMs, int32_t totalMs)
{
    // At least 1, because libcurl reads 0 as its own default for connecting and as no limit at all
    // for the whole transfer.
    s_Http.connectMs = std::max(1, connectMs);
    s_Http.totalMs = std::max(1, totalMs);
}

void Http_Reset()
{
    while (HTTP_REQ_CONTEXT* r = s_Http.head)
    {
        // Unlinked before its callback runs, and the head is read afresh each round, so a record
        // that a callback adds is deleted too. The process callback is not run here.
        s_Http.head = r->next;
        if (r->finish) r->finish(r);
        delete r;
    }
    const HttpBackend* backend = s_Http.backend;
    s_Http = HttpState();
    s_Http.backend = backend; // the library stays started for the whole run
}
