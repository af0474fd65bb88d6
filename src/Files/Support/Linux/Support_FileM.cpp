// Linux side of the file helpers: system calls for files, folders, the current
// directory, case-insensitive name matching and the temporary folder.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Support/Support_File.h"
#include "Files/Support/Support_File_Local.h"
#include "Platform/MemoryManager.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// On Linux fopen succeeds on a folder in a read mode and only the later reads fail, so the type is
// checked here, on the open descriptor and not on the path. Either rejection closes the file and
// leaves errno at EISDIR.
FILE* FileM_OpenFile(const char* path, const char* mode)
{
    if (!path || !*path) return nullptr;
    FILE* f = std::fopen(path, mode);
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))
    {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

// Leaves out empty on failure. The buffer starts at 256 bytes and doubles while getcwd reports
// ERANGE; any other error, or a buffer already above 1 MiB, ends the search.
bool FileM_CurrentDirectory(std::string* out)
{
    out->clear();
    std::string buffer(256, '\0');
    for (;;)
    {
        if (getcwd(buffer.data(), buffer.size()))
        {
            *out = buffer.c_str();
            return !out->empty();
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
}

// lstat does not follow links, so a link whose target is gone still counts as present and its name
// is left as it is.
static bool PathPresent(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Corrects the path in place, one part at a time from the left, so each folder searched already
// has its real spelling. The first keep characters are taken as right. With "/game/DATA/a.png" and
// keep 6, the first part tested is "DATA", looked up in "/game/". If a part has no single match
// the walk stops, and parts corrected before it stay corrected.
void FileM_MatchCase(std::string* path, size_t keep)
{
    if (PathPresent(*path)) return;
    size_t pos = keep;
    while (pos < path->size())
    {
        size_t end = path->find('/', pos);
        if (end == std::string::npos) end = path->size();
        // An exact match wins over entries that differ in case, and the folder is not listed at
        // all. The end > pos test skips the empty parts made by a leading or doubled slash.
        if (end > pos && !PathPresent(path->substr(0, end)))
        {
            std::string folder = pos > 0 ? path->substr(0, pos) : std::string("/");
            std::string part = path->substr(pos, end - pos);
            DIR* d = opendir(folder.c_str());
            if (!d) return;
            std::string found;
            int matches = 0;
            while (dirent* e = readdir(d))
                if (FileM_SameIgnoringCase(e->d_name, part.c_str()))
                {
                    found = e->d_name;
                    ++matches;
                }
            closedir(d);
            // Two entries that differ only in case: neither is the one meant.
            if (matches != 1) return;
            path->replace(pos, end - pos, found);
        }
        pos = end + 1;
    }
}

// stat follows links, so a link counts as what it points at and a broken link as missing. Folders
// and devices are refused, while pipes and sockets pass.
bool File_Exists(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    return !S_ISDIR(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode);
}

bool Directory_Exists(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates missing parents first by recursing on the text before the last slash: "/a/b/c" asks for
// "/a/b", which asks for "/a". The recursion ends at "/" or at the first folder that exists. A
// missing folder named without any slash is refused.
static bool CreateTree(const std::string& p)
{
    if (p == "/" || Directory_Exists(p.c_str())) return true;
    size_t cut = p.rfind('/');
    if (cut == std::string::npos) return false;
    if (!CreateTree(cut == 0 ? std::string("/") : p.substr(0, cut))) return false;
    if (mkdir(p.c_str(), 0777) == 0) return true;
    // EEXIST is no failure if a folder is there now: another process may have made it since the
    // check, or a doubled slash made this call name the same folder twice.
    return errno == EEXIST && Directory_Exists(p.c_str());
}

bool Directory_Create(const char* path)
{
    if (!path || !*path) return false;
    std::string p(path);
    // One closing separator of either kind is dropped, while a lone "/" keeps its only character.
    if (p.size() >= 2 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return CreateTree(p);
}

// Works depth first, because rmdir removes only an empty folder. The first failure stops the walk,
// and what was deleted up to then stays deleted.
static bool DeleteTree(const std::string& p)
{
    DIR* d = opendir(p.c_str());
    if (!d) return false;
    bool ok = true;
    while (dirent* e = readdir(d))
    {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        std::string child = p + "/" + e->d_name;
        struct stat st;
        if (lstat(child.c_str(), &st) != 0)
        {
            ok = false;
            break;
        }
        // A link is removed itself; what it points at is left alone.
        ok = S_ISDIR(st.st_mode) ? DeleteTree(child) : unlink(child.c_str()) == 0;
        if (!ok) break;
    }
    closedir(d);
    return ok && rmdir(p.c_str()) == 0;
}

bool Directory_DeleteTree(const char* path)
{
    if (!path || !*path) return false;
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return DeleteTree(p);
}

char* WorkingDirectory_Get()
{
    std::string cwd;
    if (!FileM_CurrentDirectory(&cwd)) return nullptr;
    return VL_STRDUP(cwd.c_str());
}

// ---------------------------------------------------------------------------
// Temporary folder

static char* s_TempDirectory = nullptr; // per-run folder, managed; null until made
static char* s_TempBase = nullptr;      // the folder it was made in, managed

char* TempDirectory_Get()
{
    // Hands out a copy, so a caller's text outlives FileM_Shutdown, which frees the original.
    return s_TempDirectory ? VL_STRDUP(s_TempDirectory) : nullptr;
}

// The result is never null or empty, which FileM_Init relies on when it looks at the first
// character. The text may belong to the environment, so it is copied at once.
static const char* TempBaseFromEnvironment()
{
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
    {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return "/tmp";
}

// Makes the per-run folder once; later calls return true without making another. After a failure
// s_TempDirectory stays null, so a new call tries again.
bool FileM_Init()
{
    if (s_TempDirectory) return true;
    std::string base = TempBaseFromEnvironment();
    // A relative base is tied to the current directory now, so that a later change of directory
    // cannot make the stored path point elsewhere.
    if (base[0] != '/')
    {
        std::string cwd;
        if (FileM_CurrentDirectory(&cwd)) base = cwd + "/" + base;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    VL_STRASSIGN(&s_TempBase, base.c_str());
    // The result is not needed: if the base could not be made, mkdtemp fails below and reports it.
    Directory_Create(base.c_str());
    // mkdtemp picks an unguessable name and creates it in one step, so no other
    // process can claim the folder between a check and the creation.
    char candidate[1024];
    int n = std::snprintf(candidate, sizeof candidate, "%s/vl_ttt_XXXXXX", base == "/" ? "" : base.c_str());
    // A cut-off path would lose the closing XXXXXX that mkdtemp replaces, so a path that does not
    // fit counts as a failure.
    if (n < 0 || n >= static_cast<int>(sizeof candidate) || !mkdtemp(candidate))
    {
        g_pConsole->Output("Unable to create the temporary folder in %s\n", base.c_str());
        return false;
    }
    s_TempDirectory = VL_STRDUP(candidate);
    return true;
}

void FileM_Shutdown()
{
    // The folder goes first, while its path is still held. Clearing both pointers afterwards lets
    // FileM_Init start afresh.
    if (s_TempDirectory) Directory_DeleteTree(s_TempDirectory);
    VL_FREE(s_TempDirectory);
    s_TempDirectory = nullptr;
    VL_FREE(s_TempBase);
    s_TempBase = nullptr;
}

// ---------------------------------------------------------------------------
// Per-user save folder

char* FileM_MakeUserDataDirectory(const char* folderName)
{
    if (!folderName || !*folderName) return nullptr;
    std::string name(folderName);
    for (char& c : name)
        if (c == '\\') c = '/';
    // The name comes from the game file: it may nest folders but never climb out.
    size_t pos = 0;
    // The test is <= so that a closing slash is seen too: "a/" gives "a", then an empty part at
    // pos 2, and is refused. A leading or doubled slash fails the same way.
    while (pos <= name.size())
    {
        size_t end = name.find('/', pos);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(pos, end - pos);
        if (part.empty() || part == "." || part == "..") return nullptr;
        pos = end + 1;
    }
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; a relative one falls back to HOME, which must be
    // absolute as well.
    if (xdg && xdg[0] == '/')
        base = xdg;
    else
    {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return nullptr;
        base = std::string(home) + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string dir = (base == "/" ? std::string() : base) + "/" + name;
    if (!Directory_Create(dir.c_str()))
        g_pConsole->Output("Unable to create the save folder %s\n", dir.c_str());
    // The path is returned with a closing slash even when the folder could not be created, so a
    // non-null result does not prove that it exists.
    dir += '/';
    return VL_STRDUP(dir.c_str());
}
