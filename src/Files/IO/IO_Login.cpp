// The hand-over of the login dialog's answer as an asynchronous event.
#include "Files/IO/IO_Local.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Dialog.h"
#include "Files/Support/Support_DS_Map.h"
#include "Host/Http/HostHttp.h"

namespace
{
int32_t IO_LoginAsyncCallback(HTTP_REQ_CONTEXT*, void*, int32_t* mapIndex)
{
    const DSMapPair pairs[] = {
        {"id", static_cast<double>(g_Dialog.loginId), nullptr},
        {"username", 0, g_Dialog.text},
        {"password", 0, g_Dialog.password},
        {"status", g_Dialog.loginState == LOGIN_CANCELLED ? -1.0 : 1.0, nullptr},
    };
    *mapIndex = DS_MapFromPairs(4, pairs);
    g_Dialog.loginState = LOGIN_NONE;
    g_IO.loginQueued = false;
    return 63;
}
} // namespace

void IO_CheckLoginAsync()
{
    const int32_t state = g_Dialog.loginState;
    // One record per answer: a second would deliver the event again with the
    // state already reset.
    if ((state != LOGIN_CONFIRMED && state != LOGIN_CANCELLED) || g_IO.loginQueued) return;
    HTTP_REQ_CONTEXT* r = new HTTP_REQ_CONTEXT("", 0, IO_LoginAsyncCallback, nullptr, nullptr);
    r->state = HTTP_STATE_DONE;
    g_IO.loginQueued = true;
}
