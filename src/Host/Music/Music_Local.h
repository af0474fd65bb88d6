// The back ends of the music layer, behind one table.
#pragma once

struct MusicBackend
{
    bool (*start)();
    void (*shutdown)();
    bool (*open)(const char* path, char* error, int errorSize);
    bool (*play)(bool loop);
    void (*stop)();
    void (*setGain)(float gain);
    bool (*playing)();
};

extern const MusicBackend Music_NullBackend;
extern const MusicBackend Music_StreamBackend;
