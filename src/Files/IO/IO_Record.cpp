// Input recording and playback: one fixed-size record of the live state per
// step, raw and little-endian, with no header. A record read back is checked
// whole before any of it is used, so a cut or damaged file ends playback
// cleanly instead of handing the game half a step.
#include "Files/IO/IO_Local.h"

#include "Files/Base/Console.h"

#include <cstring>

namespace
{
// Low byte first whatever the machine's own byte order, so a recording reads the same everywhere.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Goes through an unsigned copy so that the bits of a negative value are shifted plainly: -2 is
// written as FE FF FF FF, and Get32 turns those bytes back into -2.
void Put32(uint8_t* p, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int32_t Get32(const uint8_t* p)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}
bool Flags(const uint8_t* p, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (p[i] > 1) return false;
    return true;
}
bool Buttons(const uint8_t* p)
{
    for (int32_t d = 0; d < 5; ++d)
    {
        int32_t b = Get32(p + 4 * d);
        if (b < 0 || b > 3) return false;
    }
    return true;
}

// Needs an open file. playbackStep counts the records already taken, so after 10 good ones a
// failure is reported as step 11. g_IO.playback stays on: later IO_ReadPlayback calls find no file
// and leave the live state alone.
void StopPlayback(const char* why)
{
    g_pConsole->Output("Input playback stopped at step %d: %s\n", g_IO.playbackStep + 1, why);
    std::fclose(g_IO.file);
    g_IO.file = nullptr;
}
} // namespace

// Each field goes to its own offset instead of the struct being copied whole, because the record
// has no padding: the text ends at 2 + 1025 * 2 = 2052, where lastKey starts. A new field needs an
// offset, a larger IO_RECORD_SIZE and a matching read in IO_DecodeRecord.
void IO_EncodeRecord(const IOLiveState& s, uint8_t* out)
{
    Put16(out + IO_REC_LASTCHAR, s.lastChar);
    for (int32_t i = 0; i < 1025; ++i) Put16(out + IO_REC_STRING + 2 * i, s.keyboardString[i]);
    Put32(out + IO_REC_LASTKEY, s.lastKey);
    Put32(out + IO_REC_CURRENTKEY, s.currentKey);
    std::memcpy(out + IO_REC_KEYDOWN, s.keyDown, 256);
    std::memcpy(out + IO_REC_KEYRELEASED, s.keyReleased, 256);
    std::memcpy(out + IO_REC_KEYPRESSED, s.keyPressed, 256);
    for (int32_t d = 0; d < 5; ++d)
    {
        Put32(out + IO_REC_LASTBUTTON + 4 * d, s.lastButton[d]);
        Put32(out + IO_REC_CURRENTBUTTON + 4 * d, s.currentButton[d]);
    }
    std::memcpy(out + IO_REC_BUTTONDOWN, s.buttonDown, 15);
    std::memcpy(out + IO_REC_BUTTONRELEASED, s.buttonReleased, 15);
    std::memcpy(out + IO_REC_BUTTONPRESSED, s.buttonPressed, 15);
    std::memcpy(out + IO_REC_WHEELUP, s.wheelUp, 5);
    std::memcpy(out + IO_REC_WHEELDOWN, s.wheelDown, 5);
    Put32(out + IO_REC_CURSOR, s.cursorX);
    Put32(out + IO_REC_CURSOR + 4, s.cursorY);
    Put32(out + IO_REC_MOUSEX, s.mouseX);
    Put32(out + IO_REC_MOUSEY, s.mouseY);
}

bool IO_DecodeRecord(const uint8_t* in, IOLiveState* s)
{
    // All checks come before the first write to s, which is what keeps it untouched on failure.
    // Cursor and mouse positions are taken as they come.
    int32_t lastKey = Get32(in + IO_REC_LASTKEY), currentKey = Get32(in + IO_REC_CURRENTKEY);
    if (lastKey < 0 || lastKey > 255 || currentKey < 0 || currentKey > 255) return false;
    if (Get16(in + IO_REC_STRING + 2 * 1024) != 0) return false; // the text must end in its field
    // Relies on fields being neighbours: the three key arrays fill bytes 2060 to 2827, and the
    // button and wheel arrays fill 2868 to 2922, so one call covers each run.
    if (!Flags(in + IO_REC_KEYDOWN, 3 * 256) || !Flags(in + IO_REC_BUTTONDOWN, 3 * 15 + 2 * 5)) return false;
    if (!Buttons(in + IO_REC_LASTBUTTON) || !Buttons(in + IO_REC_CURRENTBUTTON)) return false;

    s->lastChar = Get16(in + IO_REC_LASTCHAR);
    for (int32_t i = 0; i < 1025; ++i) s->keyboardString[i] = Get16(in + IO_REC_STRING + 2 * i);
    s->lastKey = lastKey;
    s->currentKey = currentKey;
    std::memcpy(s->keyDown, in + IO_REC_KEYDOWN, 256);
    std::memcpy(s->keyReleased, in + IO_REC_KEYRELEASED, 256);
    std::memcpy(s->keyPressed, in + IO_REC_KEYPRESSED, 256);
    for (int32_t d = 0; d < 5; ++d)
    {
        s->lastButton[d] = Get32(in + IO_REC_LASTBUTTON + 4 * d);
        s->currentButton[d] = Get32(in + IO_REC_CURRENTBUTTON + 4 * d);
    }
    std::memcpy(s->buttonDown, in + IO_REC_BUTTONDOWN, 15);
    std::memcpy(s->buttonReleased, in + IO_REC_BUTTONRELEASED, 15);
    std::memcpy(s->buttonPressed, in + IO_REC_BUTTONPRESSED, 15);
    std::memcpy(s->wheelUp, in + IO_REC_WHEELUP, 5);
    std::memcpy(s->wheelDown, in + IO_REC_WHEELDOWN, 5);
    s->cursorX = Get32(in + IO_REC_CURSOR);
    s->cursorY = Get32(in + IO_REC_CURSOR + 4);
    s->mouseX = Get32(in + IO_REC_MOUSEX);
    s->mouseY = Get32(in + IO_REC_MOUSEY);
    return true;
}

void IO_OpenFile(bool recording, bool playback, const char* fileName)
{
    // Closes first, so a second call neither leaks the old file nor keeps its mode and step count.
    // Without a name both modes stay off, even when one was asked for.
    IO_CloseFile();
    g_IO.recording = g_IO.playback = false;
    g_IO.playbackStep = 0;
    if (!(recording || playback) || !fileName || !*fileName) return;
    // Playback wins over recording.
    g_IO.playback = playback;
    g_IO.recording = !playback;
    g_IO.file = std::fopen(fileName, playback ? "rb" : "w+b");
    if (!g_IO.file)
    {
        g_pConsole->Output(playback ? "Unable to open the input playback file %s\n"
                                    : "Unable to open the input recording file %s\n",
                           fileName);
        g_IO.recording = false; // live input, nothing written; playback stays on and reads nothing
        return;
    }
    // Must come before the first read or write on the stream.
    std::setvbuf(g_IO.file, nullptr, _IONBF, 0);
}

void IO_CloseFile()
{
    if (g_IO.file) std::fclose(g_IO.file);
    g_IO.file = nullptr;
}

void IO_ReadPlayback()
{
    if (!g_IO.file) return;
    uint8_t record[IO_RECORD_SIZE];
    // An element size of 1 makes fread return a byte count, which tells a clean end (0) from a cut
    // record (1 to 2938).
    size_t got = std::fread(record, 1, sizeof record, g_IO.file);
    if (got == 0) return; // the end: the live state keeps what the last step left
    if (got != sizeof record)
    {
        StopPlayback("the recording ends in the middle of a step");
        return;
    }
    if (!IO_DecodeRecord(record, &g_IO.live))
    {
        StopPlayback("the recorded step is damaged");
        return;
    }
    ++g_IO.playbackStep;
    IO_PublishPointer();
}

void IO_WriteRecord()
{
    // Looks at the file, not at the mode, so it must not be called during playback: that file is
    // open for reading only, and the failed write would close it.
    if (!g_IO.file) return;
    uint8_t record[IO_RECORD_SIZE];
    IO_EncodeRecord(g_IO.live, record);
    if (std::fwrite(record, 1, sizeof record, g_IO.file) != sizeof record || std::fflush(g_IO.file) != 0)
    {
        g_pConsole->Output("Unable to write the input recording; recording stopped\n");
        IO_CloseFile();
        g_IO.recording = false;
    }
}
