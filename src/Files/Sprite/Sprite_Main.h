// The sprite table: sprites by index with their names, read from the game
// file's sprite chunk and added, replaced, copied and deleted by scripts.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cstdint>

bool Sprite_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "SPRT"
void Sprite_Free();
// Program start: no sprites.
void Sprite_Reset();
void Sprite_InitTextures();
void Sprite_Shutdown();
int32_t Sprite_Count(); // slots in the table
bool Sprite_Exists(int32_t index);
CSprite* Sprite_Data(int32_t index);
const char* Sprite_Name(int32_t index); // "<undefined>" for a sprite that does not exist
int32_t Sprite_Find(const char* name);
int32_t Sprite_Create();
// Names found in the per-user save area first, then in the game's folder.
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xOrigin, int32_t yOrigin);
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t xOrigin, int32_t yOrigin);
int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                        int32_t yOrigin);
bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xOrigin, int32_t yOrigin);
bool Sprite_Delete(int32_t index);
int32_t Sprite_Duplicate(int32_t index);
bool Sprite_Assign(int32_t destination, int32_t source);
// Gives sprite fonts their glyph frames and drawing (start-up).
void Sprite_InstallFontHooks();
