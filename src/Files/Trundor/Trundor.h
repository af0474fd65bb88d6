// The program's entry and exit: the command line, where the game file comes
// from, the option flags, module start-up and shutdown in their fixed order,
// reading the game file, the window and graphics start-up, the splash frames,
// loading and preparing the game, and the load form.
#pragma once

#include <cstdint>

class IniFile;

// Option flags.
extern uint8_t DebugMode;        // debug mode; 0
extern uint8_t TraceMode;        // interpreter trace; 0 (not cleared by the option reset)
extern uint8_t ExternalCallsOff; // DLL calls return at once; 0
extern uint8_t Code_UseVM; // 1: bytecode machine, 0: tree interpreter; 1 (defined with the code objects)
// NoAudio is declared with the sound (Files/Sound/Sound.h), InAWindow with the options.
extern uint8_t InputRecording; // "-record"; 0
extern uint8_t InputPlayback;  // "-playback"; 0
extern char* RecordFileName;   // file of "-record"/"-playback" (memory manager); null
extern char* GameFileName;     // the game file (memory manager); null
extern int32_t SplashMode;     // 1 to 3; 3

constexpr int kCommandLineSize = 8192; // bytes kept of the command line, terminator included
constexpr int kTokenSize = 4096;       // bytes of one command-line token, terminator included

// The whole program: what the entry point runs. programPath is the program's
// own file, commandLine the command line as one text (the program's path first).
int Vantaloom_Main(const char* programPath, const char* commandLine);

void ParseCommandLine(const char* text);
// Copies the next token after position into the token buffer; returns the position after it.
int32_t NextCommandLineToken(int32_t position, const char* text);
const char* CommandLine_Token(); // the token buffer
bool InitSubsystems();
void ShutdownSubsystems();
void Game_StartUp();
bool TrundorLoadGame(); // false when the game file cannot be read
void ReadOptionsIni(IniFile* ini);
bool InitDisplayAndTextures();
bool PrepareAndRun();
bool LoadGameData();
bool PrepareGame();
void InitKSLFunctions();
void GameEndCleanup();
char* OpenGameFileDialog(); // a new managed string, or null
void SplashFrame();
bool Splash_ShowVideo(const char* file, bool loop);
bool Splash_ShowImage(const char* file, bool flag);
bool Splash_ShowText(const char* text, bool flag);
void InitWindowsLibraries();
void ShutdownWindowsLibraries();

// Folders, cached on first use. Each ends with a separator. (The program's own
// file and folder are in Files/Support/Support_File.h, the working directory
// in Files/Variable/Variable_BuiltIn.h.)
const char* GetGameDirectory();     // folder of the game file
const char* GetUserDataDirectory(); // per-user save folder, made on first use; null when unknown
// Forgets the cached folders, the option state and the side file: the entry's
// own state (Game_Reset resets the game file and everything else).
void Trundor_Reset();
// The whole program back to its start: every module's Reset, the entry's last.
// Loading a game afterwards behaves as in a fresh process.
void Game_Reset();

// The options document ("options.ini"), kept for the whole run; null without one.
IniFile* Trundor_OptionsIni();

// The load form: the percentage last drawn and the loading image.
class CLoadingBar
{
public:
    int32_t percent = 0; // last percentage drawn; 0

    void Draw(int32_t percent, const char* text);
    void Finish();
};
extern CLoadingBar* g_LoadForm; // null until start-up makes it
