// TEMPORARY: see Trundor_FilesTemp.h.
#include "Files/Trundor/Trundor_FilesTemp.h"

#include "Files/Base/Base.h"
#include "Platform/MemoryManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// Gives start-up its file, folder, sleep and ini services on top of the standard library. Two
// hooks are shared state: the game-folder hook is the base for bundle checks and ini files, so it
// must be set before either is used, and the pump hook runs during sleeps. An ini file is parsed
// once, in the constructor, into a linked list that later lookups walk. Strings and file blocks
// handed out come from the memory manager.
static LoadSave_FolderHook s_GameDir = nullptr;
static Timer_PumpHook s_Pump = nullptr;

void LoadSave_SetGameDirectoryHook(LoadSave_FolderHook hook)
{
    s_GameDir = hook;
}
void LoadSave_SetUserDataDirectoryHook(LoadSave_FolderHook) {}
void LoadSave_SetWorkingDirectoryHook(LoadSave_FolderHook) {}
void Timer_SetPumpHook(Timer_PumpHook hook)
{
    s_Pump = hook;
}

char* FileM_MakeUserDataDirectory(const char* folderName)
{
    if (!folderName || !*folderName) return nullptr;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An unset or empty XDG_DATA_HOME falls back to HOME, then to /tmp. With HOME=/home/u and
    // folder "Save" the result is /home/u/.local/share/Save/.
    std::string base =
        xdg && *xdg ? xdg : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.local/share";
    std::string dir = base + "/" + folderName + "/";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return VL_STRDUP(dir.c_str());
}

uint8_t* LoadSave_ReadWholeFile(const char* path, int32_t* size)
{
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
    // An empty file still gets a one-byte block with *size 0, so null means only that the file
    // could not be opened; *size is then left untouched.
    uint8_t* block = static_cast<uint8_t*>(VL_ALLOC(data.size() ? data.size() : 1, true));
    std::memcpy(block, data.data(), data.size());
    *size = static_cast<int32_t>(data.size());
    return block;
}

bool LoadSave_BundleFileExists(const char* name)
{
    if (!name || !s_GameDir || !s_GameDir()) return false;
    // Joined without a separator, so the hook's folder must end with one.
    std::string p = std::string(s_GameDir()) + name;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

char* WorkingDirectory_Get()
{
    std::error_code ec;
    return VL_STRDUP(std::filesystem::current_path(ec).string().c_str());
}

bool FileM_Init()
{
    return true;
}
void FileM_Shutdown() {}

void Timer_Sleep(int64_t t)
{
    if (t <= 0) return;
    // The time is in microseconds, so one call waits for at most about three seconds.
    if (t > 3000000) t = 3000000;
    // The deadline is fixed before the loop, so time spent in the pump counts towards the wait.
    auto due = std::chrono::steady_clock::now() + std::chrono::microseconds(t);
    while (std::chrono::steady_clock::now() < due)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (s_Pump) s_Pump();
    }
}

IniFile::IniFile(const char* fileName, bool)
{
    // Without a name or game folder the list stays empty and ReadInt returns its defaults.
    if (!fileName || !s_GameDir || !s_GameDir()) return;
    std::ifstream in(std::string(s_GameDir()) + fileName);
    std::string line, section;
    while (std::getline(in, line))
    {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] == '[')
        {
            // For "[DEFAULT]" the bracket is at 8, so 7 characters from position 1 give "DEFAULT".
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        size_t eq = line.find('=');
        if (section != "DEFAULT" || eq == std::string::npos) continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        while (!k.empty() && k.back() == ' ') k.pop_back();
        while (!v.empty() && v[0] == ' ') v.erase(0, 1);
        // A key with no value is not stored, so it reads as absent and gets the default.
        if (v.empty()) continue;
        // New keys go in front, so when a key is repeated the search meets the last one in the
        // file first.
        m_pKeys = new IniKey{m_pKeys, VL_STRDUP(k.c_str()), VL_STRDUP(v.c_str())};
    }
}

IniFile::~IniFile()
{
    while (m_pKeys)
    {
        IniKey* k = m_pKeys;
        m_pKeys = k->m_pNext;
        VL_FREE(k->m_pKey);
        VL_FREE(k->m_pValue);
        delete k;
    }
}

IniKey* IniFile::FindKey(const char* section, const char* key) const
{
    if (!section || std::strcmp(section, "DEFAULT") != 0 || !key) return nullptr;
    for (IniKey* k = m_pKeys; k; k = k->m_pNext)
        if (std::strcmp(k->m_pKey, key) == 0) return k;
    return nullptr;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t def) const
{
    IniKey* k = FindKey(section, key);
    // The default covers only an absent key; a value that does not start with a number reads as 0.
    return k ? std::atoi(k->m_pValue) : def;
}
