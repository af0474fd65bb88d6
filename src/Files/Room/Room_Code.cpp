/*
 * Turns the stored creation code of rooms and placed instances into CCode objects, compiles them
 * and deletes them. A stored field yields either a compiled entry or source text, never both.
 * Room_Prepare then compiles what came as text, and does nothing when the game holds compiled
 * code. Each CCode has one owner, a room or a definition, and sharers must leave the deletion to
 * it.
 */
#include "Files/Base/Base.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Local.h"
#include "Files/Room/Room_Main.h"
#include "Files/GameFile/GameFile.h"

#include <cstdio>

// The text, when there is one, stays in the loaded file for the whole game,
// which is as long as any code object made from it lives.
bool Room_ReadCreationCode(const ByteReader& file, int32_t field, const char** text, CCode** code)
{
    *text = nullptr;
    *code = nullptr;
    if (Code_HasCompiledCode())
    {
        // The field is an entry index here and a text offset further down. So 0 is entry 0 here,
        // but means no code as an offset; -1 means none in both.
        if (field == -1) return true;
        if (field < 0 || field >= Code_EntryCount()) return false;
        *code = CCode::CCodeIndexed(field, false);
        return true;
    }
    if (field == 0 || field == -1) return true;
    const char* source = Chunk_Text(file, static_cast<uint32_t>(field));
    if (!source) return false;
    *text = source;
    *code = new CCode(source, false);
    return true;
}

void Room_DeleteCode(CCode* code)
{
    delete code;
}

void Room_DeleteDefinitionCode(RoomDefinition* def)
{
    // A definition that shares its code leaves it to the owner, as a second delete of the same
    // CCode would corrupt the heap.
    if (!def->ownsCode) return;
    for (int32_t i = 0; i < def->instances.length; ++i)
    {
        delete def->instances[i].code;
        def->instances[i].code = nullptr;
    }
}

namespace
{
bool CompileReported(CCode* code, const char* name)
{
    if (code->Compile(name)) return true;
    char message[1024];
    std::snprintf(message, sizeof message, "COMPILATION ERROR in room script\n%s",
                  Code_Error_CompileText ? Code_Error_CompileText : "");
    Code_Error_Raise(message, false);
    return false;
}
} // namespace

bool Room_Prepare()
{
    if (Code_HasCompiledCode()) return true;
    bool ok = true;
    char name[512];
    for (int32_t r = 0; r < Room_Count(); ++r)
    {
        CRoom* room = Room_Data(r);
        if (!room) continue;
        if (room->code && room->code_text && room->code_text[0] != '\0')
        {
            std::snprintf(name, sizeof name, "Room.%s", Room_Name(r));
            // A room's own code that fails ends the whole pass, while a failing instance code
            // gives up only the rest of its room.
            if (!CompileReported(room->code, name)) return false;
        }
        if (!room->definition) continue;
        for (int32_t k = 0; k < room->definition->instances.length; ++k)
        {
            CCode* code = room->definition->instances[k].code;
            if (!code) continue;
            std::snprintf(name, sizeof name, "Instance.%s.%d", Room_Name(r), k);
            if (!CompileReported(code, name))
            {
                ok = false;
                break; // the rest of this room's instances; the next room is tried
            }
        }
    }
    return ok;
}
