// Included files: files a game carries in its "DAFL" chunk, written out while
// the game is prepared and deleted again when it ends.
//
// "DAFL" holds a table {u32 count, count x u32 entry offsets}; each entry is
//   u32 name (text offset), u32 export kind, u32 folder (text offset, 0 none),
//   u32 flags (bit 0 overwrite, bit 1 free after export, bit 2 remove at end),
//   u32 data length, then that many bytes of the file.
// Every name goes through the write sandbox, so no included file lands
// outside the game's folders.
#pragma once

#include <cstdint>

#include "Files/Base/ByteReader.h"

class CStream;

// Where an included file is written.
enum : int32_t
{
    DATAFILE_EXPORT_NONE = 0,    // kept in memory only
    DATAFILE_EXPORT_TEMP = 1,    // the per-run temporary folder
    DATAFILE_EXPORT_WORKING = 2, // the game's folder (through the write sandbox)
    DATAFILE_EXPORT_FOLDER = 3,  // a given folder (through the write sandbox)
};

class CDataFile
{
public:
    char* name = nullptr;                         // file name, also its name on disk; managed, none
    char* sourceName = nullptr;                   // kept with the record; managed, none
    bool hasData = false;                         // the record holds the file's bytes; false
    int32_t size = 0;                             // bytes; 0
    bool stored = false;                          // kept with the record; false
    CStream* data = nullptr;                      // the file's bytes; owned, null
    int32_t exportKind = DATAFILE_EXPORT_WORKING; // DATAFILE_EXPORT_*; 2
    char* folder = nullptr;                       // folder for kind 3; managed, none
    bool overwrite = false;                       // an existing file may be replaced; false
    bool freeAfterExport = true;                  // the bytes are dropped once exported; true
    bool removeAtEnd = true;                      // deleted at game end; true

    CDataFile() = default;
    virtual ~CDataFile();
    CDataFile(const CDataFile&) = delete;
    CDataFile& operator=(const CDataFile&) = delete;

    // A new managed copy of the name, null when there is none.
    char* GetName() const;
    // Gives the record the bytes (replacing any it has).
    void SetData(const void* bytes, int32_t count);
    bool Export();
    bool ExportTo(const char* path);
    void FreeData();
    bool Remove();
    // Where an export of this record writes: the empty string when the name is
    // refused (empty, absolute, with a ".." part, or outside the sandbox).
    void ExportPath(char* dest, int32_t size) const;
};

// Reads the "DAFL" chunk into the table; false, with a console line, when any
// count, offset or length in it is damaged (the table is then left empty).
bool DataFile_Load(const ByteReader& file, uint32_t offset, uint32_t length);
// Exports every record; always true (a record that fails only logs nothing).
bool DataFile_Prepare();
// Deletes every record's exported file; always true.
bool DataFile_RemoveAll();
// Deletes every record and empties the table.
void DataFile_Clear();
// The lowest position whose record's name equals name exactly, else -1.
int32_t DataFile_FindByName(const char* name);
// The record at a position, null outside the table.
CDataFile* DataFile_Data(int32_t position);
int32_t DataFile_Count();
// Appends a record the table then owns; its position.
int32_t DataFile_Add(CDataFile* record);
// Empties the table (game reset).
void DataFile_Reset();
