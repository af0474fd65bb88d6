/*
 * Checks handle allocation in g_DSMaps, the pause latch, the platform constants and the registry
 * and file-slot lists. The state behind these calls is global, so the map test expects an empty
 * table at its start and releases it at its end, and the list test clears what it added.
 */
#include "Files/Function/Function_Services.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST(FunctionServices, MapHandlesReuseTheFirstEmptySlotAndGrowBySixteen)
{
    for (int i = 0; i < 17; ++i)
    {
        int32_t h = DS_Map_NewIndex();
        EXPECT_EQ(h, i);
        g_DSMaps.items[h] = reinterpret_cast<CDS_Map*>(&g_DSMaps); // any non-null pointer fills the slot
    }
    // Handle 16 no longer fits the first 16 slots, so the table grows once more.
    EXPECT_EQ(g_DSMaps.capacity, 32);
    g_DSMaps.items[5] = nullptr;
    EXPECT_EQ(DS_Map_NewIndex(), 5);
    // Reusing slot 5 leaves the count at 17, because no new slot was opened.
    EXPECT_EQ(g_DSMaps.count, 17);
    EXPECT_EQ(g_DSMaps.Get(17), nullptr);
    EXPECT_EQ(g_DSMaps.Get(-1), nullptr);
    g_DSMaps.Release();
}

TEST(FunctionServices, PauseEventIsLatchedForOneFrame)
{
    vl_test::ConsoleCapture c;
    Kibo_FrameUpdate();
    EXPECT_FALSE(Kibo_IsPaused());
    OS_RaisePauseEvent();
    Kibo_FrameUpdate();
    EXPECT_TRUE(Kibo_IsPaused());
    Kibo_FrameUpdate();
    EXPECT_FALSE(Kibo_IsPaused());
    // Another idle update must print nothing, so each message appears once.
    Kibo_FrameUpdate();
    EXPECT_EQ(c.Text(), "OS has raised a pause event\nPause event has been registered for this frame\n"
                        "Pause event has been unregistered\n");
}

TEST(FunctionServices, PlatformConstantsAndRegistryList)
{
    int32_t n = 0;
    const OSConstant* t = OS_ConstantTable(&n);
    ASSERT_EQ(n, 27);
    EXPECT_STREQ(t[7].name, "os_linux");
    EXPECT_EQ(t[7].value, 6);
    EXPECT_EQ(t[21].value, 8);
    RegistryList::Add("a", "b");
    RegistryList::Add(nullptr, nullptr);
    EXPECT_EQ(RegistryList::Count(), 2);
    RegistryList::Clear();
    EXPECT_EQ(RegistryList::Count(), 0);
    FileSlots_Clear();
    EXPECT_EQ(FileSlots_OpenCount(), 0);
}
} // namespace
