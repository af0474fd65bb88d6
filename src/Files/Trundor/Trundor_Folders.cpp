// The folders the game's files live in: the game directory, the per-user save
// directory, the program's own file and the working directory.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Support/Support_File.h"
#include "Files/GameFile/GameFile.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
char* s_GameDirectory = nullptr;     // cached, with a trailing '/'
char* s_UserDataDirectory = nullptr; // cached once it could be made
char* s_ProgramFile = nullptr;
char* s_ProgramDirectory = nullptr;
char* s_WorkingDirectory = nullptr; // set once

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

void Trundor_SetProgramFileName(const char* path)
{
    VL_STRASSIGN(&s_ProgramFile, path ? path : "");
    VL_FREE(s_ProgramDirectory);
    s_ProgramDirectory = nullptr;
    int64_t cut = LastSeparator(s_ProgramFile);
    s_ProgramDirectory = static_cast<char*>(VL_ALLOC(static_cast<size_t>(cut < 0 ? 0 : cut) + 1, true));
    if (cut > 0) std::memcpy(s_ProgramDirectory, s_ProgramFile, static_cast<size_t>(cut));
}

const char* GetProgramFileName()
{
    return s_ProgramFile ? s_ProgramFile : "";
}
const char* GetProgramDirectory()
{
    return s_ProgramDirectory ? s_ProgramDirectory : "";
}

void Variable_SetWorkingDirectory(const char* folder)
{
    if (s_WorkingDirectory || !folder) return;
    s_WorkingDirectory = VL_STRDUP(folder);
    static const char kRule[] = "#########################################################################\n";
    g_pConsole->Output("%s", kRule);
    g_pConsole->Output("####!!!!$$$$$$ pwd - %s\n", s_WorkingDirectory);
    g_pConsole->Output("%s", kRule);
}

const char* Variable_GetWorkingDirectory()
{
    return s_WorkingDirectory;
}

void Trundor_ResetFolders()
{
    VL_FREE(s_GameDirectory);
    VL_FREE(s_UserDataDirectory);
    VL_FREE(s_WorkingDirectory);
    s_GameDirectory = s_UserDataDirectory = s_WorkingDirectory = nullptr;
}
