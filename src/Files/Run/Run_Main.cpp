/*
 * Drives the game from one frame to the next. Run_Start starts the game when it is not running yet
 * and prepares the clock; each Run_Tick then waits until the frame is due, counts it, runs it,
 * finishes it and only then acts on RoomChangeRequest. Run_StepOneFrame takes the same path
 * without the wait, while the game is paused. The state is held in globals that Run_InitGlobals
 * sets to their start values and Run_Reset clears along with the rooms and the world.
 */
#include "Files/Run/Run_Main.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Local.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Save.h"
#include "Files/Run/Run_World.h"
#include "Files/Run/Run_Window.h"
#include "Files/Sound/Sound.h"
#include "Files/Support/Support_File.h"
#include "Files/IO/IO_Main.h"
#include "Platform/MemoryManager.h"

GameWindowState g_Window;

namespace
{
RunMessagePump s_MessagePump = nullptr; // the entry's, installed at start-up
} // namespace

void Run_SetMessagePump(RunMessagePump pump)
{
    s_MessagePump = pump;
}

void Run_PumpMessages()
{
    if (s_MessagePump) s_MessagePump();
}

uint8_t Run_Running = 0;
uint8_t Run_Paused = 0;
int32_t RoomChangeRequest = 0;
uint8_t Run_AutomaticDraw = 1;
int64_t Run_FrameReference = 0;
int64_t Run_FrameRateStart = 0;
int32_t Run_FrameCount = 0;
int32_t Run_FrameRate = 0;
int64_t Run_PreviousFrameTime = 0;
int64_t Run_DeltaTime = 0;
int32_t Run_StepCounter = 0;
char* Run_SaveFileName = nullptr;

int32_t Run_Score = 0;
int32_t Run_Lives = -1;
double Run_Health = 100.0;
char* Run_ScoreCaption = nullptr;
char* Run_LivesCaption = nullptr;
char* Run_HealthCaption = nullptr;
uint8_t Run_ShowScore = 1;
uint8_t Run_ShowLives = 0;
uint8_t Run_ShowHealth = 0;
int32_t Run_CursorSprite = -1;
int32_t Run_TransitionKind = 0;
int32_t Run_CurrentView = 0;

void Run_InitGlobals()
{
    Run_InstallPhysicsHooks();
    Run_Score = 0;
    Run_Lives = -1;
    Run_Health = 100.0;
    VL_STRASSIGN(&Run_ScoreCaption, "Score: ");
    VL_STRASSIGN(&Run_LivesCaption, "Lives: ");
    VL_STRASSIGN(&Run_HealthCaption, "Health: ");
    Run_ShowScore = 1;
    Run_ShowLives = 0;
    Run_ShowHealth = 0;
    Run_CursorSprite = -1;
    Run_TransitionKind = 0;
    Run_CurrentView = 0;
    Run_Running = 0;
    Run_Paused = 0;
    Run_StepCounter = 0;
    Run_AutomaticDraw = 1;
}

void Run_FreeGlobals()
{
    for (char** text : {&Run_ScoreCaption, &Run_LivesCaption, &Run_HealthCaption, &Run_SaveFileName})
    {
        VL_FREE(*text);
        *text = nullptr;
    }
}

void Run_Reset()
{
    s_Run.stored.Clear();
    Run_DeleteKept();
    s_Run.kept.Clear();
    CurrentRoom = nullptr;
    CurrentRoomIndex = 0;
    World_Reset();
    Run_InitGlobals();
    // The captions and the save name are made when a game is prepared, not at program start.
    Run_FreeGlobals();
    RoomChangeRequest = 0;
    Run_FrameReference = Run_FrameRateStart = Run_PreviousFrameTime = Run_DeltaTime = 0;
    Run_FrameCount = Run_FrameRate = 0;
    Instance_LastId = Tile_LastId = 0;
    s_Run.dispatchCounter = 0;
    s_Run.frameEventsGeneration = 0;
}

int64_t Run_FrameDelay(int32_t speed, int64_t now, int64_t reference)
{
    // The frame period less the time already used, so at speed 30 with 10000 µs gone it is
    // 33333.33 - 10000, cut to 23333. A frame that is already late waits 0, and a speed below 1
    // counts as 1.
    double delay = 1000000.0 / (speed < 1 ? 1 : speed) - static_cast<double>(now - reference);
    if (delay < 0) delay = 0;
    // Held as a single-precision value on its way, as the schedule has always done; never above a second.
    float held = static_cast<float>(static_cast<int64_t>(delay));
    return held < 1000000.0f ? static_cast<int64_t>(held) : 1000000;
}

namespace
{
// The action for a pending room change, once a frame has run.
void ActOnRequest()
{
    int32_t request = RoomChangeRequest;
    if (request == ROOM_CHANGE_NONE) return;
    if (request == ROOM_CHANGE_GAME_END || request == ROOM_CHANGE_ERROR_STOP)
    {
        Run_Running = 0;
        return;
    }
    if (request == ROOM_CHANGE_RESTART)
    {
        EndGame();
        StartGame();
        return;
    }
    if (request == ROOM_CHANGE_LOAD_GAME)
    {
        Run_LoadRequestedGame();
        return;
    }
    if (request >= 0)
    {
        Room_End(false);
        Room_Start(request, false);
        return;
    }
    // A code of no meaning is dropped rather than left to repeat every tick.
    RoomChangeRequest = ROOM_CHANGE_NONE;
}

void CountFrame()
{
    // A clock that went back pulls the start of the second back too; otherwise the comparison
    // below would fail until the old time came round again.
    if (Run_FrameReference < Run_FrameRateStart) Run_FrameRateStart = Run_FrameReference;
    // Whole seconds are compared, not elapsed time: a start of 1999990 and a reference of 2000010
    // already open a new second. The count is published before the increment below, so the frame
    // that opens a second belongs to the new one.
    if (Run_FrameReference / 1000000 > Run_FrameRateStart / 1000000)
    {
        Run_FrameRate = Run_FrameCount;
        Run_FrameCount = 0;
        Run_FrameRateStart = Run_FrameReference;
    }
    ++Run_FrameCount;
}
} // namespace

void Run_Tick()
{
    MemoryManager::OnFrame();
    int64_t now = Timer_Get();
    // Keeps the elapsed time from going negative, which would lengthen the wait.
    if (now < Run_FrameReference) Run_FrameReference = now;
    if (CurrentRoom && CurrentRoom->speed <= 0) CurrentRoom->speed = 1;
    int64_t delay = Run_FrameDelay(CurrentRoom ? CurrentRoom->speed : 30, now, Run_FrameReference);
    Timer_Delay(delay);
    // Counted from now, not from the old reference: a frame in time keeps the exact period, while
    // one that is late sets the reference to now, so lost time is not made up by a burst of short
    // frames.
    Run_FrameReference = now + delay;
    CountFrame();
    Sound_Tick();
    if (Run_Paused) return; // the debugger window refreshes itself
    if (GR_ResetRequest)
    {
        GR_D3D_Reset(); // a reset device is back at its defaults, so the drawing state is replayed too
        GR_ResetRequest = 0;
    }
    GR_D3D_Start_Frame();
    Run_Frame();
    IO_DrawVirtualKeys();
    // A pending room index, 0 included, passes false here; the negative request codes do not hold
    // the frame back.
    GR_D3D_Finish_Frame(RoomChangeRequest < 0 && Run_AutomaticDraw);
    // Last, so that a room is not ended or replaced while its own frame is still running.
    ActOnRequest();
}

void Run_Start()
{
    if (Run_Running == 0)
    {
        Run_Running = 1;
        StartGame();
    }
    // Set once more so that the flag is 1 from here on, whatever StartGame did to it.
    Run_Running = 1;
    Run_Paused = 0;
    Run_EnterMainLoop();
}

void Run_EnterMainLoop()
{
    Timer_Start();
    // Time spent starting up or paused must not count as lateness, so the schedule and the rate
    // count both begin again at the present moment.
    Run_FrameReference = Timer_Get();
    Run_FrameRateStart = Run_FrameReference;
    Run_FrameRate = 0;
    Run_FrameCount = 0;
    Run_PumpMessages();
    g_pConsole->Output("**********************************.\n");
    g_pConsole->Output("Entering main loop.\n");
    g_pConsole->Output("**********************************.\n");
    g_pConsole->Output("Current Memory Stats\n");
    MemoryManager::OnMainLoop();
    Run_PreviousFrameTime = Timer_Get();
}

void Run_Pause()
{
    // Takes effect at the check in the next Run_Tick; a frame under way is completed.
    Run_Paused = 1;
}

void Run_StepOneFrame()
{
    if (!Run_Running || !Run_Paused) return;
    Run_PumpMessages();
    Run_Frame();
    if (RoomChangeRequest == ROOM_CHANGE_NONE && Run_AutomaticDraw)
    {
        GR_D3D_Finish_Frame(true);
        GR_D3D_Start_Frame();
    }
    ActOnRequest();
    Run_PumpMessages();
}

void Run_Quit()
{
    Run_Running = 0;
    Run_Paused = 0;
}

// Between frames: the input of the frame that asked is dropped, then the saved game is read.
void Run_LoadRequestedGame()
{
    // Cleared before the load, so the load is not repeated each tick and a request made while
    // loading is not overwritten.
    RoomChangeRequest = ROOM_CHANGE_NONE;
    IO_Clear();
    Game_Load(Run_SaveFileName);
}
