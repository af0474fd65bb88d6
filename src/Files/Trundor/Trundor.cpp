/*
 * Starts, runs and ends the program around one game file. Vantaloom_Main settles the file name and
 * the mode flags, brings up the subsystems, and lets Game_StartUp read the header, open the window
 * and hand over to PrepareAndRun, which loads and compiles the rest. It then ticks the game until
 * Run_Running leaves 1 or a quit arrives, and tears everything down. The steps share the globals
 * below and s_Trundor, and their order matters: the header gives the window its size, and the
 * graphics device must exist before textures are made.
 */
#include "Files/Trundor/Trundor.h"

#include "Files/Base/Base.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Base/Base_Random.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/IO/IO_Main.h"
#include "Files/Option/Option.h"
#include "Files/Particle/Particle.h"
#include "Files/Physics/Physics.h"
#include "Files/Sound/Sound.h"
#include "Files/Support/Support_CRC32.h"
#include "Files/Support/Support_File.h"
#include "Files/Support/Support_IniFile.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Trundor/Trundor_Local.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Files/Trundor/Trundor_Window.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Background/Background_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/DPlay/DPlay.h"
#include "Files/DataFile/DataFile.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Run/Run_Dialog.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Motion.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Score.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Dll/HostDll.h"
#include "Host/Http/HostHttp.h"
#include "Host/Image/HostImage.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// Pictures and inflated zlib blocks share one bound for what a file may make them allocate.
static_assert(kHostImageMaxBlock == MemoryManager::kMaxDecodedBlock);

// The mode flags are set by ParseCommandLine first; options.ini, read later, may still change
// DebugMode and TraceMode.
uint8_t DebugMode = 0;
uint8_t TraceMode = 0;
uint8_t ExternalCallsOff = 0;
uint8_t InputRecording = 0;
uint8_t InputPlayback = 0;
char* RecordFileName = nullptr;
// An owned managed string, null until a name is known. TrundorLoadGame replaces it with the
// absolute path.
char* GameFileName = nullptr;
// SplashFrame draws for mode 1 alone, so with this default it only counts its calls.
int32_t SplashMode = 3;
// Owned here: Game_StartUp makes it, PrepareGame draws with it and ShutdownSubsystems deletes it.
CLoadingBar* g_LoadForm = nullptr;

namespace
{
// The entry's own state; Trundor_Reset returns it to program start.
struct TrundorState
{
    char commandLine[kCommandLineSize] = {}; // the command line as given, cut to the buffer; ""
    char token[kTokenSize] = {};             // the token last read from it; ""
    IniFile* options = nullptr;              // "options.ini", kept for the run (owned); null
    uint8_t* debugFile = nullptr;            // the debug side file, kept for the run (managed); null
    bool scoreForm = false;                  // the score form was made; false
    bool errorForm = false;                  // the error form was made; false
    int32_t splashCalls = 0;                 // splash frames drawn; 0
};
TrundorState s_Trundor;

bool IsSeparator(char c)
{
    // Without the cast, bytes of 128 and up would be negative where char is signed, and UTF-8
    // letters in a path would split the token.
    return static_cast<unsigned char>(c) <= 32;
}

// Reads the token after position; false when only separators remain.
bool ReadToken(int32_t* position, const char* text)
{
    int32_t p = *position;
    while (text[p] && IsSeparator(text[p])) ++p;
    // Cleared before the end test, so a failed read leaves an empty token and not the one before.
    s_Trundor.token[0] = 0;
    if (!text[p])
    {
        *position = p;
        return false;
    }
    int32_t n = 0;
    bool quoted = false;
    for (; text[p]; ++p)
    {
        char c = text[p];
        if (c == '"')
        {
            // Quotes may open and close anywhere in a token and are dropped from it: "My
            // Games"/a.win is read as My Games/a.win. A quote left open runs to the end of the
            // text.
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c)) break;
        if (n < kTokenSize - 1) s_Trundor.token[n++] = c; // a longer token is cut to the buffer
    }
    s_Trundor.token[n] = 0;
    *position = p;
    // True even for an empty token, which a bare pair of quotes gives. The position now stands on
    // the separator that ended the token, and the next call skips it.
    return true;
}

void SetDebugMode(bool on)
{
    DebugMode = on ? 1 : 0;
    // Switching off clears the flag alone; OverlayFlags and the assert hook stay as they are.
    if (!on) return;
    OverlayFlags = 2;
    InstallPhysicsAssertHook();
}

void ShowMessageBox(const char* text)
{
    Graphics::LeaveFullscreen();
    // A negative answer means the box gave no result, so the text goes to the console instead of
    // being lost.
    if (HostWindow_MessageBox(GR_Window_GetCaption(), text, HOSTMB_OK, HOSTMB_ICON_NONE) < 0)
        g_pConsole->Output("%s\n", text);
}

// The part of a path after its last separator ('/', else '\').
const char* FileNamePart(const char* path)
{
    const char* s = std::strrchr(path, '/');
    // The backslash is tried only when the path has no '/', so a/b\c.win gives b\c.win.
    if (!s) s = std::strrchr(path, '\\');
    return s ? s + 1 : path;
}

// Returns a new managed string that the caller frees. Folders such as "a/./b/../c" are folded to
// "a/c" as text, without asking the disk.
char* AbsoluteName(const char* name)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(name, ec);
    // The error_code overload does not throw for a file-system error; the name is then kept as it
    // was given.
    if (ec) return VL_STRDUP(name);
    return VL_STRDUP(p.lexically_normal().string().c_str());
}

// A folder opens for reading here but holds no game: it counts as no file.
bool OpensForReading(const char* path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Looks for the side file named like the game file but with its own extension: dir/game.win leads
// to dir/game.qxdebug. Having no extension or no side file counts as success, so false means only
// that ProcessDebugChunks refused the contents.
bool ReadDebugSideFile()
{
    const char* file = FileNamePart(GameFileName);
    // Searched in the file name alone, so a dot in a folder name is not taken for the extension.
    const char* dot = std::strrchr(file, '.');
    if (!dot) return true;
    // The dot points into GameFileName itself, which makes the difference the length of the path
    // before the extension.
    std::string path(GameFileName, static_cast<size_t>(dot - GameFileName));
    path += ".qxdebug";
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadWholeFile(path.c_str(), &size);
    if (!data) return true;
    VL_FREE(s_Trundor.debugFile);
    // Kept before the chunks are processed, so the block has an owner even when they turn out to
    // be damaged.
    s_Trundor.debugFile = data;
    return ProcessDebugChunks(ByteReader(data, static_cast<uint32_t>(size)));
}
} // namespace

bool Trundor_AskYesNo(const char* text)
{
    int answer = HostWindow_MessageBox("", text, HOSTMB_YESNO, HOSTMB_ICON_INFORMATION);
    // Without an answer the question is logged and counts as no, so callers need only handle yes
    // and no.
    if (answer < 0)
    {
        g_pConsole->Output("%s\n", text);
        return false;
    }
    return answer == 1;
}

IniFile* Trundor_OptionsIni()
{
    return s_Trundor.options;
}
const char* CommandLine_Token()
{
    return s_Trundor.token;
}

// Gives the position after the token; the text itself is fetched with CommandLine_Token and lasts
// until the next read. At the end of the text the token is empty.
int32_t NextCommandLineToken(int32_t position, const char* text)
{
    ReadToken(&position, text);
    return position;
}

void ParseCommandLine(const char* text)
{
    DebugMode = 0;
    ExternalCallsOff = 0;
    External_SetCallsOff(false);
    InputRecording = 0;
    InputPlayback = 0;
    NoAudio = 0;
    InAWindow = 0;
    OverlayFlags = 0;
    Code_UseVM = 1;
    // The defaults above are set before this test, so a null text is the way to ask for them
    // alone.
    if (!text) return;
    int32_t pos = 0;
    ReadToken(&pos, text); // the program's own path
    while (ReadToken(&pos, text))
    {
        // This points at the shared token buffer, which the next ReadToken overwrites. A token
        // that matches no switch is passed over.
        const char* t = s_Trundor.token;
        if (std::strcmp(t, "-debug") == 0)
            SetDebugMode(true);
        else if (std::strcmp(t, "-trace") == 0)
            TraceMode = 1;
        else if (std::strcmp(t, "-ext") == 0)
        {
            ExternalCallsOff = 1;
            External_SetCallsOff(true); // no library is loaded at all
        }
        else if (std::strcmp(t, "-oldexec") == 0)
            Code_UseVM = 0;
        else if (std::strcmp(t, "-noaudio") == 0)
            NoAudio = 1;
        else if (std::strcmp(t, "-inawindow") == 0)
            InAWindow = 1;
        else if (std::strcmp(t, "-game") == 0)
        {
            // The read comes first in the condition so that the name is consumed even when it is
            // not used. The first name wins: "-game a.win -game b.win" keeps a.win.
            if (ReadToken(&pos, text) && !(GameFileName && *GameFileName))
                VL_STRASSIGN(&GameFileName, s_Trundor.token);
        }
        else if (std::strcmp(t, "-record") == 0 || std::strcmp(t, "-playback") == 0)
        {
            // The letter after the dash tells -record from -playback. It must be taken before
            // ReadToken puts the file name into the buffer t points to.
            bool record = t[1] == 'r';
            if (ReadToken(&pos, text))
            {
                (record ? InputRecording : InputPlayback) = 1;
                // Both switches share this one name, so the later of them decides the file.
                VL_STRASSIGN(&RecordFileName, s_Trundor.token);
            }
        }
        else if (std::strcmp(t, "-bp") == 0)
        {
            if (ReadToken(&pos, text))
            {
                char* at = std::strchr(s_Trundor.token, '@');
                int32_t line = 0;
                if (at)
                {
                    *at = 0;
                    line = static_cast<int32_t>(std::strtol(at + 1, nullptr, 10));
                }
                VM_AddBreakpoint(s_Trundor.token, line);
            }
        }
    }
}

// Brings up the host window layer and then points the hooks of lower modules at functions of this
// program, so that they can show messages, find folders and pump the queue.
void InitWindowsLibraries()
{
    HostWindow_Init();
    g_ShowMessageHook = ShowMessageBox;
    LoadSave_SetGameDirectoryHook(GetGameDirectory);
    LoadSave_SetUserDataDirectoryHook(GetUserDataDirectory);
    LoadSave_SetWorkingDirectoryHook(Variable_GetWorkingDirectory);
    Timer_SetPumpHook(PumpMessages);
}

void ShutdownWindowsLibraries()
{
    // The hooks are cleared before the host layer quits, since ShowMessageBox calls into it.
    Timer_SetPumpHook(nullptr);
    g_ShowMessageHook = nullptr;
    HostWindow_Quit();
}

// What the overlay asks of the running game: the mouse of device 0, the room,
// the debugger's pause and the game's name and version.
static OverlayHooks MakeOverlayHooks()
{
    OverlayHooks h;
    h.leftReleased = [] { return IO_ButtonReleased(1, 0); };
    h.roomSize = [](int32_t* width, int32_t* height)
    {
        // With no current room the caller's width and height are left untouched.
        if (CRoom* room = Run_CurrentRoom())
        {
            *width = room->width;
            *height = room->height;
        }
    };
    h.paused = [] { return Run_Paused != 0; };
    h.gameInfo = [](const char** name, int32_t* major, int32_t* minor)
    {
        // The name and version are given only once a header is present; until then the outputs
        // keep their values.
        if (!g_GameHeader.present) return false;
        *name = General_GetGameName();
        *major = g_GameOptions.versionMajor;
        *minor = g_GameOptions.versionMinor;
        return true;
    };
    return h;
}

// What particles ask of the running game: sprites to draw and the room's size and speed.
static ParticleHooks MakeParticleHooks()
{
    ParticleHooks h;
    h.spriteExists = Sprite_Exists;
    h.spriteFrames = [](int32_t sprite)
    {
        // The sprite is looked up again on each call and never kept, so one deleted in the
        // meantime has 0 frames and draws nothing.
        CSprite* s = Sprite_Data(sprite);
        return s ? s->frameCount : 0;
    };
    h.spriteDraw = [](int32_t sprite, int32_t frame, float x, float y, float xScale, float yScale,
                      float angle, uint32_t colour, float alpha)
    {
        if (CSprite* s = Sprite_Data(sprite)) s->DrawExt(frame, x, y, xScale, yScale, angle, colour, alpha);
    };
    h.room = [](int32_t* width, int32_t* height, int32_t* speed)
    {
        CRoom* room = Run_CurrentRoom();
        // False tells the caller that none of the three outputs was written.
        if (!room) return false;
        *width = room->width;
        *height = room->height;
        *speed = room->speed;
        return true;
    };
    h.fps = [] { return Run_FrameRate; };
    return h;
}

// Runs before the game file is read or the game window exists, so it only connects hooks and sets
// modules to their starting state. It has no failing path.
bool InitSubsystems()
{
    Overlay_SetHooks(MakeOverlayHooks());
    Particle_SetHooks(MakeParticleHooks());
    GR_Transition_SetFindHook(Script_Find); // script-defined transitions by name
    Sprite_InstallFontHooks();              // sprite fonts draw their glyphs as frames
    Run_SetMessagePump(PumpMessages);       // the run loop empties the queue through the window
    DebugForm_SetModeFlag(&DebugMode);      // the debugger exists only in debug mode
    Code_Function_SetExtensionLookup(Extension_FindByName, Extension_ArgCount);
    uint32_t size = 0;
    // The built-in pictures are registered here, ahead of SplashFrame, which makes its texture
    // from one of them.
    const uint8_t* images = BuiltinImages_Table(&size);
    BuiltinImages_Set(images, size);
    InitWindowsLibraries();
    CRC32_InitTable();
    FileM_Init();
    GR_Draw_Init();
    Code_Constant_Init();
    GR_Views_Init();
    GR_3D_Reset();
    Particle_Reset();
    Run_InitGlobals();
    Variable_Init();
    Path_Init();
    Highscore_Init();
    // Works only after InitWindowsLibraries has brought up the host layer.
    PumpMessages();
    return true;
}

// Takes the program down after the game loop. Rooms and instances go before the objects, textures
// and fonts before GR_D3D_Finalise, and the host window layer last. Keep that order when adding a
// module: whatever holds something of another module goes before it.
void ShutdownSubsystems()
{
    Kibo_Shutdown();
    Highscore_SaveFile();
    Code_Constant_Free();
    Code_Function_Free();
    Code_Argument_Free();
    Code_Parser_Free();
    Code_Variable_FreeNames();
    Motion_GridFreeAll();
    Room_Free();
    Instance_DeleteAll();
    Run_FreeKeptInstances();
    Object_FreeEventLists();
    Object_Free();
    Particle_Shutdown();
    Sprite_Shutdown();
    FileM_Shutdown();
    Graphics::ReleaseScreen();
    Background_Shutdown();
    GR_Texture_Finalise();
    Script_Shutdown();
    Variable_Free();
    Font_Finalise();
    GR_Text_Finalise();
    Library_FreeInitCode();
    FileBin_CloseAll();
    Sound_FreeAll();
    D3DModel_Reset(); // the recordings' vertex buffers go before the device
    GR_D3D_Finalise();
    delete g_LoadForm; // also when the window has been closed, so nothing is left behind
    g_LoadForm = nullptr;
    ShutdownWindowsLibraries();
}

// Settles the file name, then the working folder, the options and the debug side file, and last
// reads the whole game file. The options and the side file may be missing or damaged; false means
// that the game file itself could not be read.
bool TrundorLoadGame()
{
    if (GameFileName && *GameFileName)
    {
        // The player named this file; it is taken as given, made absolute.
        char* full = AbsoluteName(GameFileName);
        // AbsoluteName still reads the old name, so it is freed only once the new one exists.
        VL_FREE(GameFileName);
        GameFileName = full;
    }
    else
    {
        char* chosen = OpenGameFileDialog();
        // Without a choice there is no game to run, and the process ends with code 1. Past this
        // branch GameFileName is set.
        if (!chosen) Process_Exit(1);
        VL_FREE(GameFileName);
        GameFileName = AbsoluteName(chosen);
        VL_FREE(chosen);
    }
    std::string folder = GetGameDirectory();
    // Drops the last character, the separator that ends the folder, so that "/options.ini" can be
    // added below. The folder must not be empty, as pop_back needs a character to remove.
    folder.pop_back();
    Variable_SetWorkingDirectory(folder.c_str());
    g_pConsole->Output("TrundorLoadGame() - %s\n", GameFileName);
    Variable_SetWorkingDirectory(folder.c_str());

    // This full path serves the log lines; the file itself is looked up and opened by its bare
    // name.
    std::string options = folder + "/options.ini";
    g_pConsole->Output("Checking if INIFile %s Exists\n", options.c_str());
    if (LoadSave_BundleFileExists("options.ini"))
    {
        delete s_Trundor.options;
        s_Trundor.options = new IniFile("options.ini");
        IO_Init_VirtualButtons(s_Trundor.options);
        ReadOptionsIni(s_Trundor.options);
    }
    else
        g_pConsole->Output("!!!!No INI File %s\n", options.c_str());

    if (!ReadDebugSideFile()) g_pConsole->Output("The debug side file is damaged: it is not used\n");

    g_pConsole->Output("Reading File %s\n", GameFileName);
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadWholeFile(GameFileName, &size);
    if (!data)
    {
        g_pConsole->Output("Unable to read the game file %s\n", GameFileName);
        return false;
    }
    // The block is handed over and not freed here; Game_Reset ends its life with GameFile_Free.
    GameFile_Set(data, static_cast<uint32_t>(size));
    g_pConsole->Output("Loaded File %s\n", GameFileName);
    Overlay_MemoryFigure = size + 128;
    const ByteReader& file = GameFile_Reader();
    // Null when the file has fewer than 4 bytes. The tag, in either byte order, decides only
    // whether the line is logged; judging the contents is left to the chunk readers.
    const uint8_t* magic = file.At(0, 4);
    if (magic && (std::memcmp(magic, "FORM", 4) == 0 || std::memcmp(magic, "MROF", 4) == 0))
        g_pConsole->Output("IFF wad found\n");
    return true;
}

// Applies only keys that are present, so a missing key keeps what the command line chose. A
// present one wins, because this runs after ParseCommandLine: Debug=0 clears the DebugMode that
// -debug set.
void ReadOptionsIni(IniFile* ini)
{
    if (!ini) return;
    // Both keys are required, since the two orientations are set in one call and one alone would
    // leave the other to a guess.
    if (ini->FindKey("DEFAULT", "OrientLandscape") && ini->FindKey("DEFAULT", "OrientPortrait"))
        Kibo_SetAllowedOrientations(ini->ReadInt("DEFAULT", "OrientLandscape", 0) != 0,
                                    ini->ReadInt("DEFAULT", "OrientPortrait", 0) != 0);
    if (ini->FindKey("DEFAULT", "Debug")) SetDebugMode(ini->ReadInt("DEFAULT", "Debug", 0) != 0);
    if (ini->FindKey("DEFAULT", "Trace")) TraceMode = ini->ReadInt("DEFAULT", "Trace", 0) != 0;
}

bool InitDisplayAndTextures()
{
    int32_t depth = Display_GetColourDepth();
    // Any other depth needs the player's consent to switch; a no, or no answer at all, makes
    // Game_StartUp stop here.
    if (depth != 16 && depth != 32)
    {
        if (!Trundor_AskYesNo(
                "This application requires 16-bit or 32-bit color mode.\n Should I switch to a valid "
                "color mode?"))
            return false;
        Display_SetMode(-1, -1, -1, 16);
    }
    g_pConsole->Output("GR_D3D_Init()\n");
    // The device has to exist before the three texture steps below, which is why a failure returns
    // at once.
    if (!GR_D3D_Init(HostWindow_NativeHandle(), g_GameHeader.windowWidth, g_GameHeader.windowHeight,
                     g_GameHeader.windowFlags))
        return false;
    g_pConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    g_pConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    g_pConsole->Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

void SplashFrame()
{
    // Counted even when nothing is drawn, so call is 0 exactly once after program start or
    // Trundor_Reset.
    int32_t call = s_Trundor.splashCalls++;
    if (SplashMode != 1) return;
    static TNativeTexture* s_Splash = nullptr;
    // Tied to the count and not to a static initialiser, which would run once in the whole
    // process: after Trundor_Reset the next game makes its texture anew.
    if (call == 0) s_Splash = BuiltinImages_CreateTexture(16);
    // An orthographic projection of the window, y down, near 1, far 32,000.
    float w = static_cast<float>(GR_Window_GetWidth()), h = static_cast<float>(GR_Window_GetHeight());
    float proj[16] = {};
    // A window without width or height leaves the matrix all zero instead of dividing by zero.
    if (w > 0 && h > 0)
    {
        // For a 640 x 480 window, x = 0 gives -1 and x = 640 gives 640 * 2 / 640 - 1 = 1, while y
        // = 0 gives 1 and y = 480 gives -1. Depth 1 maps to 0 and depth 32,000 to 1.
        proj[0] = 2.0f / w;
        proj[5] = -2.0f / h;
        proj[10] = 1.0f / (32000.0f - 1.0f);
        proj[12] = -1.0f;
        proj[13] = 1.0f;
        proj[14] = -1.0f / (32000.0f - 1.0f);
        proj[15] = 1.0f;
    }
    Graphics::SetMatrix(1, proj);
    Graphics::SetTexture(0, s_Splash);
    struct Vertex
    {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    // Corners run top left, top right, bottom left, bottom right, each with its texture
    // coordinate. All lie at z = 1, the near plane of the projection.
    const Vertex quad[4] = {{0, 0, 1, 0xFFFFFFFFu, 0, 0},
                            {w, 0, 1, 0xFFFFFFFFu, 1, 0},
                            {0, h, 1, 0xFFFFFFFFu, 0, 1},
                            {w, h, 1, 0xFFFFFFFFu, 1, 1}};
    Batch_Draw(5, 4, quad, static_cast<int32_t>(sizeof(Vertex)));
    // The first frame appears without delay; in mode 1 the other four of Game_StartUp's five calls
    // wait.
    if (call > 0) Timer_Sleep(500000);
}

bool Splash_ShowVideo(const char*, bool)
{
    return true;
}
bool Splash_ShowImage(const char*, bool)
{
    return true;
}
bool Splash_ShowText(const char*, bool)
{
    return true;
}

// The caller owns the returned name and frees it, as TrundorLoadGame does; null means that no file
// was chosen.
char* OpenGameFileDialog()
{
    return HostWindow_OpenFileDialog("");
}

// Must be called with a frame open: it finishes that frame, which shows the picture, and opens the
// next one for the following call. The percentage is only stored, and the text is not used.
void CLoadingBar::Draw(int32_t pct, const char*)
{
    percent = pct;
    TPAGEntry e;
    // Without a loading image, or with an entry that cannot be read, nothing is drawn, but the
    // frame still turns over and messages are still pumped.
    if (g_GameOptions.loadingImage && TPAG_Get(g_GameOptions.loadingImage, &e))
    {
        // The frame before ended with the copy to the back buffer, whose matrices are half a pixel off
        // the screen texture's grid: the image is placed in window pixels again.
        GR_D3D_Set_View_Area(0, 0, GR_Window_GetWidth(), GR_Window_GetHeight(), 0);
        // Centres the image: 200 pixels in a window of 640 start at (640 - 200) / 2 = 220. An
        // image larger than the window gets a negative start and is cut evenly on both sides.
        GR_TPAG_Draw(g_GameOptions.loadingImage, (GR_Window_GetWidth() - e.width) / 2,
                     (GR_Window_GetHeight() - e.height) / 2);
    }
    GR_D3D_Finish_Frame(true);
    GR_D3D_Start_Frame();
    // Pumped at each step so that the window goes on answering during a long load.
    PumpMessages();
}

void CLoadingBar::Finish()
{
    IO_Clear();
    HostWindow_Activate();
    HostWindow_Show();
}

void InitKSLFunctions()
{
    // Counterpart of the Highscore_SaveFile call in ShutdownSubsystems.
    Highscore_LoadFile();
    Function_Game_Init();
    Function_Save_Init();
    Function_Math_Init();
    Function_Graphics_Init();
    Function_Graphics_II_Init();
    Function_Action_Init();
    Function_Action_II_Init();
    Function_File_Init();
    Function_Resource_Init();
    Function_Interaction_Init();
    Function_D3D_Init();
    Function_Particle_Init();
    Function_Misc_Init();
    Function_Data_Structures_Init();
    Function_Sound_Init();
    Function_DPlay_Init();
    Function_Physics_Init();
    Kibo_Functions_Init();
}

bool LoadGameData()
{
    g_pConsole->Output("LoadGameData()\n");
    // Flushed before the chunks are processed, so the log shows how far loading came if that never
    // returns.
    Console_Flush();
    return ProcessChunks(GameFile_Reader());
}

// Runs the preparation steps in table order and stops at the first that fails, after showing its
// message. Needs g_LoadForm and an open frame, both of which Game_StartUp provides.
bool PrepareGame()
{
    struct Step
    {
        const char* console;
        int32_t percent;
        const char* text;
        bool (*work)();
        const char* failure;
    };
    // A new step is a new row: place it after the steps whose results it uses, with a percentage
    // between those of its neighbours.
    static const Step kSteps[] = {
        {"DataFile_Prepare() \n", 50, "Extracting included files", DataFile_Prepare,
         "Failed to extract the included files."},
        {"Extension_Prepare() \n", 54, "Preparing extension packages", Extension_Prepare,
         "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", 56, "Preparing constants", Code_Constant_Prepare,
         "Failed to define the constants."},
        {"Script_Prepare() \n", 58, "Compiling scripts", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", 70, "Compiling time line actions", TimeLine_Prepare,
         "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", 72, "Compiling object actions", Object_Prepare,
         "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", 76, "Compiling object actions", Room_Prepare,
         "Failed to compile the actions in the objects."},
    };
    for (const Step& s : kSteps)
    {
        g_pConsole->Output("%s", s.console);
        Console_Flush(); // a step that stalls or crashes is named in the log
        g_LoadForm->Draw(s.percent, s.text);
        if (!s.work())
        {
            ShowMessage(s.failure);
            return false;
        }
    }
    g_LoadForm->Draw(80, "Preparing sounds");
    g_pConsole->Output("Sound_Prepare() \n");
    // Sounds stand outside the table because they take several calls in a fixed order: hardware
    // first, then the sounds, then the buffers.
    Sound_InitHardware();
    if (!Sound_Prepare())
    {
        ShowMessage("Failed to prepare the sounds.");
        return false;
    }
    Audio_CreateBuffers();
    g_LoadForm->Draw(90, "Preparing graphics");
    g_pConsole->Output("InitGraphics() \n");
    g_LoadForm->Draw(100, "Ready");
    g_LoadForm->Finish();
    g_pConsole->Output("Finished PrepareGame() \n");
    Console_Flush();
    return true;
}

bool PrepareAndRun()
{
    // A constant seed starts the generator from the same state in every run.
    CRT_Srand(2101988);
    if (!LoadGameData())
    {
        g_pConsole->Output("Failed to load the game\n");
        return false;
    }
    // Placed between reading the chunks and compiling, so variables are ready before the first
    // code is compiled.
    Variable_Prepare();
    g_pConsole->Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    g_pConsole->Output("Run_Start\n");
    Run_Start();
    return true;
}

// Takes the program from a file name to a started game. A failing step returns early and gives no
// result: the loop in Vantaloom_Main looks only at Run_Running and the quit message, and cleanup
// follows either way.
void Game_StartUp()
{
    if (!TrundorLoadGame())
    {
        g_pConsole->Output("Failed to load the game\n");
        return;
    }
    g_pConsole->Output("Get Resolution\n");
    // Only the header is read at this point, because the window and the graphics device need its
    // sizes; LoadGameData processes the chunks once the loading form can be drawn.
    if (!ReadHeaderChunks(GameFile_Reader()))
    {
        g_pConsole->Output("Failed to load the game\n");
        return;
    }
    g_pConsole->Output("Create Window\n");
    if (!MainWindow_Create(g_GameHeader.windowWidth, g_GameHeader.windowHeight))
    {
        g_pConsole->Output("Unable to create the game window\n");
        g_pConsole->Output("Failed to load the game\n");
        return;
    }
    g_pConsole->Output("Init Graphics\n");
    if (!InitDisplayAndTextures()) return;
    IO_Init(InputRecording != 0, InputPlayback != 0, RecordFileName);
    PumpMessages();
    // Each pass is a whole frame cleared to opaque black, so unless the splash mode is 1 these are
    // five black frames.
    for (int i = 0; i < 5; ++i)
    {
        GR_D3D_Start_Frame();
        GR_Clear(0xFF000000u);
        SplashFrame();
        GR_D3D_Finish_Frame(true);
        PumpMessages();
    }
    // Left open on purpose: CLoadingBar::Draw begins by finishing a frame.
    GR_D3D_Start_Frame();
    Particle_InitTextures();
    g_pConsole->Output("Create Score Form\n");
    s_Trundor.scoreForm = true;
    g_pConsole->Output("Create Load Form\n");
    // A form left from an earlier start is released first; deleting null does nothing.
    delete g_LoadForm;
    g_LoadForm = new CLoadingBar();
    g_pConsole->Output("Create Error Form\n");
    s_Trundor.errorForm = true;
    PrepareAndRun();
}

// Called after EndGame and before ShutdownSubsystems, while the modules are still up.
void GameEndCleanup()
{
    IO_End();
    Sound_Quit();
    DataFile_RemoveAll();
}

void Trundor_Reset()
{
    Trundor_ResetFolders();
    VL_FREE(GameFileName);
    VL_FREE(RecordFileName);
    // Nulled because ParseCommandLine and TrundorLoadGame take a non-null name as one already
    // chosen.
    GameFileName = RecordFileName = nullptr;
    delete s_Trundor.options;
    // The code module reads sources and line tables straight from these bytes.
    Code_ForgetDebugChunks();
    VL_FREE(s_Trundor.debugFile);
    // The struct does not free what its pointers own, so the options and the debug file had to be
    // released before this overwrites them.
    s_Trundor = TrundorState();
    DebugMode = TraceMode = ExternalCallsOff = NoAudio = InAWindow = InputRecording = InputPlayback = 0;
    Code_UseVM = 1;
    SplashMode = 3;
    OverlayFlags = 0;
    Window_Reset();
}

// Returns the modules to program start so that another game can run in the same process. Users of
// a resource are reset before the resource itself, and a new module belongs ahead of whatever it
// points into.
void Game_Reset()
{
    PumpMessages(); // a fatal error's quit message must not reach the next game
    Http_Reset();   // answers of the last game never reach the next
    Debug_Reset();
    // Rooms and instances go first, while the objects they leave still exist.
    Run_Reset();
    IO_Reset();
    Room_Reset();
    Object_Reset();
    Sprite_Reset();
    Background_Reset();
    Path_Reset();
    Motion_Reset();
    TimeLine_Reset();
    Script_Reset();
    Function_Reset();
    DS_Reset();
    Code_Reset();
    VM_Reset();
    Variable_Reset();
    Option_Reset();
    Sound_Reset();
    Physics_Reset();
    DataFile_Reset();
    Highscore_Reset();
    Dialog_Reset();
    DPlay_Reset();
    Particle_Reset();
    Extension_Reset();
    External_Reset();
    GR_Draw_Init(); // circle table and free primitive
    GR_3D_Reset();
    D3DModel_Reset();
    TPAG_Clear();
    GR_Texture_Finalise();
    // The game file goes after everything that keeps spans into it.
    GameHeader_Reset();
    GameFile_Free();
    AllowedFileList_Clear();
    Timer_SetSource(nullptr, nullptr);
    Process_SetExitCatching(false);
    // Comes last, as it frees the debug side file, which the code module reads until its own
    // reset.
    Trundor_Reset();
}

// The whole life of the program. The result is 0 even when loading failed; failures are reported
// on the console or in a message box.
int Vantaloom_Main(const char* programPath, const char* commandLine)
{
    String_CopyBounded(s_Trundor.commandLine, kCommandLineSize, commandLine ? commandLine : "");
    ProgramFile_Set(programPath);
    // A game file beside the program wins, and the command line is then ignored.
    std::string beside(GetProgramDirectory());
    beside += "/data.win";
    if (OpensForReading(beside.c_str()))
    {
        VL_STRASSIGN(&GameFileName, beside.c_str());
        // Null restores the default modes and leaves the name just set alone.
        ParseCommandLine(nullptr);
    }
    else
        ParseCommandLine(s_Trundor.commandLine);

    InitSubsystems();
    Game_StartUp();
    bool ran = false;
    // Both conditions are tested before each tick, so a game that never started skips the loop and
    // goes straight to cleanup.
    while (Run_Running == 1 && !Window_QuitReceived())
    {
        ran = true;
        Run_Tick();
        PumpMessages();
        DebugForm_Pump();
    }
    EndGame();
    GameEndCleanup();
    PostQuitToWindow();
    // The frame-rate figures of a game that ran; a load that failed ends on its own line.
    if (ran) Overlay_ReportFPS();
    ShutdownSubsystems();
    return 0;
}
