/*
 * Builds small game files in memory with a DAFL chunk, loads them, and checks how the included
 * files in them are written to disk and removed again. The fixture points the save directory at a
 * temporary folder and makes sure that a temp directory exists, so exported files can be read back
 * and compared. The tests follow the normal path of load, prepare and remove, then single exports,
 * then names and chunks that must be refused. The table of included files is global, so it is
 * reset around each test.
 */
#include "Files/DataFile/DataFile.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using vl_test::ChunkWriter;
using vl_test::ConsoleCapture;
using vl_test::GameFileBuilder;
using vl_test::TempDir;

namespace
{
// One entry of the DAFL chunk. Of the flag bits, 1 lets an export replace an existing file, 2
// drops the bytes once they are written, and 4 removes the file at the end.
struct Included
{
    std::string name;
    uint32_t kind = DATAFILE_EXPORT_WORKING;
    std::string folder;     // "" for none
    uint32_t flags = 2 | 4; // free after export, remove at end
    std::string bytes;
};

Included Inc(std::string name, std::string bytes, uint32_t kind = DATAFILE_EXPORT_WORKING,
             uint32_t flags = 2 | 4, std::string folder = "")
{
    return Included{std::move(name), kind, std::move(folder), flags, std::move(bytes)};
}

std::vector<uint8_t> GameWith(const std::vector<Included>& files)
{
    GameFileBuilder b;
    b.Header({.roomOrder = {}});
    b.Chunk("DAFL",
            [&](ChunkWriter& w)
            {
                // The table takes one writer function per entry. Each lambda keeps its own copy of
                // the entry, so it does not depend on the loop variable.
                std::vector<std::function<void(ChunkWriter&)>> entries;
                for (const Included& f : files)
                    entries.push_back(
                        [f](ChunkWriter& e)
                        {
                            e.String(f.name).U32(f.kind);
                            // An entry without a folder holds a plain 0 where the reference to the
                            // folder's name would stand.
                            if (f.folder.empty())
                                e.U32(0);
                            else
                                e.String(f.folder);
                            // The size comes right before the bytes, and the loader has to check
                            // it against the end of the chunk.
                            e.U32(f.flags)
                                .U32(static_cast<uint32_t>(f.bytes.size()))
                                .Bytes(f.bytes.data(), f.bytes.size());
                        });
                w.Table(entries);
            });
    return b.Build();
}

// Binary mode keeps zero bytes and line ends as they are. A missing file reads as an empty string,
// so comparing with a non-empty text also proves that the file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path)
{
    return File_Exists(path.c_str());
}

class IncludedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        // The hook is a plain function pointer, so its lambda can capture nothing and reads the
        // path from a static member instead.
        s_SaveDir = m_Save.Path() + "/";
        LoadSave_SetUserDataDirectoryHook([] { return s_SaveDir.c_str(); });
        // TempDirectory_Get returns an allocated text that the caller frees. FileM_Init runs only
        // if no temp directory has been set yet.
        if (char* t = TempDirectory_Get())
            VL_FREE(t);
        else
            ASSERT_TRUE(FileM_Init());
    }
    void TearDown() override
    {
        Game_Reset();
        // The hook returns a path inside this test's TempDir, so it must not stay installed after
        // the test.
        LoadSave_SetUserDataDirectoryHook(nullptr);
    }
    bool Load(const std::vector<uint8_t>& bytes)
    {
        // The bytes are held in a member so that the buffer behind the reader outlasts this call.
        m_Bytes = bytes;
        ByteReader r(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        return ProcessChunks(r);
    }
    std::string TempPath(const std::string& name)
    {
        char* t = TempDirectory_Get();
        std::string p = std::string(t) + "/" + name;
        VL_FREE(t);
        return p;
    }
    TempDir m_Save;
    std::vector<uint8_t> m_Bytes;
    static std::string s_SaveDir;
};
std::string IncludedFiles::s_SaveDir;

TEST_F(IncludedFiles, AreWrittenWhileTheGameIsPreparedAndRemovedAtTheEnd)
{
    // The first content has a zero byte in the middle, so its length of 6 is given explicitly;
    // without it the string would end after "map".
    ASSERT_TRUE(Load(
        GameWith({Inc("level1.txt", std::string("map\0\n\x1a", 6)), Inc("tmp.bin", "T", DATAFILE_EXPORT_TEMP),
                  Inc("kept.txt", "keep", DATAFILE_EXPORT_WORKING, 0),
                  Inc("deep.txt", "D", DATAFILE_EXPORT_FOLDER, 6, "a/b")})));
    ASSERT_EQ(DataFile_Count(), 4);
    // The index follows the order of the entries in the chunk, and the lookup tells upper from
    // lower case.
    EXPECT_EQ(DataFile_FindByName("tmp.bin"), 1);
    EXPECT_EQ(DataFile_FindByName("TMP.BIN"), -1);
    // With four entries the valid indices are 0 to 3; both sides outside that range give null.
    EXPECT_EQ(DataFile_Data(4), nullptr);
    EXPECT_EQ(DataFile_Data(-1), nullptr);

    EXPECT_TRUE(DataFile_Prepare());
    EXPECT_EQ(ReadAll(m_Save / "level1.txt"), std::string("map\0\n\x1a", 6));
    EXPECT_EQ(ReadAll(TempPath("tmp.bin")), "T");
    EXPECT_EQ(ReadAll(m_Save / "a/b/deep.txt"), "D"); // the folder is made first
    EXPECT_FALSE(DataFile_Data(0)->hasData);          // dropped once written
    EXPECT_TRUE(DataFile_Data(2)->hasData);           // this one keeps its bytes

    EXPECT_TRUE(DataFile_RemoveAll());
    EXPECT_FALSE(Exists(m_Save / "level1.txt"));
    EXPECT_FALSE(Exists(TempPath("tmp.bin")));
    EXPECT_FALSE(Exists(m_Save / "a/b/deep.txt"));
    EXPECT_TRUE(Exists(m_Save / "kept.txt")); // not to be removed at the end
}

TEST_F(IncludedFiles, ExportRefusesToReplaceAndCannotRepeatWithoutData)
{
    ASSERT_TRUE(Load(GameWith({Inc("once.txt", "1", DATAFILE_EXPORT_WORKING, 0), Inc("gone.txt", "2"),
                               Inc("over.txt", "3", DATAFILE_EXPORT_WORKING, 1)})));
    CDataFile* once = DataFile_Data(0);
    CDataFile* gone = DataFile_Data(1);
    CDataFile* over = DataFile_Data(2);
    EXPECT_TRUE(once->Export());
    EXPECT_FALSE(once->Export()); // the file is still there
    EXPECT_TRUE(gone->Export());
    // Removing the file first rules out the refusal to replace it, so the failure on the next line
    // can only come from the missing bytes.
    ASSERT_TRUE(gone->Remove());
    EXPECT_FALSE(gone->Export()); // its bytes went with the first export
    EXPECT_TRUE(over->Export());
    // Its flags are 1 alone: it may replace the file, and it keeps its bytes for another export.
    EXPECT_TRUE(over->Export());
    // The name is a copy that belongs to the caller.
    char* n = once->GetName();
    EXPECT_STREQ(n, "once.txt");
    VL_FREE(n);
}

TEST_F(IncludedFiles, NamesThatWouldLeaveTheGameFoldersWriteNothing)
{
    TempDir outside;
    // Tries parent steps, absolute paths and backslashes, in the name and in the folder, for the
    // working, folder and temp kinds. sub\..\..\escape.txt enters one folder and leaves two, so it
    // would end one level above the save directory.
    for (const Included& f : std::vector<Included>{
             Inc("../escape.txt", "x"),
             Inc(outside / "abs.txt", "x"),
             Inc("sub\\..\\..\\escape.txt", "x"),
             Inc("ok.txt", "x", DATAFILE_EXPORT_FOLDER, 6, outside.Path()),
             Inc("ok.txt", "x", DATAFILE_EXPORT_FOLDER, 6, "../up"),
             Inc("../escape.txt", "x", DATAFILE_EXPORT_TEMP),
         })
    {
        SCOPED_TRACE(f.name + " in " + f.folder);
        ASSERT_TRUE(Load(GameWith({f})));
        EXPECT_FALSE(DataFile_Data(0)->Export());
    }
    // A false return alone would not show that nothing was written, so the places the names point
    // to are checked as well.
    EXPECT_FALSE(Exists(outside / "abs.txt"));
    EXPECT_FALSE(Exists(outside / "ok.txt"));
    EXPECT_FALSE(Exists(m_Save.Path() + "/../escape.txt"));
}

TEST_F(IncludedFiles, ADamagedChunkFailsTheLoadWithAClearLine)
{
    struct Case
    {
        const char* what;
        std::function<void(ChunkWriter&)> body;
    };
    // Each body breaks one rule: five entries announced with room for none, an entry that ends
    // after its kind, 1000 bytes announced with four present, a name reference far beyond the
    // file, and a kind outside the known ones.
    const Case cases[] = {
        {"count beyond the chunk", [](ChunkWriter& w) { w.U32(5).U32(0); }},
        {"entry cut short", [](ChunkWriter& w) { w.Table({[](ChunkWriter& e) { e.String("a").U32(2); }}); }},
        {"data past the chunk", [](ChunkWriter& w)
         { w.Table({[](ChunkWriter& e) { e.String("a").U32(2).U32(0).U32(0).U32(1000).U32(7); }}); }},
        {"name outside the file", [](ChunkWriter& w)
         { w.Table({[](ChunkWriter& e) { e.U32(0xFFFFFF00u).U32(2).U32(0).U32(0).U32(0); }}); }},
        {"unknown kind", [](ChunkWriter& w)
         { w.Table({[](ChunkWriter& e) { e.String("a").U32(9).U32(0).U32(0).U32(0); }}); }},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        GameFileBuilder b;
        b.Header({.roomOrder = {}});
        b.Chunk("DAFL", k.body);
        ConsoleCapture c;
        EXPECT_FALSE(Load(b.Build()));
        EXPECT_NE(c.Text().find("Bad game file: the DAFL chunk is damaged"), std::string::npos) << c.Text();
        EXPECT_NE(c.Text().find("Included file"), std::string::npos) << c.Text(); // says which part
        // A failed load may not leave a partly filled table behind.
        EXPECT_EQ(DataFile_Count(), 0);
    }
}

// Nothing is loaded here. Zero entries count as success for preparing and removing, and the name
// lookup gives -1.
TEST_F(IncludedFiles, AnEmptyTableExportsNothingAndFindsNothing)
{
    EXPECT_TRUE(DataFile_Prepare());
    EXPECT_EQ(DataFile_FindByName("anything"), -1);
    EXPECT_TRUE(DataFile_RemoveAll());
}
} // namespace
