// Scripts: named pieces of game code called like functions. A script's index
// is its position in the script table; function id 100,000 + index names it.
// Scripts enter the table only through Script_Load and Script_Add (which keep
// the name index that Script_Find answers from) and leave it through Script_Free.
#pragma once

#include "Files/Base/ByteReader.h"

#include <cstdint>

class CCode;
class CInstance;
struct ScriptValue;

class CScript
{
public:
    CCode* code = nullptr;      // compiled code, owned; null before compiling
    int32_t codeEntry = -1;     // the precompiled code entry, -1 without; -1
    const char* text = nullptr; // source text without precompiled code, in the loaded file; null
    const char* name = "";      // the script's name; ""
    char* ownedName = nullptr;  // a copy of the name when it is not in the game file; null

    // A loaded table's scripts are made together and named as they are read.
    CScript() = default;
    explicit CScript(const char* scriptName);
    virtual ~CScript();
    // Makes the code object: the precompiled entry, or the text compiled as "Script.<name>".
    bool Compile();
    // The source text; "" with precompiled code.
    const char* GetText() const { return text != nullptr ? text : ""; }
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;
};

// The "SCPT" chunk.
bool Script_Load(const ByteReader& file, uint32_t offset, uint32_t length);
// Adds a script at the end of the table (tools and tests); returns its index.
int32_t Script_Add(const char* name, CCode* code);
bool Script_Prepare();
void Script_Free();
// Program start: no scripts (the generation still moves on).
void Script_Reset();
void Script_Shutdown();
bool Script_Exists(int32_t index);
const char* Script_Name(int32_t index);
int32_t Script_Find(const char* name);
CScript* Script_Data(int32_t index);
// Changes whenever the table gains or loses a script or a script's code is
// replaced (never 0): a caller that looked a script's code up may keep it
// while the figure stays the same.
extern uint32_t Script_Generation;
int32_t Script_Count();
// Runs script index with argc (at most 16) arguments in the argument slots,
// which hold what they held before afterwards; the result goes to out
// ("ERROR" on failure, with the compile-error text prefixed by the script's name).
bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int32_t argc, ScriptValue* out,
                    const ScriptValue* args);
