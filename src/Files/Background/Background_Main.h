// The background table: backgrounds by index with their names, read from the
// game file's background chunk and added, replaced, copied and deleted by scripts.
#pragma once

#include "Files/Background/Background_Class.h"
#include "Files/Base/ByteReader.h"

#include <cstdint>

bool Background_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "BGND"
void Background_Free();
// Program start: no backgrounds.
void Background_Reset();
void Background_InitTextures();
void Background_Shutdown();
int32_t Background_Count(); // slots in the table
bool Background_Exists(int32_t index);
CBackground* Background_Data(int32_t index);
const char* Background_Name(int32_t index); // "<undefined>" for a background that does not exist
int32_t Background_Find(const char* name);
int32_t Background_Create();
// Names found in the per-user save area first, then in the game's folder.
int32_t Background_Add(const char* name, bool removeBack, bool smooth, bool preload);
int32_t Background_AddAlpha(const char* name, bool preload);
bool Background_Replace(int32_t index, const char* name, bool removeBack, bool smooth, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
bool Background_Delete(int32_t index);
int32_t Background_Duplicate(int32_t index);
bool Background_Assign(int32_t destination, int32_t source);
