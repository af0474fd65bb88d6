// The dialogs the game shows the player: the run-time error dialog, a text
// input, a yes/no question and the login dialog whose answer reaches the game
// as an asynchronous event. Headless, each answers at once as a dialog that
// could not be shown (the text input as cancelled).
#pragma once

#include <cstdint>

constexpr int32_t kDialogTextSize = 2051;     // bytes of the text buffer
constexpr int32_t kDialogPasswordSize = 1025; // bytes of the password buffer
constexpr int32_t kDialogResultMax = 1023;    // bytes a typed answer may hold

enum : int32_t
{
    LOGIN_NONE = 0,
    LOGIN_OPEN = 1,
    LOGIN_CONFIRMED = 2,
    LOGIN_CANCELLED = -1,
};

struct DialogState
{
    const char* errorText = nullptr;         // the error form's text, borrowed; null
    bool errorMayContinue = false;           // Ignore is offered; false
    char text[kDialogTextSize] = {};         // default text in, result out; the login's user name
    char password[kDialogPasswordSize] = {}; // the login's password
    int32_t loginState = LOGIN_NONE;         // LOGIN_*; 0
    int32_t loginId = 0;                     // the asynchronous id get_login_async answered; 0
};
extern DialogState g_Dialog;

// Shows the error; true when the player chose Abort. Headless it answers Ignore.
bool ShowErrorDialog(const char* text, bool mayContinue);
// The error dialog's Copy and Clear: Copy puts the text on the clipboard (nothing
// without a text); Clear drops the text.
bool ErrorDialog_Copy();
void ErrorDialog_Clear();
// Asks for a text; *result (a managed string) always gets the buffer's text:
// what was typed after OK, the default text after Cancel. True for OK.
bool InputQuery(const char* caption, const char* prompt, const char* defaultText, char** result);
// True for Yes; a question that cannot be shown counts as Yes.
bool ShowQuestion(const char* caption, const char* prompt);
// Opens the login dialog and returns at once (true); the state then tells the outcome.
bool LoginAsync(const char* userName, const char* password);
int32_t Dialog_LoginState();
// The modeless login dialog: true when it took the message.
bool Dialog_LoginTakesMessage(uint32_t message, uint64_t wParam, int64_t lParam);
void Dialog_Reset();
