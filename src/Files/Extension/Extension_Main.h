// Extension packages: the game file's "EXTN" chunk, their preparation (every
// library function defined through the external-call layer), calls of their
// functions from game code by id, and the initialisation and finalisation
// functions run as the game starts and ends.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Extension/Extension_Class.h"

#include <cstdint>

struct ScriptValue;
class CInstance;

constexpr int32_t kExtension_MaxId = 65535; // functions with larger ids are passed over

// "EXTN": replaces the package table. A record that does not fit the file fails the load.
bool Extension_Load(const ByteReader& file, uint32_t offset, uint32_t length);
// Drops the packages of the folder "KiboGames", defines the constants and the
// library functions of the others; always true (a missing library is silent).
bool Extension_Prepare();
// The id of the first function of that name in package order; false (id -1) when none.
bool Extension_FindByName(const char* name, int32_t* id);
// Arguments of the first function with the id; -100 when no function has it.
int32_t Extension_ArgCount(int32_t id);
// The tree interpreter's and the machine's calls: false for an id out of range
// or (the machine's) a function with script code; else the library call.
bool Extension_Call(int32_t id, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args,
                    ScriptValue* result);
bool Extension_CallExternal(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result);
// Runs every file's initialisation (finalisation) function: a script of that
// name, else the package's function; false after the fatal error when one
// fails or cannot be found.
bool Extension_CallInit();
bool Extension_CallFinal();

int32_t Extension_PackageCount();                // slots of the table, empty ones included
CExtensionPackage* Extension_Package(int32_t i); // null for an empty or dropped slot
// Program start: no packages.
void Extension_Reset();
