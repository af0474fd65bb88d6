// The main loop: the run state, the frame clock and rate count, one tick
// (wait, audio, frame, present, then the pending room change), the frame's
// event phases in their fixed order, and the start, pause, single-step and
// stop operations of the start-up and the debugger.
//
// Every wait goes through the clock of the file services (Timer_Get,
// Timer_Delay), so a test that replaces its source runs frames at full speed.
#pragma once

#include <cstdint>

// ---- Run state ----
extern uint8_t Run_Running; // the main loop runs while it is 1; 0
extern uint8_t Run_Paused;  // the debugger paused the game: ticks run no frame; 0
// The pending room change: ROOM_CHANGE_NONE, a room index, or one of the
// requests below. 0 at program start.
extern int32_t RoomChangeRequest;
constexpr int32_t ROOM_CHANGE_NONE = -1;         // nothing pending
constexpr int32_t ROOM_CHANGE_GAME_END = -100;   // end the game
constexpr int32_t ROOM_CHANGE_RESTART = -200;    // start again from the first room
constexpr int32_t ROOM_CHANGE_LOAD_GAME = -300;  // load the saved game named by Run_SaveFileName
constexpr int32_t ROOM_CHANGE_ERROR_STOP = -400; // stop after a fatal run-time error
extern uint8_t Run_AutomaticDraw;                // rooms are drawn and frames presented; 1
extern int64_t Run_FrameReference;               // µs on the game clock: when the current frame was due
extern int64_t Run_FrameRateStart;               // µs: start of the second being counted
extern int32_t Run_FrameCount;                   // frames counted in the current second; 0
extern int32_t Run_FrameRate;                    // frames in the last full second ("fps"); 0
extern int64_t Run_PreviousFrameTime;            // µs: the clock at the previous frame's start
extern int64_t Run_DeltaTime;                    // µs since the previous frame ("delta_time")
extern int32_t Run_StepCounter;                  // frames run since the game started; 0
extern char* Run_SaveFileName; // the saved game a pending ROOM_CHANGE_LOAD_GAME loads (managed); null

// ---- Run-time globals (built-in variables read and write them) ----
extern int32_t Run_Score;          // 0
extern int32_t Run_Lives;          // -1
extern double Run_Health;          // 100
extern char* Run_ScoreCaption;     // "Score: " (managed)
extern char* Run_LivesCaption;     // "Lives: " (managed)
extern char* Run_HealthCaption;    // "Health: " (managed)
extern uint8_t Run_ShowScore;      // 1
extern uint8_t Run_ShowLives;      // 0
extern uint8_t Run_ShowHealth;     // 0
extern int32_t Run_CursorSprite;   // -1
extern int32_t Run_TransitionKind; // 0
extern int32_t Run_CurrentView;    // 0

void Run_InitGlobals();
// Gives the physics world what it needs of instances, objects and events.
void Run_InstallPhysicsHooks();
void Run_FreeGlobals();
// Program start for the whole module: the stored rooms and kept instances are
// deleted, the minimal room forgotten, every run global back to its start value.
void Run_Reset();

// ---- The loop ----
void Run_Tick();
void Run_Frame();
// Starts the game when it does not run yet, else resumes after a pause.
void Run_Start();
void Run_EnterMainLoop();
void Run_Pause();
void Run_StepOneFrame();
void Run_Quit();
void Run_LoadRequestedGame();
// The delay before a frame of a room at speed, started at now, due after reference (µs).
int64_t Run_FrameDelay(int32_t speed, int64_t now, int64_t reference);

// ---- Phases ----
void Run_StepEvents(int32_t kind);
void Run_AlarmEvents();
void Run_KeyEvents();
void Joystick_Events();
void Run_MouseEvents();
bool Run_Motion(); // true when a physics world stepped
void Run_OtherEvents();
// The finished asynchronous requests of the frames before: each one's map goes
// to the asynchronous event (async_load) of its subtype, then is deleted. A
// request that an event starts waits for the next frame. (Part of Run_OtherEvents.)
void Run_AsyncEvents();
void Run_CollisionEvents();
