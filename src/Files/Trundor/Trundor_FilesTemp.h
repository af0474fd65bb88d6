// TEMPORARY: the few file, folder, clock and ini services the start-up needs,
// until the foundation's file module is merged in. Same names and meanings.
#pragma once

#include <cstdint>

using LoadSave_FolderHook = const char* (*)();
void LoadSave_SetGameDirectoryHook(LoadSave_FolderHook hook);
void LoadSave_SetUserDataDirectoryHook(LoadSave_FolderHook hook);
void LoadSave_SetWorkingDirectoryHook(LoadSave_FolderHook hook);
using Timer_PumpHook = void (*)();
void Timer_SetPumpHook(Timer_PumpHook hook);
char* FileM_MakeUserDataDirectory(const char* folderName);
uint8_t* LoadSave_ReadWholeFile(const char* path, int32_t* size);
bool LoadSave_BundleFileExists(const char* name);
char* WorkingDirectory_Get();
bool FileM_Init();
void FileM_Shutdown();
void Timer_Sleep(int64_t t);

struct IniKey
{
    IniKey* m_pNext;
    char* m_pKey;
    char* m_pValue;
};

class IniFile
{
public:
    IniKey* m_pKeys = nullptr; // keys of section "DEFAULT" only

    IniFile(const char* fileName, bool dump = false);
    ~IniFile();
    IniKey* FindKey(const char* section, const char* key) const;
    int32_t ReadInt(const char* section, const char* key, int32_t def) const;
};
