/*
 * Tests the in-game debugger through its model: the form, its watches, the panels for globals,
 * instances, locals and messages, and the pause and step commands. The fixture builds a small game
 * in memory, and Start runs it and does the first refresh, which shows the form and loads
 * Debug.ini. Tests then issue commands, refresh with DebugForm_Update where needed and read the
 * list rows; the last one posts host events and lets DebugForm_Pump carry them out. Game state,
 * the form pointer and the overlay flags are global, so the order of start, end and reset matters.
 */
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Support/FileFixture.h"
#include "Files/Support/Support_File.h"
#include "Files/Support/Support_Value.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Debugger/HostDebugger.h"
#include "support/ConsoleCapture.h"
#include "support/EventGame.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using vl_test::ConsoleCapture;
using vl_test::EventObject;
using vl_test::EventRoom;
using vl_test::Placed;

namespace
{
// The debugger is given the address of this variable, so it has to outlive the single test.
uint8_t g_Debug = 1;

// Builds an event as the host window would send it and queues it; nothing happens until
// DebugForm_Pump runs. A panel or row of -1 means none, and text too long for the event is cut.
void Post(int32_t kind, int32_t id = 0, int32_t panel = -1, int32_t row = -1, int32_t value = 0,
          const char* text = "")
{
    HostDebuggerEvent e;
    e.kind = kind;
    e.id = id;
    e.panel = panel;
    e.row = row;
    e.value = value;
    std::snprintf(e.text, sizeof e.text, "%s", text);
    HostDebugger_PostEvent(e);
}

ScriptValue Real(double x)
{
    return ScriptValue{VALUE_REAL, nullptr, x};
}

std::vector<std::string> Rows(const DebugList& list)
{
    return list.rows;
}

// Two objects and a room with three of their instances: obj_a 100001 and
// 100003, obj_b 100002.
class Debugger : public vl_test::FileFixture
{
protected:
    void SetUp() override
    {
        FileFixture::SetUp();
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        vl_test::UseFakeClock();
        Run_InitGlobals();
        vl_test::EventGame g;
        m_Bytes =
            g.Build({EventObject("obj_a", {}), EventObject("obj_b", {})},
                    {EventRoom("rm_main", {Placed(0, 100001), Placed(1, 100002), Placed(0, 100003)})}, {0});
        ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
        // The header is read before the other chunks, and the objects are prepared after both; &&
        // stops at the first step that fails.
        ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
        g_Debug = 1;
        DebugForm_SetModeFlag(&g_Debug);
        OverlayFlags = kDebugOverlayFPSBit; // as debug mode sets it
    }
    void TearDown() override
    {
        // Ending the game writes Debug.ini into the save folder, so it must come before the base
        // fixture takes its set-up down.
        EndGame();
        Game_Reset();
        FileFixture::TearDown();
    }
    // Starts the game, which makes the form; the first refresh loads the settings.
    void Start()
    {
        Run_Start();
        // A fatal failure here leaves only Start; the test that called it carries on.
        ASSERT_NE(g_pDebugForm, nullptr);
        DebugForm_Update();
    }
    // Reads the values from the watches themselves, so that tests can compare them with the rows
    // the list shows.
    std::vector<std::string> Values()
    {
        std::vector<std::string> v;
        for (DebugWatch* w = g_pDebugForm->watchHead; w; w = w->next) v.push_back(w->value);
        return v;
    }
    std::string DebugIni() { return ReadBytes(save + "/Debug.ini"); }

    std::vector<uint8_t> m_Bytes;
};

TEST(DebugFormat, ValueTextsFollowTheirScalings)
{
    // Decimals grow in steps of two until the value is shown exactly. 0.125 is 12.5 hundredths,
    // which is not whole, but 1250 ten-thousandths, so it prints with four decimals. 0.0000001
    // needs seven and therefore gets eight. 1/3 never comes out whole and ends at ten decimals.
    struct Case
    {
        double x;
        const char* text;
    } cases[] = {
        {3, "3"},
        {-7, "-7"},
        {0.5, "0.50"},
        {2.5, "2.50"}, // a tie rounds to even, and is no whole number
        {0.125, "0.1250"},
        {0.000125, "0.000125"},
        {0.0000001, "0.00000010"},
        {1.0 / 3.0, "0.3333333333"},
        {3000000000.0, "3000000000.0000000000"}, // beyond 32 bits no scaling matches
        {1e-13, "0"},                            // within 1e-12 of a whole number
    };
    for (const Case& c : cases)
    {
        ScriptValue v = Real(c.x);
        EXPECT_EQ(DebugForm_FormatValue(&v), c.text) << c.x;
    }
    // The text is a char array because a ScriptValue holds a non-const pointer.
    char text[] = "abc";
    ScriptValue s{VALUE_STRING, text, 0};
    EXPECT_EQ(DebugForm_FormatValue(&s), "abc");
    // A string value without a text is shown as empty.
    ScriptValue none{VALUE_STRING, nullptr, 0};
    EXPECT_EQ(DebugForm_FormatValue(&none), "");
}

TEST(DebugList, SetRowReplacesOnlyChangedRowsAndCutsLongTexts)
{
    DebugList l;
    // Setting the row just past the last one appends it, so an empty list can be filled from index
    // 0 up.
    ListBox_SetRow(&l, 0, "9", 512);
    ListBox_SetRow(&l, 1, "b", 512);
    l.Select(1);
    ListBox_SetRow(&l, 0, "10", 512); // a text that extends the old one is shown whole
    EXPECT_EQ(Rows(l), (std::vector<std::string>{"10", "b"}));
    // Replacing another row's text must not move the selection.
    EXPECT_EQ(l.Selected(), 1);
    // A long text is cut to the row buffer, never inside a character.
    std::string longText = "a" + std::string(300, '\xC3');
    // Puts the second byte of a two-byte character at each even index, so the text is one "a"
    // followed by 150 whole characters, 301 bytes in all.
    for (size_t i = 2; i < longText.size(); i += 2) longText[i] = '\xA9';
    ListBox_SetRow(&l, 2, longText.c_str(), 256);
    // A buffer of 256 leaves 255 bytes beside the terminator: "a" and 127 characters of two bytes
    // fill it exactly. An even length would mean that a character was split.
    EXPECT_LE(l.rows[2].size(), 255u);
    EXPECT_EQ(l.rows[2].size() % 2, 1u); // "a" plus whole two-byte characters
}

TEST_F(Debugger, NoFormWithoutDebugMode)
{
    // The debugger reads the mode through the pointer it was given in SetUp, so changing the
    // variable before the start is enough.
    g_Debug = 0;
    Run_Start();
    EXPECT_EQ(g_pDebugForm, nullptr);
}

TEST_F(Debugger, TheFirstRefreshShowsTheFormWithItsStatusLines)
{
    ConsoleCapture c;
    Run_Start();
    EXPECT_NE(c.Text().find("Create Debug Form\n"), std::string::npos);
    ASSERT_NE(g_pDebugForm, nullptr);
    // Creating the form does not show it; that is left to the first refresh.
    EXPECT_FALSE(g_pDebugForm->visible);
    EXPECT_EQ(Rows(g_pDebugForm->watchNames), (std::vector<std::string>{"Expressions"}));
    DebugForm_Update();
    EXPECT_TRUE(g_pDebugForm->visible);
    EXPECT_EQ(g_pDebugForm->status[DEBUG_STATUS_ROOM_SPEED], "Room Speed: 30");
    EXPECT_EQ(g_pDebugForm->status[DEBUG_STATUS_INSTANCES], "inst: 3");
    EXPECT_EQ(g_pDebugForm->status[DEBUG_STATUS_MOUSE_ID], "mouse id: ");
    // The measured rate can differ from run to run, so only the start of the line is compared.
    EXPECT_EQ(g_pDebugForm->status[DEBUG_STATUS_FPS].rfind("FPS: ", 0), 0u);
    EXPECT_TRUE(g_pDebugForm->fpsChecked);
    // OK hides the form; the next refresh shows it again.
    DebugForm_Command(DEBUG_CMD_OK);
    EXPECT_FALSE(g_pDebugForm->visible);
    DebugForm_Update();
    EXPECT_TRUE(g_pDebugForm->visible);
}

TEST_F(Debugger, WatchesEvaluateThroughTheCompilerAndTheirErrorsStayInTheDebugger)
{
    Start();
    // Errors are switched on for display, so a failing watch would print one if the debugger did
    // not hold it back.
    g_GameOptions.displayErrors = 1;
    // "1 +" fails to compile, while (123456).x compiles and fails at run time because no such
    // instance exists. Both have to end as the same text without disturbing the other watches.
    for (const char* w : {"x", "1/3", "1 +", "(123456).x", "2*3", "\"text\""}) DebugForm_AddWatch(w);
    ConsoleCapture c;
    DebugForm_Update();
    EXPECT_EQ(Values(), (std::vector<std::string>{"0", "0.3333333333", "Unable to evaluate",
                                                  "Unable to evaluate", "6", "text"}));
    EXPECT_EQ(Rows(g_pDebugForm->watchValues), Values());
    EXPECT_EQ(c.Text().find("ERROR"), std::string::npos) << c.Text();
    // Evaluating a watch may change these settings only for its own duration. If they were left
    // changed, the game's own errors would be hidden or handled differently afterwards, and a bad
    // watch must not end the game either.
    EXPECT_EQ(g_GameOptions.displayErrors, 1);
    EXPECT_EQ(Code_Error_Quiet, 0);
    EXPECT_EQ(Code_Error_CompileFlag, 0);
    EXPECT_TRUE(Run_Running);
}

TEST_F(Debugger, AWatchShowsItsNewValueAtTheNextRefresh)
{
    Start();
    Run_Score = 1;
    DebugForm_AddWatch("score");
    DebugForm_Update();
    EXPECT_EQ(Values(), (std::vector<std::string>{"1"}));
    // The new text "10" begins with the old one "1", so a comparison of only the old length would
    // miss the change.
    Run_Score = 10;
    DebugForm_Update();
    EXPECT_EQ(Values(), (std::vector<std::string>{"10"}));
}

TEST_F(Debugger, WatchListCommandsFollowTheSelection)
{
    Start();
    for (const char* w : {"1", "2", "3"}) DebugForm_AddWatch(w);
    EXPECT_EQ(Rows(g_pDebugForm->watchNames), (std::vector<std::string>{"1", "2", "3"}));
    DebugForm_SelectWatch(1);
    DebugForm_Command(DEBUG_CMD_CHANGE_WATCH, "20");
    DebugForm_Command(DEBUG_CMD_CHANGE_WATCH, nullptr); // a cancelled prompt changes nothing
    EXPECT_EQ(Rows(g_pDebugForm->watchNames), (std::vector<std::string>{"1", "20", "3"}));
    // No refresh was called since Start, so the commands themselves bring the value rows up to
    // date.
    EXPECT_EQ(Rows(g_pDebugForm->watchValues), (std::vector<std::string>{"1", "20", "3"}));
    DebugPrompt p;
    ASSERT_TRUE(DebugForm_PromptFor(DEBUG_CMD_CHANGE_WATCH, &p));
    EXPECT_STREQ(p.caption, "Provide an expression.");
    // The prompt offers the selected watch's current expression for editing.
    EXPECT_EQ(p.initial, "20");
    DebugForm_Command(DEBUG_CMD_DELETE_WATCH);
    EXPECT_EQ(Rows(g_pDebugForm->watchNames), (std::vector<std::string>{"1", "3"}));
    // Row 1 was deleted, and the selection stays at index 1, which is now the watch "3".
    EXPECT_EQ(g_pDebugForm->watchNames.Selected(), 1);
    // The wheel towards the user (negative) moves the watch selection up; it stops at the ends.
    DebugForm_MoveWatchSelection(-120);
    DebugForm_MoveWatchSelection(-120);
    EXPECT_EQ(g_pDebugForm->watchNames.Selected(), 0);
    DebugForm_MoveWatchSelection(120);
    DebugForm_MoveWatchSelection(120);
    // The name and value lists are two columns of one table, so their selections have to move
    // together.
    EXPECT_EQ(g_pDebugForm->watchValues.Selected(), 1);
    DebugForm_SelectWatch(5); // beyond the watches: Delete and Change do nothing
    DebugForm_Command(DEBUG_CMD_DELETE_WATCH);
    // With no watch selected there is nothing to change, so no prompt may open.
    EXPECT_FALSE(DebugForm_PromptFor(DEBUG_CMD_CHANGE_WATCH, &p));
    EXPECT_EQ(DebugForm_WatchCount(), 2);
    DebugForm_Command(DEBUG_CMD_CLEAR_WATCHES);
    EXPECT_EQ(DebugForm_WatchCount(), 0);
    EXPECT_TRUE(g_pDebugForm->watchNames.rows.empty());
    DebugForm_Command(DEBUG_CMD_ADD_WATCH, "");
    EXPECT_EQ(DebugForm_WatchCount(), 0); // OK with no text adds nothing
}

TEST_F(Debugger, PauseStepAndRunControlTheLoop)
{
    Start();
    Run_Tick();
    int32_t steps = Run_StepCounter;
    DebugForm_Command(DEBUG_CMD_RUN); // running already: nothing
    EXPECT_FALSE(Run_Paused);
    DebugForm_Command(DEBUG_CMD_PAUSE);
    ASSERT_TRUE(Run_Paused);
    DebugForm_Command(DEBUG_CMD_PAUSE); // paused already: nothing
    Run_Tick();
    Run_Tick();
    // The two ticks above came while paused, so the counter must stand still.
    EXPECT_EQ(Run_StepCounter, steps); // no frame while paused
    DebugForm_Command(DEBUG_CMD_STEP);
    // A step runs exactly one frame and leaves the game paused.
    EXPECT_EQ(Run_StepCounter, steps + 1);
    EXPECT_TRUE(Run_Paused);
    DebugForm_Command(DEBUG_CMD_RUN);
    EXPECT_FALSE(Run_Paused);
    Run_Tick();
    // One frame comes from the step and one from the tick after Run.
    EXPECT_EQ(Run_StepCounter, steps + 2);
    DebugForm_Command(DEBUG_CMD_STOP);
    EXPECT_FALSE(Run_Running);
    // Stop, Restart and Step do nothing once the game no longer runs.
    int32_t request = RoomChangeRequest;
    DebugForm_Command(DEBUG_CMD_RESTART);
    DebugForm_Command(DEBUG_CMD_STEP);
    DebugForm_Command(DEBUG_CMD_STOP);
    // An unchanged request shows that Restart asked for nothing.
    EXPECT_EQ(RoomChangeRequest, request);
    EXPECT_EQ(Run_StepCounter, steps + 2);
}

TEST_F(Debugger, AGameQuitWhilePausedEndsWithoutStartingAgain)
{
    Start();
    DebugForm_Command(DEBUG_CMD_PAUSE);
    // The game is now both paused and no longer running. Ending the form normally resumes a paused
    // game, and that must not bring this one back.
    Run_Running = 0; // what the quit message does
    ConsoleCapture c;
    EndGame();
    EXPECT_EQ(g_pDebugForm, nullptr);
    // The console text would contain StartGame() if the ending had started the game again.
    EXPECT_EQ(c.Text().find("StartGame()"), std::string::npos) << c.Text();
    EXPECT_FALSE(Run_Running);
    EXPECT_FALSE(Run_Paused);
}

TEST_F(Debugger, RestartMakesANewFormThatKeepsTheLayout)
{
    Start();
    DebugForm_AddWatch("1+1");
    DebugForm_Command(DEBUG_CMD_PAUSE);
    DebugForm_Command(DEBUG_CMD_RESTART); // paused: carried out at once
    EXPECT_FALSE(Run_Paused);
    ASSERT_NE(g_pDebugForm, nullptr);
    // The new form gets its watches from the saved layout, which is read at its first refresh.
    DebugForm_Update();
    ASSERT_EQ(DebugForm_WatchCount(), 1);
    EXPECT_EQ(Values(), (std::vector<std::string>{"2"}));
}

TEST_F(Debugger, TheLayoutIsWrittenAndReadBack)
{
    Start();
    DebugForm_AddWatch("x");
    DebugForm_AddWatch(""); // written as nothing
    DebugForm_AddWatch("1/3");
    DebugForm_Command(DEBUG_CMD_SHOW_GLOBALS);
    DebugPanel* globals = DebugForm_Panel(DEBUG_PANEL_GLOBALS);
    // The order is left, top, right, bottom, as the ini lines checked below show. Writing
    // currentRect stands in for a user moving the window.
    int32_t rect[4] = {10, 20, 300, 400};
    std::copy(rect, rect + 4, globals->currentRect);
    ASSERT_TRUE(Debug_ShowLocals("100002", nullptr));
    DebugForm_SetFPSVisible(false);
    EndGame();
    EXPECT_EQ(g_pDebugForm, nullptr);
    std::string ini = DebugIni();
    EXPECT_NE(ini.find("[DebugForm]"), std::string::npos) << ini;
    for (const char* line :
         {"FPSVisible=false", "Watch0=x", "Watch1=1/3", "NumWatches=2", "InstanceID=100002"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
    // The empty watch is skipped without using up a number: x is Watch0 and 1/3 is Watch1, so no
    // Watch2 may appear.
    EXPECT_EQ(ini.find("Watch2"), std::string::npos);
    EXPECT_NE(ini.find("[GlobalsWindow]"), std::string::npos);
    // A hidden window is saved too, with Visible=false directly under its section name.
    EXPECT_NE(ini.find("[MessagesWindow]\r\nVisible=false"), std::string::npos) << ini;
    for (const char* line : {"bottom=400", "top=20", "left=10", "right=300"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;

    // Sets the FPS bit again, so that finding it cleared below can only be due to the file.
    OverlayFlags = kDebugOverlayFPSBit;
    StartGame();
    DebugForm_Update();
    ASSERT_NE(g_pDebugForm, nullptr);
    EXPECT_EQ(Values(), (std::vector<std::string>{"0", "0.3333333333"}));
    EXPECT_EQ(OverlayFlags & kDebugOverlayFPSBit, 0);
    EXPECT_FALSE(g_pDebugForm->fpsChecked);
    globals = DebugForm_Panel(DEBUG_PANEL_GLOBALS);
    EXPECT_TRUE(globals->shown);
    EXPECT_EQ(std::vector<int32_t>(globals->savedRect, globals->savedRect + 4),
              std::vector<int32_t>(rect, rect + 4));
    // A complete saved rectangle is also used to place the window.
    EXPECT_EQ(std::vector<int32_t>(globals->placeRect, globals->placeRect + 4),
              std::vector<int32_t>(rect, rect + 4));
    EXPECT_EQ(DebugForm_Panel(DEBUG_PANEL_FIRST_LOCALS)->instanceId, 100002);
    EXPECT_TRUE(DebugForm_Panel(DEBUG_PANEL_FIRST_LOCALS)->shown);
    EXPECT_FALSE(DebugForm_Panel(DEBUG_PANEL_MESSAGES)->shown);
}

TEST_F(Debugger, HandWrittenSettingsFallBackToTheDefaults)
{
    // NumWatches is just an upper bound. With 3 announced and Watch1 missing, two watches are
    // made; with 2000000000 announced and only Watch0 present, one is made, without going through
    // all the numbers.
    struct Case
    {
        const char* text;
        int32_t watches;
        bool fpsOn;
        bool globalsShown;
    } cases[] = {
        {"", 0, true, false},
        {"[DebugForm]\r\nFPSVisible=FALSE\r\n", 0, true, false}, // only exactly "false" acts
        {"[DebugForm]\r\nNumWatches=3\r\nWatch0=1\r\nWatch2=3\r\n", 2, true, false}, // Watch1 missing
        {"[DebugForm]\r\nNumWatches=abc\r\nWatch0=1\r\n", 0, true, false},           // malformed: 0
        {"[DebugForm]\r\nNumWatches=2000000000\r\nWatch0=1\r\n", 1, true, false},    // no stall
        {"[GlobalsWindow]\r\nVisible=True\r\n", 0, true, false},
        {"[GlobalsWindow]\r\nVisible=true\r\nleft=5\r\ntop=6\r\n", 0, true, true}, // cascaded: no full rect
    };
    for (const Case& c : cases)
    {
        // Written anew for each case and before the start, because the first refresh reads the
        // file and ending the game overwrites it.
        WriteBytes(save + "/Debug.ini", c.text);
        // An earlier case could have cleared the bit, so each one begins with it set.
        OverlayFlags = kDebugOverlayFPSBit;
        Start();
        EXPECT_EQ(DebugForm_WatchCount(), c.watches) << c.text;
        EXPECT_EQ((OverlayFlags & kDebugOverlayFPSBit) != 0, c.fpsOn) << c.text;
        DebugPanel* globals = DebugForm_Panel(DEBUG_PANEL_GLOBALS);
        EXPECT_EQ(globals->shown != 0, c.globalsShown) << c.text;
        if (c.globalsShown)
        {
            // The case gives left and top but no right or bottom, so the rectangle stays
            // incomplete and is ignored. The window is placed 8 to the right of the form's left
            // edge instead of at 5.
            EXPECT_EQ(globals->savedRect[2], 0);
            EXPECT_EQ(globals->placeRect[0], g_pDebugForm->formRect[0] + 8);
        }
        EndGame();
        // Run_Quit follows so that the next round can start the game afresh.
        Run_Quit();
    }
}

TEST_F(Debugger, TheGlobalsWindowListsGameVariablesThenGlobals)
{
    Start();
    DebugPanel* p = DebugForm_Panel(DEBUG_PANEL_GLOBALS);
    DebugForm_Update();
    EXPECT_TRUE(p->lists[0].rows.empty()); // hidden windows are not filled
    DebugForm_Command(DEBUG_CMD_SHOW_GLOBALS);
    DebugForm_Update();
    // The 23 built-in rows take indices 0 to 22, and the script's own globals follow from 23. Both
    // lists use the same index for one variable, so row 14 holds room_speed in one and its value
    // in the other.
    ASSERT_EQ(p->lists[0].Count(), 23);
    EXPECT_EQ(p->lists[0].rows[0], "mouse_x");
    EXPECT_EQ(p->lists[0].rows[22], "error_last");
    EXPECT_EQ(p->lists[0].rows[14], "room_speed");
    EXPECT_EQ(p->lists[1].rows[14], "30");
    // Cleared so that the check below proves the added row asked for a new layout.
    p->layoutNeeded = 0;
    ScriptValue v = Real(0.5);
    g_pGlobalVariables->Set(Code_Variable_Add("speed_limit"), 0, &v);
    DebugForm_Update();
    ASSERT_EQ(p->lists[0].Count(), 24);
    EXPECT_EQ(p->lists[0].rows[23], "speed_limit");
    EXPECT_EQ(p->lists[1].rows[23], "0.50");
    EXPECT_TRUE(p->layoutNeeded);
    // A double-click makes a watch of the row's name; one past the end adds nothing.
    DebugPanel_Select(p, 23);
    DebugPanel_DoubleClick(p);
    // Puts the selection past the last row by hand; the count of one below comes from the first
    // double-click alone.
    p->selectedRow = 99;
    DebugPanel_DoubleClick(p);
    ASSERT_EQ(DebugForm_WatchCount(), 1);
    EXPECT_EQ(DebugForm_WatchAt(0)->expression, "speed_limit");
}

TEST_F(Debugger, TheInstancesWindowOpensLocalsWindows)
{
    Start();
    DebugForm_Command(DEBUG_CMD_SHOW_INSTANCES);
    Instance_SetDestroyed(CurrentRoom->CreateInstance(0, 0, 1), true); // destroyed ones are not listed
    DebugForm_Update();
    DebugPanel* p = DebugForm_Panel(DEBUG_PANEL_INSTANCES);
    std::vector<std::string> ids = Rows(p->lists[0]);
    // The order of the instances in the list is not part of the test, so the ids are sorted before
    // comparing.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"100001", "100002", "100003"}));
    // Looks up the row of 100002, since its place may vary; the other columns are then read at the
    // same index.
    int32_t row = int32_t(std::find(p->lists[0].rows.begin(), p->lists[0].rows.end(), "100002") -
                          p->lists[0].rows.begin());
    EXPECT_EQ(p->lists[1].rows[size_t(row)], "obj_b");
    EXPECT_EQ(p->lists[2].rows[size_t(row)], "<undefined>");
    DebugPanel_Select(p, row);
    EXPECT_EQ(p->lists[2].Selected(), row); // every list follows
    DebugPanel_DoubleClick(p);
    DebugPanel* locals = DebugForm_Panel(DEBUG_PANEL_FIRST_LOCALS);
    EXPECT_TRUE(locals->shown);
    EXPECT_EQ(locals->caption, "Instance Var: obj_b (100002)");
    ASSERT_EQ(locals->lists[0].Count(), 49);
    EXPECT_EQ(locals->lists[0].rows[9], "id");
    EXPECT_EQ(locals->lists[1].rows[9], "100002");
    // A double-click in the locals window watches the variable of that instance.
    DebugPanel_Select(locals, 0);
    DebugPanel_DoubleClick(locals);
    ASSERT_EQ(DebugForm_WatchCount(), 1);
    // The instance id is put in front of the name, so the watch stays with this instance whatever
    // the others hold.
    EXPECT_EQ(DebugForm_WatchAt(0)->expression, "(100002).x");
    DebugForm_Update();
    EXPECT_EQ(Values(), (std::vector<std::string>{"0"}));
    // The instance gone, the window empties and keeps its caption.
    Instance_SetDestroyed(Instance_Find(100002), true);
    DebugForm_Update();
    EXPECT_TRUE(locals->lists[0].rows.empty());
    EXPECT_EQ(locals->caption, "Instance Var: obj_b (100002)");
}

TEST_F(Debugger, ShowLocalsFindsInstancesByIdOrObjectName)
{
    Start();
    // A leading number decides first: spaces and a plus sign are skipped, and text after the
    // digits is ignored, so 100002abc finds 100002. 0obj_b reads as the number 0 and finds
    // nothing, without being tried as a name. An object name gives its first instance, here 100001
    // and not 100003.
    struct Case
    {
        const char* text;
        int32_t id; // 0: none found
    } cases[] = {
        {"100002", 100002}, {"  +100003", 100003}, {"obj_a", 100001}, {"100002abc", 100002},
        {"0", 0},           {"obj_none", 0},       {"", 0},           {"0obj_b", 0},
    };
    for (const Case& c : cases)
    {
        DebugPanel* p = DebugForm_Panel(DEBUG_PANEL_LAST_LOCALS);
        // Cleared for each case, so that an id left over from the one before cannot pass as a
        // match.
        p->instanceId = 0;
        bool found = Debug_ShowLocals(c.text, p);
        EXPECT_EQ(found, c.id != 0) << c.text;
        if (found)
        {
            EXPECT_EQ(p->instanceId, c.id) << c.text;
        }
    }
}

TEST_F(Debugger, LocalsWindowsAreReusedAndCascade)
{
    Start();
    // The four new instances join the three from the room, and the differing ids make each
    // window's content tell them apart.
    for (int i = 0; i < 4; ++i) CurrentRoom->CreateInstance(0, 0, 0)->id = 200000 + i; // ids of their own
    std::vector<int32_t> ids;
    for (CInstance* i = CurrentRoom->active.first; i; i = i->next) ids.push_back(i->id);
    ASSERT_EQ(ids.size(), 7u);
    // A null panel lets the debugger pick the window. Seven instances are requested in turn, more
    // than there are locals windows.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(Debug_ShowLocals(std::to_string(ids[size_t(i)]).c_str(), nullptr));
    // The first five windows keep their instances; only the last one is taken over by later
    // requests.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DebugForm_Panel(DEBUG_PANEL_FIRST_LOCALS + i)->instanceId, ids[size_t(i)]);
    EXPECT_EQ(DebugForm_Panel(DEBUG_PANEL_LAST_LOCALS)->instanceId, ids[6]); // the seventh reuses window 8
    // A hidden window that showed an instance is reused for it.
    DebugPanel* second = DebugForm_Panel(DEBUG_PANEL_FIRST_LOCALS + 1);
    DebugPanel_Hide(second);
    // The first window is hidden as well and would be free to use, yet the second must be chosen
    // because it showed this instance before.
    DebugPanel_Hide(DebugForm_Panel(DEBUG_PANEL_FIRST_LOCALS));
    ASSERT_TRUE(Debug_ShowLocals(std::to_string(ids[1]).c_str(), nullptr));
    EXPECT_TRUE(second->shown);
    EXPECT_FALSE(DebugForm_Panel(DEBUG_PANEL_FIRST_LOCALS)->shown);
    // Windows without saved rectangles cascade 8 right and 32 down from each other.
    DebugForm_Command(DEBUG_CMD_SHOW_GLOBALS);
    DebugForm_Command(DEBUG_CMD_SHOW_MESSAGES);
    const int32_t* a = DebugForm_Panel(DEBUG_PANEL_GLOBALS)->placeRect;
    const int32_t* b = DebugForm_Panel(DEBUG_PANEL_MESSAGES)->placeRect;
    EXPECT_EQ(b[0] - a[0], 8);
    EXPECT_EQ(b[1] - a[1], 32);
}

TEST_F(Debugger, ConsoleMessagesGoToTheMessagesWindowNewestFirst)
{
    Start();
    g_pConsole->Output("first\n");
    g_pConsole->Output("second\n");
    g_pConsole->Output("third\n");
    DebugPanel* p = DebugForm_Panel(DEBUG_PANEL_MESSAGES);
    // Messages from the game's start may already be in the list, so at least three rows are
    // expected and only the newest are compared.
    ASSERT_GE(p->lists[0].Count(), 3);
    EXPECT_EQ(p->lists[0].rows[0], "third\n");
    EXPECT_EQ(p->lists[0].rows[2], "first\n");
    // Nothing selected: every row is copied.
    std::string all = Debug_MessagesText();
    // Each copied row keeps its own line end and gets another one, hence the blank lines.
    EXPECT_EQ(all.rfind("third\n\nsecond\n\nfirst\n\n", 0), 0u);
    // The third argument adds the row to the selection instead of replacing it, so rows 0 and 2
    // are both selected and row 1 is left out of the copy.
    DebugPanel_Select(p, 0, true);
    DebugPanel_Select(p, 2, true);
    EXPECT_EQ(Debug_MessagesText(), "third\n\nfirst\n\n");
    // The wheel towards the user moves the selection down, one row at a time.
    DebugPanel_MoveSelection(p, -120);
    // Starting from the first selected row, 0, one notch leads to 1, and the list must scroll
    // there.
    EXPECT_EQ(p->lists[0].Selected(), 1);
    EXPECT_TRUE(p->bringSelectionIntoView);
    EndGame();
    g_pConsole->Output("after\n"); // no form: nowhere to go, and nothing breaks
    // Without a form the console has to lose its pointer to the message window, or the next output
    // would go to one that no longer exists.
    EXPECT_EQ(g_ConsoleMessageSink, nullptr);
}

TEST_F(Debugger, APanelWheelMovesSingleSelectionWithinItsRows)
{
    Start();
    DebugForm_Command(DEBUG_CMD_SHOW_INSTANCES);
    DebugForm_Update();
    DebugPanel* p = DebugForm_Panel(DEBUG_PANEL_INSTANCES);
    DebugPanel_Select(p, 0);
    DebugPanel_MoveSelection(p, 120); // away from the user: up, stays at 0
    EXPECT_EQ(p->lists[0].Selected(), 0);
    for (int i = 0; i < 5; ++i) DebugPanel_MoveSelection(p, -120);
    // There are three instances, so five notches down stop at index 2.
    EXPECT_EQ(p->lists[0].Selected(), 2);
    EXPECT_EQ(p->lists[1].Selected(), 2);
}
// What the window hands back is carried out on the model at the main loop's turn.
TEST_F(Debugger, ThePumpCarriesOutTheWindowsActions)
{
    Start();
    Post(HOSTDBG_COMMAND, DEBUG_CMD_ADD_WATCH); // asks first: nothing added yet
    DebugForm_Pump();
    EXPECT_EQ(DebugForm_WatchCount(), 0);
    // Carries the text typed into the prompt; it is this event that adds the watch.
    Post(HOSTDBG_PROMPT, DEBUG_CMD_ADD_WATCH, -1, -1, 0, "2+2");
    // A value of 0 unticks the FPS box.
    Post(HOSTDBG_FPS, 0, -1, -1, 0);
    Post(HOSTDBG_COMMAND, DEBUG_CMD_SHOW_MESSAGES);
    DebugForm_Pump();
    EXPECT_EQ(Values(), (std::vector<std::string>{"4"}));
    EXPECT_EQ(OverlayFlags & kDebugOverlayFPSBit, 0);
    EXPECT_TRUE(DebugForm_Panel(DEBUG_PANEL_MESSAGES)->shown);
    Post(HOSTDBG_HIDE, 0, DEBUG_PANEL_MESSAGES);
    // A panel of -1 means the main form, so this selects row 0 of the watches, and the delete key
    // that follows removes it. The queue has to keep its order for that to work.
    Post(HOSTDBG_SELECT, 0, -1, 0);
    Post(HOSTDBG_DELETE_KEY);
    Post(HOSTDBG_COMMAND, DEBUG_CMD_PAUSE);
    DebugForm_Pump();
    EXPECT_FALSE(DebugForm_Panel(DEBUG_PANEL_MESSAGES)->shown);
    EXPECT_EQ(DebugForm_WatchCount(), 0);
    EXPECT_TRUE(Run_Paused);
    int32_t steps = Run_StepCounter;
    Post(HOSTDBG_COMMAND, DEBUG_CMD_STEP);
    DebugForm_Pump();
    // The step is carried out while the pump runs, so the frame has already passed when it
    // returns.
    EXPECT_EQ(Run_StepCounter, steps + 1);
    // The window's close box ends the debugger, which resumes the game; actions behind it are dropped.
    Post(HOSTDBG_CLOSE);
    Post(HOSTDBG_COMMAND, DEBUG_CMD_STOP);
    DebugForm_Pump();
    EXPECT_EQ(g_pDebugForm, nullptr);
    EXPECT_FALSE(Run_Paused);
    // The Stop queued behind the close would have ended the game, so a game still running shows
    // that it was dropped.
    EXPECT_TRUE(Run_Running);
}
} // namespace
