// The CD-audio commands behind the cd_* functions. Each operation sends the
// command texts of a CD-audio device to a drive back end and reads its
// replies; the built-in back end has no drive, so queries answer "not present".
#include "Files/Sound/Sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Room for 19 characters and the terminator; a track position such as "02:03:15:40" takes 11.
constexpr int kReplySize = 20;

// Leaves an empty reply, which the callers read as 0 or as a failed text match. The size is tested
// first so that a zero-length buffer is never written.
int NoDrive(const char*, char* reply, int size)
{
    if (size > 0) reply[0] = 0;
    return 1;
}

struct CDState
{
    // Never null: CD_SetBackend puts NoDrive in place of a null hook, so Send calls it without a
    // test.
    CD_SendHook send = NoDrive;  // the drive back end; no drive
    char reply[kReplySize] = ""; // the last reply; ""
};
CDState s_CD;

// Runs one command and leaves the answer in s_CD.reply, where the next Send overwrites it; a
// caller must parse the reply before sending anything else. The back end's result code is dropped,
// so a failure shows only through the reply text.
void Send(const char* command)
{
    // Emptied first so that a back end which writes nothing cannot leave the previous command's
    // answer to be read as this one's.
    s_CD.reply[0] = 0;
    s_CD.send(command, s_CD.reply, kReplySize);
    // Ends the text even if the back end filled the whole buffer, since strcmp, strlen and strtol
    // run over it.
    s_CD.reply[kReplySize - 1] = 0;
}

// A C decimal prefix of the text; 0 when it has none.
int32_t Leading(const char* text)
{
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

int32_t TwoDigits(const char* text)
{
    // Copies at most two characters and skips the second when the text is empty, so nothing past
    // the terminator is read. "07:01" gives "07" and then 7.
    char two[3] = {text[0], text[0] ? text[1] : '\0', 0};
    return Leading(two);
}
} // namespace

void CD_SetBackend(CD_SendHook hook)
{
    s_CD.send = hook ? hook : NoDrive;
}

void CD_Init()
{
    // Closing first drops a device left open by an earlier start, so the open begins afresh.
    Send("close cdaudio");
    Send("open cdaudio");
}

// Opens the device itself, then needs the exact reply "true". It replaces s_CD.reply, so the other
// queries call it before their own status command.
bool CD_Present()
{
    Send("open cdaudio");
    Send("status cdaudio media present");
    return std::strcmp(s_CD.reply, "true") == 0;
}

int32_t CD_Number()
{
    Send("open cdaudio");
    if (!CD_Present()) return 0;
    Send("status cdaudio number of tracks");
    return Leading(s_CD.reply);
}

bool CD_Playing()
{
    Send("open cdaudio");
    if (!CD_Present()) return false;
    Send("status cdaudio mode");
    return std::strcmp(s_CD.reply, "playing") == 0;
}

// A stopped disc counts as paused too; without a disc the answer is false.
bool CD_Paused()
{
    Send("open cdaudio");
    if (!CD_Present()) return false;
    Send("status cdaudio mode");
    return std::strcmp(s_CD.reply, "paused") == 0 || std::strcmp(s_CD.reply, "stopped") == 0;
}

int32_t CD_Track()
{
    Send("open cdaudio");
    // In tmsf format the position reads track:minute:second:frame, so its first two digits are the
    // track.
    Send("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    Send("status cdaudio position");
    return TwoDigits(s_CD.reply);
}

int32_t CD_Length()
{
    Send("open cdaudio");
    Send("set cdaudio time format ms wait");
    int32_t length = 0;
    if (CD_Present())
    {
        Send("status cdaudio length wait");
        length = Leading(s_CD.reply);
    }
    // Other functions expect tmsf, so the format is put back even without a disc. The length was
    // parsed beforehand because this Send clears the reply.
    Send("set cdaudio time format tmsf wait");
    return length;
}

int32_t CD_TrackLength(int32_t track)
{
    Send("open cdaudio");
    // Without a disc CD_Number gives 0, so every track is refused. This return comes before the
    // format switch and leaves nothing to restore.
    if (track < 1 || track > CD_Number()) return 0;
    Send("set cdaudio time format milliseconds wait");
    int32_t length = 0;
    if (CD_Present())
    {
        char command[256];
        std::snprintf(command, sizeof command, "status cdaudio length track %d", track);
        Send(command);
        length = Leading(s_CD.reply);
    }
    Send("set cdaudio time format tmsf wait");
    return length;
}

int32_t CD_Position()
{
    Send("open cdaudio");
    Send("set cdaudio time format milliseconds wait");
    int32_t position = 0;
    if (CD_Present())
    {
        Send("status cdaudio position");
        position = Leading(s_CD.reply);
    }
    Send("set cdaudio time format tmsf wait");
    return position;
}

int32_t CD_TrackPosition()
{
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    Send("status cdaudio position");
    size_t n = std::strlen(s_CD.reply);
    // With the reply "02:03:15:40" the minutes start at character 3 and the seconds at 6, giving 3
    // * 60000 + 15 * 1000 = 195000 ms. The length tests keep a short reply from being read past
    // its end; frames are ignored.
    int32_t minutes = n >= 5 ? TwoDigits(s_CD.reply + 3) : 0;
    int32_t seconds = n >= 8 ? TwoDigits(s_CD.reply + 6) : 0;
    return minutes * 60000 + seconds * 1000;
}

void CD_Play(int32_t first, int32_t last)
{
    if (!CD_Present()) return;
    Send("set cdaudio time format tmsf wait");
    if (last < first) return;
    if (first < 1) first = 1;
    char command[256];
    // In tmsf a bare number is the start of that track, so playing through the last one means
    // stopping where the next begins. On a 12-track disc, 2 to 4 sends "from 2 to 5"; 2 to 12 has
    // no track 13 to name and runs to the disc's end.
    if (last < CD_Number())
        std::snprintf(command, sizeof command, "play cdaudio from %d to %d", first, last + 1);
    else
        std::snprintf(command, sizeof command, "play cdaudio from %d", first);
    Send(command);
}

void CD_Stop()
{
    if (CD_Present()) Send("stop cdaudio");
}
void CD_Pause()
{
    if (CD_Present()) Send("pause cdaudio");
}
void CD_Resume()
{
    // A play command without a start position goes on from the current one.
    if (CD_Present()) Send("play cdaudio");
}

void CD_SetPosition(int32_t milliseconds)
{
    if (!CD_Present()) return;
    Send("set cdaudio time format milliseconds wait");
    char command[256];
    // A playing disc goes on playing from the new position, while a paused or stopped one only
    // seeks. CD_Playing sends commands of its own but none that change the time format set above.
    std::snprintf(command, sizeof command, CD_Playing() ? "play cdaudio from %d" : "seek cdaudio to %d",
                  milliseconds);
    Send(command);
    Send("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t milliseconds)
{
    if (!CD_Present()) return;
    // CD_Track gives 0 when no track can be read, and the move is then dropped.
    int32_t track = CD_Track();
    if (track <= 0) return;
    char position[64];
    // Track 3 at 75500 ms becomes "3:1:15"; the part below a second is cut off.
    std::snprintf(position, sizeof position, "%d:%d:%d", track, milliseconds / 60000,
                  (milliseconds % 60000) / 1000);
    Send("set cdaudio time format tmsf wait");
    char command[256];
    std::snprintf(command, sizeof command, "%s%s", CD_Playing() ? "play cdaudio from " : "seek cdaudio to ",
                  position);
    Send(command);
    Send("set cdaudio time format tmsf");
}

void CD_OpenDoor()
{
    Send("open cdaudio");
    Send("set cdaudio door open");
}

void CD_CloseDoor()
{
    Send("open cdaudio");
    Send("set cdaudio door closed");
}
