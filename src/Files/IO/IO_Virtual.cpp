// The virtual buttons: rectangles of the game area that act as a key or a
// mouse button while a touch point lies on them, configured in "options.ini".
// Nothing on this platform supplies touch points, so none is ever hit here.
#include "Files/IO/IO_Local.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Support_IniFile.h"
#include "Files/Support/Support_Value.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The game area that touch points and the drawing map onto: view 0's port
// when views are on and view 0 shows, else the room.
void GameArea(int32_t* w, int32_t* h)
{
    *w = *h = 0;
    // Without a room both sizes stay 0, and IO_DrawVirtualKeys then draws nothing.
    if (!CurrentRoom) return;
    const RoomViewRecord* v = CurrentRoom->views[0];
    if (CurrentRoom->views_enabled && v && v->visible)
        *w = v->wport, *h = v->hport;
    else
        *w = CurrentRoom->width, *h = CurrentRoom->height;
}

// A constant's value as an integer, 0 when there is no such constant. The
// file writes the names in capitals ("VK_LEFT"); the language's are lower case.
int32_t ConstantValue(const char* name)
{
    const ScriptValue* v = Code_Constant_FindNoCase(name);
    if (!v || v->kind != VALUE_REAL || !std::isfinite(v->real)) return 0;
    return static_cast<int32_t>(std::nearbyint(v->real));
}
} // namespace

// Made on first use, and again after IO_FreeVirtualButtons, whose null pointer marks the table as
// missing. Pointers from IO_VirtualKey are valid only until that call.
void IO_EnsureVirtualButtons()
{
    if (g_IO.buttons) return;
    g_IO.buttons =
        static_cast<IOVirtualButton*>(VL_ALLOC(sizeof(IOVirtualButton) * IO_VIRTUAL_BUTTONS, true));
    for (int32_t i = 0; i < IO_VIRTUAL_BUTTONS; ++i) g_IO.buttons[i].index = static_cast<int16_t>(i);
}

void IO_FreeVirtualButtons()
{
    VL_FREE(g_IO.buttons);
    g_IO.buttons = nullptr;
}

// Finds an entry without reserving it: until the caller sets flags, the next call returns the same
// index.
int32_t IO_VirtualKeyAlloc()
{
    IO_EnsureVirtualButtons();
    for (int32_t i = 0; i < IO_VIRTUAL_BUTTONS; ++i)
        if (g_IO.buttons[i].flags == 0) return i;
    return -1;
}

void IO_VirtualKeyDelete(int32_t index)
{
    if (IOVirtualButton* b = IO_VirtualKey(index)) b->flags = 0;
}

IOVirtualButton* IO_VirtualKey(int32_t index)
{
    if (index < 0 || index >= IO_VIRTUAL_BUTTONS) return nullptr;
    IO_EnsureVirtualButtons();
    return &g_IO.buttons[index];
}

IOTouchPoint* IO_TouchPoint(int32_t index)
{
    return index >= 0 && index < IO_TOUCH_POINTS ? &g_IO.touches[index] : nullptr;
}

void IO_Init_VirtualButtons(IniFile* ini)
{
    IO_EnsureVirtualButtons();
    if (!ini) return;
    int32_t count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", ""); // read, and selects nothing here
    for (int32_t i = 0; i < count; ++i)
    {
        // Entries already in use are kept, so the place in the table can differ from i: with
        // entries 0 and 1 taken, section IO_BUTTON_0 fills entry 2.
        int32_t slot = IO_VirtualKeyAlloc();
        if (slot < 0) return; // a full table skips the rest
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        IOVirtualButton& b = g_IO.buttons[slot];
        b.x = ini->ReadInt(section, "X", 0);
        b.y = ini->ReadInt(section, "Y", 0);
        b.w = ini->ReadInt(section, "W", 0);
        b.h = ini->ReadInt(section, "H", 0);
        b.u = ini->ReadInt(section, "U", 0);
        b.v = ini->ReadInt(section, "V", 0);
        // right and bottom are the first pixels outside the button: x 100 with w 50 gives 150. The
        // sum is made in 64 bits because a signed 32-bit overflow is undefined.
        b.right = static_cast<int32_t>(static_cast<int64_t>(b.x) + b.w);
        b.bottom = static_cast<int32_t>(static_cast<int64_t>(b.y) + b.h);
        const char* key = ini->ReadString(section, "KEY", "");
        // A VK_ name is looked up as a constant, an MB_ name or a leading space gives 0 so that
        // BUTTON decides, and other text gives its first byte: "A" is 65.
        if (std::strncmp(key, "VK_", 3) == 0)
            b.key = ConstantValue(key);
        else if (std::strncmp(key, "MB_", 3) == 0 || key[0] == ' ')
            b.key = 0;
        else
            b.key = static_cast<unsigned char>(key[0]);
        const char* button = ini->ReadString(section, "BUTTON", "");
        b.mouseButton = std::strncmp(button, "MB_", 3) == 0 ? ConstantValue(button) : 0;
        b.flags = 1;
    }
}

void IO_UpdateVirtualKeys()
{
    if (!g_IO.buttons) return;
    int32_t W = 0, H = 0, cw = 0, ch = 0;
    GameArea(&W, &H);
    HostWindow_GetClientSize(&cw, &ch);
    // One bit per button, so only the first 32 of the 128 entries can be hit.
    uint32_t mask = 0;
    for (IOTouchPoint& t : g_IO.touches)
    {
        if (!(static_cast<uint32_t>(t.state) & 0x80000000u)) continue;
        // From client to game pixels: x 300 in a client 800 wide over a game area 400 wide gives
        // 150. The product is made in 64 bits so it cannot overflow, and a client size of 0 must
        // not be divided by.
        int64_t tx = cw > 0 ? int64_t(t.x) * W / cw : 0, ty = ch > 0 ? int64_t(t.y) * H / ch : 0;
        for (int32_t i = 0; i < 32; ++i)
        {
            const IOVirtualButton& b = g_IO.buttons[i];
            if ((b.flags & 1) && b.x <= tx && tx < b.right && b.y <= ty && ty < b.bottom) mask |= 1u << i;
        }
        // A touch counts for one update; unless it is set again before the next one, the button
        // reads as let go.
        t.state = 0;
    }
    IOLiveState& L = g_IO.live;
    for (int32_t i = 0; i < 32; ++i)
    {
        const IOVirtualButton& b = g_IO.buttons[i];
        if (!(b.flags & 1)) continue;
        // With mask 3 now and hitMask 1 before, the XOR is 2: button 0 is still hit, button 1 is
        // newly hit.
        bool hit = (mask >> i) & 1, changed = ((mask ^ g_IO.hitMask) >> i) & 1;
        uint8_t *pressed, *held, *released;
        if (b.key > 0 && b.key <= 255)
            pressed = &L.keyPressed[b.key], held = &L.keyDown[b.key], released = &L.keyReleased[b.key];
        else if (b.key == 0 && b.mouseButton >= 1 && b.mouseButton <= 3)
        {
            // Index s alone means device 0, as the arrays are indexed device * 3 + button - 1.
            int32_t s = b.mouseButton - 1;
            pressed = &L.buttonPressed[s], held = &L.buttonDown[s], released = &L.buttonReleased[s];
        }
        else
            continue;
        if (hit && changed) *pressed = 1;
        if (hit && !changed) *held = 1;
        if (!hit && changed) *released = 1;
    }
    g_IO.hitMask = mask;
}

void IO_DrawVirtualKeys()
{
    if (!g_IO.buttons) return;
    int32_t W = 0, H = 0, cw = 0, ch = 0;
    GameArea(&W, &H);
    HostWindow_GetClientSize(&cw, &ch);
    if (W <= 0 || H <= 0) return;
    for (int32_t i = 0; i < IO_VIRTUAL_BUTTONS; ++i)
    {
        const IOVirtualButton& b = g_IO.buttons[i];
        // Bits 0 and 1 must both be set. IO_Init_VirtualButtons sets only bit 0, so a configured
        // button stays undrawn until bit 1 is added.
        if ((b.flags & 3) != 3) continue;
        double x1 = double(b.x) * cw / W, y1 = double(b.y) * ch / H;
        double x2 = double(b.right) * cw / W, y2 = double(b.bottom) * ch / H;
        GR_Draw_Rectangle_Color(x1, y1, x2, y2, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, false);
    }
}
