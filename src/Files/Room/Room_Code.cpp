#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Local.h"
#include "Files/Room/Room_Main.h"

// Creation code waits for the code objects: the stored field is kept as it is.
bool Room_ReadCreationCode(const ByteReader&, int32_t, char** text, CCode** code)
{
    *text = nullptr;
    *code = nullptr;
    return true;
}

void Room_DeleteCode(CCode*) {}

void Room_DeleteDefinitionCode(RoomDefinition*) {}

bool Room_Prepare()
{
    return true;
}
