/*
 * Checks that the multiplayer functions behave as if no network existed: the actions return false
 * and the queries return zero or an empty text. One helper runs through the calls, and the main
 * test uses it twice, before and after changing modes and ending sessions, to show that earlier
 * calls do not alter the answers. The state lives in the global g_DPlay, so the test resets it at
 * both ends.
 */
#include "Files/DPlay/DPlay.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Every operation answers as a layer without any network, whatever came before.
void ExpectNothingAnywhere()
{
    // The label paired with each call is printed on failure, since a lambda cannot name itself.
    const std::pair<const char*, std::function<bool()>> failing[] = {
        {"init ipx", [] { return DPlay_InitIPX(); }},
        {"init tcpip", [] { return DPlay_InitTCPIP("127.0.0.1"); }},
        {"init modem", [] { return DPlay_InitModem("ATZ", "555"); }},
        {"init serial", [] { return DPlay_InitSerial(1, 9600, 1, 0, 0); }},
        {"session create", [] { return DPlay_SessionCreate("s", 4, "me"); }},
        {"session join", [] { return DPlay_SessionJoin(0, "me"); }},
        {"data write", [] { return DPlay_DataWrite(0, 5.0); }},
        {"send", [] { return DPlay_MessageSend(0, 1, 2.0); }},
        {"send to name", [] { return DPlay_MessageSendToName("p", 1, 2.0); }},
        {"send guaranteed", [] { return DPlay_MessageSendGuaranteed(0, 1, 2.0); }},
        {"send guaranteed to name", [] { return DPlay_MessageSendGuaranteedToName("p", 1, 2.0); }},
        {"receive", [] { return DPlay_MessageReceive(0); }},
        {"receive from name", [] { return DPlay_MessageReceiveFromName("p"); }},
    };
    for (const auto& [what, call] : failing) EXPECT_FALSE(call()) << what;
    // Read after the failed init and session calls, so these also show that a failed attempt
    // leaves no status behind.
    EXPECT_EQ(g_DPlay.connectionStatus, 0);
    EXPECT_EQ(g_DPlay.sessionStatus, 0);
    EXPECT_EQ(DPlay_SessionFind(), 0);
    EXPECT_EQ(DPlay_PlayerFind(), 0);
    EXPECT_EQ(DPlay_PlayerId(0), 0);
    EXPECT_EQ(DPlay_MessageId(), 0);
    EXPECT_EQ(DPlay_MessagePlayer(), 0);
    EXPECT_EQ(DPlay_MessageCount(0), 0);
    EXPECT_EQ(DPlay_DataRead(0), 0.0);
    EXPECT_EQ(DPlay_MessageValue(), 0.0);
    EXPECT_STREQ(DPlay_SessionName(0), "");
    EXPECT_STREQ(DPlay_PlayerName(0), "");
    EXPECT_STREQ(DPlay_IpAddress(), "");
}

TEST(Multiplayer, EveryOperationFailsOrAnswersNothing)
{
    DPlay_Reset();
    ExpectNothingAnywhere();
    DPlay_SetSessionMode(true);
    DPlay_DataMode(true);
    DPlay_End();
    DPlay_SessionEnd();
    DPlay_MessageClear(0);
    // The mode flag is still stored after DPlay_End and DPlay_SessionEnd; it just has no effect on
    // the answers.
    EXPECT_TRUE(g_DPlay.sessionMode);
    ExpectNothingAnywhere();
    DPlay_Reset();
}

TEST(Multiplayer, MessageNameIsANewUnknownEachCall)
{
    char* a = DPlay_MessageName();
    char* b = DPlay_MessageName();
    EXPECT_STREQ(a, "(unknown)");
    EXPECT_STREQ(b, "(unknown)");
    // Each call allocates its own text that the caller must free with VL_FREE, so two calls may
    // not share a pointer.
    EXPECT_NE(a, b);
    VL_FREE(a);
    VL_FREE(b);
}
} // namespace
