/*
 * Checks console output, held-string helpers and the random generator against fixed results. The
 * console tests install process-wide hooks and capture standard output, so those that set a tap
 * clear it again before they compare anything. The string tests pass heap blocks through helpers
 * that may replace the block they are given, and then free whichever pointer is current. The
 * random tests seed first because the generator keeps its state between calls.
 */
#include "Files/Base/Base.h"
#include "Files/Base/Base_Random.h"
#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
TEST(Console, WritesWholeMessagesAndTruncatesTheDebuggerCopy)
{
    // The hooks are plain function pointers, so their lambdas capture nothing and can reach only
    // static strings. The tap appends each message, while the sink keeps just the last one.
    static std::string tapped, sunk;
    Console_SetTap([](const char* t, void*) { tapped += t; }, nullptr);
    g_ConsoleMessageSink = [](const char* t) { sunk = t; };
    testing::internal::CaptureStdout();
    g_pConsole->Output("Total %d\n", 5);
    // A null format must add nothing: the expected text runs straight from "Total 5\n" into the
    // x's.
    g_pConsole->Output(nullptr);
    std::string big(5000, 'x');
    g_pConsole->Output("%s", big.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    Console_SetTap(nullptr, nullptr);
    g_ConsoleMessageSink = nullptr;
    EXPECT_EQ(out, "Total 5\n" + big);
    EXPECT_EQ(tapped, "Total 5\n" + big);
    // Standard output and the tap get all 5008 characters, but the sink's copy of the
    // 5000-character message stops at 4095.
    EXPECT_EQ(sunk.size(), 4095u);
}

TEST(Console, DumpMemoryPrintsThirtyTwoBitWidths)
{
    testing::internal::CaptureStdout();
    MemoryManager::DumpMemory();
    std::string out = testing::internal::GetCapturedStdout();
    char expect[128];
    std::snprintf(expect, sizeof expect, "Total memory used = %d(0x%08x) bytes\n",
                  MemoryManager::g_BytesInUse, static_cast<unsigned>(MemoryManager::g_BytesInUse));
    EXPECT_EQ(out, expect);
}

TEST(Console, MemoryReportsReachTheConsoleOnceItIsInstalled)
{
    static std::string tapped;
    // The string is static, so a repeated run in one process would otherwise start with the text
    // of the run before.
    tapped.clear();
    Console_SetTap([](const char* t, void*) { tapped += t; }, nullptr);
    testing::internal::CaptureStdout();
    Console_Init();
    MemoryManager::DumpMemory();
    // Without the callback the second dump bypasses the console: the tap misses it, but standard
    // output still gets it. The output is therefore the tapped line twice, provided the byte count
    // has not changed in between.
    MemoryManager::g_OnReport = nullptr;
    MemoryManager::DumpMemory();
    std::string out = testing::internal::GetCapturedStdout();
    Console_SetTap(nullptr, nullptr);
    EXPECT_EQ(tapped.rfind("Total memory used = ", 0), 0u) << tapped;
    EXPECT_EQ(tapped.find("Total memory used", 1), std::string::npos)
        << "only the installed report goes through the console";
    EXPECT_EQ(out, tapped + tapped) << "both reach standard output";
}

TEST(BaseStrings, ConcatAppendsToHeldAndSkipsEmpty)
{
    char* held = VL_STRDUP("x");
    // The first argument is the block to replace, not text to add: the single x in the result
    // comes from passing held again as a piece. From here on r is the pointer to use and free.
    char* r = String_Concat(held, held, "abc", "", nullptr, "de");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, "xabcde");
    EXPECT_EQ(MemoryManager::GetSize(r), 7);
    // A null result means r was not consumed, so it is still valid and still has to be freed
    // below.
    char* none = String_Concat(r, "", nullptr, "");
    EXPECT_EQ(none, nullptr);
    EXPECT_STREQ(r, "xabcde") << "all-empty leaves the held block alone";
    VL_FREE(r);
    char* fresh = String_Concat(nullptr, "a", "b");
    EXPECT_STREQ(fresh, "ab");
    VL_FREE(fresh);
}

TEST(BaseStrings, WideConversionsKeepHighBytesUnsigned)
{
    const char* s = "A\xC3\xA9";
    // Each byte becomes one 16-bit unit with no UTF-8 decoding, so these three bytes give length
    // 3. A sign-extended 0xC3 would come out as 0xFFC3.
    char16_t* w = String_ToWide(s);
    EXPECT_EQ(w[0], u'A');
    EXPECT_EQ(w[1], 0x00C3);
    EXPECT_EQ(w[2], 0x00A9);
    EXPECT_EQ(w[3], 0);
    EXPECT_EQ(String_Length16(w), 3);
    char* back = String_FromWide(w);
    EXPECT_STREQ(back, s);
    VL_FREE(w);
    VL_FREE(back);
}

TEST(BaseStrings, Pos)
{
    // Positions count from 1, which leaves 0 to mean not found: "lo" starts at index 3 and gives
    // 4.
    EXPECT_EQ(String_Pos("lo", "hello"), 4);
    EXPECT_EQ(String_Pos("z", "hello"), 0);
    EXPECT_EQ(String_Pos(nullptr, "hello"), 0);
    EXPECT_EQ(String_Pos("h", nullptr), 0);
}

TEST(BaseStrings, TrimTable)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {" \tx y\r\n", "x y"},
        {"     ", ""},
        {"", ""},
        {"abc", "abc"},
        {"caf\xC3\xA9", "caf\xC3\xA9"}, // UTF-8 letters at the end are text
        {"\xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        char* held = nullptr;
        VCL_Trim(&held, c.in);
        ASSERT_NE(held, nullptr) << c.in;
        EXPECT_STREQ(held, c.out) << c.in;
        VL_FREE(held);
    }
    char* held = VL_STRDUP("old");
    VCL_Trim(&held, nullptr);
    EXPECT_EQ(held, nullptr);
    held = VL_STRDUP("  self  ");
    VCL_Trim(&held, held); // trimming a held string in place
    EXPECT_STREQ(held, "self");
    VL_FREE(held);
}

TEST(BaseStrings, HashToNewline)
{
    // The count is in characters, not bytes: the two-byte letter plus '#' gives 2. A backslash
    // directly before '#' is dropped and keeps the '#', so two backslashes and '#' become one
    // backslash and '#'.
    struct Case
    {
        const char* in;
        const char* out;
        int count;
    } cases[] = {
        {"a#b", "a\rb", 3},
        {"a\\#b", "a#b", 3},
        {"#", "\r", 1},
        {"\\\\#", "\\#", 2},
        {"\xC3\xA9#", "\xC3\xA9\r", 2},
        {"x\xE2", "x\xE2", 2}, // a sequence cut by the end stays as it was
    };
    for (const Case& c : cases)
    {
        char buf[32];
        std::strcpy(buf, c.in);
        EXPECT_EQ(Text_HashToNewline(buf), c.count) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(BaseRandom, GeneratorMatchesTheClassicSequence)
{
    CRT_Srand(1);
    EXPECT_EQ(CRT_Rand(), 41);
    EXPECT_EQ(CRT_Rand(), 18467);
    EXPECT_EQ(CRT_Rand(), 6334);
    CRT_Srand(2101988);
    int first = CRT_Rand();
    CRT_Srand(2101988);
    EXPECT_EQ(CRT_Rand(), first);
}

TEST(BaseRandom, RandomIntNeverReachesN)
{
    CRT_Srand(12345);
    EXPECT_EQ(Random_Int(0), 0);
    for (int i = 0; i < 70000; ++i)
    {
        int r = Random_Int(16777215);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 16777215);
    }
    for (int i = 0; i < 1000; ++i)
    {
        float f = Random_Fraction();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(BaseStrings, BoundedCopy)
{
    char buf[4];
    // Four bytes hold three characters and the terminator.
    String_CopyBounded(buf, sizeof buf, "abcdef");
    EXPECT_STREQ(buf, "abc");
    String_CopyBounded(buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "");
}
} // namespace
