// The music layer's front: picks a back end and keeps the last error text.
// The null back end stands in when there is no audio device.
#include "Host/Music/Music.h"

#include "Host/Music/Music_Local.h"

#include <cstdio>

namespace
{
bool NullStart()
{
    return true;
}
void NullShutdown() {}
bool NullOpen(const char*, char* error, int errorSize)
{
    std::snprintf(error, static_cast<size_t>(errorSize), "no audio device");
    return false;
}
bool NullPlay(bool)
{
    return false;
}
void NullStop() {}
void NullSetGain(float) {}
bool NullPlaying()
{
    return false;
}

struct MusicState
{
    const MusicBackend* backend = &Music_NullBackend; // the back end in use; null back end
    char error[256] = "";                             // the last failure's reason; ""
};
MusicState s_Music;
} // namespace

const MusicBackend Music_NullBackend = {NullStart, NullShutdown, NullOpen,   NullPlay,
                                        NullStop,  NullSetGain,  NullPlaying};

void Music_Start(bool withDevice)
{
    Music_Shutdown();
    s_Music.backend = withDevice ? &Music_StreamBackend : &Music_NullBackend;
    if (!s_Music.backend->start()) s_Music.backend = &Music_NullBackend;
}

void Music_Shutdown()
{
    s_Music.backend->shutdown();
    s_Music.backend = &Music_NullBackend;
}

bool Music_Open(const char* path)
{
    s_Music.error[0] = 0;
    if (!path || !*path)
    {
        std::snprintf(s_Music.error, sizeof s_Music.error, "no file name");
        return false;
    }
    return s_Music.backend->open(path, s_Music.error, static_cast<int>(sizeof s_Music.error));
}

bool Music_Play(bool loop)
{
    return s_Music.backend->play(loop);
}
void Music_Stop()
{
    s_Music.backend->stop();
}
void Music_SetVolume(float volume)
{
    s_Music.backend->setGain(volume > 0 ? volume : 0.0f);
}
bool Music_IsPlaying()
{
    return s_Music.backend->playing();
}
const char* Music_LastError()
{
    return s_Music.error;
}
