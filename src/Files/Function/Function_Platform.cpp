// The platform-service functions that do real work here: the achievement
// queue with its cache file, virtual keys, opening web pages, device, display
// and system queries, hashes and Base64; and the registrar of the whole family
// (the stubs are in Function_PlatformStubs.cpp).
//
// The family's own conventions: the result starts as real 0, and most
// functions check their argument count at run time.
#include "Files/Function/Function_Platform.h"

#include "Files/Base/Base.h"
#include "Files/Base/Base_Base64.h"
#include "Files/Base/Base_Digest.h"
#include "Files/Base/Base_UTF8.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Function/Function_Services.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Graphics/Graphics.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Window.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace
{
// [SECTION] State

constexpr const char* kCacheFile = "achievementcache.dat";
// Counted in calls of AchievementCache_Update, not in time. The same pause follows a failed post
// and the dropping of an entry with an unknown kind.
constexpr int32_t kRetryFrames = 600;

struct Achievement
{
    int32_t kind; // 1 and 4 a score post, 2 and 3 an achievement post
    std::string name;
    // Passed on only for a score post, but stored and written to the cache file for each kind, so
    // all entries share one layout.
    int32_t value;
};

// The path is idle, sending, then sent or failed as the platform reports. Sent goes straight back
// to idle, while failed passes through waiting first. The numbers 2 and 3 are part of the
// interface: AchievementCache_SetState stores them as they come, so they must not be renumbered.
enum SendState : int32_t
{
    SEND_IDLE = 0,
    SEND_SENDING = 1,
    SEND_SENT = 2,
    SEND_FAILED = 3,
    SEND_WAITING = 4,
};

// The member defaults are the start state: Platform_Reset assigns a fresh object, so a field added
// here with a default is reset without further code.
struct PlatformState
{
    bool achievementsEnabled = false;      // set by the registrar; false
    // A list, because a failed head entry is moved to the back by relinking its node, and because
    // a push at the back leaves a reference to the head valid.
    std::list<Achievement> queue;          // in posting order; empty
    bool changed = false;                  // the queue differs from the file; false
    int32_t sendState = SEND_IDLE;         // the sending machine; idle
    // While this is true the entry concerned is the head of the queue. New entries go to the back,
    // so they cannot take its place while a post is under way.
    bool hasCurrent = false;               // the head entry is being sent; false
    int32_t wait = 0;                      // frames left in the waiting state; 0
    bool loading = false;                  // the cache is being read; false
    // The getters treat any negative value as not set and fall back to the window's size, each
    // dimension on its own.
    int32_t guiWidth = -1, guiHeight = -1; // display_set_gui_size; -1 until set
};
PlatformState s_Platform;

// Expands to the function header alone, so a template line can stand before it and a body after
// it. The two instance pointers have no names because none of these functions uses them.
#define PLATFORM_FN(name)                                                                                    \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)

// [SECTION] Achievement queue

void DropCurrent()
{
    // The flag is tested as well as the queue, so that a "sent" report arriving when nothing was
    // posted does not remove an entry that still has to go out.
    if (s_Platform.hasCurrent && !s_Platform.queue.empty()) s_Platform.queue.pop_front();
    s_Platform.hasCurrent = false;
    // Written at once, so that an entry already dealt with does not come back from the cache file
    // at the next start.
    AchievementCache_Save();
}

// The platform's posts: nothing answers them here, so the machine waits in
// the sending state once it has posted.
void PostAchievement(int32_t, const char*) {}
void PostScore(int32_t, const char*, int32_t) {}

// [SECTION] Helpers

bool IsReal(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_Arg(argc, args, i)->kind == VALUE_REAL;
}

// The web schemes, compared without regard to case.
bool IsWebAddress(const char* url)
{
    auto starts = [url](const char* scheme)
    {
        size_t n = std::strlen(scheme);
        for (size_t i = 0; i < n; ++i)
        {
            char c = url[i];
            if (c == 0) return false;
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

// The URL with its scheme in lower case; the rest (paths are case-sensitive) as given.
bool OpenURL(const char* url)
{
    if (url == nullptr || !IsWebAddress(url)) return false;
    // A copy, because the lowering below writes into the text and the caller's string is const.
    std::string address = url;
    for (size_t i = 0; i < address.size() && address[i] != ':'; ++i)
        if (address[i] >= 'A' && address[i] <= 'Z') address[i] = static_cast<char>(address[i] - 'A' + 'a');
    Graphics::LeaveFullscreen(); // the browser must not open behind the game
    Platform_OpenURL(address.c_str());
    // True means that the address was accepted and handed on. Platform_OpenURL returns nothing, so
    // a browser that fails to start is not noticed here.
    return true;
}

// Mouse buttons of a pointer device: 1 to 3 one button, -1 any, 0 none.
template <bool (*Test)(int32_t, int32_t)> bool MouseCheck(int32_t device, int32_t button)
{
    // The script order is device, then button, but Test takes the button first; the swap happens
    // here and in the line below.
    if (button >= 1 && button <= 3) return Test(button, device);
    bool any = Test(1, device) || Test(2, device) || Test(3, device);
    if (button == -1) return any;
    // "None" is the negation of the same test, not a button of its own. With the pressed test, 0
    // is therefore true in every frame in which none of the three buttons has just gone down, even
    // if one is being held.
    if (button == 0) return !any;
    return false;
}

// [SECTION] Achievements

PLATFORM_FN(F_AchievementLogin)
{
    (void)args;
    // Set before the count check, so a call with a wrong count still leaves a defined result. The
    // other functions here follow the same order.
    Function_SetReal(result, 0);
    Platform_CheckCount(argc, 0);
}
PLATFORM_FN(F_AchievementAvailable)
{
    (void)args;
    Function_SetReal(result, 0);
    if (Platform_CheckCount(argc, 0)) Function_SetReal(result, s_Platform.achievementsEnabled ? 1 : 0);
}
PLATFORM_FN(F_AchievementPost)
{
    Function_SetReal(result, 0);
    if (!Platform_CheckCount(argc, 2)) return;
    if (args[0].kind != VALUE_STRING || args[1].kind != VALUE_REAL)
    {
        Platform_TypeError();
        return;
    }
    // The platform's post of an achievement takes the value in single precision; nothing takes it here.
}
PLATFORM_FN(F_AchievementPostScore)
{
    Function_SetReal(result, 0);
    if (!Platform_CheckCount(argc, 2)) return;
    if (args[0].kind != VALUE_STRING || args[1].kind != VALUE_REAL) Platform_TypeError();
}

// [SECTION] Virtual keys (handles are the entry's index + 1)

PLATFORM_FN(F_VirtualKeyAdd)
{
    Function_SetReal(result, 0);
    if (!Platform_CheckCount(argc, 5)) return;
    // All five arguments are checked before an entry is allocated; otherwise a wrong type would
    // leave a half-filled entry in use.
    for (int32_t i = 0; i < 5; ++i)
        if (!IsReal(argc, args, i))
        {
            Platform_TypeError();
            return;
        }
    int32_t index = IO_VirtualKeyAlloc();
    IOVirtualButton* b = IO_VirtualKey(index);
    // No entry was to be had. The result stays 0, which cannot be mistaken for a handle because
    // handles start at 1.
    if (b == nullptr) return;
    b->x = Function_TruncToInt(args[0].real);
    b->y = Function_TruncToInt(args[1].real);
    b->w = Function_TruncToInt(args[2].real);
    b->h = Function_TruncToInt(args[3].real);
    // The sum is made in 64 bits because signed overflow in 32 bits is undefined. Narrowing then
    // wraps: x = 2147483647 with w = 1 gives -2147483648.
    b->right = static_cast<int32_t>(static_cast<int64_t>(b->x) + b->w); // wraps as the ini's buttons do
    b->bottom = static_cast<int32_t>(static_cast<int64_t>(b->y) + b->h);
    b->key = Function_TruncToInt(args[4].real);
    b->u = b->v = 0;
    b->mouseButton = 0;
    b->flags = 1; // in use, not visible
    // Index 0 gives handle 1; VirtualKeyOf takes the 1 off again.
    Function_SetReal(result, index + 1);
}

// The entry of a handle argument, or null after the report.
IOVirtualButton* VirtualKeyOf(int32_t argc, const ScriptValue* args)
{
    // Shared by delete, show and hide. Each failure is reported in here, so the callers only have
    // to do nothing on null.
    if (!Platform_CheckCount(argc, 1)) return nullptr;
    if (args[0].kind != VALUE_REAL)
    {
        Code_Error_Report("Illegal argument", false);
        return nullptr;
    }
    int32_t handle = Function_TruncToInt(args[0].real);
    // Handles below 1 are turned away before the subtraction, so no negative index reaches
    // IO_VirtualKey and the lowest integer cannot overflow. Handle 1 reads entry 0.
    IOVirtualButton* b = handle >= 1 ? IO_VirtualKey(handle - 1) : nullptr;
    if (b == nullptr) Code_Error_Report("Illegal virtual key handle", false);
    return b;
}
PLATFORM_FN(F_VirtualKeyDelete)
{
    Function_SetReal(result, 0);
    if (IOVirtualButton* b = VirtualKeyOf(argc, args)) IO_VirtualKeyDelete(b->index);
}
PLATFORM_FN(F_VirtualKeyShow)
{
    Function_SetReal(result, 0);
    // Bit 2 is the visible bit. A new key goes from 1 to 3, and showing it again changes nothing.
    // The cast is there because the OR is computed as int.
    if (IOVirtualButton* b = VirtualKeyOf(argc, args)) b->flags = static_cast<int16_t>(b->flags | 2);
}
PLATFORM_FN(F_VirtualKeyHide)
{
    Function_SetReal(result, 0);
    // Clears the visible bit alone: 3 becomes 1, so the entry stays in use and its handle remains
    // good for a later show.
    if (IOVirtualButton* b = VirtualKeyOf(argc, args)) b->flags = static_cast<int16_t>(b->flags & ~2);
}

// [SECTION] Web pages

PLATFORM_FN(F_UrlOpen)
{
    Function_SetReal(result, 0);
    if (!Platform_CheckCount(argc, 1)) return;
    if (args[0].kind != VALUE_STRING)
    {
        Platform_TypeError();
        return;
    }
    // Whether the address was accepted is not passed to the script: the result is 0 either way.
    OpenURL(args[0].string);
}
// The target and post data are not used: the page opens in the browser.
PLATFORM_FN(F_UrlOpenExt)
{
    Function_SetReal(result, 0);
    // Only the first argument is needed, so this one function can serve both the two-argument and
    // the three-argument names in the table.
    if (argc < 1)
    {
        // The count is known to be wrong at this point; the check is called for the error it
        // reports.
        Platform_CheckCount(argc, 1);
        return;
    }
    if (args[0].kind != VALUE_STRING)
    {
        Platform_TypeError();
        return;
    }
    OpenURL(args[0].string);
}
PLATFORM_FN(F_UrlGetDomain)
{
    (void)argc, (void)args;
    ScriptValue_SetString(result, "localhost");
}

// [SECTION] Device, display and system

PLATFORM_FN(F_GetTimer)
{
    (void)args;
    Function_SetReal(result, 0);
    if (Platform_CheckCount(argc, 0)) Function_SetReal(result, static_cast<double>(Timer_Get()));
}
template <bool (*Test)(int32_t, int32_t)> PLATFORM_FN(F_DeviceMouseButton)
{
    // The script passes the device as argument 0 and the button as argument 1.
    Function_SetReal(
        result, MouseCheck<Test>(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1)) ? 1 : 0);
}
PLATFORM_FN(F_DeviceMouseX)
{
    Function_SetReal(result, GR_Mouse_GetRoomX(Function_ArgInt(argc, args, 0)));
}
PLATFORM_FN(F_DeviceMouseY)
{
    Function_SetReal(result, GR_Mouse_GetRoomY(Function_ArgInt(argc, args, 0)));
}
// The window position of a pointer; only the system mouse (device 0) moves here.
template <bool Vertical> PLATFORM_FN(F_DeviceMouseRaw)
{
    int32_t device = Function_TruncToInt(Function_ArgReal(argc, args, 0));
    double v = 0;
    if (device == 0) v = Vertical ? IO_Live().mouseY : IO_Live().mouseX;
    Function_SetReal(result, v);
}
template <int32_t Count> PLATFORM_FN(F_Zero)
{
    (void)args;
    Function_SetReal(result, 0);
    // A Count of -1 turns the argument check off, as the keypad queries do; the tilt queries use 0
    // and report any argument. The result is 0 in both cases.
    if (Count >= 0) Platform_CheckCount(argc, Count);
}
template <bool Vertical> PLATFORM_FN(F_DisplayDpi)
{
    (void)argc, (void)args;
    Function_SetReal(result, Platform_DisplayDpi(Vertical));
}
PLATFORM_FN(F_DisplaySetGuiSize)
{
    Function_SetReal(result, 0);
    // Stored without a range check. A negative size works as "not set", so a script can pass -1 to
    // return to following the window, while 0 is kept as a real size.
    s_Platform.guiWidth = Function_TruncToInt(Function_ArgReal(argc, args, 0));
    s_Platform.guiHeight = Function_TruncToInt(Function_ArgReal(argc, args, 1));
}
PLATFORM_FN(F_DisplayGetGuiWidth)
{
    (void)argc, (void)args;
    // Judged apart from the height: after display_set_gui_size(320, -1) the width is 320 and the
    // height is still that of the window. Without a set size the value follows the window as it
    // changes.
    Function_SetReal(result, s_Platform.guiWidth < 0 ? g_Window.clientWidth : s_Platform.guiWidth);
}
PLATFORM_FN(F_DisplayGetGuiHeight)
{
    (void)argc, (void)args;
    Function_SetReal(result, s_Platform.guiHeight < 0 ? g_Window.clientHeight : s_Platform.guiHeight);
}
PLATFORM_FN(F_OsGetLanguage)
{
    (void)argc, (void)args;
    ScriptValue_SetString(result, Platform_Language());
}
PLATFORM_FN(F_OsGetConfig)
{
    (void)args;
    // This function answers with a string, so the default is the empty string in place of the
    // family's 0, and it is what a wrong argument count leaves behind.
    ScriptValue_SetString(result, nullptr);
    if (Platform_CheckCount(argc, 0)) ScriptValue_SetString(result, General_GetConfigName());
}
PLATFORM_FN(F_OsIsNetworkConnected)
{
    (void)argc, (void)args;
    Function_SetReal(result, Platform_NetworkConnected() ? 1 : 0);
}
PLATFORM_FN(F_OsIsPaused)
{
    (void)args;
    Function_SetReal(result, 0);
    if (Platform_CheckCount(argc, 0)) Function_SetReal(result, Kibo_IsPaused() ? 1 : 0);
}
PLATFORM_FN(F_DrawEnableAlphaBlend)
{
    Function_SetReal(result, 0);
    if (!Platform_CheckCount(argc, 1)) return;
    if (args[0].kind != VALUE_REAL)
    {
        Code_Error_Report("Illegal argument type: true/false expected", false);
        return;
    }
    // The flush has to come before the state change, so that what has been batched so far is drawn
    // with the old blending setting.
    Batch_Flush();
    Graphics::SetRenderState(12, Function_TruncToInt(args[0].real)); // alpha blending; 0.7 switches it off
}
PLATFORM_FN(F_DrawTextureFlush)
{
    (void)argc, (void)args;
    Function_SetReal(result, 0);
    Batch_Flush();
}

// [SECTION] Hashes and Base64

// The one string argument, or null (the result then stays the empty string).
const char* OnlyText(ScriptValue* result, int32_t argc, const ScriptValue* args)
{
    // The result is made a string before anything is checked, so the callers can simply return on
    // null. Unlike most of the family, a wrong count or type is not reported here.
    ScriptValue_SetString(result, nullptr);
    // The count is tested first, so args[0] is not read when there are no arguments.
    if (argc != 1 || args[0].kind != VALUE_STRING) return nullptr;
    return ScriptValue_Text(&args[0]);
}
// One 16-bit little-endian unit per character.
std::vector<uint8_t> Utf16Units(const char* text)
{
    std::vector<uint8_t> units;
    const char* cursor = text;
    while (*cursor)
    {
        // The decoder moves the cursor past the character, and "A" then gives the bytes 41 00. A
        // cut sequence can take the terminator with it; the test at the end of the loop looks back
        // one byte for that, since the loop condition would otherwise read beyond the text.
        uint16_t c = UTF8_DecodeChar(&cursor);
        units.push_back(static_cast<uint8_t>(c & 0xFF));
        units.push_back(static_cast<uint8_t>(c >> 8));
        // A character cut short by the terminator ends the text.
        if (cursor[-1] == 0) break;
    }
    // No terminator is added, so the digest covers the characters alone.
    return units;
}
void SetMD5(ScriptValue* result, const void* bytes, size_t n)
{
    char hex[MD5_HEX_SIZE];
    MD5_Hex(bytes, n, hex);
    ScriptValue_SetString(result, hex);
}
void SetSHA1(ScriptValue* result, const void* bytes, size_t n)
{
    char hex[SHA1_HEX_SIZE];
    // If the digest fails, the result keeps the empty string that OnlyText put there.
    if (SHA1_Hex(bytes, n, hex)) ScriptValue_SetString(result, hex);
}
template <void (*Set)(ScriptValue*, const void*, size_t)> PLATFORM_FN(F_HashUtf8)
{
    // Hashes the bytes as they are stored, without the terminating zero.
    if (const char* text = OnlyText(result, argc, args)) Set(result, text, std::strlen(text));
}
template <void (*Set)(ScriptValue*, const void*, size_t)> PLATFORM_FN(F_HashUnicode)
{
    if (const char* text = OnlyText(result, argc, args))
    {
        // The same text gives a different digest here than in F_HashUtf8, because the input
        // differs: "A" is two bytes, 41 00, instead of the single byte 41.
        std::vector<uint8_t> units = Utf16Units(text);
        Set(result, units.data(), units.size());
    }
}
// The file of the save area wins over the game's own.
template <void (*Set)(ScriptValue*, const void*, size_t)> PLATFORM_FN(F_HashFile)
{
    const char* name = OnlyText(result, argc, args);
    if (name == nullptr) return;
    int32_t size = 0;
    uint8_t* data = nullptr;
    // The choice is made by existence, not by a successful read: if the file is in the save area
    // but cannot be read, the bundle is not tried and the result is the empty string.
    if (LoadSave_SaveAreaFileExists(name))
        data = LoadSave_ReadSaveAreaFile(name, &size);
    else if (LoadSave_BundleFileExists(name))
        data = LoadSave_ReadBundleFile(name, &size);
    if (data == nullptr) return;
    Set(result, data, static_cast<size_t>(size));
    // The loaders hand over ownership of the buffer, so it is released here, after Set has stored
    // the digest as text in the result.
    VL_FREE(data);
}
PLATFORM_FN(F_Base64Encode)
{
    const char* text = OnlyText(result, argc, args);
    if (text == nullptr) return;
    size_t n = std::strlen(text);
    // Base64 turns 3 bytes into 4 characters, so an input of at most half the limit encodes to
    // about two thirds of it. Longer text gives the empty string without a report.
    if (n > static_cast<size_t>(kFunctionMaxStringBytes / 2)) return;
    std::string out(static_cast<size_t>(Base64_EncodedSize(static_cast<int32_t>(n))), '\0');
    Base64_Encode(text, static_cast<int32_t>(n), out.data());
    // Passed as a C string, so any zero bytes left at the end of the buffer do not become part of
    // the result.
    ScriptValue_SetString(result, out.c_str());
}
PLATFORM_FN(F_Base64Decode)
{
    const char* text = OnlyText(result, argc, args);
    if (text == nullptr) return;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kFunctionMaxStringBytes)) return;
    // Four characters decode to at most three bytes, and the vector starts out zeroed. For 8
    // characters the buffer is 10 bytes, of which at most 6 are data, so a zero always follows the
    // decoded text and the read as a C string below has an end.
    std::vector<uint8_t> out(n * 3 / 4 + 4);
    Base64_Decode(text, static_cast<int32_t>(out.size()), out.data());
    ScriptValue_SetString(result, reinterpret_cast<const char*>(out.data())); // up to the first zero byte
}
#undef PLATFORM_FN

// [SECTION] Registration

const FunctionEntry kWorking[] = {
    {"Kibo_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"Kibo_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"Kibo_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"Kibo_HideVirtualKey", F_VirtualKeyHide, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    {"Kibo_LoginAchievements", F_AchievementLogin, 0},
    {"Kibo_LogoutAchievements", F_AchievementLogin, 0},
    {"Kibo_PostAchievement", F_AchievementPost, 2},
    {"Kibo_PostScore", F_AchievementPostScore, 2},
    {"Kibo_AchievementsAvailable", F_AchievementAvailable, 0},
    {"achievement_available", F_AchievementAvailable, 0},
    {"achievement_post_score", F_AchievementPostScore, 2},
    {"achievement_post", F_AchievementPost, 2},
    {"achievement_login", F_AchievementLogin, 0},
    {"achievement_logout", F_AchievementLogin, 0},
    {"Kibo_OpenURL", F_UrlOpen, 1},
    {"Kibo_OpenURL_ext", F_UrlOpenExt, 2},
    {"Kibo_OpenURL_full", F_UrlOpenExt, 3},
    {"url_open", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpenExt, 2},
    {"url_open_full", F_UrlOpenExt, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"Kibo_GetTimer", F_GetTimer, 0},
    {"Kibo_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1},
    {"Kibo_GetConfig", F_OsGetConfig, 0},
    {"get_timer", F_GetTimer, 0},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"os_get_config", F_OsGetConfig, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"display_get_dpi_x", F_DisplayDpi<false>, 0},
    {"display_get_dpi_y", F_DisplayDpi<true>, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"Kibo_MouseCheckButton", F_DeviceMouseButton<IO_ButtonDown>, 2},
    {"Kibo_MouseCheckButtonPressed", F_DeviceMouseButton<IO_ButtonPressed>, 2},
    {"Kibo_MouseCheckButtonReleased", F_DeviceMouseButton<IO_ButtonReleased>, 2},
    {"Kibo_MouseX", F_DeviceMouseX, 1},
    {"Kibo_MouseY", F_DeviceMouseY, 1},
    {"Kibo_MouseXRaw", F_DeviceMouseRaw<false>, 1},
    {"Kibo_MouseYRaw", F_DeviceMouseRaw<true>, 1},
    {"Kibo_GetTiltX", F_Zero<0>, 0},
    {"Kibo_GetTiltY", F_Zero<0>, 0},
    {"Kibo_GetTiltZ", F_Zero<0>, 0},
    {"Kibo_IsKeypadOpen", F_Zero<-1>, 0},
    {"device_mouse_check_button", F_DeviceMouseButton<IO_ButtonDown>, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseButton<IO_ButtonPressed>, 2},
    {"device_mouse_check_button_released", F_DeviceMouseButton<IO_ButtonReleased>, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRaw<false>, 1},
    {"device_mouse_raw_y", F_DeviceMouseRaw<true>, 1},
    {"device_get_tilt_x", F_Zero<0>, 0},
    {"device_get_tilt_y", F_Zero<0>, 0},
    {"device_get_tilt_z", F_Zero<0>, 0},
    {"device_is_keypad_open", F_Zero<-1>, 0},
    {"Kibo_OSPauseEvent", F_OsIsPaused, 0},
    {"os_is_paused", F_OsIsPaused, 0},
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_HashUnicode<SetMD5>, 1},
    {"md5_string_utf8", F_HashUtf8<SetMD5>, 1},
    {"md5_file", F_HashFile<SetMD5>, 1},
    {"sha1_string_unicode", F_HashUnicode<SetSHA1>, 1},
    {"sha1_string_utf8", F_HashUtf8<SetSHA1>, 1},
    {"sha1_file", F_HashFile<SetSHA1>, 1},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0},
};

// The registration order of the family, working functions and stubs mixed.
const char* const kOrder[] = {
    "Kibo_AddVirtualKey",
    "Kibo_DeleteVirtualKey",
    "Kibo_ShowVirtualKey",
    "Kibo_HideVirtualKey",
    "virtual_key_add",
    "virtual_key_delete",
    "virtual_key_show",
    "virtual_key_hide",
    "Kibo_LoginAchievements",
    "Kibo_LogoutAchievements",
    "Kibo_PostAchievement",
    "Kibo_PostScore",
    "Kibo_AchievementsAvailable",
    "achievement_available",
    "achievement_post_score",
    "achievement_post",
    "achievement_login",
    "achievement_logout",
    "Kibo_OpenURL",
    "Kibo_OpenURL_ext",
    "Kibo_OpenURL_full",
    "url_open",
    "url_open_ext",
    "url_open_full",
    "url_get_domain",
    "Kibo_EnableAds",
    "Kibo_DisableAds",
    "Kibo_LeaveRating",
    "ads_enable",
    "ads_disable",
    "ads_get_display_width",
    "ads_get_display_height",
    "ads_move",
    "ads_engagement_available",
    "ads_engagement_launch",
    "ads_engagement_active",
    "ads_setup",
    "pocketchange_display_reward",
    "pocketchange_display_shop",
    "clickable_add",
    "clickable_add_ext",
    "clickable_change",
    "clickable_change_ext",
    "clickable_delete",
    "shop_leave_rating",
    "Kibo_GetTimer",
    "Kibo_EnableAlphaBlend",
    "Kibo_GetPlatform",
    "Kibo_GetDevice",
    "Kibo_GetCPUDetails",
    "Kibo_GetConfig",
    "get_timer",
    "draw_enable_alphablend",
    "draw_texture_flush",
    "os_get_config",
    "os_get_language",
    "display_get_dpi_x",
    "display_get_dpi_y",
    "display_set_gui_size",
    "display_get_gui_width",
    "display_get_gui_height",
    "Kibo_SelectPicture",
    "Kibo_GetPictureSprite",
    "device_ios_get_imagename",
    "device_ios_get_image",
    "Kibo_OF_StartDashboard",
    "Kibo_OF_AddAchievement",
    "Kibo_OF_AddLeaderboard",
    "Kibo_OF_SendChallenge",
    "Kibo_OF_SendInvite",
    "Kibo_OF_SendSocial",
    "Kibo_OF_SetURL",
    "Kibo_OF_AcceptChallenge",
    "Kibo_OF_IsOnline",
    "Kibo_OF_SendChallengeResult",
    "openfeint_start",
    "achievement_map_achievement",
    "achievement_map_leaderboard",
    "openfeint_send_challenge",
    "openfeint_send_invite",
    "openfeint_send_social",
    "openfeint_set_url",
    "openfeint_accept_challenge",
    "achievement_is_online",
    "openfeint_send_result",
    "Kibo_MouseCheckButton",
    "Kibo_MouseCheckButtonPressed",
    "Kibo_MouseCheckButtonReleased",
    "Kibo_MouseX",
    "Kibo_MouseY",
    "Kibo_MouseXRaw",
    "Kibo_MouseYRaw",
    "Kibo_GetTiltX",
    "Kibo_GetTiltY",
    "Kibo_GetTiltZ",
    "Kibo_IsKeypadOpen",
    "device_mouse_check_button",
    "device_mouse_check_button_pressed",
    "device_mouse_check_button_released",
    "device_mouse_x",
    "device_mouse_y",
    "device_mouse_raw_x",
    "device_mouse_raw_y",
    "device_get_tilt_x",
    "device_get_tilt_y",
    "device_get_tilt_z",
    "device_is_keypad_open",
    "iap_activate",
    "iap_status",
    "iap_acquire",
    "iap_is_purchased",
    "iap_files_purchased",
    "iap_restore_all",
    "facebook_init",
    "facebook_login",
    "facebook_status",
    "facebook_graph_request",
    "facebook_dialog",
    "facebook_logout",
    "facebook_launch_offerwall",
    "facebook_post_message",
    "facebook_send_invite",
    "Kibo_OSPauseEvent",
    "os_is_paused",
    "base64_encode",
    "base64_decode",
    "md5_string_unicode",
    "md5_string_utf8",
    "md5_file",
    "sha1_string_unicode",
    "sha1_string_utf8",
    "sha1_file",
    "os_is_network_connected",
    "os_powersave_enable",
    "os_lock_orientation",
    "analytics_event",
    "win8_livetile_tile_notification",
    "win8_livetile_tile_clear",
    "win8_livetile_badge_notification",
    "win8_livetile_badge_clear",
    "win8_livetile_queue_enable",
    "win8_appbar_enable",
    "win8_appbar_add_element",
    "win8_appbar_remove_element",
    "win8_settingscharm_add_entry",
    "win8_settingscharm_add_html_entry",
    "win8_settingscharm_remove_entry",
    "win8_share_image",
    "win8_share_screenshot",
    "win8_share_file",
    "win8_share_url",
    "win8_share_text",
    "win8_search_enable",
    "win8_search_disable",
    "win8_search_add_suggestions",
    "win8_device_touchscreen_available",
    "duskloomLogin",
    "duskloomSave",
    "duskloomLoad",
    "duskloomIsLoggedIn",
    "duskloomIsLoaded",
};

// Looks a name up by exact, case-sensitive comparison. The search is linear in both tables, which
// matters little because it runs only during registration.
const FunctionEntry* FindEntry(const char* name)
{
    // The working table is searched first, so a function found here wins over a stub of the same
    // name.
    for (const FunctionEntry& e : kWorking)
        if (std::strcmp(e.name, name) == 0) return &e;
    int32_t count = 0;
    const FunctionEntry* stubs = Platform_StubTable(&count);
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(stubs[i].name, name) == 0) return &stubs[i];
    // A name in neither table is not an error: the registrar skips it. A misspelling in kOrder
    // therefore shows up only as a function that scripts cannot find.
    return nullptr;
}
} // namespace

bool Platform_OpenWebAddress(const char* url)
{
    // The door for code outside this file; scripts reach the same function through url_open, so
    // both follow the same scheme rules.
    return OpenURL(url);
}

// [SECTION] Outside entries

bool Platform_CheckCount(int32_t argc, int32_t want)
{
    if (argc == want) return true;
    Code_Error_Report("Illegal argument count", false);
    return false;
}

// Only reports. Control comes back to the caller, which has to return by itself before it uses the
// argument.
void Platform_TypeError()
{
    Code_Error_Report("Illegal argument type", false);
}

bool AchievementCache_Add(int32_t kind, const char* name, int32_t value)
{
    // Tested before the push, so with exactly 2048 entries one more is still taken, and the
    // refusals start at 2049.
    if (static_cast<int32_t>(s_Platform.queue.size()) > kAchievementQueueLimit) return false;
    // A null name is stored as empty text. Since the name is built from a C string it holds no
    // zero byte, which the cache format relies on to find where it ends.
    s_Platform.queue.push_back(Achievement{kind, name ? name : "", value});
    s_Platform.changed = true;
    // Outside a load each add rewrites the whole file. During a load that would replace the file
    // with the part read so far, so AchievementCache_Load saves once at its end.
    if (!s_Platform.loading) AchievementCache_Save();
    return true;
}

int32_t AchievementCache_Count()
{
    // Includes the entry being sent, which stays at the head of the queue until it is reported as
    // sent.
    return static_cast<int32_t>(s_Platform.queue.size());
}

void AchievementCache_Save()
{
    std::vector<uint8_t> image;
    auto put = [&image](int32_t v)
    {
        // Lowest byte first whatever the machine's byte order, so put(2) appends 02 00 00 00. The
        // shift is done on the unsigned value, which keeps negative numbers well defined.
        for (int i = 0; i < 4; ++i)
            image.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    // An entry is the kind in 4 bytes, the name with its zero, then the value in 4 bytes. Kind 2,
    // "abc", 7 takes 4 + 4 + 4 = 12 bytes. There is no header or entry count, so
    // AchievementCache_Load has to change together with this loop.
    for (const Achievement& a : s_Platform.queue)
    {
        put(a.kind);
        image.insert(image.end(), a.name.begin(), a.name.end());
        image.push_back(0);
        put(a.value);
    }
    LoadSave_WriteFile(kCacheFile, image.data(), static_cast<int32_t>(image.size()));
    s_Platform.changed = false;
}

// Entries are read while a whole one remains; a cut or damaged tail ends the load.
void AchievementCache_Load()
{
    // Loading appends, so a queue that already has entries is left alone; otherwise the entries
    // saved from it would be doubled.
    if (!s_Platform.queue.empty()) return;
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadSaveAreaFile(kCacheFile, &size);
    if (data == nullptr) return;
    auto get = [data](int32_t at)
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
        return static_cast<int32_t>(v);
    };
    s_Platform.loading = true;
    // 9 bytes is the smallest entry: kind, an empty name's zero and value. With less than that
    // left, none of the reads below would fit.
    for (int32_t at = 0; size - at >= 9;)
    {
        // The search is limited to the bytes that remain, so a name without its zero ends the load
        // instead of running past the buffer.
        const void* end = std::memchr(data + at + 4, 0, static_cast<size_t>(size - at - 4));
        if (end == nullptr) break;
        int32_t nameEnd = static_cast<int32_t>(static_cast<const uint8_t*>(end) - data);
        // The value must lie wholly inside the file. For the 12-byte entry of kind 2, "abc", 7 the
        // zero is at index 7 and 12 - 8 = 4 bytes are left, which is just enough.
        if (size - (nameEnd + 1) < 4) break;
        if (!AchievementCache_Add(get(at), reinterpret_cast<const char*>(data + at + 4), get(nameEnd + 1)))
            break;
        // Skips the zero and the 4-byte value: with nameEnd = 7 the next entry starts at 12.
        at = nameEnd + 5;
    }
    s_Platform.loading = false;
    VL_FREE(data);
    // At least one entry was taken in. The file is rewritten from the queue, which also removes a
    // damaged tail. If no entry could be read, the file stays as it is.
    if (s_Platform.changed) AchievementCache_Save();
}

void AchievementCache_Update()
{
    // With an empty queue the whole machine stands still, the waiting countdown included; it goes
    // on when an entry is added.
    if (!s_Platform.achievementsEnabled || s_Platform.queue.empty()) return;
    switch (s_Platform.sendState)
    {
        case SEND_IDLE:
        {
            // A reference into the queue. DropCurrent below destroys the entry, so head must not
            // be read after that call.
            const Achievement& head = s_Platform.queue.front();
            // Set before the kind is checked, because DropCurrent removes the head only while this
            // flag is true.
            s_Platform.hasCurrent = true;
            // Set before the post, so that an answer given from inside the post through
            // AchievementCache_SetState is not overwritten afterwards.
            s_Platform.sendState = SEND_SENDING;
            if (head.kind < 1 || head.kind > 4)
            {
                // An unknown kind, from a cache file for instance, can never be posted. It is
                // removed, since it would otherwise block the entries behind it.
                DropCurrent();
                s_Platform.wait = kRetryFrames;
                s_Platform.sendState = SEND_WAITING;
            }
            else if (head.kind == 2 || head.kind == 3)
                PostAchievement(head.kind, head.name.c_str());
            else
                PostScore(head.kind, head.name.c_str(), head.value);
            break;
        }
        case SEND_SENT:
            DropCurrent();
            s_Platform.sendState = SEND_IDLE;
            break;
        case SEND_FAILED:
            s_Platform.wait = kRetryFrames;
            s_Platform.sendState = SEND_WAITING;
            if (s_Platform.hasCurrent)
            {
                // The failed entry goes to the back, so one that keeps failing does not hold up
                // the rest: A, B, C becomes B, C, A. The new order is saved, so it also holds
                // after a restart.
                s_Platform.queue.splice(s_Platform.queue.end(), s_Platform.queue, s_Platform.queue.begin());
                AchievementCache_Save();
            }
            s_Platform.hasCurrent = false;
            break;
        case SEND_WAITING:
            // With 600 set, 600 calls count down to 0, the next one returns to idle, and the one
            // after that posts again.
            if (s_Platform.wait > 0)
                --s_Platform.wait;
            else
                s_Platform.sendState = SEND_IDLE;
            break;
        default: // sending: the platform answers through AchievementCache_SetState
            break;
    }
}

// Only records the report; the queue changes at the next AchievementCache_Update. The value is not
// checked, and a number outside the enum falls into the default branch there, where the machine
// waits as if still sending.
void AchievementCache_SetState(int32_t state)
{
    s_Platform.sendState = state;
}

void Platform_Reset()
{
    // This also clears achievementsEnabled, so a shutdown right after a reset writes nothing.
    s_Platform = PlatformState();
    Platform_StoreReset();
    Platform_SetUrlOpener(nullptr);
}

void Platform_Shutdown()
{
    // Before Platform_Start the queue does not reflect the file, and saving it would replace the
    // stored entries with an empty list.
    if (s_Platform.achievementsEnabled) AchievementCache_Save();
}

void Platform_Start()
{
    // Has to come before the load, which returns at once when the queue is not empty.
    s_Platform.queue.clear();
    s_Platform.sendState = SEND_IDLE;
    // The entries are about to be read anew, so no post from before may count as belonging to the
    // new head.
    s_Platform.hasCurrent = false;
    AchievementCache_Load();
    // Enabled last, once the queue holds the file's entries, because this flag is what allows
    // Platform_Shutdown to write the queue back.
    s_Platform.achievementsEnabled = true;
}

void Kibo_Functions_Init()
{
    // Comes before the registration, so the queue is ready by the time the first function can be
    // called.
    Platform_Start();
    // Goes by kOrder and not by the tables, so the order in which functions are added does not
    // depend on which table holds them. A new function needs its name there as well as a table
    // entry.
    for (const char* name : kOrder)
        if (const FunctionEntry* e = FindEntry(name)) Code_Function_Add(e->name, e->function, e->count);
}
