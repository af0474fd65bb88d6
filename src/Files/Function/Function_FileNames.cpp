// Files, folders, searches and file names for game code, and the included
// files of the game file. Names reach the disk only through the sandbox: the
// save folder for changes, the save folder and then the game's folder for reads.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Local.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Attribute bits of a search (the fa_* constants).
constexpr int32_t kAttrHidden = 2;
constexpr int32_t kAttrDirectory = 16;

struct FindState
{
    bool open = false;              // a search is open; false
    std::vector<std::string> names; // its matches, sorted; empty
    size_t next = 0;                // the match file_find_next answers; 0
};
FindState s_Find;

#define NAME_FN(name)                                                                                        \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)
#define NAME_UNUSED                                                                                          \
    (void)self;                                                                                              \
    (void)other

bool IsFile(const std::string& path)
{
    return !path.empty() && File_Exists(path.c_str());
}

bool IsFolder(const std::string& path)
{
    return !path.empty() && Directory_Exists(path.c_str());
}

// ---- Files and folders ----

NAME_FN(F_FileExists)
{
    NAME_UNUSED;
    Function_SetReal(result, File_ResolveExisting(Function_ArgText(argc, args, 0)).empty() ? 0 : 1);
}

NAME_FN(F_FileDelete)
{
    NAME_UNUSED;
    (void)result;
    const std::string path = File_ResolveWrite(Function_ArgText(argc, args, 0));
    if (IsFile(path)) std::remove(path.c_str());
}

NAME_FN(F_FileRename)
{
    NAME_UNUSED;
    (void)result;
    const std::string from = File_ResolveWrite(Function_ArgText(argc, args, 0));
    const std::string to = File_ResolveWrite(Function_ArgText(argc, args, 1));
    // As on the games' platform, an existing file is never replaced by a rename.
    std::error_code ec;
    if (IsFile(from) && !to.empty() && !std::filesystem::exists(std::filesystem::symlink_status(to, ec)))
        std::rename(from.c_str(), to.c_str());
}

NAME_FN(F_FileCopy)
{
    NAME_UNUSED;
    Function_SetReal(result, -1);
    const char* source = Function_ArgText(argc, args, 0);
    const std::string from = File_ResolveExisting(source);
    std::FILE* probe = from.empty() ? nullptr : std::fopen(from.c_str(), "rb");
    if (!probe)
    {
        g_pConsole->Output("Unable to open source file %s\n", source ? source : "");
        return;
    }
    std::fclose(probe);
    const std::string to = File_ResolveWrite(Function_ArgText(argc, args, 1));
    if (to.empty()) return;
    std::error_code ec;
    // Opening the destination empties it: a file copied onto itself would be lost.
    if (std::filesystem::equivalent(from, to, ec))
    {
        Function_SetReal(result, 0);
        return;
    }
    if (File_CopyPath(from, to)) Function_SetReal(result, 0);
}

NAME_FN(F_DirectoryExists)
{
    NAME_UNUSED;
    const char* name = Function_ArgText(argc, args, 0);
    Function_SetReal(result, IsFolder(File_ResolveWrite(name)) || IsFolder(File_ResolveRead(name)) ? 1 : 0);
}

NAME_FN(F_DirectoryCreate)
{
    NAME_UNUSED;
    (void)result;
    const std::string path = File_ResolveWrite(Function_ArgText(argc, args, 0));
    if (!path.empty()) Directory_Create(path.c_str());
}

// ---- Searches ----

// Windows wildcards: '*' any run, '?' one byte; letters match either case.
bool MatchMask(const char* mask, const char* name)
{
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name)
    {
        if (*mask == '*')
        {
            star = mask++;
            resume = name;
        }
        else if (*mask == '?' || (*mask && fold(static_cast<unsigned char>(*mask)) ==
                                               fold(static_cast<unsigned char>(*name))))
        {
            ++mask;
            ++name;
        }
        else if (star)
        {
            mask = star + 1;
            name = ++resume;
        }
        else
            return false;
    }
    while (*mask == '*') ++mask;
    // "*.*" also matches names without a dot, as the games' platform has it.
    return !*mask || !std::strcmp(mask, ".*");
}

// The folder a mask's folder part names through the sandbox ("" when refused).
std::string SearchFolder(const std::string& folderPart, bool forWrite)
{
    // The sandbox maps file names; a stand-in name inside the folder maps it.
    const std::string probe = folderPart.empty() ? "x" : folderPart + "/x";
    const std::string path = forWrite ? File_ResolveWrite(probe.c_str()) : File_ResolveRead(probe.c_str());
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? "" : path.substr(0, cut);
}

void Collect(const std::string& folder, const std::string& mask, int32_t attributes,
             std::vector<std::string>* out)
{
    if (folder.empty()) return;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        const bool dir = it->is_directory(ec);
        if (dir && !(attributes & kAttrDirectory)) continue;
        if (name[0] == '.' && !(attributes & kAttrHidden)) continue; // hidden on this system
        if (MatchMask(mask.c_str(), name.c_str())) out->push_back(name);
    }
}

NAME_FN(F_FileFindNext);

NAME_FN(F_FileFindFirst)
{
    NAME_UNUSED;
    ScriptValue_SetString(result, nullptr);
    File_FindReset();
    const char* text = Function_ArgText(argc, args, 0);
    const std::string mask = text ? text : "";
    const size_t cut = mask.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "" : mask.substr(0, cut);
    const std::string pattern = cut == std::string::npos ? mask : mask.substr(cut + 1);
    s_Find.open = true;
    if (pattern.empty() || pattern == "." || pattern == "..") return;
    const int32_t attributes = Function_ArgInt(argc, args, 1);
    // The save folder's entries first, then the game folder's; a name found in both counts once.
    Collect(SearchFolder(folder, true), pattern, attributes, &s_Find.names);
    const std::string readFolder = SearchFolder(folder, false);
    if (readFolder != SearchFolder(folder, true)) Collect(readFolder, pattern, attributes, &s_Find.names);
    std::sort(s_Find.names.begin(), s_Find.names.end());
    s_Find.names.erase(std::unique(s_Find.names.begin(), s_Find.names.end()), s_Find.names.end());
    F_FileFindNext(result, self, other, 0, nullptr);
}

NAME_FN(F_FileFindNext)
{
    NAME_UNUSED;
    (void)argc;
    (void)args;
    ScriptValue_SetString(result, nullptr);
    if (s_Find.open && s_Find.next < s_Find.names.size())
        ScriptValue_SetString(result, s_Find.names[s_Find.next++].c_str());
}

NAME_FN(F_FileFindClose)
{
    NAME_UNUSED;
    (void)result;
    (void)argc;
    (void)args;
    File_FindReset();
}

NAME_FN(F_FileAttributes)
{
    NAME_UNUSED;
    (void)result;
    (void)argc;
    (void)args;
}

// ---- File names ----

void SetManaged(ScriptValue* result, char* text)
{
    ScriptValue_SetString(result, text);
    VL_FREE(text);
}

// A name's parts split at its last separator, whichever kind it is, so that
// names that mix both split where the last folder ends.
size_t LastSeparator(const std::string& name)
{
    return name.find_last_of("/\\");
}

std::string ArgName(int32_t argc, ScriptValue* args)
{
    const char* t = Function_ArgText(argc, args, 0);
    return t ? t : "";
}

NAME_FN(F_FilenameName)
{
    NAME_UNUSED;
    const std::string name = ArgName(argc, args);
    const size_t cut = LastSeparator(name);
    ScriptValue_SetString(result, cut == std::string::npos ? name.c_str() : name.c_str() + cut + 1);
}

std::string NamePath(int32_t argc, ScriptValue* args)
{
    const std::string name = ArgName(argc, args);
    const size_t cut = LastSeparator(name);
    return cut == std::string::npos ? "" : name.substr(0, cut);
}

NAME_FN(F_FilenamePath)
{
    NAME_UNUSED;
    ScriptValue_SetString(result, NamePath(argc, args).c_str());
}

NAME_FN(F_FilenameDir)
{
    NAME_UNUSED;
    std::string dir = NamePath(argc, args);
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    ScriptValue_SetString(result, dir.c_str());
}

NAME_FN(F_FilenameDrive)
{
    NAME_UNUSED;
    SetManaged(result, Filename_Drive(Function_ArgText(argc, args, 0)));
}

NAME_FN(F_FilenameExt)
{
    NAME_UNUSED;
    SetManaged(result, Filename_Ext(Function_ArgText(argc, args, 0)));
}

NAME_FN(F_FilenameChangeExt)
{
    NAME_UNUSED;
    ScriptValue_SetString(result, nullptr);
    const char* name = Function_ArgText(argc, args, 0);
    const char* ext = Function_ArgText(argc, args, 1);
    if (!name || !ext) return;
    const char* dot = std::strrchr(name, '.');
    std::string out =
        dot ? std::string(name, static_cast<size_t>(dot - name)) + ext : std::string(name) + "." + ext;
    ScriptValue_SetString(result, out.c_str());
}

// ---- Included files ----
// The game file's included files are not kept by this player yet, so no name
// names one.

NAME_FN(F_ExportIncludeFile)
{
    NAME_UNUSED;
    (void)result;
    (void)argc;
    (void)args;
    Code_Error_Report("Trying to export non-existing file.", false);
}

NAME_FN(F_ExportIncludeFileLocation)
{
    NAME_UNUSED;
    (void)result;
    (void)argc;
    (void)args;
    Code_Error_Report("Trying to export non-existing file.", false);
}

NAME_FN(F_DiscardIncludeFile)
{
    NAME_UNUSED;
    (void)result;
    (void)argc;
    (void)args;
    Code_Error_Report("Trying to discard non-existing file.", false);
}
} // namespace

void File_FindReset()
{
    s_Find = FindState{};
}

void Function_FileNames_Register()
{
    static const FunctionEntry kNames[] = {
        {"file_exists", F_FileExists, 1},
        {"file_delete", F_FileDelete, 1},
        {"file_rename", F_FileRename, 2},
        {"file_copy", F_FileCopy, 2},
        {"directory_exists", F_DirectoryExists, 1},
        {"directory_create", F_DirectoryCreate, 1},
        {"file_find_first", F_FileFindFirst, 2},
        {"file_find_next", F_FileFindNext, 0},
        {"file_find_close", F_FileFindClose, 0},
        {"file_attributes", F_FileAttributes, 2},
        {"filename_name", F_FilenameName, 1},
        {"filename_path", F_FilenamePath, 1},
        {"filename_dir", F_FilenameDir, 1},
        {"filename_drive", F_FilenameDrive, 1},
        {"filename_ext", F_FilenameExt, 1},
        {"filename_change_ext", F_FilenameChangeExt, 2},
        {"export_include_file", F_ExportIncludeFile, 1},
        {"export_include_file_location", F_ExportIncludeFileLocation, 2},
        {"discard_include_file", F_DiscardIncludeFile, 1},
    };
    Function_AddAll(kNames);
}
