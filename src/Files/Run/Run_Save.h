// Saved games: the game-wide run state, the global variables and every stored
// room with its instances, written to one file and read back between frames.
//
// A load checks the whole file before it replaces anything: a file of another
// version or game, or one that is cut short or damaged, is refused with a
// run-time error that is not fatal, and the running game goes on untouched.
#pragma once

#include <cstdint>

constexpr int32_t SAVE_VERSION = 540; // first word of every saved game

// Writes the saved game to the path as given (already through the sandbox).
// The file is replaced only once the whole stream has reached the disk, so a
// failed write leaves an earlier save in place; false, with a console line, then.
bool Game_Save(const char* path);
// Reads the saved game at the path as given and makes it the running game.
// A missing file does nothing; a refused one leaves the game as it was. True
// when the game was replaced.
bool Game_Load(const char* path);
// The same from bytes in memory (the file's content).
bool Game_LoadFromBytes(const uint8_t* data, int32_t size);

// For the script functions: the game's own file name through the sandbox.
// Saves into the save area at once; false when the name is refused or the
// write fails.
bool Game_SaveNamed(const char* name);
// Finds the name in the save area, else in the game's folder, keeps the path
// and asks the main loop to load it after the current frame. False, with
// nothing requested, when neither holds the file.
bool Game_RequestLoad(const char* name);
