#include "Files/Function/FunctionFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace
{
using PlatformFunctions = vl_test::FunctionTest;

int ThreadNice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Without a window system (the null back end) the clipboard holds no text, but an
// empty text the game put there still counts as text, as it would on any desktop.
TEST_F(PlatformFunctions, AnEmptyTextOnTheClipboardIsStillText)
{
    Call("clipboard_set_text", {""});
    EXPECT_EQ(Real("clipboard_has_text"), 1);
    EXPECT_EQ(Call("clipboard_get_text").shown, "''");
    Call("clipboard_set_text", {"abc"});
    EXPECT_EQ(Real("clipboard_has_text"), 0);
    Call("clipboard_set_text", {7}); // a real puts an empty text
    EXPECT_EQ(Real("clipboard_has_text"), 1);
    EXPECT_EQ(Call("clipboard_get_text").kind, VALUE_STRING);
    Call("clipboard_set_text", {"x"});
}

TEST_F(PlatformFunctions, PriorityNeverRisesAboveNormal)
{
    const int before = ThreadNice();
    for (int level : {0, 1, 2, 3, 5, -7})
    {
        Call("set_program_priority", {level});
        EXPECT_EQ(ThreadNice(), before) << level;
    }
    // Lowering cannot be undone without privileges, so it is watched in a child process.
    EXPECT_EXIT(
        {
            Call("set_program_priority", {-1});
            std::exit(ThreadNice() == before + 5 || before + 5 > 19 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PlatformFunctions, WithoutAWindowTheHandleIsZeroAndTheTitleGoesNowhere)
{
    EXPECT_EQ(Real("window_handle"), 0);
    Call("set_application_title", {"title"});
    Call("set_application_title", {3});
    EXPECT_EQ(LastError(), "");
}
} // namespace
