/*
 * Drives the INI and registry functions by name through the file fixture and compares answers,
 * reports and the exact bytes on disk. The open INI document is state shared by successive calls,
 * so order matters: ini_open comes first, and changes stay in memory until ini_close, the next
 * ini_open or the flush command saves them. Files placed in the game folder can be read, while
 * saves go to the save folder. The registry functions need no open file and keep their entries in
 * a list of their own.
 */
#include "FileFunctionFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
using vl_test::Arg;
using Ini = vl_test::FileFunctionTest;

// Shared by the reading, writing and exists functions; the two delete functions report a different
// text.
constexpr const char* kNoIni = "Trying to read from undefined INI file";

TEST_F(Ini, EveryFunctionNeedsAnOpenIni)
{
    struct Row
    {
        const char* function;
        // An initializer_list only refers to its elements. Bracing the rows directly in the array
        // below keeps those elements alive as long as rows itself; filling a Row by later
        // assignment would not.
        std::initializer_list<Arg> args;
        const char* report;
    };
    const Row rows[] = {
        {"ini_read_string", {"s", "k", "d"}, kNoIni},
        {"ini_read_real", {"s", "k", 1}, kNoIni},
        {"ini_write_string", {"s", "k", "v"}, kNoIni},
        {"ini_write_real", {"s", "k", 1}, kNoIni},
        {"ini_key_exists", {"s", "k"}, kNoIni},
        {"ini_section_exists", {"s"}, kNoIni},
        {"ini_key_delete", {"s", "k"}, "Trying to change undefined INI file"},
        {"ini_section_delete", {"s"}, "Trying to change undefined INI file"},
    };
    for (const Row& r : rows)
    {
        vl_test::Out o = Call(r.function, r.args);
        EXPECT_EQ(LastError(), r.report) << r.function;
        // Without an open file even ini_read_string answers the real 0. With a file open and wrong
        // argument kinds it answers an empty string instead, as the next test shows.
        EXPECT_EQ(o.kind, VALUE_REAL) << r.function;
        EXPECT_EQ(o.real, 0) << r.function;
    }
    Call("ini_close"); // nothing open: nothing happens
    EXPECT_EQ(LastError(), "");
}

TEST_F(Ini, ArgumentKindsAreChecked)
{
    Call("ini_open", {"k.ini"});
    vl_test::Out o = Call("ini_read_string", {"s", "k", 5});
    EXPECT_EQ(LastError(), "ini_read_string wrong type of arguments");
    EXPECT_EQ(o.kind, VALUE_STRING);
    EXPECT_EQ(o.text, "");
    // A missing default is reported just like one of the wrong kind.
    Call("ini_read_string", {"s", "k"});
    EXPECT_EQ(LastError(), "ini_read_string wrong type of arguments");
    EXPECT_EQ(Real("ini_read_real", {1, "k", 2}), 0);
    EXPECT_EQ(LastError(), "ini_read_real wrong type of arguments");
    Call("ini_write_string", {"s", "k", 1});
    EXPECT_EQ(LastError(), "Wrong argument types for ini_write_string");
    Call("ini_write_real", {"s", "k", "1"});
    EXPECT_EQ(LastError(), "Wrong argument types for ini_write_real");
    EXPECT_EQ(Real("ini_key_exists", {"s", "k"}), 0) << "refused writes store nothing";

    // The key was never stored, so these reads answer their default. "2.5x" is read up to the
    // first character that fits no number, and an empty text gives 0.
    EXPECT_EQ(Real("ini_read_real", {"s", "k", "2.5x"}), 2.5) << "a string default is read as a number";
    EXPECT_EQ(Real("ini_read_real", {"s", "k", ""}), 0);
    EXPECT_EQ(Real("ini_read_real", {"s", "k", -4}), -4);
    EXPECT_EQ(Str("ini_read_string", {"s", "k", "def"}), "def");
    EXPECT_EQ(LastError(), "");
}

TEST_F(Ini, WriteReadDeleteAndSaveOnClose)
{
    Call("ini_open", {"cfg/game.ini"});
    Call("ini_write_string", {"Player", "name", "Ann Lee"});
    Call("ini_write_real", {"Player", "volume", 0.5});
    Call("ini_write_string", {"Player", "decimal", "1,5"});
    Call("ini_write_string", {"Old", "gone", "x"});
    // Reals are stored as text with six decimals, so 0.5 can be read back as a string too.
    EXPECT_EQ(Str("ini_read_string", {"Player", "volume", ""}), "0.500000");
    EXPECT_EQ(Real("ini_read_real", {"Player", "decimal", 0}), 1) << "reading stops at the comma";
    EXPECT_EQ(Real("ini_key_exists", {"Player", "name"}), 1);
    EXPECT_EQ(Real("ini_key_exists", {"player", "name"}), 0) << "sections are found with exact case";
    EXPECT_FALSE(Exists(save + "/cfg/game.ini")) << "nothing is written before the close";

    Call("ini_key_delete", {"Player", "decimal"});
    Call("ini_section_delete", {"Old"});
    EXPECT_EQ(Real("ini_key_exists", {"Player", "decimal"}), 0);
    EXPECT_EQ(Real("ini_section_exists", {"Old"}), 0);
    Call("ini_close");
    // Pins the whole file: CRLF line ends, no trace of the deleted key and section, and volume
    // before name although name was written first. The order in the file is therefore not the
    // order of writing.
    EXPECT_EQ(ReadBytes(save + "/cfg/game.ini"), "[Player]\r\nvolume=0.500000\r\nname=Ann Lee\r\n");

    // Opening the file again shows that the saved text is found and parsed, not merely that the
    // bytes look right.
    Call("ini_open", {"cfg/game.ini"});
    EXPECT_EQ(Str("ini_read_string", {"Player", "name", ""}), "Ann Lee");
    EXPECT_EQ(Real("ini_read_real", {"Player", "volume", 0}), 0.5);
    EXPECT_EQ(Real("ini_section_exists", {"Player"}), 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(Ini, ReplacingAndFlushingSave)
{
    WriteBytes(game + "/shipped.ini", "[a]\r\nk=game\r\n");
    Call("ini_open", {"first.ini"});
    Call("ini_write_string", {"s", "k", "1"});
    // There is deliberately no ini_close before this: replacing the open document must save it.
    Call("ini_open", {"shipped.ini"});
    EXPECT_EQ(ReadBytes(save + "/first.ini"), "[s]\r\nk=1\r\n") << "the next open saves the first";
    EXPECT_EQ(Str("ini_read_string", {"a", "k", ""}), "game");
    Call("ini_close");
    EXPECT_FALSE(Exists(save + "/shipped.ini")) << "an unchanged document is not written";

    Call("ini_open", {"flush.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    // This section, key and value together are a command and not data. It saves at once, stores
    // nothing of its own and leaves the document open, so the section is not found afterwards.
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(ReadBytes(save + "/flush.ini"), "[s]\r\nk=v\r\n");
    EXPECT_EQ(Real("ini_section_exists", {"SYSTEM_COMMAND"}), 0);
}

TEST_F(Ini, BadTextAndFailedSaves)
{
    const char bad[] = "[unclosed\r\n=\r\n\x00\xff[x]]\r\nk\r\n;c\r\n[ok]\r\nv=1";
    // The text holds a zero byte, so its length is passed explicitly; sizeof counts the terminator
    // as well, hence the - 1. Building the string from the pointer alone would stop at that zero.
    WriteBytes(game + "/bad.ini", std::string(bad, sizeof bad - 1));
    Call("ini_open", {"bad.ini"});
    // The answer is not checked. What counts is that broken lines do not keep the document from
    // being read, changed and saved.
    Str("ini_read_string", {"ok", "v", "none"});
    Call("ini_write_string", {"ok", "w", "2"});
    Call("ini_close");
    EXPECT_NE(ReadBytes(save + "/bad.ini").find("w=2\r\n"), std::string::npos);

    // The save folder holds a folder where the file should go: the save fails and is told.
    std::filesystem::create_directories(save + "/blocked.ini");
    vl_test::ConsoleCapture console;
    Call("ini_open", {"blocked.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    Call("ini_close");
    EXPECT_TRUE(console.Has("Unable to save ini file blocked.ini\n")) << console.Text();
    // Without this the second check would find the first message again.
    console.Clear();
    Call("ini_open", {"blocked.ini"});
    // Nothing else was written since the file was opened, yet the flush still tries to save and
    // must report its failure.
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_TRUE(console.Has("Unable to save ini file blocked.ini\n")) << console.Text();
}

TEST_F(Ini, RegistryNamesIgnoreCaseAndHoldTexts)
{
    // Values are kept as text whatever function wrote them: 3 is stored as "3.000000" and parsed
    // again when read as a real. Below, "12abc" reads as 12.
    Call("registry_write_real", {"Score", 3});
    EXPECT_EQ(Str("registry_read_string", {"score"}), "3.000000");
    EXPECT_EQ(Real("registry_read_real", {"SCORE"}), 3);
    EXPECT_EQ(Real("registry_exists", {"sCoRe"}), 1);
    Call("registry_write_string", {"SCORE", "12abc"});
    EXPECT_EQ(Real("registry_read_real", {"score"}), 12);
    EXPECT_EQ(RegistryList::Count(), 1) << "one entry for every spelling";
    // A real passed as the string creates the entry with an empty text. Reading it looks the same
    // as reading a missing name; only registry_exists tells them apart.
    Call("registry_write_string", {"empty", 4});
    EXPECT_EQ(Str("registry_read_string", {"Empty"}), "");
    EXPECT_EQ(Real("registry_exists", {"empty"}), 1);
    EXPECT_EQ(Real("registry_exists", {"missing"}), 0);
    EXPECT_EQ(Str("registry_read_string", {"missing"}), "");
    EXPECT_EQ(Real("registry_read_real", {"missing"}), 0);

    // Values written with the _ext functions cannot be read back, and the last check shows that
    // they do not land among the plain names either.
    Call("registry_write_string_ext", {"Software\\x", "k", "v"});
    Call("registry_write_real_ext", {"Software\\x", "k", 1});
    Call("registry_set_root", {1});
    EXPECT_EQ(Str("registry_read_string_ext", {"Software\\x", "k"}), "");
    EXPECT_EQ(Real("registry_read_real_ext", {"Software\\x", "k"}), 0);
    EXPECT_EQ(Real("registry_exists_ext", {"Software\\x", "k"}), 0);
    EXPECT_EQ(Real("registry_exists", {"k"}), 0);
}
} // namespace
