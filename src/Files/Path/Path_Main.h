// The path table: paths by index with their names, read from the game file's
// path chunk and added, copied and deleted by scripts and motion planning.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Path/Path_Class.h"

#include <cstdint>

void Path_Init();
bool Path_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "PATH"
void Path_Free();
// Program start: no paths.
void Path_Reset();
int32_t Path_Count(); // slots in the table
bool Path_Exists(int32_t index);
CPath* Path_Data(int32_t index);
const char* Path_Name(int32_t index); // "<undefined>" for a path that does not exist
int32_t Path_Find(const char* name);
int32_t Path_Add();
bool Path_Delete(int32_t index);
int32_t Path_Duplicate(int32_t index);
bool Path_Assign(int32_t destination, int32_t source);
