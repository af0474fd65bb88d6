#include "Files/Base/Base.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Local.h"
#include "Files/Room/Room_Main.h"
#include "Files/Trundor/Trundor_GameFile.h"

// The text, when there is one, stays in the loaded file for the whole game,
// which is as long as any code object made from it lives.
bool Room_ReadCreationCode(const ByteReader& file, int32_t field, const char** text, CCode** code)
{
    *text = nullptr;
    *code = nullptr;
    if (Code_HasCompiledCode())
    {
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
    for (int32_t i = 0; i < def->instances.length; ++i)
    {
        delete def->instances[i].code;
        def->instances[i].code = nullptr;
    }
}

bool Room_Prepare()
{
    return true;
}
