// Extension packages read from a game file's chunk, prepared against a
// library the tests build, and used from game code: a function, a constant
// and the initialisation and finalisation calls.
#include "Files/Base/Base.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/FunctionFixture.h"
#include "Files/Support/Support_File.h"
#include "Host/Dll/HostDll.h"
#include "support/EventGame.h"
#include "support/GameFileBuilder.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;

struct FunctionSpec
{
    std::string name, external;
    int32_t id, result;
    std::vector<uint32_t> args; // 1 string, 2 real
};

struct PackageSpec
{
    std::string folder, name, file, init, final;
    std::vector<FunctionSpec> functions;
};

// The EXTN chunk of these packages.
void AddExtensions(GameFileBuilder& b, const std::vector<PackageSpec>& packages)
{
    b.Chunk("EXTN",
            [packages](ChunkWriter& w)
            {
                std::vector<std::function<void(ChunkWriter&)>> entries;
                for (const PackageSpec& p : packages)
                    entries.push_back(
                        [&p](ChunkWriter& e)
                        {
                            const std::string file = e.UniqueLabel("file");
                            e.String(p.folder).String(p.name).U32(1).Offset(file);
                            e.Label(file).String(p.file).String(p.final).String(p.init).U32(1);
                            std::vector<std::string> labels;
                            for (size_t k = 0; k < p.functions.size(); ++k)
                                labels.push_back(e.UniqueLabel("f"));
                            e.U32(static_cast<uint32_t>(p.functions.size()));
                            for (const std::string& l : labels) e.Offset(l);
                            for (size_t k = 0; k < p.functions.size(); ++k)
                            {
                                const FunctionSpec& f = p.functions[k];
                                e.Label(labels[k]).String(f.name).U32(static_cast<uint32_t>(f.id)).U32(12);
                                e.U32(static_cast<uint32_t>(f.result)).String(f.external);
                                e.U32(static_cast<uint32_t>(f.args.size()));
                                for (uint32_t a : f.args) e.U32(a);
                            }
                        });
                w.Table(entries);
            });
}

// A game file holding only that chunk.
std::vector<uint8_t> ExtensionFile(const std::vector<PackageSpec>& packages)
{
    GameFileBuilder b;
    AddExtensions(b, packages);
    return b.Build();
}

const std::vector<FunctionSpec> kTools = {
    {"ext_add", "weigh5", 0, 2, {2, 2, 2, 2, 2}}, {"ext_join", "join3", 1, 1, {1, 1, 1}},
    {"ext_initialised", "initialised", 2, 2, {}}, {"ext_init", "ext_init", 3, 2, {}},
    {"ext_final", "ext_final", 4, 2, {}},
};

class Extension : public vl_test::FunctionTest
{
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        s_Folder = m_Dir.Path() + "/";
        LoadSave_SetGameDirectoryHook([] { return s_Folder.c_str(); });
        Code_Function_SetExtensionLookup(Extension_FindByName, Extension_ArgCount);
        Code_Constant_Init(); // the compiler finds constants through it
        // The game names its library for its own platform; the .so beside it is taken.
        std::filesystem::copy_file(VL_TEST_EXTERNAL_LIBRARY, m_Dir / "Tools.so");
    }
    void TearDown() override
    {
        LoadSave_SetGameDirectoryHook(nullptr);
        Code_Function_SetExtensionLookup(nullptr, nullptr);
        FunctionTest::TearDown();
    }
    void Load(const std::vector<PackageSpec>& packages)
    {
        m_File = ExtensionFile(packages);
        uint32_t offset = 0, length = 0;
        ASSERT_TRUE(GameFileBuilder::FindChunk(m_File, "EXTN", &offset, &length));
        ASSERT_TRUE(
            Extension_Load(ByteReader(m_File.data(), static_cast<uint32_t>(m_File.size())), offset, length));
    }

    static std::string s_Folder;
    vl_test::TempDir m_Dir;
    std::vector<uint8_t> m_File;
};
std::string Extension::s_Folder;

TEST_F(Extension, FunctionsConstantsAndInitialisationReachGameCode)
{
    Load({{"Tools", "tools", "Tools.dll", "ext_init", "ext_final", kTools}});
    // The chunk carries no constants; a package's file may hold them all the same.
    CExtensionFile* file = Extension_Package(0)->files.items[0];
    file->constants.SetLength(1);
    file->constants.items[0] = new CExtensionConstant();
    file->constants.items[0]->name = VL_STRDUP("EXT_SCALE");
    file->constants.items[0]->value = VL_STRDUP("10");
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_STREQ(Extension_Package(0)->folder, "Tools");

    EXPECT_EQ(Run("return ext_add(1, 1, 1, 1, 2) * EXT_SCALE;"), "200");
    EXPECT_EQ(Run("return ext_join('a', 'b', 'c');"), "'a+b+c'");
    EXPECT_EQ(Run("return ext_initialised();"), "0");
    ASSERT_TRUE(Extension_CallInit());
    EXPECT_EQ(Run("return ext_initialised();"), "1");
    ASSERT_TRUE(Extension_CallFinal());
    EXPECT_EQ(Run("return ext_initialised();"), "0");
    // The parser checks the count the package gives.
    EXPECT_NE(Run("return ext_add(1);").find("compile:"), std::string::npos);
}

TEST_F(Extension, TheFirstPackageWinsAndTheDroppedFolderGivesNothing)
{
    const std::vector<FunctionSpec> other = {{"ext_add", "forty_two", 7, 2, {2, 2, 2, 2, 2}},
                                             {"only_dropped", "forty_two", 8, 2, {}}};
    Load({{"Tools", "tools", "Tools.dll", "", "", kTools},
          {"KiboGames", "k", "Tools.dll", "nope", "", other}});
    int32_t id = -1;
    EXPECT_TRUE(Extension_FindByName("only_dropped", &id)); // seen while the file is read
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_FALSE(Extension_FindByName("only_dropped", &id));
    EXPECT_EQ(Extension_Package(1), nullptr);
    EXPECT_EQ(Run("return ext_add(1, 0, 0, 0, 0);"), "1");
    EXPECT_TRUE(Extension_CallInit()); // the dropped package's missing init is never looked for
}

// Names and ids repeated across packages answer with the first function of
// the walk, by name only among those with an id, and a new chunk replaces all.
TEST_F(Extension, RepeatedNamesAndIdsFindTheFirstFunctionOfTheWalk)
{
    const std::vector<FunctionSpec> first = {{"dup", "x", 5, 2, {2, 2}}, {"neg", "x", -1, 2, {2}}};
    const std::vector<FunctionSpec> second = {
        {"neg", "x", 6, 2, {2, 2, 2}}, {"dup", "x", 7, 2, {}}, {"other", "x", 5, 2, {2, 2, 2, 2}}};
    Load({{"A", "a", "Tools.dll", "", "", first}, {"B", "b", "Tools.dll", "", "", second}});
    ASSERT_TRUE(Extension_Prepare());
    struct Case
    {
        const char* name;
        int32_t id; // -1: not found
    };
    for (const Case& c : std::vector<Case>{{"dup", 5}, {"neg", 6}, {"other", 5}, {"DUP", -1}, {"", -1}})
    {
        int32_t id = -2;
        EXPECT_EQ(Extension_FindByName(c.name, &id), c.id >= 0) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    EXPECT_EQ(Extension_ArgCount(5), 2) << "the first function with the id";
    EXPECT_EQ(Extension_ArgCount(7), 0);
    EXPECT_EQ(Extension_ArgCount(-1), 1) << "a function passed over keeps its id -1";
    EXPECT_EQ(Extension_ArgCount(9), -100);

    Load({{"C", "c", "Tools.dll", "", "", {{"fresh", "x", 1, 2, {2}}}}});
    int32_t id = -2;
    EXPECT_FALSE(Extension_FindByName("dup", &id));
    EXPECT_TRUE(Extension_FindByName("fresh", &id));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Extension_ArgCount(5), -100);
    Extension_Reset();
    EXPECT_FALSE(Extension_FindByName("fresh", &id));
}

TEST_F(Extension, MissingLibrariesAreSilentAndMissingInitialisationIsFatal)
{
    Load({{"Tools", "tools", "Absent.dll", "no_such_init", "", kTools}});
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Run("return ext_add(1, 2, 3, 4, 5);"), "0");
    EXPECT_FALSE(Extension_CallInit());
    EXPECT_NE(LastError().find("Could not locate initialization function no_such_init"), std::string::npos);
}

// The whole game: the player prepares the package, runs its initialisation as
// the game starts, and the create event calls its functions; "-ext" loads no
// library, so every call answers 0.
TEST(ExtensionGame, InitialisesAtTheStartAndServesTheCreateEvent)
{
    vl_test::GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    AddExtensions(b, {{"Tools", "tools", "Tools.dll", "ext_init", "ext_final", kTools}});
    vl_test::ObjectEventDesc create;
    create.text = "show_debug_message('> ' + string(ext_initialised()) + ' ' + string(ext_add(1, 1, 1, 1, 1))"
                  " + ' [' + string(ext_join('x', 'y', 'z')) + ']'); game_end();";
    b.Objects({vl_test::EventObject("obj_main", {create})});
    b.Rooms({vl_test::EventRoom("rm_main", {vl_test::Placed(0, 100001)})});
    vl_test::TempDir dir;
    ASSERT_TRUE(vl_test::WriteFile(dir / "game.win", b.Build()));
    std::filesystem::copy_file(VL_TEST_EXTERNAL_LIBRARY, dir / "Tools.so");
    const struct
    {
        std::vector<std::string> args;
        std::string said;
    } runs[] = {
        {{"-game", "game.win"}, "1 15 [x+y+z]"},
        {{"-game", "game.win", "-ext"}, "0 0 [0]"},
    };
    for (const auto& run : runs)
    {
        vl_test::RunOptions o;
        o.args = run.args;
        o.workingDirectory = dir.Path();
        o.timeoutMs = 20000;
        const vl_test::RunResult r = vl_test::RunPlayer(o);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(vl_test::Said(r.out), std::vector<std::string>{run.said}) << r.out;
    }
}

TEST_F(Extension, ARecordOutsideTheFileFailsTheLoad)
{
    std::vector<uint8_t> file = ExtensionFile({{"Tools", "tools", "Tools.dll", "", "", kTools}});
    uint32_t offset = 0, length = 0;
    ASSERT_TRUE(GameFileBuilder::FindChunk(file, "EXTN", &offset, &length));
    // Cut the file inside the first package record's texts: every cut is refused or read in bounds.
    for (uint32_t size = offset + 8; size < file.size(); size += 7)
    {
        const ByteReader cut(file.data(), size);
        Extension_Load(cut, offset, std::min(length, size - offset));
        Extension_Reset();
    }
    // A package whose file table claims more entries than the file holds.
    std::vector<uint8_t> bad = file;
    uint32_t package = 0;
    std::memcpy(&package, &bad[offset + 4], 4);
    const uint32_t huge = 0x40000000;
    std::memcpy(&bad[package + 8], &huge, 4);
    EXPECT_FALSE(Extension_Load(ByteReader(bad.data(), static_cast<uint32_t>(bad.size())), offset, length));
}
} // namespace
