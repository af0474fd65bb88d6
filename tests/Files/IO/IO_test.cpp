/*
 * These tests drive the input module the way a window would: they send key, character, mouse and
 * wheel messages, call IO_Start_Frame to begin a step, then read what game code would see.
 * Messages collect in a pending copy and become visible in the live copy at the next step, so most
 * checks come after an IO_Start_Frame. The fixture gives each test a restarted module and a
 * temporary folder. Later tests write the live state to a recording, play it back, damage it, and
 * finally compare the events of a whole game recorded and replayed.
 */
#include "Files/Base/ByteReader.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/EventGame.h"
#include "Files/IO/IO_Main.h"
#include "Files/Support/Support_IniFile.h"
#include "Files/Trundor/Trundor.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using vl_test::ConsoleCapture;

namespace
{
class Input : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        // The test name is part of the folder name, so tests of this fixture do not meet each
        // other's recordings.
        m_Dir = std::filesystem::temp_directory_path() /
                ("vl_io_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Dir);
        Start();
    }
    // A started module: the first update has taken the live state over as the pending one.
    static void Start()
    {
        IO_Reset();
        IO_Init(false, false, nullptr);
        IO_Start_Frame();
    }
    void TearDown() override
    {
        Game_Reset();
        std::filesystem::remove_all(m_Dir);
    }
    std::string Path(const char* name) const { return (m_Dir / name).string(); }
    // Turns the whole live state into record bytes, so one comparison covers every recorded field,
    // including those without a query function.
    static std::vector<uint8_t> Encoded()
    {
        std::vector<uint8_t> r(IO_RECORD_SIZE);
        IO_EncodeRecord(IO_Live(), r.data());
        return r;
    }
    std::filesystem::path m_Dir;
};

TEST_F(Input, KeysSeenByTheStepFollowTheMessagesBetweenUpdates)
{
    enum Op
    {
        DOWN,
        UP,
        STEP
    };
    // Each case lists messages and steps in order, then what must be seen after the last of them.
    // The flags are for key 65; current and last are key codes, with 0 for no key. A press and
    // release between two steps gives down false but pressed and released both true, so a quick
    // tap is not lost.
    struct Case
    {
        const char* what;
        std::vector<std::pair<Op, int32_t>> ops;
        bool down, pressed, released;
        int32_t current, last;
    } cases[] = {
        {"pressed", {{DOWN, 65}, {STEP, 0}}, true, true, false, 65, 65},
        {"held into the next step", {{DOWN, 65}, {STEP, 0}, {STEP, 0}}, true, false, false, 65, 65},
        {"repeats are not new presses",
         {{DOWN, 65}, {STEP, 0}, {DOWN, 65}, {STEP, 0}},
         true,
         false,
         false,
         65,
         65},
        {"down and up between steps", {{DOWN, 65}, {UP, 65}, {STEP, 0}}, false, true, true, 0, 65},
        {"released", {{DOWN, 65}, {STEP, 0}, {UP, 65}, {STEP, 0}}, false, false, true, 0, 65},
        {"another key up keeps the current key",
         {{DOWN, 65}, {DOWN, 66}, {UP, 65}, {STEP, 0}},
         false,
         true,
         true,
         66,
         66},
        {"left shift", {{DOWN, 160}, {STEP, 0}}, false, false, false, 160, 160},
    };
    for (const Case& c : cases)
    {
        // A restart for each case keeps keys held by the case before from leaking into this one.
        Start();
        for (auto [op, key] : c.ops)
        {
            if (op == DOWN) IO_OnKeyDown(key, 0);
            if (op == UP) IO_OnKeyUp(key, 0);
            if (op == STEP) IO_Start_Frame();
        }
        // Key 65 is queried in the left shift case too: code 160 must show up as current and last
        // key without touching 65.
        EXPECT_EQ(IO_KeyDown(65), c.down) << c.what;
        EXPECT_EQ(IO_KeyPressed(65), c.pressed) << c.what;
        EXPECT_EQ(IO_KeyReleased(65), c.released) << c.what;
        EXPECT_EQ(IO_GetCurrentKey(), c.current) << c.what;
        EXPECT_EQ(IO_GetLastKey(), c.last) << c.what;
    }
}

TEST_F(Input, TheKeyMapRedirectsAndNoCodeReachesOutsideTheTables)
{
    IO_KeyMapSet(65, 66);
    IO_OnKeyDown(65, 0);
    IO_Start_Frame();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_TRUE(IO_KeyDown(66)) << "the map applies before any array is written";
    EXPECT_EQ(IO_KeyMapGet(65), 66);
    // Codes outside the map's table come back unchanged instead of being looked up.
    EXPECT_EQ(IO_KeyMapGet(300), 300);
    EXPECT_EQ(IO_KeyMapGet(-7), -7);
    IO_KeyMapReset();
    EXPECT_EQ(IO_KeyMapGet(65), 65);

    // Codes outside 0-255, from the window, the map or game code, change nothing and read as 0.
    IO_Clear();
    // Keys 70 and 71 are valid themselves but are mapped to invalid codes, so the range has to be
    // checked after mapping as well as before.
    IO_KeyMapSet(70, 300);
    IO_KeyMapSet(71, -5);
    for (int32_t key : {-1, -100000, 256, 70000, 70, 71}) IO_OnKeyDown(key, 0);
    IO_SetLastKey(-3);
    IO_SetCurrentKey(999);
    IO_KeyClear(-1);
    IO_KeyClear(256);
    IO_Start_Frame();
    Start();
    // The baseline is taken right after a restart. The queries, setters and button messages from
    // here to the end must leave the record byte for byte the same.
    const std::vector<uint8_t> clean = Encoded();
    for (int32_t key : {-1, 256, 70000})
        EXPECT_FALSE(IO_KeyDown(key) || IO_KeyPressed(key) || IO_KeyReleased(key));
    // Mouse buttons are numbered 1 to 3, so 0 and 4 are the nearest invalid values on either side.
    for (int32_t b : {0, 4, -1}) EXPECT_FALSE(IO_ButtonDown(b, 0));
    for (int32_t d : {-1, 5}) EXPECT_EQ(IO_GetCurrentButton(d), 0);
    IO_SetCurrentButton(2, 7);
    IO_SetLastButton(9, 0);
    IO_OnButtonDown(4, 0, 0);
    IO_OnButtonDown(0, 0, 0);
    IO_Start_Frame();
    EXPECT_EQ(Encoded(), clean);
}

TEST_F(Input, TypedTextAndTheLastCharacter)
{
    auto typed = [] { return std::string(IO_GetKeyboardString()); };
    // Traced through: 97 and 98 give "ab", two backspaces empty it, the third finds nothing to
    // remove, 9, 13 and 27 are dropped, and 99 leaves "c".
    for (int32_t ch : {97, 98, 8, 8, 8, 9, 13, 27, 99}) IO_OnChar(ch);
    IO_Start_Frame();
    EXPECT_EQ(typed(), "c") << "backspace on an empty text and control characters change nothing";
    IO_OnChar(0x3A9); // a Greek capital omega
    IO_Start_Frame();
    // The text is returned as UTF-8, so the single character 0x3A9 reads as the two bytes CE A9.
    EXPECT_EQ(typed(), "c\xCE\xA9");
    EXPECT_EQ(IO_GetLastChar(), 0xA9) << "only the low byte";

    IO_Clear();
    // Typing can fill the text up to 1,023 characters. The last one has index 1022, and 1022 % 26
    // is 8, so it is an 'i' and the next character typed leaves "i!".
    for (int32_t i = 0; i < 1023; ++i) IO_OnChar('a' + i % 26);
    IO_Start_Frame();
    EXPECT_EQ(typed().size(), 1023u);
    IO_OnChar('!');
    IO_Start_Frame();
    const char before = static_cast<char>('a' + 1022 % 26);
    EXPECT_EQ(typed(), std::string(1, before) + "!") << "the 1,024th restarts with the one typed before it";

    // Text set by game code is cut at 1,024 characters, one more than typing reaches.
    IO_SetKeyboardString(std::string(2000, 'x').c_str());
    EXPECT_EQ(typed(), std::string(1024, 'x'));
    // The step copies pending over live, so the text would be lost here if the setter had changed
    // only the live copy.
    IO_Start_Frame();
    EXPECT_EQ(typed(), std::string(1024, 'x')) << "both copies";
    IO_SetKeyboardString("\xC3"); // cut in the middle of a character
    EXPECT_EQ(typed(), "");

    // 0x1C3 is reduced to 0xC3, which is negative as a signed byte, and widening it to 16 bits
    // gives 0xFFC3.
    IO_SetLastChar(0x1C3);
    EXPECT_EQ(IO_GetLastChar(), 0xFFC3) << "the low byte, sign-extended";

    // A last key set by game code lasts for the step.
    IO_SetLastKey(65);
    EXPECT_EQ(IO_GetLastKey(), 65);
    IO_Start_Frame();
    EXPECT_EQ(IO_GetLastKey(), 0);
    IO_SetLastKey(65);
    // A real key press between the steps replaces the value set by game code.
    IO_OnKeyDown(70, 0);
    IO_Start_Frame();
    EXPECT_EQ(IO_GetLastKey(), 70);
}

TEST_F(Input, MouseButtonsWheelAndClearing)
{
    IO_OnButtonDown(3, 10, 10);
    // The handled pointer is optional: null is accepted here, while the wheel down call below
    // expects its flag to be set.
    IO_OnWheelUp(0, 0, 0, nullptr);
    bool handled = false;
    IO_OnWheelDown(0, 0, 0, &handled);
    EXPECT_TRUE(handled);
    IO_OnMouseMove(-5, -7);
    IO_Start_Frame();
    EXPECT_TRUE(IO_ButtonDown(3, 0));
    EXPECT_TRUE(IO_ButtonPressed(3, 0));
    EXPECT_EQ(IO_GetCurrentButton(0), 3);
    EXPECT_EQ(IO_GetLastButton(0), 3);
    // Up and down are separate flags, so turning the wheel both ways within one step reports both.
    EXPECT_TRUE(IO_WheelUp(0) && IO_WheelDown(0));
    EXPECT_EQ(IO_Live().mouseX, -5) << "left of the window is negative";
    EXPECT_EQ(IO_Live().mouseY, -7);
    IO_Start_Frame();
    EXPECT_FALSE(IO_ButtonPressed(3, 0) || IO_WheelUp(0) || IO_WheelDown(0)) << "one step only";
    EXPECT_TRUE(IO_ButtonDown(3, 0));

    // A button held while a dialog opens is no longer held after it.
    IO_OnKeyDown(65, 0);
    IO_Start_Frame();
    IO_Clear();
    EXPECT_FALSE(IO_ButtonDown(3, 0));
    IO_Start_Frame();
    EXPECT_FALSE(IO_ButtonDown(3, 0)) << "the pending copy is cleared too";
    EXPECT_FALSE(IO_KeyDown(65));
    // The release still arrives after the clear and is reported, although the button no longer
    // counts as held.
    IO_OnButtonUp(3, 0, 0);
    IO_Start_Frame();
    EXPECT_TRUE(IO_ButtonReleased(3, 0));
    EXPECT_EQ(IO_GetCurrentButton(0), 0);

    // A click between two steps is pressed and released in the next one, never held.
    IO_OnButtonDown(1, 0, 0);
    IO_OnButtonUp(1, 0, 0);
    IO_Start_Frame();
    EXPECT_TRUE(IO_ButtonPressed(1, 0) && IO_ButtonReleased(1, 0));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
}

TEST_F(Input, ARecordHoldsTheFieldsAtTheirOffsets)
{
    // Values and indexes differ between neighbouring fields, so a swapped or shifted field shows
    // up as a wrong byte. Several indexes are the last of their array, such as buttonDown[14] and
    // wheelDown[4], to catch a wrong array length.
    IOLiveState s;
    s.lastChar = 0x1234;
    s.keyboardString[0] = 'h';
    s.keyboardString[1023] = 0x20AC;
    s.lastKey = 200;
    s.currentKey = 13;
    s.keyDown[5] = s.keyReleased[6] = s.keyPressed[7] = 1;
    s.lastButton[4] = 2;
    s.currentButton[1] = 3;
    s.buttonDown[14] = s.buttonReleased[0] = s.buttonPressed[3] = 1;
    s.wheelUp[2] = s.wheelDown[4] = 1;
    s.cursorX = -2;
    s.cursorY = 0x01020304;
    s.mouseX = -300;
    s.mouseY = 77;
    std::vector<uint8_t> r(IO_RECORD_SIZE);
    IO_EncodeRecord(s, r.data());
    // These readers put the numbers together from single bytes, low byte first, so the check does
    // not depend on the byte order of the machine.
    auto u16 = [&](int32_t at) { return r[at] | (r[at + 1] << 8); };
    auto i32 = [&](int32_t at)
    { return int32_t(r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (uint32_t(r[at + 3]) << 24)); };
    // The offsets follow from the field sizes without padding: 2 bytes for the last character,
    // then 1,025 text units of 2 bytes, which puts the last key at 2 + 2050 = 2052. Released keys
    // come before pressed ones, at 2316 and 2572. The last field ends at 2935 + 4 = 2939. Changing
    // any of this makes existing recordings unreadable.
    EXPECT_EQ(u16(0), 0x1234);
    EXPECT_EQ(u16(2), 'h');
    EXPECT_EQ(u16(2 + 2 * 1023), 0x20AC);
    EXPECT_EQ(i32(2052), 200);
    EXPECT_EQ(i32(2056), 13);
    EXPECT_EQ(r[2060 + 5], 1);
    EXPECT_EQ(r[2316 + 6], 1);
    EXPECT_EQ(r[2572 + 7], 1);
    EXPECT_EQ(i32(2828 + 16), 2);
    EXPECT_EQ(i32(2848 + 4), 3);
    EXPECT_EQ(r[2868 + 14], 1);
    EXPECT_EQ(r[2883], 1);
    EXPECT_EQ(r[2898 + 3], 1);
    EXPECT_EQ(r[2913 + 2], 1);
    EXPECT_EQ(r[2918 + 4], 1);
    EXPECT_EQ(i32(2923), -2);
    EXPECT_EQ(i32(2927), 0x01020304);
    EXPECT_EQ(i32(2931), -300);
    EXPECT_EQ(i32(2935), 77);

    IOLiveState back;
    ASSERT_TRUE(IO_DecodeRecord(r.data(), &back));
    std::vector<uint8_t> again(IO_RECORD_SIZE);
    IO_EncodeRecord(back, again.data());
    // Encoding the decoded state again must give the same bytes, which shows that decoding loses
    // no field.
    EXPECT_EQ(again, r);

    // Out-of-range fields make the whole record refused, and nothing of it is taken.
    struct Bad
    {
        // Each entry changes one byte of the valid record. Offset 2053 is the second byte of the
        // last key, so 200 becomes 200 + 256 = 456; 0x80 in the top byte at 2059 makes the current
        // key negative; 2050 is the text unit after the last character, which must stay 0.
        const char* what;
        int32_t at;
        uint8_t value;
    } bad[] = {{"last key above 255", 2053, 1},          {"negative current key", 2059, 0x80},
               {"a key byte of 2", 2060 + 9, 2},         {"button 4", 2828, 4},
               {"unterminated text", 2 + 2 * 1024, 'x'}, {"a wheel byte of 9", 2918, 9}};
    for (const Bad& b : bad)
    {
        std::vector<uint8_t> damaged = r;
        damaged[b.at] = b.value;
        IOLiveState target;
        // The 42 is a marker: it survives only if decoding checks the record before it writes to
        // the target.
        target.lastKey = 42;
        EXPECT_FALSE(IO_DecodeRecord(damaged.data(), &target)) << b.what;
        EXPECT_EQ(target.lastKey, 42) << b.what;
    }
}

TEST_F(Input, RecordingThenPlaybackReproducesEveryStep)
{
    const std::string file = Path("steps.rec");
    IO_Init(true, false, file.c_str());
    ASSERT_TRUE(IO_IsRecording());
    std::vector<std::vector<uint8_t>> seen;
    for (int32_t step = 0; step < 100; ++step)
    {
        // The release three steps after a press hits a different key: step 0 presses 37 and step 3
        // releases 40. That leaves keys held at the end of the run, which the check past the end
        // of the recording relies on.
        if (step % 7 == 0) IO_OnKeyDown(37 + step % 4, 0);
        if (step % 7 == 3) IO_OnKeyUp(37 + step % 4, 0);
        if (step % 5 == 0) IO_OnChar('a' + step % 26);
        if (step % 9 == 0) IO_OnButtonDown(1 + step % 3, 0, 0);
        if (step % 9 == 4) IO_OnButtonUp(1 + step % 3, 0, 0);
        if (step % 11 == 0) IO_OnWheelUp(0, 0, 0, nullptr);
        IO_OnMouseMove(step * 3 - 50, 100 - step);
        IO_Start_Frame();
        seen.push_back(Encoded());
    }
    IO_End();
    // 100 steps of 2,939 bytes each, with no header or trailer.
    EXPECT_EQ(std::filesystem::file_size(file), 293900u);

    // Playback wins over recording, and the real keyboard and mouse count for nothing.
    IO_Reset();
    IO_Init(true, true, file.c_str());
    EXPECT_FALSE(IO_IsRecording());
    ASSERT_TRUE(IO_IsPlayingBack());
    for (int32_t step = 0; step < 100; ++step)
    {
        // Messages that differ from the recorded ones are sent before each step, so any live input
        // that got through would break the comparison.
        IO_OnKeyDown(90, 0);
        IO_OnChar('z');
        IO_OnMouseMove(999, 999);
        IO_Start_Frame();
        ASSERT_EQ(Encoded(), seen[step]) << "step " << step;
    }
    EXPECT_EQ(std::filesystem::file_size(file), 293900u) << "playback writes nothing";

    // Past the end: held keys stay as in the last step and nothing is newly pressed.
    const bool held = IO_KeyDown(37) || IO_KeyDown(38) || IO_KeyDown(39) || IO_KeyDown(40);
    EXPECT_TRUE(held);
    // The first step runs out of records, and the second shows that the state stays the same from
    // then on.
    IO_Start_Frame();
    IO_Start_Frame();
    EXPECT_EQ(held, IO_KeyDown(37) || IO_KeyDown(38) || IO_KeyDown(39) || IO_KeyDown(40));
    for (int32_t k = 0; k < 256; ++k) EXPECT_FALSE(IO_KeyPressed(k) || IO_KeyReleased(k)) << k;
}

TEST_F(Input, ACutOrDamagedRecordingEndsPlaybackCleanly)
{
    const std::string file = Path("cut.rec");
    IO_Init(true, false, file.c_str());
    IO_OnKeyDown(65, 0);
    IO_Start_Frame();
    IO_OnKeyUp(65, 0);
    IO_OnKeyDown(66, 0);
    IO_Start_Frame();
    IO_End();
    // This leaves one whole step, with 65 down, and the first 100 bytes of the second, in which 65
    // is released and 66 pressed.
    std::filesystem::resize_file(file, IO_RECORD_SIZE + 100);

    ConsoleCapture c;
    IO_Reset();
    IO_Init(false, true, file.c_str());
    IO_Start_Frame();
    EXPECT_TRUE(IO_KeyDown(65));
    IO_Start_Frame();
    EXPECT_TRUE(IO_KeyDown(65)) << "nothing of the cut step is taken";
    EXPECT_FALSE(IO_KeyDown(66));
    const std::string said = "Input playback stopped at step 2: the recording ends in the middle of a step\n";
    EXPECT_EQ(c.Text(), said);
    IO_Start_Frame();
    EXPECT_EQ(c.Text(), said) << "said once";

    // A damaged second step: the first is played, the second refused whole.
    std::filesystem::resize_file(file, 2 * IO_RECORD_SIZE);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // Two bytes of 0x7F make the current key of the second step 0x7F7F, or 32639, far above
        // the limit of 255.
        f.seekp(IO_RECORD_SIZE + IO_REC_CURRENTKEY);
        f.put(char(0x7F)).put(char(0x7F));
    }
    ConsoleCapture d;
    IO_Reset();
    IO_Init(false, true, file.c_str());
    IO_Start_Frame();
    IO_Start_Frame();
    EXPECT_TRUE(IO_KeyDown(65));
    EXPECT_EQ(IO_GetCurrentKey(), 65);
    EXPECT_EQ(d.Text(), "Input playback stopped at step 2: the recorded step is damaged\n");
}

TEST_F(Input, FilesThatCannotBeOpenedAreNamedOnTheConsole)
{
    // The parent folders do not exist, so the file can be neither read nor created.
    const std::string missing = Path("no/such/folder/x.rec");
    ConsoleCapture c;
    IO_Init(false, true, missing.c_str());
    // Playback stays on without a file, whereas recording, tried below, is switched off when its
    // file cannot be opened.
    EXPECT_TRUE(IO_IsPlayingBack());
    IO_OnKeyDown(65, 0);
    IO_Start_Frame();
    EXPECT_FALSE(IO_KeyDown(65)) << "playing back without a file gives no input at all";
    IO_Init(true, false, missing.c_str());
    EXPECT_FALSE(IO_IsRecording());
    IO_OnKeyDown(65, 0);
    IO_Start_Frame();
    EXPECT_TRUE(IO_KeyDown(65)) << "recording without a file runs on live input";
    EXPECT_EQ(c.Text(), "Unable to open the input playback file " + missing +
                            "\nUnable to open the input recording file " + missing + "\n");
}

TEST_F(Input, VirtualButtonsComeFromTheOptionsFile)
{
    Code_Constant_Init();
    IniFile doc("vl_io_test_no_such_options.ini");
    const char* entries[][3] = {
        {"IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", "4"},
        {"IO_VIRTUAL_BUTTONS", "TEXTURE", "pad"},
        {"IO_BUTTON_0", "X", "10"},
        {"IO_BUTTON_0", "Y", "20"},
        {"IO_BUTTON_0", "W", "30"},
        {"IO_BUTTON_0", "H", "40"},
        {"IO_BUTTON_0", "KEY", "VK_LEFT"},
        {"IO_BUTTON_1", "X", "1"},
        {"IO_BUTTON_1", "KEY", "MB_LEFT"},
        {"IO_BUTTON_1", "BUTTON", "MB_RIGHT"},
        {"IO_BUTTON_2", "KEY", "jump"},
        {"IO_BUTTON_3", "KEY", "VK_NO_SUCH_KEY"},
    };
    for (auto& e : entries) ASSERT_TRUE(doc.Write(e[0], e[1], e[2]));
    IO_Init_VirtualButtons(&doc);
    // Right and bottom are sums: 10 + 30 = 40 and 20 + 40 = 60. Missing entries count as 0, so
    // button 1 has right 1 and bottom 0. A KEY that is plain text gives its first character, 'j'
    // for "jump", but an unknown VK_ name gives 0 and not 'V'.
    struct Case
    {
        int32_t x, right, bottom, key, button;
    } cases[] = {{10, 40, 60, 37, 0}, {1, 1, 0, 0, 2}, {0, 0, 0, 'j', 0}, {0, 0, 0, 0, 0}};
    for (int32_t i = 0; i < 4; ++i)
    {
        const IOVirtualButton* b = IO_VirtualKey(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->flags, 1) << "in use and hidden";
        EXPECT_EQ((std::vector<int32_t>{b->x, b->right, b->bottom, b->key, b->mouseButton}),
                  (std::vector<int32_t>{cases[i].x, cases[i].right, cases[i].bottom, cases[i].key,
                                        cases[i].button}))
            << i;
    }
    // The lowest free slot is handed out: 4 while 0 to 3 are in use, then 1 once that one is
    // deleted.
    EXPECT_EQ(IO_VirtualKeyAlloc(), 4);
    IO_VirtualKeyDelete(1);
    EXPECT_EQ(IO_VirtualKeyAlloc(), 1);
    EXPECT_EQ(IO_VirtualKey(128), nullptr);

    // A full table skips the rest quietly.
    for (int32_t i = IO_VirtualKeyAlloc(); i >= 0; i = IO_VirtualKeyAlloc()) IO_VirtualKey(i)->flags = 1;
    // Reading the options again with no slot free must neither fail nor release a slot, so the
    // next request still gives -1.
    IO_Init_VirtualButtons(&doc);
    EXPECT_EQ(IO_VirtualKeyAlloc(), -1);
}

TEST_F(Input, ARecordedGamePlaysBackToTheSameEvents)
{
    vl_test::EventGame g;
    vl_test::ObjectDesc o = vl_test::EventObject(
        "obj", {g.Event(5, 'A', "> A held"), g.Event(9, 'B', "> B pressed"), g.Event(10, 'B', "> B released"),
                g.Event(6, 53, "> left pressed"), g.Event(6, 61, "> wheel down")});
    const std::vector<uint8_t> bytes =
        g.Build({o}, {vl_test::EventRoom("rm", {vl_test::Placed(0, 100001)})}, {0});
    const std::string file = Path("game.rec");
    // One run of the game for 30 frames: the lines its events printed.
    auto play = [&](bool recording, bool playback, bool feed)
    {
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        Run_InitGlobals();
        ByteReader r(bytes.data(), uint32_t(bytes.size()));
        EXPECT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
        IO_Init(recording, playback, file.c_str());
        Run_Start();
        ConsoleCapture c;
        for (int32_t frame = 0; frame < 30; ++frame)
        {
            if (feed)
            {
                // A is down for three frames in every six. B goes down and up before the same
                // frame, so its pressed and released events both have to run in one step.
                if (frame % 6 == 1) IO_OnKeyDown('A', 0);
                if (frame % 6 == 4) IO_OnKeyUp('A', 0);
                if (frame % 5 == 2) IO_OnKeyDown('B', 0), IO_OnKeyUp('B', 0);
                if (frame % 7 == 3) IO_OnButtonDown(1, 0, 0);
                if (frame % 7 == 5) IO_OnButtonUp(1, 0, 0);
                if (frame == 20) IO_OnWheelDown(0, 0, 0, nullptr);
            }
            else
                IO_OnKeyDown('B', 0); // the real keyboard counts for nothing in playback
            Run_Frame();
        }
        EndGame();
        return vl_test::Said(c.Text());
    };
    const std::vector<std::string> recorded = play(true, false, true);
    // This guards against two silent runs counting as equal. The script holds A in 15 frames and
    // taps B in 6, which already gives 15 + 6 + 6 = 27 lines.
    EXPECT_GT(recorded.size(), 20u);
    // One record per frame: a frame that took no input step, or two, would change the size.
    EXPECT_EQ(std::filesystem::file_size(file), 30u * IO_RECORD_SIZE);
    EXPECT_EQ(play(false, true, false), recorded);
}
} // namespace
