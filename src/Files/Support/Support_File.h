// Files for game code: the file-name sandbox, whole-file helpers, a read-only
// in-memory file, folder and file-name helpers, the per-run temporary folder and
// the microsecond clock.
//
// Game code may spell names with `\`; the sandbox reads it as `/`. Names that
// start with a drive letter ("C:...") are outside every allowed folder.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Hooks the start-up code installs. Every hook may be null (the default), and
// a setter given null restores the default.

// Returns a folder as a borrowed string that stays valid for the run, or null.
using LoadSave_FolderHook = const char* (*)();
// The game directory: the game file's folder with a trailing separator. Reads
// land here. Default: none, so every read outside the allow-lists is refused.
void LoadSave_SetGameDirectoryHook(LoadSave_FolderHook hook);
// The hook's folder (with its trailing separator), or "" without one.
const char* LoadSave_GameDirectory();
// The per-user save directory with a trailing separator, created on first use.
// Writes land here. Default: none, so every write outside the allow-lists is refused.
void LoadSave_SetUserDataDirectoryHook(LoadSave_FolderHook hook);
// The working directory (the game file's folder without a trailing separator),
// or null while it is unset. Default: unset.
void LoadSave_SetWorkingDirectoryHook(LoadSave_FolderHook hook);
// Empties the window's message queue; called while the clock sleeps. Default: nothing.
using Timer_PumpHook = void (*)();
void Timer_SetPumpHook(Timer_PumpHook hook);

// Builds the per-user save directory for a game folder name taken from the game
// file: $XDG_DATA_HOME (else ~/.local/share), the name and a trailing '/', created
// with its parents. `\` in the name counts as `/`; a name that is empty or has an
// empty, "." or ".." component is refused. A new managed string, or null.
char* FileM_MakeUserDataDirectory(const char* folderName);

// ---------------------------------------------------------------------------
// Sandbox

// The two allow-lists: names the player picked in open dialogs may be read,
// names picked in save dialogs may be written. Each new name goes to the head.
void AllowedFileList_AddRead(const char* name);
void AllowedFileList_AddWrite(const char* name);
// Empties both lists (the program keeps them for the whole run; tests reset them).
void AllowedFileList_Clear();

// Writes the name to open for reading into dest (at most size bytes with the
// terminator), or the empty string when the name is refused or does not fit.
void LoadSave_ResolveReadPath(char* dest, int32_t size, const char* name);
// The same for writing: the name rebased into the save directory, or the empty string.
void LoadSave_ResolveWritePath(char* dest, int32_t size, const char* name);

constexpr int32_t kLoadSave_PathSize = 2048; // bytes of a resolved-name buffer

// ---------------------------------------------------------------------------
// Whole files

// The file at path (used as given) in a new zero-filled managed block of at
// least 1 byte; *size gets the byte count. Null, and *size untouched, when the
// file cannot be opened, is a folder, or is 2 GB or larger.
uint8_t* LoadSave_ReadWholeFile(const char* path, int32_t* size);
// The name resolved for reading, read whole.
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size);
// The name resolved for writing (the save area), read whole.
uint8_t* LoadSave_ReadSaveAreaFile(const char* name, int32_t* size);
// Resolves for writing, creates the missing folders and writes the bytes.
// False when the name is refused, the file cannot be opened, or not every byte
// reached the disk.
bool LoadSave_WriteFile(const char* name, const void* data, int32_t count);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveAreaFileExists(const char* name);
// Resolves a resource file name: the per-user save area when the file is
// there, else the game's folder; false when it is in neither.
bool Resource_ResolveFile(const char* name, char* path, int32_t size);
// Called right after "options.ini" has been read; nothing to do on this platform.
void LoadSave_OnOptionsLoaded();

// ---------------------------------------------------------------------------
// Read-only in-memory file of the text and binary file functions

struct LoadSaveFile
{
    uint8_t* data;    // the whole file, managed block (at least 1 byte)
    int32_t size;     // bytes of file data
    int32_t position; // next byte to read; may lie outside 0..size
};

// Reads the name whole from the game directory, else from the save area; the
// mode is accepted and ignored. Null when neither can be read.
LoadSaveFile* LoadSave_FOpen(const char* name, const char* mode = "rb");
void LoadSave_FClose(LoadSaveFile* file);
int32_t LoadSave_FTell(const LoadSaveFile* file);
// Origin 0: from the start, 1: from the position, 2: back from the end; others
// change nothing. Returns the position from before.
int32_t LoadSave_FSeek(LoadSaveFile* file, int32_t offset, int32_t origin);
bool LoadSave_FEof(const LoadSaveFile* file);
// The byte at the position, or 255 outside the data; advances by 1 either way.
int32_t LoadSave_FGetC(LoadSaveFile* file);
// Skips white space, reads a decimal number into *value (0 when there is none)
// and returns the characters it took.
int32_t LoadSave_FReadReal(LoadSaveFile* file, double* value);
// Copies up to itemSize * itemCount bytes from the position; returns the byte count.
int32_t LoadSave_FRead(void* dest, int32_t itemSize, int32_t itemCount, LoadSaveFile* file);

// ---------------------------------------------------------------------------
// Folders and names (every string returned is a new managed block)

// A path that exists and is neither a folder nor a device.
bool File_Exists(const char* path);
bool Directory_Exists(const char* path);
// Creates the folder and its missing parents (one trailing separator is ignored).
// The root counts as existing; a name without any separator has no parent and fails.
bool Directory_Create(const char* path);
// Creates the folder that would hold path (the text before its last backslash,
// else its last slash) with its missing parents. False when the path has no
// separator, is longer than 2,047 bytes, or the folder cannot be made.
bool Directory_CreateForFile(const char* path);
// Deletes the folder with everything in it, without following symbolic links;
// stops at the first entry that cannot be deleted.
bool Directory_DeleteTree(const char* path);
// The program's own file, set by the entry at start-up.
void ProgramFile_Set(const char* path);
const char* GetProgramFileName();  // "" before it is set
const char* GetProgramDirectory(); // its folder without a trailing separator; ""
char* WorkingDirectory_Get();
char* TempDirectory_Get();

char* Filename_Dir(const char* name);
char* Filename_Name(const char* name);
char* Filename_Drive(const char* name);
char* Filename_Ext(const char* name);
void Path_RemoveTrailingBackslash(char* path);

// Makes the per-run temporary folder with an unpredictable name under TMPDIR,
// TEMP or TMP (else /tmp). False, with a console line and no folder, when it
// cannot be made.
bool FileM_Init();
// Deletes the temporary folder with everything in it; safe to call again.
void FileM_Shutdown();

// ---------------------------------------------------------------------------
// Clock (microseconds, monotonic)

void Timer_Start();
int64_t Timer_Get();
// Waits t microseconds (at most 3 s), pumping window messages; t <= 0 returns at once.
void Timer_Sleep(int64_t t);
void Timer_Delay(int64_t t);

// Replaces the clock and the millisecond sleep under the timer, so waits can be
// observed without real time passing. Null restores the system clock / sleep.
using Timer_NowSource = int64_t (*)();
using Timer_SleepSource = void (*)(int32_t milliseconds);
void Timer_SetSource(Timer_NowSource now, Timer_SleepSource sleep);
