/*
 * Calls the file, search, program and environment functions of game code by name and checks what
 * each call returns, the error or console text it leaves, and the bytes found on disk. The disk
 * checks use separate game and save folders: reads may fall back to the game folder, while writes
 * land in the save folder. The text, binary and older single-file tests write first and then read
 * back what they wrote, so their calls depend on order. Slot numbers are checked exactly, so an
 * extra open placed early in a test shifts the numbers expected after it.
 */
#include "FileFunctionFixture.h"

#include "Files/Function/Function_Local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using vl_test::Arg;
using Files = vl_test::FileFunctionTest;

// These functions only work on the text of a name, so no file has to exist for any row.
TEST_F(Files, FileNameFunctions)
{
    struct Row
    {
        const char* function;
        const char* name;
        const char* expect;
    };
    // The last separator of either kind splits the name: "a/b\\c" gives "c" and "mixed\\dir/name"
    // has the path "mixed\\dir". The path comes back without its final separator, and filename_dir
    // also drops a doubled one. An extension counts only after the last separator, so the dot in
    // "/home/me.d/readme" gives none, while "archive." has the extension ".".
    const Row rows[] = {
        {"filename_name", "C:\\games\\save\\slot1.sav", "slot1.sav"},
        {"filename_name", "/home/me/a.b/readme", "readme"},
        {"filename_name", "plain.txt", "plain.txt"},
        {"filename_name", "dir/", ""},
        {"filename_name", "mixed\\dir/name", "name"},
        {"filename_name", "a/b\\c", "c"},
        {"filename_path", "C:\\games\\save\\slot1.sav", "C:\\games\\save"},
        {"filename_path", "/home/me/file.txt", "/home/me"},
        {"filename_path", "mixed\\dir/name", "mixed\\dir"},
        {"filename_path", "plain.txt", ""},
        {"filename_dir", "C:\\games\\\\x.txt", "C:\\games"},
        {"filename_dir", "/home/me/file.txt", "/home/me"},
        {"filename_drive", "C:\\games\\x.txt", "C:"},
        {"filename_drive", "/home/me/x.txt", ""},
        {"filename_drive", "d:", "d:"},
        {"filename_ext", "C:\\games\\x.tar.gz", ".gz"},
        {"filename_ext", "/home/me.d/readme", ""},
        {"filename_ext", "archive.", "."},
        {"filename_ext", "noext", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Str(r.function, {r.name}), r.expect) << r.function << "(" << r.name << ")";

    // A name that has an extension loses it, dot included, before the new one is added. A name
    // without one gets a dot put in first, whatever the new extension starts with, which is why
    // "a" with ".png" becomes "a..png".
    EXPECT_EQ(Str("filename_change_ext", {"a.txt", ".png"}), "a.png");
    EXPECT_EQ(Str("filename_change_ext", {"a", "png"}), "a.png");
    EXPECT_EQ(Str("filename_change_ext", {"a", ".png"}), "a..png");
    // An empty new extension removes the old one together with its dot.
    EXPECT_EQ(Str("filename_change_ext", {"C:\\d\\x.old", ""}), "C:\\d\\x");
    EXPECT_EQ(Str("filename_change_ext", {"a.txt", 3}), "");
    EXPECT_EQ(Str("filename_name", {7}), "") << "a real has no text";
}

TEST_F(Files, TextSlotsWriteLineEndsAsCrLfAndReadBytesAsStored)
{
    // The first slot handed out is 1. The test stops here if that fails, because the later calls
    // all use the number.
    const double f = Real("file_text_open_write", {"notes/a.txt"});
    ASSERT_EQ(f, 1);
    // The bare line feed inside the string is stored as CR LF, just like the one file_text_writeln
    // adds.
    Call("file_text_write_string", {f, "one\ntwo"});
    Call("file_text_writeln", {f});
    // A real is followed by one space, which accounts for the gap before byte 26 in the expected
    // bytes.
    Call("file_text_write_real", {f, 0.5});
    Call("file_text_write_string", {f, "\x1A end"});
    Call("file_text_write_string", {f, 5}); // a real writes nothing
    Call("file_text_close", {f});
    EXPECT_EQ(ReadBytes(save + "/notes/a.txt"), "one\r\ntwo\r\n0.5 \x1A end");

    // Appending continues after the stored bytes, so the line end written first closes the old
    // last line before 1e+20 is added.
    const double a = Real("file_text_open_append", {"notes/a.txt"});
    Call("file_text_writeln", {a});
    Call("file_text_write_real", {a, 1e20});
    Call("file_text_close", {a});
    EXPECT_EQ(ReadBytes(save + "/notes/a.txt"), "one\r\ntwo\r\n0.5 \x1A end\r\n1e+20 ");

    const double r = Real("file_text_open_read", {"notes/a.txt"});
    // file_text_read_string stops in front of the line end and leaves it there. The readln that
    // follows therefore returns only "\r\n", and the one after that returns the whole second line.
    EXPECT_EQ(Str("file_text_read_string", {r}), "one");
    EXPECT_EQ(Str("file_text_readln", {r}), "\r\n");
    EXPECT_EQ(Str("file_text_readln", {r}), "two\r\n");
    // Reading a real takes "0.5" but not the space behind it, so the next string begins with that
    // space.
    EXPECT_EQ(Real("file_text_read_real", {r}), 0.5);
    EXPECT_EQ(Str("file_text_read_string", {r}), " \x1A end") << "byte 26 ends nothing";
    EXPECT_EQ(Real("file_text_eof", {r}), 0);
    EXPECT_EQ(Str("file_text_readln", {r}), "\r\n");
    EXPECT_EQ(Real("file_text_read_real", {r}), 1e20);
    // The space written after 1e+20 is still unread, and this readln consumes it. Only then does
    // file_text_eof answer 1.
    Str("file_text_readln", {r});
    EXPECT_EQ(Real("file_text_eof", {r}), 1);
    // Reading past the end gives an empty string or 0 and sets no error, as the last check of this
    // test confirms.
    EXPECT_EQ(Str("file_text_read_string", {r}), "");
    EXPECT_EQ(Real("file_text_read_real", {r}), 0);
    Call("file_text_close", {r});
    EXPECT_EQ(LastError(), "");
}

TEST_F(Files, TextReadStopsAtEachLineEndAndReadsRealsInPlace)
{
    // The last line has no line end, so reading "c" already reaches the end of the file.
    WriteBytes(game + "/in.txt", "ab\r\nc");
    const double r = Real("file_text_open_read", {"in.txt"});
    EXPECT_EQ(Str("file_text_read_string", {r}), "ab");
    EXPECT_EQ(Str("file_text_readln", {r}), "\r\n");
    EXPECT_EQ(Str("file_text_read_string", {r}), "c");
    EXPECT_EQ(Real("file_text_eof", {r}), 1);
    EXPECT_EQ(Str("file_text_read_string", {r}), "");
    Call("file_text_close", {r});

    // Leading spaces are skipped and the number ends at the first character that cannot belong to
    // it: 12.5 is read and "abc" stays for the next call.
    WriteBytes(game + "/n.txt", "  12.5abc\n");
    const double n = Real("file_text_open_read", {"n.txt"});
    EXPECT_EQ(Real("file_text_read_real", {n}), 12.5);
    EXPECT_EQ(Str("file_text_read_string", {n}), "abc");
    Call("file_text_close", {n});

    // A line longer than the kept length is cut, and the rest of it is skipped.
    WriteBytes(game + "/long.txt", std::string(40000, 'x') + "\nnext");
    // The string keeps 32767 of the 40000 characters and drops the other 7233, so the next readln
    // finds only the line end.
    const double l = Real("file_text_open_read", {"long.txt"});
    EXPECT_EQ(Str("file_text_read_string", {l}).size(), 32767u);
    EXPECT_EQ(Str("file_text_readln", {l}), "\n");
    EXPECT_EQ(Str("file_text_read_string", {l}), "next");
    Call("file_text_close", {l});
    // On the same file readln behaves differently: it returns the long line in two pieces, 32767
    // characters and then the remaining 7233 with the line end.
    const double l2 = Real("file_text_open_read", {"long.txt"});
    EXPECT_EQ(Str("file_text_readln", {l2}).size(), 32767u);
    EXPECT_EQ(Str("file_text_readln", {l2}), std::string(40000 - 32767, 'x') + "\n")
        << "readln loses no byte";
}

TEST_F(Files, TextSlotMisuseIsReported)
{
    // The capture must exist before the failing opens, because they report to the console and not
    // through the last error.
    vl_test::ConsoleCapture console;
    EXPECT_EQ(Real("file_text_open_read", {"missing.txt"}), -1);
    EXPECT_TRUE(console.Has("ERROR!!! :: Failed to open file: missing.txt\n"));
    EXPECT_EQ(Real("file_text_open_read", {3}), -1);
    EXPECT_TRUE(console.Has("ERROR!!! :: wrong type for filename\n"));

    // Slot 0 is outside the table and is reported. Slot 7 is a valid number that is simply not
    // open, and closing it leaves no error.
    Call("file_text_close", {0});
    EXPECT_EQ(LastError(), "Trying to close unexisting text file.");
    Call("file_text_close", {7});
    EXPECT_EQ(LastError(), "") << "a closed slot closes silently";

    // The failed opens above used up no slot, so this file gets slot 1 and the one opened for
    // reading gets slot 2. The loop further down relies on that by starting at 3.
    const double w = Real("file_text_open_write", {"w.txt"});
    Str("file_text_read_string", {w});
    EXPECT_EQ(LastError(), "File is not opened for reading.");
    Real("file_text_eof", {w});
    EXPECT_EQ(LastError(), "File is not opened for reading.");
    WriteBytes(game + "/r.txt", "x");
    const double r = Real("file_text_open_read", {"r.txt"});
    Call("file_text_write_string", {r, "y"});
    EXPECT_EQ(LastError(), "File not opened for writing.");
    // A slot number beyond the table gets the same report as a slot that is open for reading.
    Call("file_text_writeln", {40});
    EXPECT_EQ(LastError(), "File not opened for writing.");

    // These 29 opens fill slots 3 to 31. Opening the same name again is allowed and takes a new
    // slot each time.
    for (int i = 3; i <= 31; ++i) EXPECT_EQ(Real("file_text_open_write", {"more.txt"}), i);
    EXPECT_EQ(Real("file_text_open_write", {"more.txt"}), -1);
    EXPECT_EQ(LastError(), "Cannot open another file (maximum exceeded).");
    // A freed slot is handed out again: with all others taken, the next open has to return 12.
    Call("file_text_close", {12});
    EXPECT_EQ(Real("file_text_open_read", {"r.txt"}), 12);
}

// The older functions work on one open file and take no slot number, so each open must be matched
// by a close before the next one.
TEST_F(Files, OlderSingleFileFoldsCrLfAndKeepsByte26)
{
    Call("file_open_write", {"old.txt"});
    Call("file_write_string", {"first"});
    Call("file_writeln");
    // The older real format has four decimals, padded on the left to ten characters, with no space
    // after it.
    Call("file_write_real", {0.5});
    Call("file_writeln");
    // The literal is split because a hex escape takes in every hex digit that follows, so "\x1A26"
    // would not mean byte 26 followed by the text 26.
    Call("file_write_string", {"\x1A"
                               "26"});
    Call("file_close");
    EXPECT_EQ(ReadBytes(save + "/old.txt"), "first\r\n    0.5000\r\n\x1A"
                                            "26");

    Call("file_open_append", {"old.txt"});
    Call("file_write_string", {"\n7"});
    Call("file_close");

    // Unlike the slot version, file_read_string takes the line end along with the line. The readln
    // after the real returns a single "\n" because CR LF is folded to one character on reading.
    Call("file_open_read", {"old.txt"});
    EXPECT_EQ(Str("file_read_string"), "first");
    EXPECT_EQ(Real("file_read_real"), 0.5);
    EXPECT_EQ(Str("file_readln"), "\n");
    EXPECT_EQ(Str("file_read_string"), "\x1A"
                                       "26");
    EXPECT_EQ(Real("file_eof"), 0);
    // With the previous line end already consumed, readln returns the final "7", and nothing is
    // added for the line end it lacks.
    EXPECT_EQ(Str("file_readln"), "7");
    EXPECT_EQ(Real("file_eof"), 1);
    EXPECT_EQ(Str("file_read_string"), "");
    Call("file_write_string", {"x"});
    EXPECT_EQ(LastError(), "File not opened for writing.");
    Call("file_close");
    Str("file_read_string");
    EXPECT_EQ(LastError(), "File not opened for reading.");
    // file_eof words its report differently from the reading functions, so the two texts must not
    // be merged.
    Real("file_eof");
    EXPECT_EQ(LastError(), "File is not opened for reading.");
    Call("file_open_read", {"missing.txt"});
    Str("file_readln");
    EXPECT_EQ(LastError(), "File not opened for reading.") << "a failed open leaves the file closed";
}

TEST_F(Files, BinarySlotsReadWriteSeekAndSize)
{
    // The second argument is the mode: 0 reads, 1 writes a new file and 2 reads and writes while
    // keeping the contents.
    const double f = Real("file_bin_open", {"data/b.bin", 1});
    ASSERT_EQ(f, 1);
    // Only the low eight bits of a value are stored: 300 becomes 0x2C, which is 44, and -1 becomes
    // 0xFF.
    for (int v : {1, 300, -1, 7}) Call("file_bin_write_byte", {f, v});
    EXPECT_EQ(Real("file_bin_position", {f}), 4);
    EXPECT_EQ(Real("file_bin_size", {f}), 4);
    Real("file_bin_read_byte", {f});
    EXPECT_EQ(LastError(), "Error reading byte.") << "a file opened for writing is not read";
    Call("file_bin_close", {f});
    EXPECT_EQ(ReadBytes(save + "/data/b.bin"), std::string("\x01\x2C\xFF\x07", 4));

    const double r = Real("file_bin_open", {"data/b.bin", 0});
    EXPECT_EQ(Real("file_bin_size", {r}), 4);
    // Bytes come back unsigned, so the stored -1 is read as 255. The read moves the position on to
    // 3, where the refused seek then leaves it.
    Call("file_bin_seek", {r, 2});
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 255);
    Call("file_bin_seek", {r, -5});
    EXPECT_EQ(Real("file_bin_position", {r}), 3) << "a seek before the start is refused";
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 7);
    EXPECT_EQ(LastError(), "");
    // All four bytes are used up here. A failed read returns 0, which is also a valid byte, so
    // only the last error tells the two apart.
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 0);
    EXPECT_EQ(LastError(), "Error reading byte.");
    Call("file_bin_seek", {r, 1000});
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 0);
    EXPECT_EQ(LastError(), "Error reading byte.");
    Call("file_bin_write_byte", {r, 9}); // read-only: nothing happens
    Call("file_bin_close", {r});

    // The 44 proves that mode 2 kept the old bytes. The write after it needs no seek and replaces
    // the byte at position 2.
    const double b = Real("file_bin_open", {"data/b.bin", 2});
    Call("file_bin_seek", {b, 1});
    EXPECT_EQ(Real("file_bin_read_byte", {b}), 44);
    Call("file_bin_write_byte", {b, 65});
    // Writing at position 6 of a four-byte file extends it to seven bytes.
    Call("file_bin_seek", {b, 6});
    Call("file_bin_write_byte", {b, 66});
    EXPECT_EQ(Real("file_bin_size", {b}), 7);
    // Rewriting also returns the position to 0. Otherwise the next byte would not be the only
    // content of the file.
    Call("file_bin_rewrite", {b});
    EXPECT_EQ(Real("file_bin_size", {b}), 0) << "rewriting starts the file empty";
    Call("file_bin_write_byte", {b, 67});
    Call("file_bin_close", {b});
    EXPECT_EQ(ReadBytes(save + "/data/b.bin"), "C");
    EXPECT_EQ(LastError(), "");
}

TEST_F(Files, BinarySlotTableAndMisuse)
{
    // All 31 slots are taken, numbered from 1. A wrong number stops the test, since the steps
    // below count on a full table.
    for (int i = 1; i <= 31; ++i) ASSERT_EQ(Real("file_bin_open", {"many.bin", 1}), i);
    EXPECT_EQ(Real("file_bin_open", {"many.bin", 1}), -1);
    EXPECT_EQ(LastError(), "Cannot open another file (maximum exceeded).");
    Call("file_bin_close", {5});
    EXPECT_EQ(Real("file_bin_open", {"many.bin", 0}), 5);
    // Every slot has to be closed before the table below, whose rows use valid numbers such as 1,
    // 2, 3 and 31 as unopened slots.
    for (int i = 1; i <= 31; ++i) Call("file_bin_close", {i});

    struct Misuse
    {
        const char* function;
        std::vector<Arg> args;
        const char* report;
    };
    // The rows cover both sides of the range, 0 and 32, slots inside it that are closed, a
    // negative number, and 1e12, which does not fit a 32-bit integer. Closing an unopened binary
    // slot is reported, unlike a text slot.
    const Misuse rows[] = {
        {"file_bin_close", {0}, "Trying to close unopened file."},
        {"file_bin_close", {32}, "Trying to close unopened file."},
        {"file_bin_close", {3}, "Trying to close unopened file."},
        {"file_bin_rewrite", {2}, "Trying to rewrite unopened file."},
        {"file_bin_read_byte", {1}, "File is not opened."},
        {"file_bin_write_byte", {-1, 3}, "File is not opened."},
        {"file_bin_seek", {31, 0}, "File is not opened."},
        {"file_bin_size", {1e12}, "File is not opened."},
        {"file_bin_position", {2}, "File is not opened."},
    };
    for (const Misuse& m : rows)
    {
        // The function is called directly because the number of arguments comes from the row. Only
        // the real part of each argument is copied, so a row with a text argument would not work
        // here.
        ScriptFunction fn = Find(m.function);
        std::vector<ScriptValue> args;
        for (const Arg& a : m.args) args.push_back(ScriptValue{VALUE_REAL, nullptr, a.real});
        // The result starts at 0, so the check below also holds for a function that writes no
        // result.
        ScriptValue result{VALUE_REAL, nullptr, 0};
        fn(&result, nullptr, nullptr, int32_t(args.size()), args.data());
        EXPECT_EQ(LastError(), m.report) << m.function;
        EXPECT_EQ(result.real, 0) << m.function;
    }

    vl_test::ConsoleCapture console;
    EXPECT_EQ(Real("file_bin_open", {"missing.bin", 0}), -1);
    EXPECT_TRUE(console.Has("Error opening binary file missing.bin\n"));
    EXPECT_EQ(Real("file_bin_read_byte"), 0) << "no argument is slot 0";
    EXPECT_EQ(LastError(), "File is not opened.");
}

TEST_F(Files, BinaryOpenPrefersTheSaveFolderAndNeverWritesTheGameFolder)
{
    // The file exists only in the game folder at this point, so the read has to fall back to it.
    WriteBytes(game + "/g.bin", "GAME");
    const double r = Real("file_bin_open", {"g.bin", 0});
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 'G');
    Call("file_bin_close", {r});

    // Opening for writing creates a new file of the same name in the save folder and leaves the
    // shipped one as it was.
    const double w = Real("file_bin_open", {"g.bin", 1});
    Call("file_bin_write_byte", {w, 'S'});
    Call("file_bin_close", {w});
    EXPECT_EQ(ReadBytes(save + "/g.bin"), "S");
    EXPECT_EQ(ReadBytes(game + "/g.bin"), "GAME");

    const double r2 = Real("file_bin_open", {"g.bin", 0});
    EXPECT_EQ(Real("file_bin_read_byte", {r2}), 'S') << "the save folder comes first";
    Call("file_bin_close", {r2});

    // Changing a file that exists only in the game folder works on a copy in the save folder. The
    // "HELL" in front of the new byte can only come from the shipped file.
    WriteBytes(game + "/h.bin", "HELLO");
    const double b = Real("file_bin_open", {"h.bin", 2});
    Call("file_bin_seek", {b, 4});
    Call("file_bin_write_byte", {b, '!'});
    Call("file_bin_close", {b});
    EXPECT_EQ(ReadBytes(save + "/h.bin"), "HELL!");
    EXPECT_EQ(ReadBytes(game + "/h.bin"), "HELLO");
}

TEST_F(Files, SandboxRefusesNamesOutsideItsFolders)
{
    // A real file with known contents, so that a name getting through shows up as a successful
    // open or as changed bytes.
    WriteBytes(root + "/outside.txt", "secret");
    const std::string outside = root + "/outside.txt";
    vl_test::ConsoleCapture console;
    // The same target is tried as an absolute path, through the parent folder with each kind of
    // separator, and with a drive letter. The list points into the string above, which has to
    // outlive the loop.
    for (const char* name : {outside.c_str(), "../outside.txt", "..\\outside.txt", "C:\\outside.txt"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Real("file_exists", {name}), 0);
        EXPECT_EQ(Real("file_text_open_read", {name}), -1);
        EXPECT_EQ(Real("file_text_open_write", {name}), -1);
        EXPECT_EQ(Real("file_bin_open", {name, 0}), -1);
        EXPECT_EQ(Real("file_bin_open", {name, 1}), -1);
        EXPECT_EQ(Real("file_bin_open", {name, 2}), -1);
        EXPECT_EQ(Real("file_copy", {name, "copy.txt"}), -1);
        EXPECT_EQ(Real("file_copy", {"copy.txt", name}), -1);
        // Deleting, renaming and the ini calls have no result checked here. Their effect is judged
        // after the loop, when the outside file must still hold its text.
        Call("file_delete", {name});
        Call("file_rename", {name, "moved.txt"});
        Call("file_open_write", {name});
        Call("file_write_string", {"x"});
        EXPECT_EQ(LastError(), "File not opened for writing.");
        EXPECT_EQ(Real("directory_exists", {name}), 0);
        Call("ini_open", {name});
        Call("ini_write_string", {"s", "k", "v"});
        Call("ini_close");
    }
    EXPECT_EQ(ReadBytes(outside), "secret");
    EXPECT_FALSE(Exists(root + "/copy.txt"));
    EXPECT_EQ(Str("file_find_first", {"../*", 0}), "");
    EXPECT_EQ(Real("directory_exists", {".."}), 0);
    EXPECT_EQ(Real("file_bin_open", {"", 1}), -1);
    EXPECT_EQ(Real("file_text_open_write", {3}), -1);
}

TEST_F(Files, ExistsDeleteRenameCopyAndFolders)
{
    WriteBytes(game + "/only_game.txt", "g");
    WriteBytes(save + "/mine.txt", "m");
    EXPECT_EQ(Real("file_exists", {"only_game.txt"}), 1);
    EXPECT_EQ(Real("file_exists", {"MINE.TXT"}), 1) << "names are matched ignoring case";
    EXPECT_EQ(Real("file_exists", {"none.txt"}), 0);

    // Deleting and renaming act on the save folder alone, although file_exists also finds names in
    // the game folder.
    Call("file_delete", {"only_game.txt"});
    EXPECT_TRUE(Exists(game + "/only_game.txt")) << "the game's own files are never deleted";
    Call("file_rename", {"only_game.txt", "renamed.txt"});
    EXPECT_TRUE(Exists(game + "/only_game.txt"));
    EXPECT_FALSE(Exists(save + "/renamed.txt"));

    Call("file_rename", {"mine.txt", "sub/renamed.txt"});
    EXPECT_EQ(ReadBytes(save + "/mine.txt"), "m") << "the new name's folder is not made";
    WriteBytes(save + "/taken.txt", "t");
    Call("file_rename", {"mine.txt", "taken.txt"});
    EXPECT_EQ(ReadBytes(save + "/taken.txt"), "t") << "an existing file is not replaced";
    EXPECT_EQ(ReadBytes(save + "/mine.txt"), "m");
    Call("file_rename", {"mine.txt", "renamed.txt"});
    EXPECT_EQ(ReadBytes(save + "/renamed.txt"), "m");
    Call("file_delete", {"renamed.txt"});
    EXPECT_FALSE(Exists(save + "/renamed.txt"));

    // Unlike a rename, a copy makes the missing target folder. It may read from the game folder,
    // but it writes to the save folder.
    EXPECT_EQ(Real("file_copy", {"only_game.txt", "deep/c.txt"}), 0);
    EXPECT_EQ(ReadBytes(save + "/deep/c.txt"), "g");
    // Emptying the target before reading the source would lose the contents here, because both are
    // the same file.
    EXPECT_EQ(Real("file_copy", {"deep/c.txt", "deep/c.txt"}), 0);
    EXPECT_EQ(ReadBytes(save + "/deep/c.txt"), "g") << "a copy onto itself keeps the file";
    vl_test::ConsoleCapture console;
    EXPECT_EQ(Real("file_copy", {"none.txt", "x.txt"}), -1);
    // The whole console text is compared, so any additional message would fail the check.
    EXPECT_EQ(console.Text(), "Unable to open source file none.txt\n");

    EXPECT_EQ(Real("directory_exists", {"a\\b"}), 0);
    // Both levels are made in one call, and either separator names the same folder afterwards.
    Call("directory_create", {"a\\b"});
    EXPECT_EQ(Real("directory_exists", {"a/b"}), 1);
    EXPECT_TRUE(Exists(save + "/a/b"));
    std::filesystem::create_directories(game + "/shipped");
    EXPECT_EQ(Real("directory_exists", {"shipped"}), 1);
}

TEST_F(Files, SearchesMatchMasksAndAttributes)
{
    // The files can stay empty, since a search looks only at names and attributes. The folder
    // called dir.txt is there to fit the same mask as the text files.
    WriteBytes(save + "/s1.sav", "");
    WriteBytes(save + "/Notes.TXT", "");
    WriteBytes(save + "/.hidden.txt", "");
    WriteBytes(game + "/g.txt", "");
    WriteBytes(game + "/s1.sav", "");
    WriteBytes(game + "/levels/l1.txt", "");
    std::filesystem::create_directories(save + "/dir.txt");

    // Runs one search to its end: an empty name means no more matches. It closes the search, so
    // the checks after these start with none open.
    auto all = [&](const char* mask, double attributes)
    {
        std::vector<std::string> names;
        for (std::string n = Str("file_find_first", {mask, attributes}); !n.empty();
             n = Str("file_find_next"))
            names.push_back(n);
        Call("file_find_close");
        return names;
    };
    using V = std::vector<std::string>;
    // Folders need attribute 16 and names starting with a dot need 2; without them they are left
    // out. Masks ignore case, so "*.txt" finds Notes.TXT.
    EXPECT_EQ(all("*.txt", 0), (V{"Notes.TXT", "g.txt"}));
    EXPECT_EQ(all("*.txt", 16), (V{"Notes.TXT", "dir.txt", "g.txt"}));
    EXPECT_EQ(all("*.txt", 2 + 16), (V{".hidden.txt", "Notes.TXT", "dir.txt", "g.txt"}));
    EXPECT_EQ(all("s?.*", 0), (V{"s1.sav"})) << "a name in both folders counts once";
    // The folder in the mask selects where to look, but it is not part of the returned name.
    EXPECT_EQ(all("levels\\*", 0), (V{"l1.txt"}));
    // "*.*" also matches "levels", which has no dot. The names come sorted by byte value across
    // both folders, so s1.sav follows g.txt and capitals come first.
    EXPECT_EQ(all("*.*", 16), (V{"Notes.TXT", "dir.txt", "g.txt", "levels", "s1.sav"}));
    EXPECT_EQ(all("nothing*", 0), V{});

    EXPECT_EQ(Str("file_find_next"), "") << "no search is open";
    EXPECT_EQ(Str("file_find_first", {"*.sav", 0}), "s1.sav");
    EXPECT_EQ(Str("file_find_first", {"g*", 0}), "g.txt") << "a new search ends the old";
    EXPECT_EQ(Str("file_find_next"), "");
    EXPECT_EQ(Real("file_attributes", {"g.txt", 0}), 0);
}

TEST_F(Files, CommandLineWordsSplitAsThePlatformDoes)
{
    using V = std::vector<std::string>;
    struct Row
    {
        const char* text;
        V words;
    };
    // Backslashes are ordinary unless a quote follows them. Before a quote, a pair becomes one
    // backslash and the quote keeps its meaning, while an odd one makes the quote literal. Quotes
    // may open in the middle of a word, and an empty pair still makes a word, unlike empty text.
    const Row rows[] = {
        {"", {}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"a\\\\b \\\"q\\\"", {"a\\\\b", "\"q\""}},
        {"\"end\\\\\" next", {"end\\", "next"}},
        {"; rm -rf $HOME | `x` > f", {";", "rm", "-rf", "$HOME", "|", "`x`", ">", "f"}},
        {"\"\"", {""}},
    };
    for (const Row& r : rows) EXPECT_EQ(Function_SplitCommandLine(r.text), r.words) << r.text;
}

TEST_F(Files, ProgramsStartFromAnArgumentVector)
{
    // Every word reaches the program as it is: nothing is read by a shell.
    EXPECT_EQ(Real("execute_program", {"touch", "\"a b.txt\" ;x $HOME", 1}), 0);
    // Three files stand for three words: the quotes kept the space, the semicolon started a name
    // and $HOME was not expanded. The last argument of 1 makes the call wait, so the files exist
    // by now.
    EXPECT_TRUE(Exists(cwd + "/a b.txt"));
    EXPECT_TRUE(Exists(cwd + "/;x"));
    EXPECT_TRUE(Exists(cwd + "/$HOME"));

    vl_test::ConsoleCapture console;
    EXPECT_EQ(Real("execute_program", {"no-such-program-here", "", 1}), -1);
    EXPECT_EQ(Real("execute_program", {"/bin/true", "", 1}), -1) << "a path outside the sandbox";
    EXPECT_EQ(Real("execute_program", {3, "", 1}), -1);
    EXPECT_TRUE(console.Has("Cannot execute no-such-program-here\n"));
    EXPECT_TRUE(console.Has("Cannot execute /bin/true\n"));

    WriteBytes(game + "/run.sh", "#!/bin/sh\necho \"$1\" > \"$2\"\n");
    // The script can only be started once it has the execute permission.
    std::filesystem::permissions(game + "/run.sh", std::filesystem::perms::owner_all);
    // The program is found in the game folder but runs in the working folder, where its relative
    // output name ends up.
    EXPECT_EQ(Real("execute_program", {"./run.sh", "\"x y\" out.txt", 1}), 0);
    EXPECT_EQ(ReadBytes(cwd + "/out.txt"), "x y\n");
    EXPECT_EQ(Real("execute_shell", {"missing.doc", ""}), -1);
    EXPECT_EQ(Real("execute_shell", {"run.sh", "late.txt"}), 0); // not waited for
    WriteBytes(game + "/doc.txt", "");
    EXPECT_EQ(Real("execute_shell", {"doc.txt", "--flag"}), -1) << "a document takes no arguments";
    EXPECT_EQ(Real("execute_shell", {"file:///etc/passwd", ""}), -1) << "only web addresses are opened";
    EXPECT_EQ(Real("execute_shell", {"https://example.invalid/", "x"}), -1);
}

TEST_F(Files, CommandLineAndEnvironment)
{
    // Parameters are numbered from 1, which is the program itself, up to the count. Numbers on
    // either side give an empty string.
    const double n = Real("parameter_count");
    EXPECT_GE(n, 1);
    EXPECT_EQ(Str("parameter_string", {0}), "");
    EXPECT_EQ(Str("parameter_string", {n + 1}), "");
    EXPECT_FALSE(Str("parameter_string", {1}).empty());
    ProgramFile_Set("/opt/game/player");
    EXPECT_EQ(Str("parameter_string", {1}), "/opt/game/player");
    // The name is kept for the whole process, so it is cleared again before other tests run.
    ProgramFile_Set("");

    setenv("VL_FILE_TEST_VAR", "value 1", 1);
    EXPECT_EQ(Str("environment_get_variable", {"VL_FILE_TEST_VAR"}), "value 1");
    unsetenv("VL_FILE_TEST_VAR");
    EXPECT_EQ(Str("environment_get_variable", {"VL_FILE_TEST_VAR"}), "");
    EXPECT_EQ(Str("environment_get_variable", {1}), "");
}

TEST_F(Files, GameCodeWritesAndReadsBackAFile)
{
    // The result joins "score", the 26 read back as a number, and the 1 from file_exists. Run
    // shows strings in quotes.
    EXPECT_EQ(Run("var f, s; f = file_text_open_write('log.txt');"
                  "file_text_write_string(f, 'score'); file_text_writeln(f); file_text_write_real(f, 26);"
                  "file_text_close(f);"
                  "f = file_text_open_read('log.txt'); s = file_text_read_string(f); file_text_readln(f);"
                  "s = s + string(file_text_read_real(f)); file_text_close(f);"
                  "return s + string(file_exists('log.txt'));"),
              "'score261'");
    EXPECT_EQ(ReadBytes(save + "/log.txt"), "score\r\n26 ");
}
} // namespace
