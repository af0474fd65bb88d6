/*
 * Turns compile errors and run-time errors into readable text and decides whether the game goes
 * on. A compile error is only stored, with its place in the source, for a caller to put into a
 * report. A run-time error gets the current event as its heading and then goes through
 * Code_Error_Raise, which can show a dialog, keeps and logs the text and, when fatal, asks the
 * main loop to end. One flag holds on to the first compile error, another drops whatever is raised
 * after a fatal one.
 */
#include "Files/Code/Code_Error.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Run/Run_Dialog.h"
#include "Files/Run/Run_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/TimeLine/TimeLine.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>

uint8_t Code_Error_CompileFlag = 0;
char* Code_Error_CompileText = nullptr;
uint8_t Code_Error_FatalFlag = 0;
char* Code_Error_Last = nullptr;
uint8_t Code_Error_Occurred = 0;
uint8_t Code_Error_Quiet = 0;

namespace
{
constexpr size_t kReportLimit = 32767;
constexpr int32_t kTimeLineEvent = 100000;
} // namespace

void Code_Error_Compile(const CCode* code, int32_t position, const char* message)
{
    Graphics::LeaveFullscreen();
    // The flag stays set until Code_Error_Reset, so a later compile error does not replace the
    // stored text.
    if (Code_Error_CompileFlag) return;
    Code_Error_CompileFlag = 1;
    VL_FREE(Code_Error_CompileText);
    Code_Error_CompileText = nullptr;
    const char* text = (code != nullptr && code->text != nullptr) ? code->text : "";
    if (message == nullptr) message = "";
    int32_t length = static_cast<int32_t>(std::strlen(text));
    // Clamped so that the scans below stay inside the text; a position past the end becomes the
    // place just after the last byte.
    if (position < 0) position = 0;
    if (position > length) position = length;
    int32_t line = 1, column = 0;
    for (int32_t i = 0; i < position; ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            column = 0;
        }
        else if (text[i] != '\r')
            ++column;
    }
    int32_t start = position;
    while (start > 0 && text[start - 1] != '\n') --start;
    int32_t end = start;
    while (end < length && text[end] != '\n') ++end;
    std::string source(text + start, text + end);
    std::string out;
    char number[32];
    // A program shows just the line with the error; any other kind is quoted whole and gets no
    // line number.
    if (code != nullptr && code->kind == CODE_PROGRAM)
    {
        std::snprintf(number, sizeof(number), "%d", line);
        out = std::string("Error in code at line ") + number + ":\n   " + source + "\n\nat position ";
    }
    else
        out = std::string("Error in expression: ") + text + "\n position ";
    std::snprintf(number, sizeof(number), "%d", column + 1);
    out += std::string(number) + ": " + message;
    Code_Error_CompileText = VL_STRDUP(out.c_str());
}

void Code_Error_Report(const char* text, bool fatal)
{
    if (text == nullptr) text = "";
    const char* prefix = fatal ? "FATAL " : "";
    std::string out;
    char head[160];
    // For a time line the record's object field is the time line's index and its subtype is the
    // step. Actions count from 0 in the record and from 1 in the message.
    if (CurrentEvent.type == kTimeLineEvent)
    {
        std::snprintf(head, sizeof(head), "%sERROR in\naction number %d\nat time step%d\nof time line ",
                      prefix, CurrentEvent.action + 1, CurrentEvent.subtype);
        out = std::string(head) + TimeLine_Name(CurrentEvent.object) + ":\n\n\n" + text;
    }
    else
    {
        std::snprintf(head, sizeof(head), "%sERROR in\naction number %d\nof ", prefix,
                      CurrentEvent.action + 1);
        out = std::string(head) + Event_Name(CurrentEvent.type, CurrentEvent.subtype) + "\nfor object " +
              Object_Name(CurrentEvent.object) + ":\n\n\n" + text;
    }
    if (out.size() > kReportLimit) out.resize(kReportLimit);
    Code_Error_Raise(out.c_str(), fatal);
}

void Code_Error_Raise(const char* text, bool fatal)
{
    if (Code_Error_FatalFlag) return;
    // Raised to fatal before the dialog opens, so the player is not offered a way to continue.
    if (g_GameOptions.abortOnAllErrors) fatal = true;
    Graphics::LeaveFullscreen();
    if (DebugForm_Exists()) DebugForm_Update();
    if (g_GameOptions.displayErrors)
    {
        bool abort = Code_Error_ShowDialog(text, !fatal);
        if (!fatal && abort) fatal = true;
    }
    IO_Clear();
    VL_STRASSIGN(&Code_Error_Last, text);
    if (!Code_Error_Quiet) g_pConsole->Output("ERROR!!! :: %s\n", text != nullptr ? text : "");
    Code_Error_Occurred = 1;
    // Nothing is unwound here: the stop is only requested and control returns to the caller. The
    // pending room change also keeps Event_Perform from starting further events.
    if (fatal)
    {
        Code_Error_FatalFlag = 1;
        RoomChangeRequest = ROOM_CHANGE_ERROR_STOP;
        HostWindow_PostQuit(0); // the main loop ends through the normal shutdown
    }
}

bool Code_Error_ShowDialog(const char* text, bool mayContinue)
{
    Graphics::LeaveFullscreen();
    std::string out = "\r\n" + std::string(43, '_') + "\r\n";
    const char* p = text != nullptr ? text : "";
    while (*p != '\0')
    {
        char c = *p++;
        // Two equal characters remain two line ends, so LF LF keeps its empty line while CR LF
        // counts once.
        if (c == '\r' || c == '\n')
        {
            // One pair of CR and LF, in either order, ends one line.
            if ((*p == '\r' || *p == '\n') && *p != c) ++p;
            out += "\r\n";
        }
        else if (c == '\t')
            out += "       ";
        else
            out += c;
    }
    return ShowErrorDialog(out.c_str(), mayContinue);
}

void Code_Error_Reset()
{
    // Clearing this flag is what allows the next compile error to be recorded.
    Code_Error_CompileFlag = 0;
    VL_FREE(Code_Error_CompileText);
    Code_Error_CompileText = nullptr;
    Code_Error_FatalFlag = 0;
    VL_FREE(Code_Error_Last);
    Code_Error_Last = nullptr;
    Code_Error_Occurred = 0;
    Code_Error_Quiet = 0;
}
