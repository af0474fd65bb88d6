// HTTP requests whose answers reach the game as asynchronous events. A request
// blocks the game thread until its whole answer has been read (or it failed),
// within a connect and a total timeout; the finished record then waits on the
// pending list until the frame's other-events phase takes it off.
//
// The back end is chosen on first use: libcurl when it starts, else a null one
// that fails every request. Either way a request that fails is delivered as a
// failed answer (no bytes received), so its id always gets its event.
#pragma once

#include <cstdint>

class HTTP_REQ_CONTEXT;

// Turns a finished record into an event: stores the handle of the map it made
// in *mapIndex (or leaves -1) and answers the event subtype (60 and up raise it).
using HttpProcessCallback = int32_t (*)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapIndex);
// Runs after the event, before the record is deleted (the owner frees its data).
using HttpFinishCallback = void (*)(HTTP_REQ_CONTEXT* record);

enum : int32_t
{
    HTTP_STATE_CREATED = 1,
    HTTP_STATE_SENT = 5,
    HTTP_STATE_DONE = 7,
};

constexpr int32_t kHttp_BufferSize = 131072; // bytes an answer without Content-Length may fill

class HTTP_REQ_CONTEXT
{
public:
    HTTP_REQ_CONTEXT* next = nullptr;      // next record of the pending list; null
    uint8_t active = 1;                    // only active records are collected; 1
    int32_t state = HTTP_STATE_CREATED;    // HTTP_STATE_*; created
    HttpProcessCallback process = nullptr; // builds the event's map; may be null
    HttpFinishCallback finish = nullptr;   // may be null
    void* userData = nullptr;              // passed to process
    char* url = nullptr;                   // own copy (memory manager); null without one
    int32_t id = 0;                        // the request counter's value at construction
    int32_t httpStatus = 200;              // set from the answer; 0 when none arrived
    uint8_t* buffer = nullptr;             // received bytes and a 0 byte (malloc); filled with 0xFF at first
    int32_t bufferSize = 0;                // bytes the answer may fill; one more is kept for the 0 byte
    int32_t received = 0;                  // bytes of the answer in the buffer; 0

    // Takes the next id and pushes the record onto the pending list.
    HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, HttpProcessCallback process,
                     HttpFinishCallback finish, void* userData);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;
};

// GET and POST: each makes a record, performs the request and leaves the record
// done on the list; the result is the record's id. The POST body is sent whole
// as form data ("Content-Type: application/x-www-form-urlencoded").
int32_t LoadSave_HttpGet(const char* url, const char* unused, HttpProcessCallback process,
                         HttpFinishCallback finish, void* userData);
int32_t LoadSave_HttpPost(const char* url, const char* body, HttpProcessCallback process,
                          HttpFinishCallback finish, void* userData);
// "operation: text" on the console.
void LoadSave_ReportInternetError(const char* text, const char* operation);

// The name is a web address: it begins with "http://" or "https://", in lower case.
bool Http_IsWebAddress(const char* name);

// The map an image download hands to its event: "filename" (the URL), "id"
// (the resource index) and "status" (0 when the image was taken, else -1).
// Stores its handle in *mapIndex and answers the event subtype, 60.
int32_t Http_ImageLoadedMap(const HTTP_REQ_CONTEXT* record, int32_t index, bool loaded, int32_t* mapIndex);

// The id the next record takes (the counter starts at 0 and is shared by every record).
int32_t Http_NextId();
// Takes that id for work that is not a record of its own (the login dialog).
int32_t Http_TakeId();
// Unlinks and returns the first active, done record (from the head, the newest
// first) whose id is below idLimit; null when there is none. The caller runs
// its callbacks and deletes it.
HTTP_REQ_CONTEXT* Http_TakeFinished(int32_t idLimit);
int32_t Http_PendingCount(); // records on the list, done or not

// Timeouts of every later request, in milliseconds: reaching the server, and
// the whole request. Defaults 10,000 and 30,000.
void Http_SetTimeouts(int32_t connectMs, int32_t totalMs);
// Program start: pending records deleted (their finish callbacks run), the
// counter back to 0, default timeouts.
void Http_Reset();
