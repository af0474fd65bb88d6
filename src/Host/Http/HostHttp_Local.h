// The back ends of the HTTP layer, behind one table.
#pragma once

#include "Host/Http/HostHttp.h"

#include <cstdint>
#include <string>

struct HttpRequest
{
    const char* url = nullptr;         // the record's URL
    bool post = false;                 // POST (with body) or GET
    const std::string* body = nullptr; // the POST body, sent whole
    int32_t connectTimeoutMs = 0;      // reaching the server
    int32_t totalTimeoutMs = 0;        // the whole request
};

struct HttpBackend
{
    bool (*start)(); // false when the back end cannot be used
    // Performs the request into the record: status, buffer and received; reports
    // its failure on the console. The caller marks the record done.
    void (*perform)(HTTP_REQ_CONTEXT* record, const HttpRequest& request);
};

extern const HttpBackend Http_NullBackend;
extern const HttpBackend Http_CurlBackend;

// Room for n more bytes of answer in the record's buffer, growing it up to
// limit bytes; answers how many of the n fit.
int32_t Http_MakeRoom(HTTP_REQ_CONTEXT* record, int64_t n, int64_t limit);
