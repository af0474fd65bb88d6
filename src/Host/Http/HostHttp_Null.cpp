// The null back end: no transfer library, so every request fails at once.
#include "Host/Http/HostHttp_Local.h"

namespace
{
bool Start()
{
    return true;
}

void Perform(HTTP_REQ_CONTEXT* r, const HttpRequest&)
{
    LoadSave_ReportInternetError("no transfer library is available", "InternetOpen");
    r->httpStatus = 0;
    r->received = 0;
}
} // namespace

const HttpBackend Http_NullBackend = {Start, Perform};
