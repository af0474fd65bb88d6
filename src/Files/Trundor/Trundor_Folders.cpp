// The folders the game's files live in: the game directory and the per-user
// save directory.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_Local.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
char* s_GameDirectory = nullptr;     // cached, with a trailing '/'
char* s_UserDataDirectory = nullptr; // cached once it could be made

// The folder part of a name: up to its last '/', else its last '\'; -1 when it has neither.
int64_t LastSeparator(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    if (!slash) slash = std::strrchr(name, '\\');
    return slash ? slash - name : -1;
}
} // namespace

const char* GetGameDirectory()
{
    if (s_GameDirectory) return s_GameDirectory;
    if (!GameFileName || !*GameFileName) return nullptr;
    int64_t cut = LastSeparator(GameFileName);
    if (cut < 0)
    {
        // A bare file name lies in the current folder, not at the file system's root.
        char* cwd = WorkingDirectory_Get();
        s_GameDirectory = String_Concat(nullptr, cwd ? cwd : ".", "/");
        VL_FREE(cwd);
        return s_GameDirectory;
    }
    s_GameDirectory = static_cast<char*>(VL_ALLOC(static_cast<size_t>(cut) + 2, true));
    std::memcpy(s_GameDirectory, GameFileName, static_cast<size_t>(cut));
    s_GameDirectory[cut] = '/';
    return s_GameDirectory;
}

const char* GetUserDataDirectory()
{
    // Asked again while it cannot be made (before the header names the folder, for one).
    if (!s_UserDataDirectory) s_UserDataDirectory = FileM_MakeUserDataDirectory(g_GameHeader.saveFolderName);
    return s_UserDataDirectory;
}

void Trundor_ResetFolders()
{
    VL_FREE(s_GameDirectory);
    VL_FREE(s_UserDataDirectory);
    s_GameDirectory = s_UserDataDirectory = nullptr;
    Variable_ResetWorkingDirectory();
}
