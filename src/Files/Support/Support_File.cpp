/*
 * Turns the names a game uses into real paths, moves whole files through them, and also splits
 * file names, keeps the clock and remembers the program's own path. A name is made absolute, then
 * mapped into the game folder for reading or the user data folder for writing, or else looked up
 * among the names the player picked; an empty path means refusal. The folder hooks must be set
 * before the mapping can succeed. Opened files are loaded whole, and later reads touch only that
 * memory block and its position. Hooks, lists and clock are unlocked statics.
 */
#include "Files/Support/Support_File.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Support/Support_File_Local.h"
#include "Platform/MemoryManager.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// ---------------------------------------------------------------------------
// Hooks

static LoadSave_FolderHook s_GameDirectoryHook = nullptr;
static LoadSave_FolderHook s_UserDataDirectoryHook = nullptr;
static LoadSave_FolderHook s_WorkingDirectoryHook = nullptr;
static Timer_PumpHook s_PumpHook = nullptr;

void LoadSave_SetGameDirectoryHook(LoadSave_FolderHook hook)
{
    s_GameDirectoryHook = hook;
}

// Without a hook, or when the hook gives null, the result is an empty text, so callers need no
// null test.
const char* LoadSave_GameDirectory()
{
    const char* dir = s_GameDirectoryHook ? s_GameDirectoryHook() : nullptr;
    return dir ? dir : "";
}

void LoadSave_SetUserDataDirectoryHook(LoadSave_FolderHook hook)
{
    s_UserDataDirectoryHook = hook;
}
void LoadSave_SetWorkingDirectoryHook(LoadSave_FolderHook hook)
{
    s_WorkingDirectoryHook = hook;
}
void Timer_SetPumpHook(Timer_PumpHook hook)
{
    s_PumpHook = hook;
}

// ---------------------------------------------------------------------------
// Names

static inline bool IsDriveName(const std::string& n)
{
    unsigned char c = n.size() >= 2 ? static_cast<unsigned char>(n[0]) : 0;
    return n.size() >= 2 && n[1] == ':' && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

// The absolute form of a name: `\` read as `/`, relative names taken from cwd,
// "." and ".." folded without touching the disk (".." at the root stays there),
// repeated separators collapsed, one trailing separator kept. Empty when the name
// is relative and there is no current directory.
static std::string AbsoluteName(const char* name, const std::string& cwd)
{
    std::string n(name);
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n.empty()) return n;
    if (n[0] != '/')
    {
        if (cwd.empty()) return std::string();
        n = cwd + "/" + n;
    }
    // Noted now because the loop drops empty parts, and with them the final separator.
    bool trailing = n.back() == '/';
    std::string out;
    size_t pos = 0;
    while (pos < n.size())
    {
        size_t end = n.find('/', pos);
        if (end == std::string::npos) end = n.size();
        std::string part = n.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..")
        {
            // Cuts the last part together with its slash: "/a/b/../c" goes from "/a/b" to "/a" and
            // ends as "/a/c". At the root there is no slash to find, and out simply stays empty.
            size_t cut = out.rfind('/');
            out.erase(cut == std::string::npos ? 0 : cut);
            continue;
        }
        out += '/';
        out += part;
    }
    if (out.empty()) return "/";
    if (trailing) out += '/';
    return out;
}

// A folder from a hook made absolute; with `separator` it ends in '/'.
static bool HookFolder(LoadSave_FolderHook hook, const std::string& cwd, bool separator, std::string* out)
{
    // A missing hook, a null or empty folder, and a relative folder without a current directory
    // all give false.
    const char* dir = hook ? hook() : nullptr;
    if (!dir || !*dir) return false;
    *out = AbsoluteName(dir, cwd);
    if (out->empty()) return false;
    if (separator && out->back() != '/') *out += '/';
    // The size test keeps the root "/" from becoming empty.
    if (!separator && out->size() > 1 && out->back() == '/') out->pop_back();
    return true;
}

// ---------------------------------------------------------------------------
// Allow-lists

struct AllowedFileNode
{
    AllowedFileNode* next;
    char* name; // absolute form of the picked name, managed
};

static AllowedFileNode* s_AllowedRead = nullptr;
static AllowedFileNode* s_AllowedWrite = nullptr;

static void AllowedFileList_Add(AllowedFileNode** head, const char* name)
{
    if (!name || !*name) return;
    // The name is made absolute when it is picked, so a later change of the current directory does
    // not alter which file was meant.
    std::string cwd;
    FileM_CurrentDirectory(&cwd);
    std::string full = AbsoluteName(name, cwd);
    if (full.empty()) return;
    auto* node = new AllowedFileNode{*head, VL_STRDUP(full.c_str())};
    *head = node;
}

void AllowedFileList_AddRead(const char* name)
{
    AllowedFileList_Add(&s_AllowedRead, name);
}
void AllowedFileList_AddWrite(const char* name)
{
    AllowedFileList_Add(&s_AllowedWrite, name);
}

void AllowedFileList_Clear()
{
    for (AllowedFileNode** head : {&s_AllowedRead, &s_AllowedWrite})
    {
        while (*head)
        {
            // The link is read before the node that holds it is deleted.
            AllowedFileNode* next = (*head)->next;
            VL_FREE((*head)->name);
            delete *head;
            *head = next;
        }
    }
}

// ---------------------------------------------------------------------------
// Sandbox

static std::string Sandbox_Resolve(const char* name, bool write)
{
    if (!name || !*name) return std::string();
    std::string cwd;
    FileM_CurrentDirectory(&cwd);
    std::string converted(name);
    for (char& c : converted)
        if (c == '\\') c = '/';
    // A drive name never lies inside an allowed folder.
    std::string full = IsDriveName(converted) ? std::string() : AbsoluteName(name, cwd);

    std::string target;
    bool haveTarget = HookFolder(write ? s_UserDataDirectoryHook : s_GameDirectoryHook, cwd, true, &target);
    if (haveTarget && !full.empty())
    {
        // Room for the current directory, the working folder and, for writes, the target. A hook
        // folder that fails is not counted, so its slot is used again.
        std::string prefixes[3];
        int count = 0;
        if (!cwd.empty()) prefixes[count++] = cwd;
        if (HookFolder(s_WorkingDirectoryHook, cwd, false, &prefixes[count])) ++count;
        // Lets a name that already lies in the user data folder map to itself, unless an earlier
        // prefix matches first. Reads have no such entry.
        if (write) prefixes[count++] = target;
        for (int i = 0; i < count; ++i)
        {
            const std::string& p = prefixes[i];
            if (full.compare(0, p.size(), p) != 0) continue;
            size_t rest = p.size();
            while (rest < full.size() && full[rest] == '/') ++rest;
            // The matched folder is exchanged for the target. With current directory "/game" and
            // target "/save/", writing "a.txt" gives "/game/a.txt" and then "/save/a.txt". The
            // target already ends in a slash, hence the slashes skipped above.
            std::string result = target + full.substr(rest);
            FileM_MatchCase(&result, target.size());
            return result;
        }
    }

    // Outside the folders only a name the player picked passes, as picked.
    const std::string& probe = full.empty() ? converted : full;
    // The two lists are separate: a name picked for reading does not pass for writing.
    for (AllowedFileNode* n = write ? s_AllowedWrite : s_AllowedRead; n; n = n->next)
        if (FileM_SameIgnoringCase(probe.c_str(), n->name)) return n->name;
    return std::string();
}

// A name that does not fit is refused rather than cut, so that it can never
// turn into another file's name.
static void Sandbox_Store(char* dest, int32_t size, const std::string& result)
{
    if (!dest || size <= 0) return;
    // The terminator counts too: a name of 4 characters needs a size of 5.
    if (result.size() + 1 > static_cast<size_t>(size))
    {
        dest[0] = 0;
        return;
    }
    std::memcpy(dest, result.c_str(), result.size() + 1);
}

void LoadSave_ResolveReadPath(char* dest, int32_t size, const char* name)
{
    Sandbox_Store(dest, size, Sandbox_Resolve(name, false));
}

void LoadSave_ResolveWritePath(char* dest, int32_t size, const char* name)
{
    Sandbox_Store(dest, size, Sandbox_Resolve(name, true));
}

// ---------------------------------------------------------------------------
// Whole files

uint8_t* LoadSave_ReadWholeFile(const char* path, int32_t* size)
{
    // The caller gets a managed block to free, or null on failure, in which case size is not
    // written.
    if (!path || !*path) return nullptr;
    FILE* f = FileM_OpenFile(path, "rb");
    if (!f) return nullptr;
    // The C library wants the buffer set before any other operation on the stream.
    std::setvbuf(f, nullptr, _IOFBF, 32 * 1024);
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    // The length is returned as an int32_t, so files of INT32_MAX bytes or more are refused, as is
    // a stream that cannot tell its length.
    if (end < 0 || end >= INT32_MAX || std::fseek(f, 0, SEEK_SET) != 0)
    {
        std::fclose(f);
        return nullptr;
    }
    // An empty file still gets one byte, so its block is not null and differs from a failure.
    auto* block = static_cast<uint8_t*>(VL_ALLOC(end > 0 ? static_cast<size_t>(end) : 1, true));
    if (!block)
    {
        std::fclose(f);
        return nullptr;
    }
    if (end > 0) (void)std::fread(block, 1, static_cast<size_t>(end), f);
    std::fclose(f);
    if (size) *size = static_cast<int32_t>(end);
    return block;
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size)
{
    char path[kLoadSave_PathSize];
    LoadSave_ResolveReadPath(path, sizeof path, name);
    return LoadSave_ReadWholeFile(path, size);
}

uint8_t* LoadSave_ReadSaveAreaFile(const char* name, int32_t* size)
{
    char path[kLoadSave_PathSize];
    // Resolved as a write path, so that it finds what LoadSave_WriteFile stored under the same
    // name.
    LoadSave_ResolveWritePath(path, sizeof path, name);
    return LoadSave_ReadWholeFile(path, size);
}

bool LoadSave_WriteFile(const char* name, const void* data, int32_t count)
{
    // A count of 0 is valid even with null data and leaves an empty file.
    if (count < 0 || (count > 0 && !data)) return false;
    char path[kLoadSave_PathSize];
    LoadSave_ResolveWritePath(path, sizeof path, name);
    if (!path[0]) return false;
    // The result is ignored because opening the file below fails anyway when the folder is
    // missing.
    Directory_CreateForFile(path);
    FILE* f = FileM_OpenFile(path, "wb");
    if (!f) return false;
    bool ok = count == 0 || std::fwrite(data, 1, static_cast<size_t>(count), f) == static_cast<size_t>(count);
    // Buffered bytes meet a full disk only here.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

static bool CanOpen(const char* path)
{
    if (!path[0]) return false;
    FILE* f = FileM_OpenFile(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool LoadSave_BundleFileExists(const char* name)
{
    char path[kLoadSave_PathSize];
    LoadSave_ResolveReadPath(path, sizeof path, name);
    return CanOpen(path);
}

bool LoadSave_SaveAreaFileExists(const char* name)
{
    char path[kLoadSave_PathSize];
    LoadSave_ResolveWritePath(path, sizeof path, name);
    return CanOpen(path);
}

void LoadSave_OnOptionsLoaded() {}

// The save area wins over the bundle, so a file the game wrote hides the shipped one of that name.
// The path must have room for at least one byte. False also results when the file exists but its
// path does not fit in size.
bool Resource_ResolveFile(const char* name, char* path, int32_t size)
{
    path[0] = 0;
    if (!name || !*name) return false;
    if (LoadSave_SaveAreaFileExists(name))
        LoadSave_ResolveWritePath(path, size, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_ResolveReadPath(path, size, name);
    return path[0] != 0;
}

bool Directory_CreateForFile(const char* path)
{
    if (!path) return false;
    char folder[2048];
    size_t n = std::strlen(path);
    // A longer name is refused: a cut name would be another folder.
    if (n >= sizeof folder) return false;
    std::memcpy(folder, path, n + 1);
    char* cut = std::strrchr(folder, '\\');
    if (!cut) cut = std::strrchr(folder, '/');
    if (!cut) return false;
    // A file directly under the root: the folder is the root itself.
    if (cut == folder) ++cut;
    *cut = 0;
    return Directory_Create(folder);
}

// ---------------------------------------------------------------------------
// In-memory file

LoadSaveFile* LoadSave_FOpen(const char* name, const char* /*mode*/)
{
    int32_t size = 0;
    // The bundle is tried first here, the reverse of Resource_ResolveFile. The mode is ignored,
    // since the file is only a copy in memory.
    uint8_t* data = LoadSave_ReadBundleFile(name, &size);
    if (!data) data = LoadSave_ReadSaveAreaFile(name, &size);
    if (!data) return nullptr;
    return new LoadSaveFile{data, size, 0};
}

void LoadSave_FClose(LoadSaveFile* file)
{
    if (!file) return;
    VL_FREE(file->data);
    delete file;
}

int32_t LoadSave_FTell(const LoadSaveFile* file)
{
    return file ? file->position : 0;
}

static int32_t ClampPosition(int64_t p)
{
    // Callers add in 64 bits and clamp here, so a large offset stops at the limit instead of
    // overflowing.
    if (p > INT32_MAX) return INT32_MAX;
    if (p < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(p);
}

// Returns the position before the move, not a status. The new position may lie before the data or
// past its end, and the readers check for that. An unknown origin moves nothing.
int32_t LoadSave_FSeek(LoadSaveFile* file, int32_t offset, int32_t origin)
{
    if (!file) return 0;
    int32_t before = file->position;
    switch (origin)
    {
        case 0:
            file->position = offset;
            break;
        case 1:
            file->position = ClampPosition(static_cast<int64_t>(file->position) + offset);
            break;
        case 2:
            // The offset counts back from the end: size 100 and offset 10 give position 90.
            file->position = ClampPosition(static_cast<int64_t>(file->size) - offset);
            break;
        default:
            break;
    }
    return before;
}

bool LoadSave_FEof(const LoadSaveFile* file)
{
    // True as soon as the position reaches the size; unlike C's feof it does not wait for a read
    // to fail.
    return !file || file->position >= file->size;
}

static inline bool InData(const LoadSaveFile* f, int32_t p)
{
    return p >= 0 && p < f->size;
}

int32_t LoadSave_FGetC(LoadSaveFile* file)
{
    if (!file) return 255;
    // Outside the data the result is 255, the same as a real byte 255, so LoadSave_FEof must tell
    // the two apart. The position advances either way.
    int32_t c = InData(file, file->position) ? file->data[file->position] : 255;
    file->position = ClampPosition(static_cast<int64_t>(file->position) + 1);
    return c;
}

// White space as the C run-time's classification in the default locale.
static inline bool IsCSpace(uint8_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
static inline bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Returns the length of the number without the white space before it. From "  -1.5e3," it gives
// -1500, returns 6 and leaves the position at 8, on the comma.
int32_t LoadSave_FReadReal(LoadSaveFile* file, double* value)
{
    if (value) *value = 0;
    if (!file || file->position < 0) return 0;
    int32_t p = file->position;
    while (p < file->size && IsCSpace(file->data[p])) ++p;
    file->position = p;
    // A decimal number: sign, digits, fraction, exponent; never read past the data.
    const uint8_t* d = file->data;
    int32_t q = p;
    if (q < file->size && (d[q] == '+' || d[q] == '-')) ++q;
    int32_t digits = 0;
    while (q < file->size && IsDigit(d[q])) ++q, ++digits;
    if (q < file->size && d[q] == '.')
    {
        ++q;
        while (q < file->size && IsDigit(d[q])) ++q, ++digits;
    }
    // "5." and ".5" are numbers, a lone sign or point is not. On this return the white space stays
    // skipped and the value is 0.
    if (digits == 0) return 0;
    if (q < file->size && (d[q] == 'e' || d[q] == 'E'))
    {
        // The exponent is scanned with its own index and taken only if a digit follows; "2em"
        // reads as 2 and leaves the position on the "e".
        int32_t e = q + 1;
        if (e < file->size && (d[e] == '+' || d[e] == '-')) ++e;
        if (e < file->size && IsDigit(d[e]))
        {
            while (e < file->size && IsDigit(d[e])) ++e;
            q = e;
        }
    }
    // The data has no terminator, which strtod needs, so the number is copied out first.
    std::string text(reinterpret_cast<const char*>(d + p), static_cast<size_t>(q - p));
    if (value) *value = std::strtod(text.c_str(), nullptr);
    file->position = q;
    return q - p;
}

// Returns bytes, not items as C's fread does: three items of 4 bytes with 10 bytes left give 10,
// the last item being partial.
int32_t LoadSave_FRead(void* dest, int32_t itemSize, int32_t itemCount, LoadSaveFile* file)
{
    if (!dest || !file || itemSize <= 0 || itemCount <= 0 || !InData(file, file->position)) return 0;
    // Multiplied in 64 bits, since two large int32_t arguments would overflow.
    int64_t n = static_cast<int64_t>(itemSize) * itemCount;
    int64_t left = static_cast<int64_t>(file->size) - file->position;
    if (n > left) n = left;
    std::memcpy(dest, file->data + file->position, static_cast<size_t>(n));
    file->position += static_cast<int32_t>(n);
    return static_cast<int32_t>(n);
}

// ---------------------------------------------------------------------------
// File names

static char* CopyRange(const char* s, size_t n)
{
    auto* out = static_cast<char*>(VL_ALLOC(n + 1, false));
    if (!out) return nullptr;
    if (n) std::memcpy(out, s, n);
    out[n] = 0;
    return out;
}

// The last backslash, or without one the last slash; -1 when there is neither.
static long LastSeparator(const char* name)
{
    const char* s = std::strrchr(name, '\\');
    if (!s) s = std::strrchr(name, '/');
    return s ? static_cast<long>(s - name) : -1;
}

char* Filename_Dir(const char* name)
{
    if (!name) return CopyRange("", 0);
    long k = LastSeparator(name);
    // The separator is not included: "a/b.txt" gives "a". Both "/b.txt" and a bare name give an
    // empty text.
    return CopyRange(name, k > 0 ? static_cast<size_t>(k) : 0);
}

char* Filename_Name(const char* name)
{
    if (!name) return CopyRange("", 0);
    long k = LastSeparator(name);
    // Without a separator k is -1, so the whole name is taken.
    const char* s = name + (k + 1);
    return CopyRange(s, std::strlen(s));
}

char* Filename_Drive(const char* name)
{
    if (!name || !name[0] || name[1] != ':') return CopyRange("", 0);
    return CopyRange(name, 2);
}

char* Filename_Ext(const char* name)
{
    if (!name) return CopyRange("", 0);
    // Only the last component is searched, so the dot in "a.b/c" is no extension. The result keeps
    // its dot, and "x.tar.gz" gives ".gz".
    const char* component = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') component = p + 1;
    const char* dot = std::strrchr(component, '.');
    if (!dot) return CopyRange("", 0);
    return CopyRange(dot, std::strlen(dot));
}

// On this system `/` is what game code's `\` stands for, so either is removed.
void Path_RemoveTrailingBackslash(char* path)
{
    if (!path) return;
    size_t n = std::strlen(path);
    // Cuts at most one separator, in place; a lone "/" is too short and stays the root.
    if (n >= 2 && (path[n - 1] == '\\' || path[n - 1] == '/')) path[n - 1] = 0;
}

// ---------------------------------------------------------------------------
// Clock

static int64_t SystemNow()
{
    using namespace std::chrono;
    // The steady clock never runs backwards when the system time is set. The unit is the
    // microsecond.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

static void SystemSleep(int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

static Timer_NowSource s_Now = SystemNow;
static Timer_SleepSource s_Sleep = SystemSleep;
static int64_t s_StartCount = 0;

// Null brings the system's function back. The start count is not converted, so Timer_Start belongs
// after a change of source.
void Timer_SetSource(Timer_NowSource now, Timer_SleepSource sleep)
{
    s_Now = now ? now : SystemNow;
    s_Sleep = sleep ? sleep : SystemSleep;
}

void Timer_Start()
{
    s_StartCount = s_Now();
}

int64_t Timer_Get()
{
    return s_Now() - s_StartCount;
}

void Timer_Sleep(int64_t t)
{
    // Returns before the flush and the pump, which is why Timer_Delay flushes for itself.
    if (t <= 0) return;
    Console_Flush(); // what the game wrote shows while it waits
    if (t > 3000000) t = 3000000;
    int64_t start = Timer_Get();
    // Fixed before sleeping, so a sleep that runs long is not added to the wait. For t = 16000 it
    // sleeps 15 ms and the loop covers the rest.
    int64_t due = start + t;
    // Sleep most of a long wait, then spin the last millisecond or so.
    if (t >= 2000) s_Sleep(static_cast<int32_t>((t - 1000) / 1000));
    // The pump runs at least once, even if the sleep overran. A time before start means the clock
    // was restarted or went back, and ends the wait, which might otherwise last far too long.
    for (;;)
    {
        if (s_PumpHook) s_PumpHook();
        int64_t now = Timer_Get();
        if (now >= due || now < start) break;
    }
}

void Timer_Delay(int64_t t)
{
    Console_Flush(); // once a frame, even one that runs late and does not wait
    Timer_Sleep(t);
}

// ---------------------------------------------------------------------------
// The program's own file

namespace
{
char* s_ProgramFile = nullptr;      // memory manager; null before it is set
char* s_ProgramDirectory = nullptr; // memory manager; null before it is set
} // namespace

void ProgramFile_Set(const char* path)
{
    VL_STRASSIGN(&s_ProgramFile, path ? path : "");
    VL_FREE(s_ProgramDirectory);
    s_ProgramDirectory = nullptr;
    const char* slash = std::strrchr(s_ProgramFile, '/');
    if (!slash) slash = std::strrchr(s_ProgramFile, '\\');
    // For "/opt/game/run" cut is 9 and the directory "/opt/game". A file directly under the root,
    // or a name without separators, gives an empty directory.
    int64_t cut = slash ? slash - s_ProgramFile : -1;
    s_ProgramDirectory = static_cast<char*>(VL_ALLOC(static_cast<size_t>(cut < 0 ? 0 : cut) + 1, true));
    if (cut > 0) std::memcpy(s_ProgramDirectory, s_ProgramFile, static_cast<size_t>(cut));
}

// The text belongs to this module and may be freed by the next ProgramFile_Set, so callers should
// not keep the pointer across it.
const char* GetProgramFileName()
{
    return s_ProgramFile ? s_ProgramFile : "";
}

const char* GetProgramDirectory()
{
    return s_ProgramDirectory ? s_ProgramDirectory : "";
}
