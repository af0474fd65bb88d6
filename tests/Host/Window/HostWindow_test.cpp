/*
 * Exercises the window layer through two fixtures, one forced onto the null back end and one on
 * SDL's offscreen driver, so no display is needed. Input enters as posted messages, raised signals
 * or pushed SDL events, and leaves through HostWindow_PeekMessage as HostMessage records with
 * Windows-style codes. Both fixtures start the layer in SetUp and quit it in TearDown, because the
 * back end and its queue are shared by the whole process. The key and joystick conversions are
 * checked without a fixture, as plain input and output tables.
 */
#include "Host/Window/HostWindow.h"

#include "Platform/MemoryManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace
{
// The back end has to be forced before HostWindow_Init chooses one. TearDown lifts the force after
// quitting; otherwise SdlWindow, which runs in the same process, would not get SDL from its own
// Init.
class NullWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        ASSERT_EQ(HostWindow_Init(), HOSTWINDOW_NULL);
    }
    void TearDown() override
    {
        HostWindow_Quit();
        HostWindow_ForceBackend(HOSTWINDOW_NONE);
    }
    // Peeking removes the message it returns, so this empties the queue and hands back the
    // messages in arrival order.
    static std::vector<HostMessage> Drain()
    {
        std::vector<HostMessage> all;
        HostMessage m;
        while (HostWindow_PeekMessage(&m)) all.push_back(m);
        return all;
    }
};

// The desktop mode is never changed: a mode "changes" exactly when it is listed.
TEST_F(NullWindow, DisplayModesAreTestedAgainstTheListAndNeverChanged)
{
    HostDisplayMode modes[4];
    // The array has room for four modes, and the return value tells how many were filled in.
    ASSERT_EQ(HostWindow_GetDisplayModes(modes, 4), 1);
    EXPECT_EQ(modes[0].width, 1024);
    EXPECT_EQ(modes[0].height, 768);
    EXPECT_EQ(HostWindow_GetDesktopRefreshRate(), 60);
    struct Case
    {
        // A rate or depth of 0 matches any mode, and so does -1 for width, height and rate. The 75
        // Hz case fails on its rate alone, because the same size with rate 0 is accepted.
        int32_t w, h, hz, bits;
        bool listed;
    } cases[] = {{1024, 768, 60, 32, true}, {1024, 768, 0, 0, true},   {-1, -1, -1, 32, true},
                 {800, 600, 0, 0, false},   {1024, 768, 75, 0, false}, {0, 0, 0, 16, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(HostWindow_TestDisplayMode(c.w, c.h, c.hz, c.bits), c.listed) << c.w << "x" << c.h;
        EXPECT_EQ(HostWindow_SetDisplayMode(c.w, c.h, c.hz, c.bits), c.listed) << c.w << "x" << c.h;
    }
    int32_t w = 0, h = 0;
    HostWindow_GetScreenSize(&w, &h);
    EXPECT_EQ(w, 1024); // unchanged
    // With no room in the array the count is 0, although one mode is listed.
    EXPECT_EQ(HostWindow_GetDisplayModes(modes, 0), 0);
}

TEST_F(NullWindow, AWindowExistsWithoutADisplay)
{
    EXPECT_TRUE(HostWindow_IsHeadless());
    ASSERT_TRUE(HostWindow_Create(10, 20, 320, 200, 0));
    EXPECT_TRUE(HostWindow_Exists());
    int32_t w = 0, h = 0;
    HostWindow_GetClientSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(HostWindow_GetDesktopBitsPerPixel(), 32);
    HostWindow_Destroy();
    EXPECT_FALSE(HostWindow_Exists());
    // While refusal is on, creation fails even with valid arguments, which lets callers' failure
    // paths be tested. It is switched off again before the test ends.
    HostWindow_RefuseCreate(true);
    EXPECT_FALSE(HostWindow_Create(0, 0, 10, 10, 0));
    HostWindow_RefuseCreate(false);
}

TEST_F(NullWindow, MessagesComeOutInOrderAndKeysTrackTheirState)
{
    // Both Shift keys arrive as VK_SHIFT; kKeyRightHand in lParam marks the right one, and its
    // absence means the left. All three presses are queued before the first is taken, so the
    // checks can tell queued from taken.
    HostWindow_PostMessage(WM_KEYDOWN, VK_SHIFT, kKeyRightHand);
    HostWindow_PostMessage(WM_KEYDOWN, 'A', 0);
    HostWindow_PostMessage(WM_KEYDOWN, VK_SHIFT, 0);
    std::vector<HostMessage> got;
    HostMessage m;
    ASSERT_TRUE(HostWindow_PeekMessage(&m));
    EXPECT_EQ(m.wParam, uint64_t(VK_SHIFT));
    EXPECT_TRUE(HostWindow_GetKeyState(VK_RSHIFT) & 0x80);
    EXPECT_TRUE(HostWindow_GetKeyState(VK_SHIFT) & 0x80);
    EXPECT_FALSE(HostWindow_GetKeyState(VK_LSHIFT) & 0x80);
    EXPECT_FALSE(HostWindow_GetKeyState('A') & 0x80) << "state follows the messages taken, not those queued";
    ASSERT_TRUE(HostWindow_PeekMessage(&m));
    EXPECT_TRUE(HostWindow_GetKeyState('A') & 0x80);
    ASSERT_TRUE(HostWindow_PeekMessage(&m));
    // Right Shift is released while left Shift is held: the sided code clears, but plain VK_SHIFT
    // stays down until both sides are up.
    HostWindow_PostMessage(WM_KEYUP, VK_SHIFT, kKeyRightHand);
    ASSERT_TRUE(HostWindow_PeekMessage(&m));
    EXPECT_FALSE(HostWindow_GetKeyState(VK_RSHIFT) & 0x80);
    EXPECT_TRUE(HostWindow_GetKeyState(VK_SHIFT) & 0x80) << "the left Shift is still down";
    EXPECT_FALSE(HostWindow_PeekMessage(&m));
}

TEST_F(NullWindow, TermAndInterruptBecomeQuitMessages)
{
    for (int sig : {SIGTERM, SIGINT})
    {
        // raise returns after the handler has run, so the quit message can be drained at once.
        // Without a handler installed by the layer, either signal would end the test process.
        std::raise(sig);
        std::vector<HostMessage> all = Drain();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].message, uint32_t(WM_QUIT));
    }
}

TEST_F(NullWindow, BoxesAndDialogsAnswerAtOnceWhenNoOneCanSeeThem)
{
    // -1 stands for no answer, which a caller must keep apart from a yes or a no.
    EXPECT_EQ(HostWindow_MessageBox("t", "x", HOSTMB_YESNO, HOSTMB_ICON_INFORMATION), -1);
    EXPECT_EQ(HostWindow_OpenFileDialog("Open"), nullptr);
    // The text is a managed block owned by the caller, even when it is empty, and goes back
    // through VL_FREE.
    char* clip = HostWindow_GetClipboardText();
    EXPECT_STREQ(clip, "");
    VL_FREE(clip);
}

// The driver name must be in the environment before HostWindow_Init starts SDL video. Creating the
// window may queue messages of its own; SetUp throws them away so that tests can count exactly
// what they push.
class SdlWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // A skip in SetUp also keeps the test body from running, so tests here may rely on a
        // window being present.
        if (HostWindow_Init() != HOSTWINDOW_SDL) GTEST_SKIP() << "no SDL video";
        ASSERT_TRUE(HostWindow_Create(0, 0, 320, 240, HOSTWINDOW_STYLE_RESIZABLE));
        HostMessage m;
        while (HostWindow_PeekMessage(&m))
        {
        }
    }
    void TearDown() override { HostWindow_Quit(); }
    static std::vector<HostMessage> Drain()
    {
        std::vector<HostMessage> all;
        HostMessage m;
        while (HostWindow_PeekMessage(&m)) all.push_back(m);
        return all;
    }
    // SDL copies the event into its queue, so a test can change one SDL_Event and push it again
    // for the next step.
    static void Push(SDL_Event e) { SDL_PushEvent(&e); }
    // On this back end the native handle is the SDL_Window itself, which gives the id that pushed
    // events need to be addressed to this window.
    static uint32_t WindowId()
    {
        return SDL_GetWindowID(static_cast<SDL_Window*>(HostWindow_NativeHandle()));
    }
};

TEST_F(SdlWindow, OffscreenIsHeadlessAndCountsATwentyFourBitDesktop)
{
    EXPECT_TRUE(HostWindow_IsHeadless());
    EXPECT_NE(HostWindow_NativeHandle(), nullptr);
    // SDL can count a 32-bit pixel layout without alpha as 24 bits, so both answers are accepted.
    int32_t bpp = HostWindow_GetDesktopBitsPerPixel();
    EXPECT_TRUE(bpp == 24 || bpp == 32) << bpp;
    HostWindow_SetTitle("Vantaloom:Corvel");
    EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(HostWindow_NativeHandle())), "Vantaloom:Corvel");
}

TEST_F(SdlWindow, EventsBecomeTheWindowsMessages)
{
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = WindowId();
    e.key.keysym.scancode = SDL_SCANCODE_RSHIFT;
    Push(e);
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    Push(e);
    // This release has no press before it; it must still come out as WM_KEYUP.
    e.key.keysym.scancode = SDL_SCANCODE_F5;
    e.type = SDL_KEYUP;
    Push(e);
    SDL_Event t = {};
    t.type = SDL_TEXTINPUT;
    // These two UTF-8 bytes are one character: the low bits 0x03 and 0x29 join as (0x03 << 6) |
    // 0x29 = 0xE9, so a single WM_CHAR with 0xE9 is expected below.
    std::strcpy(t.text.text, "\xC3\xA9");
    Push(t);
    SDL_Event b = {};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_MIDDLE;
    b.button.x = 5;
    b.button.y = 7;
    Push(b);
    b.button.button = SDL_BUTTON_RIGHT;
    Push(b);
    SDL_Event wh = {};
    wh.type = SDL_MOUSEWHEEL;
    // One notch towards the user becomes -120, carried as a signed 16-bit value in the upper half
    // of wParam's low 32 bits.
    wh.wheel.y = -1;
    Push(wh);
    SDL_Event c = {};
    c.type = SDL_WINDOWEVENT;
    c.window.windowID = WindowId();
    c.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(c);

    std::vector<HostMessage> all = Drain();
    std::vector<std::pair<uint32_t, uint64_t>> got;
    // Mouse moves are left out because they may come along with the other events and would shift
    // the fixed indices used below.
    for (const HostMessage& m : all)
        if (m.message != WM_MOUSEMOVE) got.push_back({m.message, m.wParam});
    // Indices 0 to 7 are read below. The close message is looked for at the back instead, so
    // further messages may stand between the wheel and it.
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ(got[0], (std::pair<uint32_t, uint64_t>{WM_KEYDOWN, VK_SHIFT}));
    // The side is not in the key code, which is plain VK_SHIFT, but in a bit of lParam.
    EXPECT_TRUE(all[0].lParam & kKeyRightHand);
    EXPECT_EQ(got[1], (std::pair<uint32_t, uint64_t>{WM_KEYDOWN, VK_RETURN}));
    EXPECT_EQ(got[2], (std::pair<uint32_t, uint64_t>{WM_CHAR, 13})) << "Enter also types a character";
    EXPECT_EQ(got[3], (std::pair<uint32_t, uint64_t>{WM_KEYUP, 0x74}));
    EXPECT_EQ(got[4], (std::pair<uint32_t, uint64_t>{WM_CHAR, 0xE9}));
    EXPECT_EQ(got[5].first, uint32_t(WM_MBUTTONDOWN)) << "SDL's middle button is the third";
    EXPECT_EQ(got[6].first, uint32_t(WM_RBUTTONDOWN));
    EXPECT_EQ(got[7].first, uint32_t(WM_MOUSEWHEEL));
    EXPECT_EQ(static_cast<int16_t>((got[7].second >> 16) & 0xFFFF), -120);
    EXPECT_EQ(got.back().first, uint32_t(WM_CLOSE));
}

TEST_F(SdlWindow, AltEnterAsksForTheFullScreenSwitch)
{
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = WindowId();
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&e);
    std::vector<HostMessage> all = Drain();
    // Exactly two messages: the key press in its system form, then the menu command with Enter's
    // character, 13, in lParam. Unlike plain Enter, no WM_CHAR follows.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].message, uint32_t(WM_SYSKEYDOWN));
    EXPECT_EQ(all[1].message, uint32_t(WM_SYSCOMMAND));
    EXPECT_EQ(all[1].wParam, uint64_t(SC_KEYMENU));
    EXPECT_EQ(all[1].lParam, 13);
}
} // namespace

namespace
{
// Walks the whole scancode range and maps each code to a virtual key and back, passing the side
// along so that left and right modifiers return to their own scancodes.
TEST(HostKeys, EveryMappedScancodeComesBackFromItsKeyCode)
{
    int32_t mapped = 0;
    for (int32_t sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
    {
        bool right = false;
        uint32_t vk = HostWindow_VirtualKeyFromScancode(sc, &right);
        // 0 means the scancode has no virtual key.
        if (vk == 0) continue;
        ++mapped;
        EXPECT_LT(vk, 256u) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        int32_t back = HostWindow_ScancodeFromVirtualKey(vk, right);
        // Keys that share a code (the two Returns) come back as one of them.
        bool again = false;
        EXPECT_EQ(HostWindow_VirtualKeyFromScancode(back, &again), vk) << sc;
        if (vk != VK_RETURN)
        {
            EXPECT_EQ(back, sc) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        }
    }
    // Keeps the loop from passing emptily: if the mapping returned 0 for everything, no check
    // above would run.
    EXPECT_GT(mapped, 100);

    // Fixed values pin the table itself, which a round trip alone cannot do: two mappings wrong in
    // the same way would still agree. Runs are checked at their ends, such as F1 at 0x70 and F24
    // at 0x70 + 23 = 0x87.
    struct Case
    {
        SDL_Scancode sc;
        uint32_t vk;
        bool right;
    } cases[] = {
        {SDL_SCANCODE_A, 'A', false},
        {SDL_SCANCODE_Z, 'Z', false},
        {SDL_SCANCODE_0, '0', false},
        {SDL_SCANCODE_9, '9', false},
        {SDL_SCANCODE_F1, 0x70, false},
        {SDL_SCANCODE_F24, 0x87, false},
        {SDL_SCANCODE_KP_0, 0x60, false},
        {SDL_SCANCODE_KP_9, 0x69, false},
        {SDL_SCANCODE_LEFT, 0x25, false},
        {SDL_SCANCODE_LSHIFT, VK_SHIFT, false},
        {SDL_SCANCODE_RSHIFT, VK_SHIFT, true},
        {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
        {SDL_SCANCODE_LALT, VK_MENU, false},
        {SDL_SCANCODE_RALT, VK_MENU, true},
        {SDL_SCANCODE_SEMICOLON, 0xBA, false},
        {SDL_SCANCODE_GRAVE, 0xC0, false},
        {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected side, so a call that leaves the flag unwritten
        // fails.
        bool right = !c.right;
        EXPECT_EQ(HostWindow_VirtualKeyFromScancode(c.sc, &right), c.vk) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(right, c.right) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(HostWindow_ScancodeFromVirtualKey(c.vk, c.right), c.sc) << c.vk;
    }
    // The sided modifier codes name their side themselves.
    struct Sided
    {
        uint32_t vk;
        SDL_Scancode sc;
    } sided[] = {{VK_LSHIFT, SDL_SCANCODE_LSHIFT},  {VK_RSHIFT, SDL_SCANCODE_RSHIFT},
                 {VK_LCONTROL, SDL_SCANCODE_LCTRL}, {VK_RCONTROL, SDL_SCANCODE_RCTRL},
                 {VK_LMENU, SDL_SCANCODE_LALT},     {VK_RMENU, SDL_SCANCODE_RALT}};
    // The side argument is false even for the right-hand codes, so the answer has to come from the
    // code itself.
    for (const Sided& s : sided) EXPECT_EQ(HostWindow_ScancodeFromVirtualKey(s.vk, false), s.sc) << s.vk;
    EXPECT_EQ(HostWindow_ScancodeFromVirtualKey(0xFF, false), SDL_SCANCODE_UNKNOWN);
    // The side pointer may be null when the caller does not need it.
    EXPECT_EQ(HostWindow_VirtualKeyFromScancode(SDL_SCANCODE_UNKNOWN, nullptr), 0u);
}

TEST(HostJoystick, AxesAndHatsTakeTheGamesRanges)
{
    struct Axis
    {
        // The signed axis is clamped to 16 bits and shifted up by 32768: 0 gives 32768, while
        // -40000 is first held at -32768 and gives 0.
        int32_t in;
        uint32_t out;
    } axes[] = {{-32768, 0}, {0, 32768}, {32767, 65535}, {-40000, 0}, {40000, 65535}};
    for (const Axis& a : axes) EXPECT_EQ(HostWindow_JoystickAxis(a.in), a.out) << a.in;
    struct Hat
    {
        // Angles are in hundredths of a degree clockwise from up, so right-down at 135 degrees is
        // 13500. Up and down together name no direction and count as centred.
        uint32_t bits, pov;
    } hats[] = {{SDL_HAT_CENTERED, HOST_JOY_POV_CENTERED},
                {SDL_HAT_UP, 0},
                {SDL_HAT_RIGHTUP, 4500},
                {SDL_HAT_RIGHT, 9000},
                {SDL_HAT_RIGHTDOWN, 13500},
                {SDL_HAT_DOWN, 18000},
                {SDL_HAT_LEFTDOWN, 22500},
                {SDL_HAT_LEFT, 27000},
                {SDL_HAT_LEFTUP, 31500},
                {SDL_HAT_UP | SDL_HAT_DOWN, HOST_JOY_POV_CENTERED}};
    for (const Hat& h : hats) EXPECT_EQ(HostWindow_JoystickPov(h.bits), h.pov) << h.bits;

    HostJoystickState j;
    EXPECT_FALSE(HostWindow_GetJoystick(2, &j)) << "only two joysticks";
    EXPECT_FALSE(HostWindow_GetJoystick(-1, &j));
}

TEST_F(SdlWindow, MouseMovesLeftOfAndAboveTheWindowStayNegative)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowId();
    e.motion.x = -5;
    e.motion.y = -300;
    Push(e);
    std::vector<HostMessage> all = Drain();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].message, uint32_t(WM_MOUSEMOVE));
    // Each coordinate is packed into 16 bits: -5 travels as 0xFFFB and -300 as 0xFED4. Reading
    // them back through int16_t restores the sign; read as unsigned, -5 would become 65531.
    EXPECT_EQ(static_cast<int16_t>(all[0].lParam & 0xFFFF), -5);
    EXPECT_EQ(static_cast<int16_t>((all[0].lParam >> 16) & 0xFFFF), -300);
    HostJoystickState j;
    EXPECT_FALSE(HostWindow_GetJoystick(0, &j)) << "no joystick on this machine";
    // Even a failed read sets the hat to centred, because a 0 there would mean up.
    EXPECT_EQ(j.pov, HOST_JOY_POV_CENTERED);
}
} // namespace
