/*
 * Runs the error, text, question and login dialogs as blocking calls to the host window, and keeps
 * their texts and outcome in the shared g_Dialog. InputQuery and LoginAsync both write
 * g_Dialog.text, so each overwrites what the other left there. A login's outcome is read
 * afterwards through Dialog_LoginState.
 */
#include "Files/Run/Run_Dialog.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Support/Support_File.h"
#include "Host/Window/HostWindow.h"

#include <cstring>

DialogState g_Dialog;

namespace
{
// Cuts by bytes to the smaller of max and size - 1, then terminates; a null src gives an empty
// string. size must be at least 1, since size - 1 is converted to an unsigned type.
void CopyCut(char* dest, int32_t size, const char* src, size_t max)
{
    size_t n = src ? std::strlen(src) : 0;
    if (n > max) n = max;
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    if (n) std::memcpy(dest, src, n);
    dest[n] = 0;
}
} // namespace

bool ErrorDialog_Copy()
{
    if (!g_Dialog.errorText) return false;
    return HostWindow_SetClipboardText(g_Dialog.errorText);
}

void ErrorDialog_Clear()
{
    g_Dialog.errorText = nullptr;
}

// Returns true only for Abort. The pointer is kept, not copied, so text must outlive its use by
// ErrorDialog_Copy, until it is cleared or replaced.
bool ShowErrorDialog(const char* text, bool mayContinue)
{
    g_Dialog.errorText = text;
    g_Dialog.errorMayContinue = mayContinue;
    if (HostWindow_IsHeadless()) return false;
    Timer_Sleep(100000);
    Timer_Sleep(100000);
    // The box closes on any button: Copy and Clear do their work and show it again.
    for (;;)
    {
        const char* labels[4];
        int ids[4];
        // ids gives each button a fixed meaning wherever it stands: without Ignore, pressing
        // button 1 yields ids[1] = 2, which is Copy.
        int n = 0;
        labels[n] = "Abort", ids[n++] = 1;
        if (mayContinue) labels[n] = "Ignore", ids[n++] = 0;
        labels[n] = "Copy", ids[n++] = 2;
        labels[n] = "Clear", ids[n++] = 3;
        int pressed =
            HostWindow_ButtonBox("Code Error...", g_Dialog.errorText ? g_Dialog.errorText : " ", labels, n);
        if (pressed < 0 || pressed >= n) return false;
        switch (ids[pressed])
        {
            case 1:
                return true;
            case 0:
                return false;
            case 2:
                ErrorDialog_Copy();
                break;
            default:
                ErrorDialog_Clear();
                break;
        }
    }
}

// On cancel, result still receives the default text, so callers must check the return value to
// tell the two apart.
bool InputQuery(const char* caption, const char* prompt, const char* defaultText, char** result)
{
    CopyCut(g_Dialog.text, kDialogTextSize, defaultText, kDialogTextSize - 1);
    char typed[kDialogResultMax + 1];
    CopyCut(typed, sizeof typed, g_Dialog.text, kDialogResultMax);
    int answer = HostWindow_InputBox(caption, prompt, typed, sizeof typed);
    if (answer == 1) CopyCut(g_Dialog.text, kDialogTextSize, typed, kDialogResultMax);
    if (result) VL_STRASSIGN(result, g_Dialog.text);
    return answer == 1;
}

bool ShowQuestion(const char* caption, const char* prompt)
{
    int answer = HostWindow_MessageBox(caption, prompt, HOSTMB_YESNO, HOSTMB_ICON_NONE);
    // A question nobody saw is not a Yes: games ask before deleting or quitting.
    if (answer < 0)
        g_pConsole->Output("%s: %s (no dialog: answered no)\n", caption ? caption : "", prompt ? prompt : "");
    return answer > 0;
}

// The return value is true even after a cancel; the login state carries the answer.
bool LoginAsync(const char* userName, const char* password)
{
    g_Dialog.loginState = LOGIN_OPEN;
    CopyCut(g_Dialog.text, kDialogTextSize, userName, 1024);
    CopyCut(g_Dialog.password, kDialogPasswordSize, password, 1024);
    // The box is modal here: it is answered before the next frame runs.
    char name[1025], pass[1025];
    CopyCut(name, sizeof name, g_Dialog.text, 1024);
    CopyCut(pass, sizeof pass, g_Dialog.password, 1024);
    // Cancelling the name skips the password box. Edits are made on local copies, so a cancel at
    // either box leaves the defaults in g_Dialog.
    if (HostWindow_InputBox("Login", "Username", name, sizeof name) == 1 &&
        HostWindow_InputBox("Login", "Password", pass, sizeof pass, true) == 1)
    {
        CopyCut(g_Dialog.text, kDialogTextSize, name, 1024);
        CopyCut(g_Dialog.password, kDialogPasswordSize, pass, 1024);
        g_Dialog.loginState = LOGIN_CONFIRMED;
    }
    else
        g_Dialog.loginState = LOGIN_CANCELLED;
    return true;
}

int32_t Dialog_LoginState()
{
    return g_Dialog.loginState;
}

bool Dialog_LoginTakesMessage(uint32_t, uint64_t, int64_t)
{
    return false; // the login box is answered before the game sees a message
}

void Dialog_Reset()
{
    g_Dialog = DialogState();
}
