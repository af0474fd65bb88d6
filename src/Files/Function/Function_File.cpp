// The file functions of game code: binary and text files through numbered
// slots and the older single text file. Every name goes through the file-name
// sandbox. Text files are written as the games' platform wrote them in text
// mode: every line feed becomes CR LF. The registrar also enters the folder
// and name functions (Function_FileNames.cpp), the programs and command line
// (Linux/Function_FileM.cpp), the ini and registry functions and the HTTP and
// JSON functions.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Function/Function_Services.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The values are the mode numbers game code passes to file_bin_open. F_FileBinOpen takes any
// number other than 0 and 1 as kBinBoth.
enum BinMode : int32_t
{
    kBinRead = 0,  // whole file in memory
    kBinWrite = 1, // emptied or created
    kBinBoth = 2,  // read and write
};
// The functions choose their way by which of reader and file is set; a successful open sets
// exactly one. A rewrite that cannot reopen its file leaves both null while open stays true, so
// the slot remains taken until it is closed or rewritten again.
struct BinSlot
{
    char* path;           // resolved path (managed), or null
    int32_t mode;         // BinMode
    LoadSaveFile* reader; // mode 0
    std::FILE* file;      // modes 1 and 2
    bool open;            // handed out
};

enum TextState : int32_t
{
    kTextClosed = 0,
    kTextReading = 1,
    kTextWriting = 2,
};
// The state tells which pointer may be used: reader while reading, file while writing, neither
// when closed. The entry owns its path and whichever of the two it holds.
struct TextSlot
{
    char* path;           // resolved path (managed), or null
    LoadSaveFile* reader; // state 1
    std::FILE* file;      // state 2
    int32_t state;        // TextState
};

struct FileState
{
    BinSlot bin[kFileBinSlots];    // 1 to 31 handed out; 0 never used
    TextSlot text[kFileTextSlots]; // 1 to 31 handed out; 0 the older single file
};
// Static storage starts zeroed, so every slot is closed with null pointers before FileSlots_Clear
// first runs over the tables.
FileState s_File;

constexpr int32_t kLineBytes = 32767; // bytes kept of one line read
// The numbered functions accept slots from 1 up, so game code cannot reach this entry by number,
// and the two families cannot close each other's files.
constexpr int32_t kOldFile = 0;       // the older functions' entry of the text table

#define FILE_FN(name)                                                                                        \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)
#define FILE_UNUSED                                                                                          \
    (void)self;                                                                                              \
    (void)other

// ---- Slots ----

void CloseBin(BinSlot& s)
{
    // Only one of the two is set at most, and the slot is overwritten with an empty one at the
    // end, so no released pointer stays behind in the table.
    if (s.file) std::fclose(s.file);
    LoadSave_FClose(s.reader);
    VL_FREE(s.path);
    s = BinSlot{};
}

// Works like CloseBin. The reset also puts the state back to kTextClosed, which is what
// FreeTextSlot looks for.
void CloseText(TextSlot& s)
{
    if (s.file) std::fclose(s.file);
    LoadSave_FClose(s.reader);
    VL_FREE(s.path);
    s = TextSlot{};
}

BinSlot* OpenBin(int32_t slot)
{
    // The number comes from game code, so its range is tested before it indexes the table. A slot
    // that passes may still lack a file after a failed rewrite; BinArg tests that as well.
    if (slot < 1 || slot >= kFileBinSlots || !s_File.bin[slot].open) return nullptr;
    return &s_File.bin[slot];
}

TextSlot* TextSlotAt(int32_t slot, int32_t state)
{
    // The state must match exactly: a slot open for writing is refused to the reading functions
    // and the other way round, so callers can use the matching pointer without another test.
    if (slot < 1 || slot >= kFileTextSlots || s_File.text[slot].state != state) return nullptr;
    return &s_File.text[slot];
}

// ---- Reading and writing ----

LoadSaveFile* ReadWhole(const std::string& path)
{
    int32_t size = 0;
    // An empty path is how the File_Resolve functions say refused or not found. The contents are
    // held in memory from here on, so later changes on disk do not show in an open reader.
    uint8_t* data = path.empty() ? nullptr : LoadSave_ReadWholeFile(path.c_str(), &size);
    return data ? new LoadSaveFile{data, size, 0} : nullptr;
}

// Opens for writing after making the folder; null for a refused (empty) path.
std::FILE* OpenForWrite(const std::string& path, const char* mode)
{
    if (path.empty()) return nullptr;
    // fopen creates a missing file but not a missing folder, so the folder has to come first.
    Directory_CreateForFile(path.c_str());
    return std::fopen(path.c_str(), mode);
}

// Text mode: every line feed is written as CR LF; other bytes, 26 included, as they are.
void WriteText(std::FILE* f, const char* text)
{
    if (!f || !text) return;
    for (const char* p = text; *p;)
    {
        // Writes run by run: "a\nb" gives "a", then CR LF, then "b" and the end of the loop. A CR
        // already in the text is kept, so "\r\n" goes out as CR CR LF.
        const char* lf = std::strchr(p, '\n');
        const size_t n = lf ? static_cast<size_t>(lf - p) : std::strlen(p);
        if (n) std::fwrite(p, 1, n, f);
        if (!lf) break;
        std::fwrite("\r\n", 1, 2, f);
        p = lf + 1;
    }
}

bool AtEnd(const LoadSaveFile* r)
{
    // Seeking may put the position beyond the size, so this is more than a test for equality. Code
    // that indexes data by the position asks here first.
    return r->position < 0 || r->position >= r->size;
}

// One line from the reader. Without the line end: stops before a CR or LF and
// leaves it unread. With it: stops after an LF. At most kLineBytes are kept.
std::string ReadLine(LoadSaveFile* r, bool withEnd)
{
    std::string line;
    while (!AtEnd(r))
    {
        // With the line end, an overlong line is handed out in pieces: 40000 bytes counting the LF
        // come back as 32767 and then 7233. Without it, the bytes over the limit are read and
        // dropped, so the position still reaches the line end.
        if (withEnd && static_cast<int32_t>(line.size()) >= kLineBytes) break;
        const char c = static_cast<char>(r->data[r->position++]);
        if (!withEnd && (c == '\r' || c == '\n'))
        {
            // Puts the line end back. A second read without the end then returns empty text until
            // something else moves past it.
            --r->position;
            break;
        }
        if (static_cast<int32_t>(line.size()) < kLineBytes) line.push_back(c);
        if (withEnd && c == '\n') break;
    }
    return line;
}

// Reading in text mode: CR LF becomes LF; byte 26 is kept and ends nothing.
void FoldLineEnds(LoadSaveFile* r)
{
    // Folds in place: out never gets ahead of i, so no unread byte is overwritten. "a\r\nb"
    // shrinks from 4 bytes to 3.
    int32_t out = 0;
    for (int32_t i = 0; i < r->size; ++i)
    {
        // Drops only the CR, and the LF is copied on the next round. The size test keeps a CR in
        // the last byte from looking past the end; such a CR stays, as does one without an LF
        // after it.
        if (r->data[i] == '\r' && i + 1 < r->size && r->data[i + 1] == '\n') continue;
        r->data[out++] = r->data[i];
    }
    r->size = out;
}

void SetLine(ScriptValue* result, const std::string& line)
{
    ScriptValue_SetString(result, line.c_str());
}

std::string RealText(const char* format, double x)
{
    // Room for the widest number: "%10.4f" of the largest double takes 309 digits, a point, four
    // decimals and perhaps a sign. snprintf would cut anything longer.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, x);
    return buffer;
}

// ---- Binary files ----

FILE_FN(F_FileBinOpen)
{
    FILE_UNUSED;
    // Set before any work, so that every early return below reports failure as -1.
    Function_SetReal(result, -1);
    // The search starts at 1 and takes the lowest free slot, so the number of a closed file is
    // soon given out again.
    int32_t slot = 1;
    while (slot < kFileBinSlots && s_File.bin[slot].open) ++slot;
    if (slot >= kFileBinSlots)
    {
        Code_Error_Report("Cannot open another file (maximum exceeded).", false);
        return;
    }
    CloseBin(s_File.bin[slot]);
    const char* name = Function_ArgText(argc, args, 0);
    const int32_t mode = Function_ArgInt(argc, args, 1);
    const std::string write = File_ResolveWrite(name);
    BinSlot s{};
    s.mode = mode == kBinRead || mode == kBinWrite ? mode : kBinBoth;
    std::string path;
    if (s.mode == kBinRead)
    {
        path = File_ResolveExisting(name);
        // Reading prefers the copy in the save folder, as File_ResolveExisting looks there first,
        // and falls back to the game's own file.
        s.reader = ReadWhole(path);
    }
    else if (s.mode == kBinWrite)
    {
        path = write;
        s.file = OpenForWrite(path, "wb");
    }
    else
    {
        // Changes never land in the game's folder: a file found only there is
        // copied into the save folder first and changed there.
        path = write;
        // If the save folder already has the file, this finds that same file and the copy is
        // skipped; copying regardless would undo earlier changes.
        const std::string found = File_ResolveExisting(name);
        if (!path.empty() && !File_Exists(path.c_str()) && !found.empty()) File_CopyPath(found, path);
        // Asked again because the copy may just have made the file. "r+b" keeps the contents but
        // needs an existing file; "w+b" creates one but would empty one that exists.
        if (!path.empty() && File_Exists(path.c_str()))
            s.file = std::fopen(path.c_str(), "r+b");
        else
            s.file = OpenForWrite(path, "w+b");
    }
    if (!s.reader && !s.file)
    {
        g_pConsole->Output("Error opening binary file %s\n", name ? name : "");
        return;
    }
    // The table entry is filled only after a successful open, so a failure leaves the slot free.
    // From here the slot owns the path and the reader or file.
    s.path = VL_STRDUP(path.c_str());
    s.open = true;
    s_File.bin[slot] = s;
    Function_SetReal(result, slot);
}

FILE_FN(F_FileBinRewrite)
{
    FILE_UNUSED;
    (void)result;
    // Uses OpenBin rather than BinArg, so a slot whose last rewrite failed can be rewritten again.
    BinSlot* s = OpenBin(Function_ArgInt(argc, args, 0));
    if (!s)
    {
        Code_Error_Report("Trying to rewrite unopened file.", false);
        return;
    }
    // Rewriting empties the file and starts again at its beginning.
    if (s->file) std::fclose(s->file);
    LoadSave_FClose(s->reader);
    s->file = nullptr;
    s->reader = nullptr;
    std::string path = s->path ? s->path : "";
    // A slot opened for reading may hold a path found by File_ResolveRead, so the name is resolved
    // once more for writing. The other modes already hold a write path.
    if (s->mode == kBinRead) path = File_ResolveWrite(s->path);
    s->file = OpenForWrite(path, "w+b");
    // From now on F_FileBinReadByte refuses this slot, also when it was opened for both reading
    // and writing.
    s->mode = kBinWrite;
    if (!s->file) g_pConsole->Output("Error opening binary file %s\n", path.c_str());
    // The path was copied into a string above, so the old text can be released before its
    // replacement is stored.
    VL_FREE(s->path);
    s->path = VL_STRDUP(path.c_str());
}

FILE_FN(F_FileBinClose)
{
    FILE_UNUSED;
    (void)result;
    // Uses OpenBin so that a slot left without a file by a failed rewrite can still be given back.
    BinSlot* s = OpenBin(Function_ArgInt(argc, args, 0));
    if (!s)
    {
        Code_Error_Report("Trying to close unopened file.", false);
        return;
    }
    CloseBin(*s);
}

// The open slot of argument 0, or null after the report.
BinSlot* BinArg(int32_t argc, ScriptValue* args)
{
    BinSlot* s = OpenBin(Function_ArgInt(argc, args, 0));
    if (!s || (!s->file && !s->reader))
    {
        Code_Error_Report("File is not opened.", false);
        return nullptr;
    }
    return s;
}

FILE_FN(F_FileBinSeek)
{
    FILE_UNUSED;
    (void)result;
    BinSlot* s = BinArg(argc, args);
    if (!s) return;
    const int32_t pos = Function_ArgInt(argc, args, 1);
    if (pos < 0) return; // before the start: the position stays
    // A position past the end is accepted. In a reader, the next byte read then reports an error,
    // since AtEnd is true there.
    if (s->reader)
        s->reader->position = pos;
    else
        std::fseek(s->file, pos, SEEK_SET);
}

FILE_FN(F_FileBinPosition)
{
    FILE_UNUSED;
    BinSlot* s = BinArg(argc, args);
    if (!s) return;
    Function_SetReal(result, s->reader ? s->reader->position : static_cast<double>(std::ftell(s->file)));
}

FILE_FN(F_FileBinSize)
{
    FILE_UNUSED;
    BinSlot* s = BinArg(argc, args);
    if (!s) return;
    if (s->reader)
    {
        Function_SetReal(result, s->reader->size);
        return;
    }
    // The size is found by going to the end, which also counts bytes written but not yet closed.
    // The old position is put back so that the next read or write continues where it was.
    const long at = std::ftell(s->file);
    std::fseek(s->file, 0, SEEK_END);
    const long size = std::ftell(s->file);
    std::fseek(s->file, at, SEEK_SET);
    Function_SetReal(result, static_cast<double>(size));
}

FILE_FN(F_FileBinReadByte)
{
    FILE_UNUSED;
    BinSlot* s = BinArg(argc, args);
    if (!s) return;
    // EOF lies outside 0 to 255, so a byte of 255 is not taken for a failure. It stays set at the
    // end of a reader and in write mode, and both lead to the report below.
    int c = EOF;
    if (s->reader)
    {
        if (!AtEnd(s->reader)) c = s->reader->data[s->reader->position++];
    }
    else if (s->mode != kBinWrite)
    {
        std::fseek(s->file, 0, SEEK_CUR); // a read may follow a write only after a seek
        c = std::fgetc(s->file);
    }
    if (c == EOF)
    {
        Code_Error_Report("Error reading byte.", false);
        return;
    }
    Function_SetReal(result, c);
}

FILE_FN(F_FileBinWriteByte)
{
    FILE_UNUSED;
    (void)result;
    BinSlot* s = BinArg(argc, args);
    // A slot open for reading has no file, so writing to it does nothing and reports nothing
    // further.
    if (!s || !s->file) return;
    std::fseek(s->file, 0, SEEK_CUR); // a write may follow a read only after a seek
    // Only the low eight bits are written: 256 gives byte 0 and -1 gives byte 255.
    std::fputc(Function_ArgInt(argc, args, 1) & 0xFF, s->file);
}

// ---- Text files through slots ----

int32_t FreeTextSlot()
{
    // Finds a slot but does not reserve it. The caller claims it by storing an open entry, so a
    // failed open needs no clean-up.
    for (int32_t i = 1; i < kFileTextSlots; ++i)
        if (s_File.text[i].state == kTextClosed) return i;
    Code_Error_Report("Cannot open another file (maximum exceeded).", false);
    return -1;
}

FILE_FN(F_FileTextOpenRead)
{
    FILE_UNUSED;
    Function_SetReal(result, -1);
    const int32_t slot = FreeTextSlot();
    if (slot < 0) return;
    if (!Function_ArgIsString(argc, args, 0))
    {
        g_pConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* name = Function_ArgText(argc, args, 0);
    const std::string path = File_ResolveExisting(name);
    LoadSaveFile* reader = ReadWhole(path);
    if (!reader)
    {
        g_pConsole->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return;
    }
    // Line ends are not folded for numbered slots: file_text_readln on a CR LF file returns text
    // ending in both bytes, unlike file_readln.
    s_File.text[slot] = TextSlot{VL_STRDUP(path.c_str()), reader, nullptr, kTextReading};
    Function_SetReal(result, slot);
}

void OpenTextWrite(ScriptValue* result, int32_t argc, ScriptValue* args, const char* mode)
{
    Function_SetReal(result, -1);
    const int32_t slot = FreeTextSlot();
    if (slot < 0) return;
    const std::string path = File_ResolveWrite(Function_ArgText(argc, args, 0));
    std::FILE* f = OpenForWrite(path, mode);
    // A refused name or failed open gives -1 without any message.
    if (!f) return;
    s_File.text[slot] = TextSlot{VL_STRDUP(path.c_str()), nullptr, f, kTextWriting};
    Function_SetReal(result, slot);
}

FILE_FN(F_FileTextOpenWrite)
{
    FILE_UNUSED;
    // Opened as binary so that the C library translates nothing; WriteText alone adds the CR.
    OpenTextWrite(result, argc, args, "wb");
}

FILE_FN(F_FileTextOpenAppend)
{
    FILE_UNUSED;
    OpenTextWrite(result, argc, args, "ab");
}

FILE_FN(F_FileTextClose)
{
    FILE_UNUSED;
    (void)result;
    const int32_t slot = Function_ArgInt(argc, args, 0);
    if (slot < 1 || slot >= kFileTextSlots)
    {
        Code_Error_Report("Trying to close unexisting text file.", false);
        return;
    }
    // A slot in range that is already closed passes through here without a report.
    CloseText(s_File.text[slot]);
}

TextSlot* ReadingArg(int32_t argc, ScriptValue* args)
{
    TextSlot* s = TextSlotAt(Function_ArgInt(argc, args, 0), kTextReading);
    if (!s) Code_Error_Report("File is not opened for reading.", false);
    return s;
}

TextSlot* WritingArg(int32_t argc, ScriptValue* args)
{
    TextSlot* s = TextSlotAt(Function_ArgInt(argc, args, 0), kTextWriting);
    if (!s) Code_Error_Report("File not opened for writing.", false);
    return s;
}

FILE_FN(F_FileTextEof)
{
    FILE_UNUSED;
    if (TextSlot* s = ReadingArg(argc, args)) Function_SetReal(result, AtEnd(s->reader) ? 1 : 0);
}

FILE_FN(F_FileTextReadString)
{
    FILE_UNUSED;
    ScriptValue_SetString(result, nullptr);
    // The line end stays unread, so game code has to call file_text_readln to reach the next line.
    if (TextSlot* s = ReadingArg(argc, args)) SetLine(result, ReadLine(s->reader, false));
}

FILE_FN(F_FileTextReadln)
{
    FILE_UNUSED;
    ScriptValue_SetString(result, nullptr);
    if (TextSlot* s = ReadingArg(argc, args)) SetLine(result, ReadLine(s->reader, true));
}

FILE_FN(F_FileTextReadReal)
{
    FILE_UNUSED;
    TextSlot* s = ReadingArg(argc, args);
    if (!s) return;
    double v = 0;
    // At the end of the file the answer is 0, without an error.
    if (!AtEnd(s->reader)) LoadSave_FReadReal(s->reader, &v);
    Function_SetReal(result, v);
}

FILE_FN(F_FileTextWriteString)
{
    FILE_UNUSED;
    (void)result;
    if (TextSlot* s = WritingArg(argc, args)) WriteText(s->file, Function_ArgText(argc, args, 1));
}

FILE_FN(F_FileTextWriteReal)
{
    FILE_UNUSED;
    (void)result;
    // "%g" keeps six significant digits, so 1234567 is written as 1.23457e+06. The space keeps
    // numbers written one after another apart.
    if (TextSlot* s = WritingArg(argc, args))
        WriteText(s->file, RealText("%g ", Function_ArgReal(argc, args, 1)).c_str());
}

FILE_FN(F_FileTextWriteln)
{
    FILE_UNUSED;
    (void)result;
    if (TextSlot* s = WritingArg(argc, args)) WriteText(s->file, "\n");
}

// ---- The older single text file ----

TextSlot& OldFile()
{
    return s_File.text[kOldFile];
}

FILE_FN(F_FileOpenRead)
{
    FILE_UNUSED;
    (void)result;
    // The previous file is closed before the new one is looked up, so a failed open leaves no
    // older file open at all.
    CloseText(OldFile());
    const std::string path = File_ResolveExisting(Function_ArgText(argc, args, 0));
    LoadSaveFile* reader = ReadWhole(path);
    if (!reader) return;
    FoldLineEnds(reader);
    OldFile() = TextSlot{VL_STRDUP(path.c_str()), reader, nullptr, kTextReading};
}

void OpenOldWrite(int32_t argc, ScriptValue* args, const char* mode)
{
    // Closing first also flushes what was written, so reopening the same file for appending
    // continues after it.
    CloseText(OldFile());
    const std::string path = File_ResolveWrite(Function_ArgText(argc, args, 0));
    if (std::FILE* f = OpenForWrite(path, mode))
        OldFile() = TextSlot{VL_STRDUP(path.c_str()), nullptr, f, kTextWriting};
}

FILE_FN(F_FileOpenWrite)
{
    FILE_UNUSED;
    (void)result;
    OpenOldWrite(argc, args, "wb");
}

FILE_FN(F_FileOpenAppend)
{
    FILE_UNUSED;
    (void)result;
    OpenOldWrite(argc, args, "ab");
}

FILE_FN(F_FileClose)
{
    FILE_UNUSED;
    (void)result;
    (void)argc;
    (void)args;
    CloseText(OldFile());
}

LoadSaveFile* OldReader(const char* report)
{
    // The state is tested, not the pointer. The message is passed in because file_eof words it
    // differently from the reading functions.
    if (OldFile().state == kTextReading) return OldFile().reader;
    Code_Error_Report(report, false);
    return nullptr;
}

std::FILE* OldWriter()
{
    if (OldFile().state == kTextWriting) return OldFile().file;
    Code_Error_Report("File not opened for writing.", false);
    return nullptr;
}

FILE_FN(F_FileEof)
{
    FILE_UNUSED;
    (void)argc;
    (void)args;
    if (LoadSaveFile* r = OldReader("File is not opened for reading."))
        Function_SetReal(result, AtEnd(r) ? 1 : 0);
}

FILE_FN(F_FileReadString)
{
    FILE_UNUSED;
    (void)argc;
    (void)args;
    ScriptValue_SetString(result, nullptr);
    LoadSaveFile* r = OldReader("File not opened for reading.");
    if (!r) return;
    // ReadLine stops at the line end and the two steps after it consume it, so repeated calls walk
    // through the lines: "a\nb" gives "a", then "b". The numbered file_text_read_string does not
    // do this.
    std::string line = ReadLine(r, false);
    if (!AtEnd(r) && r->data[r->position] == '\r') ++r->position; // a lone CR ends the line too
    if (!AtEnd(r) && r->data[r->position] == '\n') ++r->position; // the line end is consumed
    SetLine(result, line);
}

FILE_FN(F_FileReadln)
{
    FILE_UNUSED;
    (void)argc;
    (void)args;
    ScriptValue_SetString(result, nullptr);
    if (LoadSaveFile* r = OldReader("File not opened for reading.")) SetLine(result, ReadLine(r, true));
}

FILE_FN(F_FileReadReal)
{
    FILE_UNUSED;
    (void)argc;
    (void)args;
    LoadSaveFile* r = OldReader("File not opened for reading.");
    if (!r) return;
    double v = 0;
    if (!AtEnd(r)) LoadSave_FReadReal(r, &v);
    Function_SetReal(result, v);
}

FILE_FN(F_FileWriteString)
{
    FILE_UNUSED;
    (void)result;
    if (std::FILE* f = OldWriter()) WriteText(f, Function_ArgText(argc, args, 0));
}

FILE_FN(F_FileWriteReal)
{
    FILE_UNUSED;
    (void)result;
    // At least ten characters with four decimals, padded on the left: 3.5 becomes four spaces and
    // 3.5000.
    if (std::FILE* f = OldWriter()) WriteText(f, RealText("%10.4f", Function_ArgReal(argc, args, 0)).c_str());
}

FILE_FN(F_FileWriteln)
{
    FILE_UNUSED;
    (void)result;
    (void)argc;
    (void)args;
    if (std::FILE* f = OldWriter()) WriteText(f, "\n");
}
} // namespace

// ---- Sandbox paths ----

std::string File_ResolveWrite(const char* name)
{
    // Empty text stands for no path, and callers test for it before touching the disk.
    if (!name || !*name) return "";
    char path[kLoadSave_PathSize];
    LoadSave_ResolveWritePath(path, kLoadSave_PathSize, name);
    return path;
}

std::string File_ResolveRead(const char* name)
{
    if (!name || !*name) return "";
    char path[kLoadSave_PathSize];
    LoadSave_ResolveReadPath(path, kLoadSave_PathSize, name);
    return path;
}

std::string File_ResolveExisting(const char* name)
{
    // The save folder comes first, so a file the game has written hides one of the same name among
    // its own files.
    std::string path = File_ResolveWrite(name);
    if (!path.empty() && File_Exists(path.c_str())) return path;
    path = File_ResolveRead(name);
    if (!path.empty() && File_Exists(path.c_str())) return path;
    return "";
}

bool File_CopyPath(const std::string& from, const std::string& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    std::FILE* out = OpenForWrite(to, "wb");
    if (!out)
    {
        std::fclose(in);
        return false;
    }
    char block[4096];
    bool ok = true;
    // After a failed write ok stays false and the && stops further writing, while reading runs on
    // to the end.
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
        ok = ok && std::fwrite(block, 1, n, out) == n;
    std::fclose(in);
    // fclose stands on the left so that it runs even when ok is already false. Its result counts
    // because buffered bytes may reach the disk only here.
    ok = std::fclose(out) == 0 && ok;
    return ok;
}

std::vector<std::string> Function_SplitCommandLine(const char* text)
{
    std::vector<std::string> words;
    if (!text) return words;
    const char* p = text;
    for (;;)
    {
        while (*p == ' ' || *p == '\t') ++p;
        // Trailing blanks therefore add no empty word, while a quoted empty pair does give one.
        if (!*p) break;
        std::string word;
        bool quoted = false;
        // Blanks end a word only outside quotes, and an unclosed quote runs to the end of the
        // text. The loop steps once itself, so each branch below must leave p on the last
        // character it used.
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p)
        {
            if (*p == '\\')
            {
                size_t n = 0;
                while (p[n] == '\\') ++n;
                // Three backslashes and a quote give one backslash and a literal quote; two and a
                // quote give one backslash and switch quoting.
                if (p[n] == '"')
                {
                    // 2k backslashes and a quote: k backslashes, the quote groups;
                    // 2k + 1: k backslashes and a literal quote.
                    word.append(n / 2, '\\');
                    p += n;
                    if (n % 2)
                        word.push_back('"');
                    else
                        quoted = !quoted;
                }
                else
                {
                    // Backslashes not followed by a quote stand for themselves, so C:\dir stays as
                    // typed.
                    word.append(n, '\\');
                    p += n - 1;
                }
            }
            else if (*p == '"')
            {
                // So "a""b" becomes the single word a"b. Looking one ahead stays inside the text,
                // as at worst it meets the closing zero.
                if (quoted && p[1] == '"')
                    word.push_back(*++p); // "" inside quotes is one quote
                else
                    quoted = !quoted;
            }
            else
                word.push_back(*p);
        }
        words.push_back(word);
    }
    return words;
}

// ---- Slot tables ----

void FileSlots_Clear()
{
    FileBin_CloseAll();
    // The loop covers entry 0 too, so the older single file is closed with the rest.
    for (TextSlot& s : s_File.text) CloseText(s);
    File_FindReset();
}

void FileBin_CloseAll()
{
    for (BinSlot& s : s_File.bin) CloseBin(s);
}

int32_t FileSlots_OpenCount()
{
    int32_t n = 0;
    for (const BinSlot& s : s_File.bin) n += s.open;
    // The older single file counts as well when it is open.
    for (const TextSlot& s : s_File.text) n += s.state != kTextClosed;
    return n;
}

void Function_File_Init()
{
    // Files left open from an earlier start are closed before the functions are entered again.
    FileSlots_Clear();
    // The last number of an entry is the count of arguments its function reads: two for
    // file_bin_open, which takes a name and a mode.
    static const FunctionEntry kFiles[] = {
        {"file_bin_open", F_FileBinOpen, 2},
        {"file_bin_rewrite", F_FileBinRewrite, 1},
        {"file_bin_close", F_FileBinClose, 1},
        {"file_bin_position", F_FileBinPosition, 1},
        {"file_bin_size", F_FileBinSize, 1},
        {"file_bin_seek", F_FileBinSeek, 2},
        {"file_bin_read_byte", F_FileBinReadByte, 1},
        {"file_bin_write_byte", F_FileBinWriteByte, 2},
        {"file_text_open_read", F_FileTextOpenRead, 1},
        {"file_text_open_write", F_FileTextOpenWrite, 1},
        {"file_text_open_append", F_FileTextOpenAppend, 1},
        {"file_text_close", F_FileTextClose, 1},
        {"file_text_read_string", F_FileTextReadString, 1},
        {"file_text_read_real", F_FileTextReadReal, 1},
        {"file_text_readln", F_FileTextReadln, 1},
        {"file_text_eof", F_FileTextEof, 1},
        {"file_text_write_string", F_FileTextWriteString, 2},
        {"file_text_write_real", F_FileTextWriteReal, 2},
        {"file_text_writeln", F_FileTextWriteln, 1},
        {"file_open_read", F_FileOpenRead, 1},
        {"file_open_write", F_FileOpenWrite, 1},
        {"file_open_append", F_FileOpenAppend, 1},
        {"file_close", F_FileClose, 0},
        {"file_read_string", F_FileReadString, 0},
        {"file_read_real", F_FileReadReal, 0},
        {"file_readln", F_FileReadln, 0},
        {"file_eof", F_FileEof, 0},
        {"file_write_string", F_FileWriteString, 1},
        {"file_write_real", F_FileWriteReal, 1},
        {"file_writeln", F_FileWriteln, 0},
    };
    Function_AddAll(kFiles);
    Function_FileNames_Register();
    Function_FileM_Register();
    Function_Ini_Register();
    Function_Json_Register();
}
