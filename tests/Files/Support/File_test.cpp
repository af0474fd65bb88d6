/*
 * Checks name resolution, whole-file and in-memory reading, file name helpers, folder operations
 * and the temporary and user data folders against real files on disk. The fixture tests start from
 * a fresh sandbox, lay out files in it, call the code and compare the returned paths, bytes or
 * results with what is on disk. Strings and blocks that the calls allocate are freed by the test,
 * with Take or VL_FREE. Tests that depend on environment variables first create a guard that
 * clears them and puts them back at the end. The suite names are aliases of one fixture and only
 * group the tests.
 */
#include "FileFixture.h"

#include "Files/Base/Console.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using vl_test::FileFixture;

// "{R}" in a case stands for the test's root folder.
std::string Expand(const std::string& s, const std::string& root)
{
    std::string out = s;
    // Each search starts again from the front, so the loop ends only because the root path does
    // not itself contain the marker.
    for (size_t at; (at = out.find("{R}")) != std::string::npos;) out.replace(at, 3, root);
    return out;
}

using SandboxTest = FileFixture;

// Resolves each name once for reading and once for writing. Both results depend on which entries
// exist on disk, so the files made first are part of the expected values.
TEST_F(SandboxTest, TableOfNames)
{
    // Data exists only under the game folder and Saves only under the save folder. That is why
    // data\a.txt reads from game/Data but writes to save/data, and why the saves names behave the
    // other way round.
    WriteBytes(game + "/Data/Level1.TXT", "1");
    // The two pairs differ only in case and need a file system that tells case apart; otherwise
    // the second write would replace the first file.
    WriteBytes(game + "/dup.txt", "lower");
    WriteBytes(game + "/DUP.txt", "upper");
    WriteBytes(game + "/exact.txt", "a");
    WriteBytes(game + "/EXACT.TXT", "b");
    WriteBytes(save + "/Saves/Slot1.sav", "s");
    // The folder exists, so a refusal of outside/o.txt comes from its place and not from a missing
    // folder.
    std::filesystem::create_directories(root + "/outside");

    struct Case
    {
        const char* name;
        const char* read;  // where a read lands ("" refused)
        const char* write; // where a write lands ("" refused)
    };
    // Relative names count from the current directory, and the part below it is then moved into
    // the target folder. For data/../../cwd/c.txt the steps are cwd/data, cwd, the root, cwd
    // again, then c.txt, which gives game/c.txt. By the same rule ../save/x.txt lands in the save
    // folder, which is open to writes but not to reads.
    const Case cases[] = {
        {"a.txt", "{R}/game/a.txt", "{R}/save/a.txt"},
        {"data\\a.txt", "{R}/game/Data/a.txt", "{R}/save/data/a.txt"},
        {"data\\\\sub//a.txt", "{R}/game/Data/sub/a.txt", "{R}/save/data/sub/a.txt"},
        {".\\data\\..\\b.txt", "{R}/game/b.txt", "{R}/save/b.txt"},
        {"data/../../cwd/c.txt", "{R}/game/c.txt", "{R}/save/c.txt"},
        // ".." that leaves every allowed folder.
        {"..\\x.txt", "", ""},
        {"../save/x.txt", "", "{R}/save/x.txt"},
        {"..\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd", "", ""},
        // Absolute names inside the current, working and save directories.
        {"{R}/cwd/sub/d.txt", "{R}/game/sub/d.txt", "{R}/save/sub/d.txt"},
        {"{R}\\work\\e.txt", "{R}/game/e.txt", "{R}/save/e.txt"},
        {"{R}/save/f.txt", "", "{R}/save/f.txt"},
        {"{R}/cwd", "{R}/game/", "{R}/save/"},
        // A sibling folder whose name starts with the current directory's text
        // is rebased too, and still lands inside the target folder.
        {"{R}/cwdx/a", "{R}/game/x/a", "{R}/save/x/a"},
        // Absolute names outside.
        {"/etc/passwd", "", ""},
        {"{R}/outside/o.txt", "", ""},
        {"\\\\server\\share\\f.txt", "", ""},
        // Drive letters are outside whatever follows them.
        {"C:\\other\\x.txt", "", ""},
        {"c:x.txt", "", ""},
        {"Z:/cwd/a.txt", "", ""},
        // A missing name that matches one entry ignoring case lands on it.
        {"data\\level1.txt", "{R}/game/Data/Level1.TXT", "{R}/save/data/level1.txt"},
        {"DATA/LEVEL1.txt", "{R}/game/Data/Level1.TXT", "{R}/save/DATA/LEVEL1.txt"},
        {"saves\\slot1.SAV", "{R}/game/saves/slot1.SAV", "{R}/save/Saves/Slot1.sav"},
        {"SAVES/new.sav", "{R}/game/SAVES/new.sav", "{R}/save/Saves/new.sav"},
        // A name that exists as written is used as written; two entries that
        // differ only in case leave a third spelling as written.
        {"exact.txt", "{R}/game/exact.txt", "{R}/save/exact.txt"},
        {"Dup.txt", "{R}/game/Dup.txt", "{R}/save/Dup.txt"},
        // UTF-8 bytes pass unchanged.
        {"\xC3\xA9t\xC3\xA9.txt", "{R}/game/\xC3\xA9t\xC3\xA9.txt", "{R}/save/\xC3\xA9t\xC3\xA9.txt"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        std::string name = Expand(c.name, root);
        EXPECT_EQ(ResolveRead(name.c_str()), Expand(c.read, root)) << "read " << name;
        EXPECT_EQ(ResolveWrite(name.c_str()), Expand(c.write, root)) << "write " << name;
    }
    // A null name is refused like an empty one, with an empty result.
    EXPECT_EQ(ResolveRead(nullptr), "");
    EXPECT_EQ(ResolveWrite(nullptr), "");
}

TEST_F(SandboxTest, PickedFilesPassOnlyForTheirOwnList)
{
    std::string picked = root + "/outside/Picked.txt";
    std::string other = root + "/outside/picked.txt";
    WriteBytes(picked, "p");
    // The read list opens this one file although it lies outside the sandbox folders; the write
    // list is separate, as the checks below show in both directions.
    AllowedFileList_AddRead(picked.c_str());
    EXPECT_EQ(ResolveRead(picked.c_str()), picked);
    // Another spelling of the picked name reaches the picked file, never a second one.
    std::string shouted = root + "/OUTSIDE/PICKED.TXT";
    EXPECT_EQ(ResolveRead(shouted.c_str()), picked);
    EXPECT_EQ(ResolveRead(other.c_str()), picked);
    EXPECT_EQ(ResolveWrite(picked.c_str()), "") << "an open dialog does not allow writing";
    // Added with backslashes and asked for with slashes: both spellings have to meet in one form.
    // The file does not exist yet, so the entry works without one on disk.
    AllowedFileList_AddWrite((root + "\\outside\\out.sav").c_str());
    EXPECT_EQ(ResolveWrite((root + "/outside/out.sav").c_str()), root + "/outside/out.sav");
    EXPECT_EQ(ResolveRead((root + "/outside/out.sav").c_str()), "");
}

TEST_F(SandboxTest, NamesThatDoNotFitAreRefusedNotCut)
{
    std::string exact = game + "/abc.txt";
    // One byte more than the text, for the terminator. With exactly that size the path is returned
    // whole; with one byte less the result is empty, because a cut path could name a different
    // file.
    int32_t fits = static_cast<int32_t>(exact.size()) + 1;
    EXPECT_EQ(ResolveRead("abc.txt", fits), exact);
    EXPECT_EQ(ResolveRead("abc.txt", fits - 1), "");
    EXPECT_EQ(ResolveWrite("abc.txt", 8), "");
    std::string longName(3000, 'n');
    EXPECT_EQ(ResolveRead(longName.c_str()), "");
    // A buffer of one byte has room for the terminator alone, and the refusal must still write it.
    char one[1] = {'x'};
    LoadSave_ResolveReadPath(one, 1, "abc.txt");
    EXPECT_EQ(one[0], 0);
}

TEST_F(SandboxTest, WithoutFolderHooksEverythingOutsideTheListsIsRefused)
{
    LoadSave_SetGameDirectoryHook(nullptr);
    LoadSave_SetUserDataDirectoryHook(nullptr);
    LoadSave_SetWorkingDirectoryHook(nullptr);
    EXPECT_EQ(ResolveRead("a.txt"), "");
    EXPECT_EQ(ResolveWrite("a.txt"), "");
    EXPECT_FALSE(LoadSave_WriteFile("a.txt", "x", 1));
    // Looks in the current directory because a plain open of the relative name would have put the
    // file there.
    EXPECT_FALSE(Exists(cwd + "/a.txt"));
}

TEST_F(SandboxTest, UnsetWorkingDirectoryOnlyDropsItsPrefix)
{
    // The empty string makes the hook return null. Names under the work folder then count as
    // outside, while relative names still resolve through the current directory.
    SetFolders(game + "/", save + "/", "");
    EXPECT_EQ(ResolveRead((work + "/e.txt").c_str()), "");
    EXPECT_EQ(ResolveRead("e.txt"), game + "/e.txt");
}

using WholeFileTest = FileFixture;

TEST_F(WholeFileTest, ReadWholeFile)
{
    WriteBytes(root + "/empty.bin", "");
    // The length is given because the text holds a zero byte; without it the string would end
    // after the first letter.
    WriteBytes(root + "/three.bin", std::string("a\0b", 3));
    // A value no read can produce, so an untouched size can be told from one set to 0.
    int32_t size = -7;
    uint8_t* block = LoadSave_ReadWholeFile((root + "/empty.bin").c_str(), &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    // An empty file still gives a block, one byte long and holding zero, so that null can mean
    // failure alone.
    EXPECT_EQ(MemoryManager::GetSize(block), 1);
    EXPECT_EQ(block[0], 0);
    VL_FREE(block);
    block = LoadSave_ReadWholeFile((root + "/three.bin").c_str(), &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 3), std::string("a\0b", 3));
    VL_FREE(block);
    size = -7;
    EXPECT_EQ(LoadSave_ReadWholeFile((root + "/missing").c_str(), &size), nullptr);
    EXPECT_EQ(LoadSave_ReadWholeFile(root.c_str(), &size), nullptr) << "a folder is not a file";
    EXPECT_EQ(LoadSave_ReadWholeFile("", &size), nullptr);
    EXPECT_EQ(size, -7) << "the size is left alone on failure";
}

TEST_F(WholeFileTest, BundleAndSaveAreaFiles)
{
    WriteBytes(game + "/only_game.txt", "G");
    WriteBytes(save + "/only_save.txt", "S");
    EXPECT_TRUE(LoadSave_BundleFileExists("only_game.txt"));
    EXPECT_FALSE(LoadSave_SaveAreaFileExists("only_game.txt"));
    EXPECT_TRUE(LoadSave_SaveAreaFileExists("ONLY_save.TXT"));
    EXPECT_FALSE(LoadSave_BundleFileExists("only_save.txt"));
    // From the current directory this leads out and back in, so it names the game folder itself,
    // and a folder does not count as a file.
    EXPECT_FALSE(LoadSave_BundleFileExists("..\\cwd"));
    std::filesystem::create_directories(game + "/folder");
    EXPECT_FALSE(LoadSave_BundleFileExists("folder"));

    int32_t size = 0;
    uint8_t* g = LoadSave_ReadBundleFile("only_game.txt", &size);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g[0], 'G');
    VL_FREE(g);
    EXPECT_EQ(LoadSave_ReadBundleFile("only_save.txt", &size), nullptr);
    uint8_t* s = LoadSave_ReadSaveAreaFile("only_save.txt", &size);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s[0], 'S');
    VL_FREE(s);
}

TEST_F(WholeFileTest, WriteFileCreatesFoldersInTheSaveArea)
{
    EXPECT_TRUE(LoadSave_WriteFile("deep\\er\\f.bin", "xyz", 3));
    EXPECT_EQ(ReadBytes(save + "/deep/er/f.bin"), "xyz");
    // Null data is fine with size 0 and still creates the file.
    EXPECT_TRUE(LoadSave_WriteFile("empty.bin", nullptr, 0));
    EXPECT_TRUE(Exists(save + "/empty.bin"));
    EXPECT_FALSE(LoadSave_WriteFile("/etc/vl_never", "x", 1)) << "refused name";
    // A negative size has to be refused before the file is opened, or an empty neg.bin would be
    // left behind.
    EXPECT_FALSE(LoadSave_WriteFile("neg.bin", "x", -1));
    EXPECT_FALSE(Exists(save + "/neg.bin"));
}

TEST_F(WholeFileTest, WriteFileReportsFailedWrites)
{
    // A save folder under a regular file cannot be made.
    WriteBytes(root + "/plain", "not a folder");
    SetFolders(game + "/", root + "/plain/save/", work);
    EXPECT_FALSE(LoadSave_WriteFile("f.bin", "x", 1));
    // A device that takes no bytes: the loss shows when the file is closed.
    SetFolders(game + "/", save + "/", work);
    // The device lies outside the sandbox folders. Without this entry the name itself would be
    // refused, and the false result would say nothing about a failed write.
    AllowedFileList_AddWrite("/dev/full");
    EXPECT_FALSE(LoadSave_WriteFile("/dev/full", "x", 1));
}

using MemoryFileTest = FileFixture;

TEST_F(MemoryFileTest, OpensFromTheGameFolderElseTheSaveArea)
{
    WriteBytes(game + "/both.txt", "game");
    WriteBytes(save + "/both.txt", "save");
    WriteBytes(save + "/saved.txt", "only");
    // Both folders hold the name with different content, so the bytes show which copy was opened:
    // the game folder comes first.
    LoadSaveFile* f = LoadSave_FOpen("both.txt", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f->data), 4), "game");
    LoadSave_FClose(f);
    f = LoadSave_FOpen("saved.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size, 4);
    EXPECT_EQ(f->position, 0);
    LoadSave_FClose(f);
    EXPECT_EQ(LoadSave_FOpen("missing.txt"), nullptr);
    // Closing null is allowed, so a caller need not test a failed open first.
    LoadSave_FClose(nullptr);
}

// Follows one three-byte file through its position. The checks build on each other, since each
// call starts where the previous one left off.
TEST_F(MemoryFileTest, ByteReadsSeeksAndBounds)
{
    WriteBytes(game + "/b.bin", "AB\xC8");
    LoadSaveFile* f = LoadSave_FOpen("b.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LoadSave_FGetC(f), 'A');
    // Origin 2 counts back from the end: 3 bytes minus 1 gives position 2. The C library's fseek
    // would add the offset instead and land on 4.
    EXPECT_EQ(LoadSave_FSeek(f, 1, 2), 1) << "returns the position from before";
    EXPECT_EQ(LoadSave_FTell(f), 2);
    EXPECT_EQ(LoadSave_FGetC(f), 0xC8) << "high bytes are not sign-extended";
    EXPECT_TRUE(LoadSave_FEof(f));
    // Past the end the result is 255, which a real 0xFF byte gives too, so only LoadSave_FEof
    // tells them apart.
    EXPECT_EQ(LoadSave_FGetC(f), 255);
    EXPECT_EQ(LoadSave_FTell(f), 4) << "still advances at the end";
    EXPECT_TRUE(LoadSave_FEof(f));
    LoadSave_FSeek(f, -3, 1);
    EXPECT_EQ(LoadSave_FTell(f), 1);
    LoadSave_FSeek(f, 5, 9);
    EXPECT_EQ(LoadSave_FTell(f), 1) << "unknown origin changes nothing";

    char buf[8] = {};
    LoadSave_FSeek(f, 0, 0);
    // Asks for 2 times 4 = 8 bytes with 3 left. The result counts bytes, not items as fread does.
    EXPECT_EQ(LoadSave_FRead(buf, 2, 4, f), 3) << "limited to what is left";
    EXPECT_EQ(LoadSave_FTell(f), 3);
    EXPECT_EQ(LoadSave_FRead(buf, 1, 1, f), 0);
    // Positions before the data read nothing rather than memory in front of it.
    LoadSave_FSeek(f, -10, 0);
    EXPECT_EQ(LoadSave_FGetC(f), 255);
    EXPECT_EQ(LoadSave_FRead(buf, 1, 4, f), 0);
    double v = 9;
    // A failed read stores 0 in the result, so the 9 set before must be gone.
    EXPECT_EQ(LoadSave_FReadReal(f, &v), 0);
    EXPECT_EQ(v, 0);
    // Seeks far out do not overflow the 32-bit position.
    LoadSave_FSeek(f, 2147483647, 0);
    // The sum of the two seeks would pass the largest 32-bit value; the position stops at that
    // value instead of turning negative.
    LoadSave_FSeek(f, 2147483647, 1);
    EXPECT_EQ(LoadSave_FTell(f), 2147483647);
    EXPECT_EQ(LoadSave_FGetC(f), 255);
    LoadSave_FClose(f);
}

// Runs each text through a fresh file and checks the number, the characters taken and the position
// afterwards.
TEST_F(MemoryFileTest, ReadReal)
{
    struct Case
    {
        const char* text;
        double value;
        int32_t taken;
        int32_t positionAfter;
    };
    // Leading blanks move the position but are not counted as taken: "  12.5x" skips 2, takes 4
    // and stops at 6. An exponent without digits is left unread, so "1e" takes 1 character. A sign
    // without digits takes nothing and leaves the position at 0, while a text of blanks is skipped
    // to its end.
    const Case cases[] = {
        {"  12.5x", 12.5, 4, 6}, {"-3", -3, 2, 2},   {"\t\r\n+.5e1;", 5, 5, 8}, {"1e", 1, 1, 1},
        {"7e+", 7, 1, 1},        {"abc", 0, 0, 0},   {"   ", 0, 0, 3},          {"-.", 0, 0, 0},
        {"0x10", 0, 1, 1},       {"  42", 42, 2, 4},
    };
    for (const Case& c : cases)
    {
        WriteBytes(game + "/r.txt", c.text);
        LoadSaveFile* f = LoadSave_FOpen("r.txt");
        ASSERT_NE(f, nullptr);
        // Starts at a value no case expects, so a read that leaves it unset is noticed.
        double v = -1;
        EXPECT_EQ(LoadSave_FReadReal(f, &v), c.taken) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        EXPECT_EQ(LoadSave_FTell(f), c.positionAfter) << c.text;
        LoadSave_FClose(f);
    }
}

// Needs no sandbox, as these helpers work on the text of a name alone.
TEST(FileNames, Helpers)
{
    struct Case
    {
        const char* name;
        const char* dir;
        const char* file;
        const char* drive;
        const char* ext;
    };
    // A backslash wins as the separator: x\a.b/c splits into x and a.b/c, and a slash splits only
    // when there is no backslash. The extension starts at the last dot, as in c.tar.gz, but a dot
    // before any later separator does not count. A two-byte letter before the colon is not a
    // drive.
    const Case cases[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt", "C:", ".txt"},
        {"a/b/c.tar.gz", "a/b", "c.tar.gz", "", ".gz"},
        {"a/b\\c", "a/b", "c", "", ""},
        {"x.d\\noext", "x.d", "noext", "", ""},
        {"x\\a.b/c", "x", "a.b/c", "", ""},
        {"\\root.txt", "", "root.txt", "", ".txt"},
        {"plain", "", "plain", "", ""},
        {"dir/", "dir", "", "", ""},
        {"\xC3\xA9:/\xC3\xA9.\xC3\xA9", "\xC3\xA9:", "\xC3\xA9.\xC3\xA9", "", ".\xC3\xA9"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FileFixture::Take(Filename_Dir(c.name)), c.dir) << c.name;
        EXPECT_EQ(FileFixture::Take(Filename_Name(c.name)), c.file) << c.name;
        EXPECT_EQ(FileFixture::Take(Filename_Drive(c.name)), c.drive) << c.name;
        EXPECT_EQ(FileFixture::Take(Filename_Ext(c.name)), c.ext) << c.name;
    }
    // Arrays rather than literals, because the text is changed in place. A lone backslash stays,
    // since removing it would leave an empty path, and a trailing slash goes too in spite of the
    // function's name.
    char a[] = "dir\\", b[] = "\\", c[] = "dir/", d[] = "dir\\\\";
    Path_RemoveTrailingBackslash(a);
    Path_RemoveTrailingBackslash(b);
    Path_RemoveTrailingBackslash(c);
    Path_RemoveTrailingBackslash(d);
    EXPECT_STREQ(a, "dir");
    EXPECT_STREQ(b, "\\");
    EXPECT_STREQ(c, "dir");
    EXPECT_STREQ(d, "dir\\") << "only one is removed";
}

using FolderTest = FileFixture;

TEST_F(FolderTest, ExistsCreateAndCreateForFile)
{
    WriteBytes(root + "/file", "f");
    EXPECT_TRUE(File_Exists((root + "/file").c_str()));
    EXPECT_FALSE(File_Exists(root.c_str()));
    EXPECT_FALSE(File_Exists("/dev/null")) << "devices are not files";
    EXPECT_FALSE(File_Exists((root + "/missing").c_str()));
    EXPECT_TRUE(Directory_Exists(root.c_str()));
    EXPECT_FALSE(Directory_Exists((root + "/file").c_str()));

    // Makes the whole chain of missing folders and accepts the separator at the end.
    EXPECT_TRUE(Directory_Create((root + "/n1/n2/n3/").c_str()));
    EXPECT_TRUE(Directory_Exists((root + "/n1/n2/n3").c_str()));
    EXPECT_TRUE(Directory_Create((root + "/n1").c_str())) << "an existing folder";
    EXPECT_TRUE(Directory_Create("/"));
    EXPECT_FALSE(Directory_Create("nosep")) << "no parent to make it in";
    EXPECT_FALSE(Directory_Create(""));
    EXPECT_FALSE(Directory_Create(nullptr));
    EXPECT_FALSE(Directory_Create((root + "/file/sub").c_str()));

    EXPECT_TRUE(Directory_CreateForFile((root + "/c1/c2/x.txt").c_str()));
    EXPECT_TRUE(Directory_Exists((root + "/c1/c2").c_str()));
    EXPECT_FALSE(Exists(root + "/c1/c2/x.txt"));
    // The parent here is the root folder, which already exists; a bare x.txt has no folder part
    // and is refused.
    EXPECT_TRUE(Directory_CreateForFile("/x.txt"));
    EXPECT_FALSE(Directory_CreateForFile("x.txt"));
    EXPECT_FALSE(Directory_CreateForFile(nullptr));
    // The overlong folder name must give a failure, not a folder with a shortened name.
    std::string tooLong = root + "/" + std::string(2100, 'l') + "/x";
    EXPECT_FALSE(Directory_CreateForFile(tooLong.c_str()));

    EXPECT_EQ(FileFixture::Take(WorkingDirectory_Get()), cwd);
}

// Builds a tree with nested folders, a read-only file and links leading out of it, then checks
// that the tree is gone and the link targets remain.
TEST_F(FolderTest, DeleteTreeRemovesEverythingButFollowsNoLinks)
{
    std::string outside = root + "/keep.txt";
    WriteBytes(outside, "keep");
    std::filesystem::create_directories(root + "/kept_dir");
    WriteBytes(root + "/kept_dir/inner", "i");
    std::string tree = root + "/tree";
    WriteBytes(tree + "/a/b/c.txt", "c");
    WriteBytes(tree + "/top.txt", "t");
    // On POSIX the folder's permissions decide whether an entry can be removed, so a read-only
    // file must not stop the deletion.
    chmod((tree + "/top.txt").c_str(), 0444);
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/a/link").c_str()), 0);
    // A link to a folder is the risky case: walking into it would delete kept_dir/inner, so the
    // link itself has to be removed.
    ASSERT_EQ(symlink((root + "/kept_dir").c_str(), (tree + "/dirlink").c_str()), 0);
    EXPECT_TRUE(Directory_DeleteTree((tree + "/").c_str()));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(ReadBytes(outside), "keep");
    EXPECT_TRUE(Exists(root + "/kept_dir/inner"));
    EXPECT_FALSE(Directory_DeleteTree(tree.c_str())) << "gone already";
    EXPECT_FALSE(Directory_DeleteTree(outside.c_str())) << "not a folder";
}

using TempFolderTest = FileFixture;

// Clears the listed variables while it lives and restores them when it is destroyed. Create it
// before the first setenv of a test, or the test's own value would be saved as the old one.
class EnvironmentGuard
{
public:
    EnvironmentGuard()
    {
        for (const char* name : kNames)
        {
            const char* v = std::getenv(name);
            // The flag keeps "unset" apart from "set but empty". The value is copied here, before
            // unsetenv, because the pointer from getenv may not outlive it.
            saved.emplace_back(v ? v : "", v != nullptr);
            unsetenv(name);
        }
    }
    ~EnvironmentGuard()
    {
        // Entries were saved in the order of kNames, so the same index finds the name for each
        // value.
        for (size_t i = 0; i < saved.size(); ++i)
            if (saved[i].second)
                setenv(kNames[i], saved[i].first.c_str(), 1);
            else
                unsetenv(kNames[i]);
    }

private:
    static constexpr const char* kNames[] = {"TMPDIR", "TEMP", "TMP", "XDG_DATA_HOME", "HOME"};
    std::vector<std::pair<std::string, bool>> saved;
};

TEST_F(TempFolderTest, MadeWithAnUnpredictableNameAndDeletedWithItsContent)
{
    EnvironmentGuard env;
    std::string base = root + "/tmpbase/deeper";
    // Both variables are set, so the result shows that TMPDIR is preferred over TEMP.
    setenv("TEMP", (root + "/not_used").c_str(), 1);
    setenv("TMPDIR", (base + "/").c_str(), 1);
    ASSERT_TRUE(FileM_Init());
    std::string first = FileFixture::Take(TempDirectory_Get());
    ASSERT_EQ(first.rfind(base + "/vl_ttt_", 0), 0u) << first;
    // The base, one separator, the 7 characters of "vl_ttt_" and 6 that vary. The slash at the end
    // of TMPDIR must not appear twice.
    EXPECT_EQ(first.size(), base.size() + 1 + 7 + 6);
    struct stat st;
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "private to this user";
    EXPECT_TRUE(FileM_Init()) << "a second call keeps the folder";
    EXPECT_EQ(FileFixture::Take(TempDirectory_Get()), first);
    WriteBytes(first + "/sub/x.tmp", "x");
    FileM_Shutdown();
    EXPECT_FALSE(Exists(first));
    EXPECT_EQ(TempDirectory_Get(), nullptr);
    // A second shutdown finds no folder and must do nothing.
    FileM_Shutdown();

    // Without TMPDIR the next variable names the base.
    unsetenv("TMPDIR");
    ASSERT_TRUE(FileM_Init()) << "TEMP is next";
    std::string second = FileFixture::Take(TempDirectory_Get());
    EXPECT_EQ(second.rfind(root + "/not_used/vl_ttt_", 0), 0u) << second;
    FileM_Shutdown();
}

TEST_F(TempFolderTest, FailureIsReportedAndLeavesNoFolder)
{
    EnvironmentGuard env;
    WriteBytes(root + "/plain", "file");
    // The guard has cleared the other variables, so TMP is the one used. Its path runs through a
    // regular file, where no folder can be made.
    setenv("TMP", (root + "/plain/sub").c_str(), 1);
    // Static because the tap is a lambda without captures; cleared because it keeps its content if
    // the test is run again in the same process.
    static std::string log;
    log.clear();
    Console_SetTap([](const char* t, void*) { log += t; }, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(FileM_Init());
    testing::internal::GetCapturedStdout();
    // The tap is removed before the checks so that later output no longer reaches the log.
    Console_SetTap(nullptr, nullptr);
    EXPECT_EQ(log, "Unable to create the temporary folder in " + root + "/plain/sub\n");
    EXPECT_EQ(TempDirectory_Get(), nullptr);
    FileM_Shutdown();
}

TEST_F(TempFolderTest, UserDataDirectory)
{
    EnvironmentGuard env;
    setenv("XDG_DATA_HOME", (root + "/xdg/").c_str(), 1);
    setenv("HOME", (root + "/home").c_str(), 1);
    // The result ends in a slash so that a file name can be added directly, and the folder already
    // exists on return.
    EXPECT_EQ(FileFixture::Take(FileM_MakeUserDataDirectory("My Game")), root + "/xdg/My Game/");
    EXPECT_TRUE(Directory_Exists((root + "/xdg/My Game").c_str()));
    EXPECT_EQ(FileFixture::Take(FileM_MakeUserDataDirectory("Maker\\Game")), root + "/xdg/Maker/Game/");
    EXPECT_TRUE(Directory_Exists((root + "/xdg/Maker/Game").c_str()));
    // Empty, "." and ".." parts and absolute names are refused, so the result cannot leave the
    // base folder.
    for (const char* bad : {"", "..", "a/../../b", "..\\up", "/abs", "a//b", "trail/", "."})
        EXPECT_EQ(FileM_MakeUserDataDirectory(bad), nullptr) << bad;
    EXPECT_EQ(FileM_MakeUserDataDirectory(nullptr), nullptr);
    // A relative XDG_DATA_HOME is ignored.
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(FileFixture::Take(FileM_MakeUserDataDirectory("G")), root + "/home/.local/share/G/");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // With neither variable set there is no base left to build on, and the result is null.
    EXPECT_EQ(FileM_MakeUserDataDirectory("G"), nullptr);
}
} // namespace
