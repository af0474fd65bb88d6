// The platform-service functions: the achievement queue and its cache file,
// virtual keys, web pages, device and display queries, hashes and Base64, and
// the stubs of the store, advertising and social services with simulated
// purchases. Kibo_Functions_Init registers them all.
#pragma once

#include "Files/Support/Support_Value.h"

#include <cstdint>

class CInstance;

// ---- Achievement queue (kept in "achievementcache.dat" in the save area) ----
constexpr int32_t kAchievementQueueLimit = 2048; // an add is refused once more entries than this are queued
bool AchievementCache_Add(int32_t kind, const char* name, int32_t value);
void AchievementCache_Save();
void AchievementCache_Load();
// The sending machine, once a frame.
void AchievementCache_Update();
// How a platform reports a post: 2 sent, 3 failed.
void AchievementCache_SetState(int32_t state);
int32_t AchievementCache_Count();

// Program start for the platform functions: empty queue, no GUI size, no store.
void Platform_Reset();
void Platform_StoreReset(); // the simulated store alone
// What the registrar does first: an empty queue filled from the cache file,
// achievements enabled.
void Platform_Start();
// Shutdown: the queue is written back once the registrar has loaded it.
void Platform_Shutdown();

// ---- Platform seams (Linux/Function_PlatformM.cpp) ----
// Opens a web address in the desktop's browser, started with an argument
// vector. The environment switch VANTALOOM_NO_BROWSER (any value but "" or
// "0") turns it off; a test may put an opener of its own in its place (null
// restores the browser).
using Platform_UrlOpener = void (*)(const char* url);
// Opens an http or https address (scheme in any case, lowered before opening)
// after leaving full screen; false, opening nothing, for any other address.
bool Platform_OpenWebAddress(const char* url);
void Platform_SetUrlOpener(Platform_UrlOpener opener);
void Platform_OpenURL(const char* url);
// The user's language as a two- or three-letter code from LC_ALL, LC_MESSAGES
// or LANG; "--" when it is not one the games know.
const char* Platform_Language();
// Pixels per inch of the first display; 96 when it cannot be read.
double Platform_DisplayDpi(bool vertical);
// An interface is up, running and not the loopback.
bool Platform_NetworkConnected();

// ---- Registration ----
struct FunctionEntry;
// The stubs and the simulated store (Function_PlatformStubs.cpp); the
// registrar enters them in its own order among the working functions.
const FunctionEntry* Platform_StubTable(int32_t* count);
// The conventions of this family: a count other than want reports "Illegal
// argument count" (not fatal) and gives false; so does a wrong kind, with
// "Illegal argument type".
bool Platform_CheckCount(int32_t argc, int32_t want);
void Platform_TypeError();
