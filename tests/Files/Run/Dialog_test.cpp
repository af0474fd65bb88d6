/*
 * Checks what the error, question, login and text input dialogs answer when there is no display:
 * each returns at once with its refusing or cancelled result. The fixture forces the null backend
 * before the window is initialised and takes the choice back afterwards, so the order of its calls
 * matters.
 */
#include "Files/Run/Run_Dialog.h"
#include "Files/Trundor/Trundor.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>

using vl_test::ConsoleCapture;

namespace
{
// Without a display every dialog answers at once, as one that could not be shown.
class HeadlessDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        HostWindow_Quit();
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        HostWindow_Init();
        ASSERT_TRUE(HostWindow_IsHeadless());
    }
    void TearDown() override
    {
        HostWindow_Quit();
        HostWindow_ForceBackend(HOSTWINDOW_NONE);
        Game_Reset();
    }
};

TEST_F(HeadlessDialogs, AnswerWithoutBlocking)
{
    EXPECT_FALSE(ShowErrorDialog("boom", true)); // Ignore
    EXPECT_FALSE(ShowErrorDialog("boom", false));
    ConsoleCapture c;
    EXPECT_FALSE(ShowQuestion("Quit?", "Really?")); // a question not shown is not a Yes
    EXPECT_NE(c.Text().find("Really?"), std::string::npos);
    // True says that the login was started, not that it succeeded; the cancelled state can be read
    // straight after.
    EXPECT_TRUE(LoginAsync("me", "secret"));
    EXPECT_EQ(Dialog_LoginState(), LOGIN_CANCELLED);
}

TEST_F(HeadlessDialogs, InputQueryAnswersCancelWithTheDefaultText)
{
    struct Case
    {
        std::string given;
        std::string result;
    };
    const Case cases[] = {
        {"Player 1", "Player 1"},
        {"", ""},
        {std::string(3000, 'x'), std::string(2050, 'x')}, // cut to the buffer
    };
    for (const Case& k : cases)
    {
        // InputQuery hands over an allocated string even when it returns false, so the caller has
        // to free it with VL_FREE in either case. A null default gives an empty string, not null.
        char* result = nullptr;
        EXPECT_FALSE(InputQuery("Name", "Your name:", k.given.c_str(), &result));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::string(result), k.result);
        VL_FREE(result);
    }
    char* result = nullptr;
    EXPECT_FALSE(InputQuery("Name", "Your name:", nullptr, &result));
    EXPECT_STREQ(result, "");
    VL_FREE(result);
}

TEST_F(HeadlessDialogs, CopyAfterClearDoesNothing)
{
    ShowErrorDialog("some error", true);
    ErrorDialog_Clear();
    EXPECT_FALSE(ErrorDialog_Copy());
}
} // namespace
