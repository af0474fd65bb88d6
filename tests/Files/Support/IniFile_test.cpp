/*
 * Checks the INI document from reading through changing to saving, by looking at its linked lists
 * and at the bytes on disk. A document is read from the save area if a copy is there, else from
 * the game folder, and a save goes to the save area. New sections and keys go to the front of
 * their lists, so the order of expected values matters throughout. The dirty mark links the steps:
 * writes and successful deletes set it, a save without it writes nothing, and only a successful
 * save clears it.
 */
#include "FileFixture.h"

#include "Files/Base/Console.h"
#include "Files/Support/Support_IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using IniTest = vl_test::FileFixture;

using Entries = std::vector<std::pair<std::string, std::string>>;
// A plain copy of one section, so that a whole document can be compared and printed. Equality
// covers the order of the keys too.
struct SectionView
{
    std::string name;
    Entries keys;
    bool operator==(const SectionView&) const = default;
};

// The document in list order: sections, and in each its keys.
std::vector<SectionView> View(const IniFile& ini)
{
    std::vector<SectionView> out;
    for (IniSection* s = ini.m_pSections; s; s = s->m_pNext)
    {
        SectionView v{s->m_pName, {}};
        for (IniKey* k = s->m_pKeys; k; k = k->m_pNext) v.keys.emplace_back(k->m_pKey, k->m_pValue);
        out.push_back(v);
    }
    return out;
}

// GoogleTest uses this to print a failed comparison as text instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SectionView& v)
{
    os << "[" << v.name << "]";
    for (auto& [k, val] : v.keys) os << " " << k << "=" << val << ";";
    return os;
}

// Has blanks around a key, a comment after a value, an empty value and blanks at a line's end. The
// key y is dropped on reading because its line ends before a value starts.
const char kExample[] = "[a]\r\n x = 1 ; note\r\ny=\r\nz=two words  \r\n[b]\r\nw=3\r\n";

TEST_F(IniTest, ParseKeepsNewestFirstAndSavesOnlyWhenChanged)
{
    WriteBytes(game + "/t.ini", kExample);
    IniFile ini("t.ini");
    std::vector<SectionView> expect = {{"b", {{"w", "3"}}}, {"a", {{"z", "two words"}, {"x", "1"}}}};
    EXPECT_EQ(View(ini), expect);
    EXPECT_FALSE(ini.m_Dirty);
    EXPECT_EQ(ini.m_pText, nullptr) << "the text is held only while parsing";

    // With nothing to save the call still reports success.
    EXPECT_TRUE(ini.Save());
    EXPECT_FALSE(Exists(save + "/t.ini")) << "not dirty: nothing written";

    EXPECT_TRUE(ini.Write("b", "w", "4"));
    EXPECT_TRUE(ini.m_Dirty);
    const std::string saved = "[b]\r\nw=4\r\n[a]\r\nz=two words\r\nx=1\r\n";
    // The five lines take 5 + 5 + 5 + 13 + 5 = 33 bytes with their line ends, and no terminator is
    // counted.
    EXPECT_EQ(ini.GetSaveSize(), static_cast<int32_t>(saved.size()));
    EXPECT_TRUE(ini.Save());
    EXPECT_FALSE(ini.m_Dirty);
    EXPECT_EQ(ReadBytes(save + "/t.ini"), saved);
    EXPECT_EQ(ReadBytes(game + "/t.ini"), kExample) << "the game's copy is never written";
}

TEST_F(IniTest, RoundTripThroughTheSaveArea)
{
    WriteBytes(game + "/r.ini", kExample);
    {
        IniFile ini("r.ini");
        // The new section goes to the front, so the file is saved as c, b, a and the next read
        // turns it into a, b, c.
        ini.Write("c", "k", "v");
        ASSERT_TRUE(ini.Save());
    }
    // The save area now wins over the game directory. Every read puts the
    // newest first, so a save and a read reverse both orders.
    IniFile again("r.ini");
    std::vector<SectionView> expect = {
        {"a", {{"x", "1"}, {"z", "two words"}}},
        {"b", {{"w", "3"}}},
        {"c", {{"k", "v"}}},
    };
    EXPECT_EQ(View(again), expect);
    // This section and key act as a command that saves at once. It marks the document dirty as
    // well, so the file is written although no value changed.
    again.Write("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    EXPECT_EQ(ReadBytes(save + "/r.ini"), "[a]\r\nx=1\r\nz=two words\r\n[b]\r\nw=3\r\n[c]\r\nk=v\r\n");
    IniFile third("r.ini");
    EXPECT_EQ(View(third),
              (std::vector<SectionView>{
                  {"c", {{"k", "v"}}}, {"b", {{"w", "3"}}}, {"a", {{"z", "two words"}, {"x", "1"}}}}));
}

TEST_F(IniTest, OddLines)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<SectionView> expect;
    };
    // Values are listed newest first, as the lists hold them. Two cases look alike but differ:
    // "k=" at the very end of the text keeps an empty value, while "k=" followed by a line end
    // loses the key. A header without its bracket ends the reading, and the keys before it stay.
    const Case cases[] = {
        {"comments only", "; one\r\n# two\r\n", {}},
        {"no section header", "x=1\r\ny=2\r\n", {}},
        {"empty file", "", {}},
        {"comment ends a value", "[s]\r\nh=a#b\r\nc=a;b\r\n", {{"s", {{"c", "a"}, {"h", "a"}}}}},
        {"names are case-sensitive",
         "[S]\r\nk=1\r\nK=2\r\n[s]\r\nk=3\r\n",
         {{"s", {{"k", "3"}}}, {"S", {{"K", "2"}, {"k", "1"}}}}},
        {"comment with a lone LF", "[s]\n; c\nk=1\n# d\nj=2", {{"s", {{"j", "2"}, {"k", "1"}}}}},
        {"lone CR line ends", "[s]\rk=1\ry=\rz=2\r", {{"s", {{"z", "2"}, {"k", "1"}}}}},
        {"text before the first header", "junk = 1\r\n[s]\r\nk=v\r\n", {{"s", {{"k", "v"}}}}},
        {"line without = joins the next key", "[s]\r\njunk\r\nk=v\r\n", {{"s", {{"junk\r\nk", "v"}}}}},
        {"section name keeps blanks", "[ my sec ]\r\nk = v\t \r\n", {{" my sec ", {{"k", "v"}}}}},
        {"header without ]", "[s]\r\nk=v\r\n[broken\r\nj=w\r\n", {{"s", {{"k", "v"}}}}},
        {"empty key", "[s]\r\n=v\r\n", {{"s", {{"", "v"}}}}},
        {"value at the end of the text", "[s]\r\nk=v", {{"s", {{"k", "v"}}}}},
        {"= at the end of the text", "[s]\r\nk=", {{"s", {{"k", ""}}}}},
        {"value on the next line is dropped", "[s]\r\nk=\r\n  v\r\n", {{"s", {}}}},
        {"value after a comment is dropped", "[s]\r\nk= ;c\r\nv=1\r\n", {{"s", {{"v", "1"}}}}},
        // Bytes 0x85 and 0xA0 are blanks in some 8-bit code pages; here they are text.
        {"UTF-8 is text",
         "[\xC3\xA9]\r\n\xC2\xA0k\xC2\x85=\xC2\xA0v\xC2\xA0\r\n",
         {{"\xC3\xA9", {{"\xC2\xA0k\xC2\x85", "\xC2\xA0v\xC2\xA0"}}}}},
    };
    for (const Case& c : cases)
    {
        // The same file is overwritten for each case. It is never saved, so no copy in the save
        // area can hide it.
        WriteBytes(game + "/odd.ini", c.text);
        IniFile ini("odd.ini");
        EXPECT_EQ(View(ini), c.expect) << c.what;
    }
}

TEST_F(IniTest, MissingFileGivesAnEmptyDocumentThatSavesIntoTheSaveArea)
{
    IniFile ini("sub\\new.ini");
    EXPECT_EQ(ini.m_pSections, nullptr);
    // There is no text to parse, which is reported as false; the document stays usable and reads
    // return their defaults.
    EXPECT_FALSE(ini.Parse());
    EXPECT_EQ(ini.ReadInt("s", "k", 7), 7);
    EXPECT_EQ(ini.ReadReal("s", "k", 1.5f), 1.5f);
    EXPECT_STREQ(ini.ReadString("s", "k", "def"), "def");
    // The default is handed back as given, even when it is null.
    EXPECT_EQ(ini.ReadString("s", "k", nullptr), nullptr);
    ini.Write("s", "k", "v");
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(save + "/sub/new.ini"), "[s]\r\nk=v\r\n");
    EXPECT_FALSE(Exists(cwd + "/sub")) << "no folder outside the save area";
}

TEST_F(IniTest, FailedSaveIsReportedAndStaysDirty)
{
    WriteBytes(root + "/plain", "a file, not a folder");
    SetFolders(game + "/", root + "/plain/save/", work);
    IniFile ini("f.ini");
    ini.Write("s", "k", "v");
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(ini.m_Dirty);
    // The flush command passes on the result of the save, so a caller can see the failure.
    EXPECT_FALSE(ini.Write("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_TRUE(ini.m_Dirty);
    // Once the folder can be written, the same document is saved.
    SetFolders(game + "/", save + "/", work);
    // This works only because the failed saves kept the dirty mark; had it been cleared, Save
    // would skip the write and report success.
    EXPECT_TRUE(ini.Save());
    EXPECT_FALSE(ini.m_Dirty);
    EXPECT_EQ(ReadBytes(save + "/f.ini"), "[s]\r\nk=v\r\n");
}

TEST_F(IniTest, FailedSaveOnAFullDevice)
{
    // Puts the device on the write list, so the save gets as far as writing and fails there rather
    // than at the name.
    AllowedFileList_AddWrite("/dev/full");
    IniFile ini("/dev/full");
    ini.Write("s", "k", "v");
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(ini.m_Dirty);
}

TEST_F(IniTest, WritesDeletesAndReads)
{
    IniFile ini("w.ini");
    // The write is refused, yet the mark is set, so a true mark does not prove that a value
    // changed.
    EXPECT_FALSE(ini.Write(nullptr, "k", "v"));
    EXPECT_TRUE(ini.m_Dirty) << "every write marks the document";
    ini.m_Dirty = false;
    EXPECT_TRUE(ini.Write("SYSTEM_COMMAND", "OTHER", "x"));
    EXPECT_TRUE(ini.m_Dirty);
    EXPECT_EQ(ini.m_pSections, nullptr) << "system commands are never stored";

    ini.Write("n", "int", "  -42abc");
    ini.Write("n", "big", "99999999999");
    ini.Write("n", "neg", "-99999999999");
    ini.Write("n", "real", "0.1");
    ini.Write("n", "none", nullptr);
    ini.Write("n", "int", "12");
    EXPECT_EQ(ini.ReadInt("n", "int", 0), 12) << "a second write replaces the value";
    // Numbers beyond 32 bits stop at the nearest limit instead of wrapping round.
    EXPECT_EQ(ini.ReadInt("n", "big", 0), INT32_MAX);
    EXPECT_EQ(ini.ReadInt("n", "neg", 0), INT32_MIN);
    EXPECT_EQ(ini.ReadReal("n", "real", 0), 0.1f);
    // A null value is stored as an empty string, so the key exists and the default is not used.
    EXPECT_STREQ(ini.ReadString("n", "none", "d"), "");
    EXPECT_EQ(ini.ReadInt("n", "INT", -1), -1);
    EXPECT_EQ(ini.FindSection("N"), nullptr);

    ini.m_Dirty = false;
    EXPECT_FALSE(ini.DeleteKey("n", "missing"));
    EXPECT_FALSE(ini.DeleteKey("missing", "int"));
    EXPECT_FALSE(ini.DeleteSection("missing"));
    EXPECT_FALSE(ini.m_Dirty) << "a failed delete changes nothing";
    EXPECT_TRUE(ini.DeleteKey("n", "big"));
    EXPECT_TRUE(ini.m_Dirty);
    EXPECT_EQ(ini.FindKey("n", "big"), nullptr);
    ini.Write("other", "k", "v");
    // Takes the section's keys with it and leaves the other section in the list.
    EXPECT_TRUE(ini.DeleteSection("n"));
    EXPECT_EQ(View(ini), (std::vector<SectionView>{{"other", {{"k", "v"}}}}));
    ini.Close();
    // A second close must not free the lists again.
    ini.Close();
    EXPECT_EQ(ini.m_pSections, nullptr);
    EXPECT_FALSE(ini.Save()) << "a closed document has no file to save to";
}

TEST_F(IniTest, DumpWritesTheTextBeforeParsing)
{
    static std::string log;
    log.clear();
    Console_SetTap([](const char* t, void*) { log += t; }, nullptr);
    testing::internal::CaptureStdout();
    // The text has no line end of its own, so the one at the end of the expected log comes from
    // the dump.
    WriteBytes(game + "/d.ini", "[s]\r\nk=v");
    {
        IniFile ini("d.ini", true);
        EXPECT_STREQ(ini.ReadString("s", "k", nullptr), "v");
        // A missing file has no text, so it adds nothing to the log even with dumping on.
        IniFile missing("nope.ini", true);
    }
    testing::internal::GetCapturedStdout();
    Console_SetTap(nullptr, nullptr);
    EXPECT_EQ(log, "d.ini file contents: [s]\r\nk=v\n");
}
} // namespace
