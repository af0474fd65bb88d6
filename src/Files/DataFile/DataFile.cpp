/*
 * Loads the files packed in a game's chunk into a table of records, writes them to disk and
 * deletes them again. DataFile_Load checks an entry before it makes a record, and the table owns
 * the record from then on. DataFile_Prepare exports each one to the path that ExportPath works out
 * from its kind, name and folder, and DataFile_RemoveAll works out that path again to delete the
 * file. A slot may be null, so code that walks the table has to test for it.
 */
#include "Files/DataFile/DataFile.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Support/Support_File.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct DataFileState
{
    std::vector<CDataFile*> table; // owned records by position; null for an empty slot
};
DataFileState s_DataFile;

// A name an included file may carry: relative, and no part of it climbs out.
bool SafeRelativeName(const char* name)
{
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
    if (std::strlen(name) >= 2 && name[1] == ':') return false; // a drive
    std::string part;
    for (const char* p = name;; ++p)
    {
        // The closing zero counts as a separator too, so the last part is checked: "a/.." is
        // refused, while "a..b" is one ordinary part and passes.
        if (*p == '/' || *p == '\\' || *p == 0)
        {
            if (part == "..") return false;
            part.clear();
            if (*p == 0) break;
        }
        else
            part += *p;
    }
    return true;
}

void Store(char* dest, int32_t size, const std::string& path)
{
    // A path that does not fit becomes empty rather than cut short, since a cut path would name
    // another file.
    if (path.size() + 1 > static_cast<size_t>(size))
        dest[0] = 0;
    else
        std::memcpy(dest, path.c_str(), path.size() + 1);
}

constexpr uint32_t kEntrySize = 20; // fixed fields before the file's bytes
} // namespace

// ---- CDataFile ----
CDataFile::~CDataFile()
{
    VL_FREE(name);
    VL_FREE(sourceName);
    VL_FREE(folder);
    delete data;
}

char* CDataFile::GetName() const
{
    return name ? VL_STRDUP(name) : nullptr;
}

void CDataFile::SetData(const void* bytes, int32_t count)
{
    delete data;
    data = new CStream(0);
    if (count > 0) data->Write(bytes, count);
    size = count;
    // Set even for a count of 0: an empty file is still a file to export.
    hasData = true;
}

void CDataFile::ExportPath(char* dest, int32_t destSize) const
{
    dest[0] = 0;
    if (!SafeRelativeName(name)) return;
    switch (exportKind)
    {
        case DATAFILE_EXPORT_TEMP:
        {
            char* temp = TempDirectory_Get();
            if (temp)
            {
                std::string path(temp);
                if (path.back() != '/') path += '/';
                Store(dest, destSize, path + name);
            }
            VL_FREE(temp);
            break;
        }
        case DATAFILE_EXPORT_WORKING:
            LoadSave_ResolveWritePath(dest, destSize, name);
            break;
        case DATAFILE_EXPORT_FOLDER:
        {
            if (!folder || !*folder) return;
            std::string joined(folder);
            if (joined.back() != '/' && joined.back() != '\\') joined += '/';
            joined += name;
            LoadSave_ResolveWritePath(dest, destSize, joined.c_str());
            break;
        }
        default:
            break;
    }
}

bool CDataFile::ExportTo(const char* path)
{
    if (!hasData || !data || !path || !*path) return false;
    if (File_Exists(path) && !overwrite) return false;
    if (size > 0) return data->SaveToFile(path);
    std::FILE* f = std::fopen(path, "wb"); // an empty file has no stream buffer
    return f && std::fclose(f) == 0;
}

void CDataFile::FreeData()
{
    if (!hasData) return;
    hasData = false;
    delete data;
    data = nullptr;
}

bool CDataFile::Export()
{
    if (!hasData) return false;
    // Kind 0 counts as a success and keeps its bytes, as it returns before FreeData.
    if (exportKind == DATAFILE_EXPORT_NONE) return true;
    if (exportKind < DATAFILE_EXPORT_TEMP || exportKind > DATAFILE_EXPORT_FOLDER) return false;
    char path[kLoadSave_PathSize];
    ExportPath(path, sizeof path);
    // The folder has to exist before a file can be opened in it.
    if (exportKind == DATAFILE_EXPORT_FOLDER && path[0]) Directory_CreateForFile(path);
    bool ok = ExportTo(path);
    if (freeAfterExport) FreeData();
    return ok;
}

bool CDataFile::Remove()
{
    if (exportKind == DATAFILE_EXPORT_NONE) return true;
    if (exportKind < DATAFILE_EXPORT_TEMP || exportKind > DATAFILE_EXPORT_FOLDER) return !removeAtEnd;
    // A file the game asked to keep stays on disk.
    if (!removeAtEnd) return true;
    char path[kLoadSave_PathSize];
    // The path is computed afresh, so name, folder and kind must still be what they were at
    // export. The bytes are not needed and may be gone by now.
    ExportPath(path, sizeof path);
    return path[0] && std::remove(path) == 0;
}

// ---- the table ----
int32_t DataFile_Count()
{
    return static_cast<int32_t>(s_DataFile.table.size());
}

int32_t DataFile_Add(CDataFile* record)
{
    s_DataFile.table.push_back(record);
    return DataFile_Count() - 1;
}

CDataFile* DataFile_Data(int32_t position)
{
    if (position < 0 || position >= DataFile_Count()) return nullptr;
    return s_DataFile.table[static_cast<size_t>(position)];
}

int32_t DataFile_FindByName(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < DataFile_Count(); ++i)
    {
        const CDataFile* d = s_DataFile.table[static_cast<size_t>(i)];
        if (d && d->name && std::strcmp(d->name, name) == 0) return i;
    }
    return -1;
}

void DataFile_Clear()
{
    for (CDataFile* d : s_DataFile.table) delete d;
    s_DataFile.table.clear();
}

void DataFile_Reset()
{
    // The records are deleted first, because assigning a new state alone would drop the pointers
    // without freeing them.
    DataFile_Clear();
    s_DataFile = DataFileState();
}

bool DataFile_Prepare()
{
    // The result of an export is ignored so that one failure does not keep the remaining files
    // from being written.
    for (CDataFile* d : s_DataFile.table)
        if (d) (void)d->Export();
    return true;
}

bool DataFile_RemoveAll()
{
    for (CDataFile* d : s_DataFile.table)
        if (d) (void)d->Remove();
    return true;
}

// ---- the chunk ----
namespace
{
bool Damaged(uint32_t entry, const char* what)
{
    // Records loaded before the damaged one are deleted too, so a failed load leaves no partial
    // table. The constant false lets DataFile_Load log, clear and leave in one statement.
    g_pConsole->Output("Included file %u is damaged: %s\n", entry, what);
    DataFile_Clear();
    return false;
}
} // namespace

bool DataFile_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    DataFile_Clear();
    ChunkTable t;
    if (!Chunk_RelocateTable(file, offset, length, &t))
    {
        g_pConsole->Output("Included files: the table does not fit its chunk\n");
        return false;
    }
    const uint32_t chunkEnd = offset + length;
    for (uint32_t i = 0; i < t.count; ++i)
    {
        uint32_t entry = ChunkTable_Entry(file, t, i);
        if (entry == 0)
        {
            // An empty slot still takes its position, which keeps later records at their index in
            // the chunk.
            DataFile_Add(nullptr);
            continue;
        }
        uint32_t nameOff = 0, kind = 0, folderOff = 0, flags = 0, bytes = 0;
        // The order of the tests matters: only once entry lies between offset and chunkEnd can
        // chunkEnd - entry be taken without wrapping below zero.
        if (entry < offset || entry > chunkEnd || chunkEnd - entry < kEntrySize ||
            !file.U32(entry, nameOff) || !file.U32(entry + 4, kind) || !file.U32(entry + 8, folderOff) ||
            !file.U32(entry + 12, flags) || !file.U32(entry + 16, bytes))
            return Damaged(i, "the entry does not fit its chunk");
        // At least 20 bytes are known to follow entry, so this subtraction cannot wrap. With
        // chunkEnd 1000 and entry 900, up to 80 bytes of data fit. The second limit keeps the
        // length within int32_t for SetData.
        if (bytes > chunkEnd - entry - kEntrySize || bytes > 0x7FFFFFFFu)
            return Damaged(i, "its data runs past the chunk");
        const char* name = Chunk_Text(file, nameOff);
        if (!name || !*name) return Damaged(i, "no name");
        const char* folder = folderOff ? Chunk_Text(file, folderOff) : nullptr;
        if (folderOff && !folder) return Damaged(i, "the folder name lies outside the file");
        if (kind > DATAFILE_EXPORT_FOLDER) return Damaged(i, "unknown export kind");

        // The checks are done by now, so none of the error returns above has a record to free.
        auto* d = new CDataFile();
        d->name = VL_STRDUP(name);
        d->sourceName = VL_STRDUP(name);
        d->exportKind = static_cast<int32_t>(kind);
        if (folder) d->folder = VL_STRDUP(folder);
        // The flags replace the defaults of the class: a value of 5 sets overwrite and removeAtEnd
        // and turns freeAfterExport off.
        d->overwrite = (flags & 1) != 0;
        d->freeAfterExport = (flags & 2) != 0;
        d->removeAtEnd = (flags & 4) != 0;
        d->stored = true;
        d->SetData(file.At(entry + kEntrySize, bytes), static_cast<int32_t>(bytes));
        DataFile_Add(d);
    }
    return true;
}
