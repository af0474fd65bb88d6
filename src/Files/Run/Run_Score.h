// The table of the ten best scores and its file "hiscore.dat" in the per-user
// save folder: "HISC", the file's length as int32, then ten entries
// {int32 name length (0 for no name), the name's bytes, int32 score}.
// The file is kept in text form (CR LF for LF); a byte 26 in it is data.
#pragma once

#include <cstdint>

constexpr int32_t kHighscoreCount = 10;

struct HighscoreEntry
{
    char* name = nullptr; // managed; null for no name
    int32_t score = 0;    // points; 0
};

struct HighscoreState
{
    HighscoreEntry entries[kHighscoreCount]; // places 1 to 10, best first
};
extern HighscoreState g_Highscore;

// Every entry becomes "<nobody>" with score 0.
void Highscore_Init();
void Highscore_Clear();
// Places are 1 to 10; a place outside them changes nothing.
void Highscore_Set(int32_t place, const char* name, int32_t score);
// Enters the score below every entry that is at least as high; nothing when
// it is not above the tenth.
void Highscore_Add(const char* name, int32_t score);
int32_t Highscore_Value(int32_t place);    // 0 outside 1..10
const char* Highscore_Name(int32_t place); // "" for no name or a place outside 1..10
void Highscore_Show();
// False when the file cannot be written.
bool Highscore_Save(const char* path);
// False, with the table unchanged, when the file is missing, foreign or damaged.
bool Highscore_Load(const char* path);
void Highscore_SaveFile();
void Highscore_LoadFile();
// Frees the names and puts the ten "<nobody>" entries back.
void Highscore_Reset();
