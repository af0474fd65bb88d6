// Internals shared by the sound files.
#pragma once

#include "Files/Sound/Sound.h"

// Grows an owning array to n slots, the new ones null.
template <typename T> void Sound_GrowArray(cARRAY_CLASS<T>& a, int32_t n)
{
    int32_t old = a.length;
    if (n <= old) return;
    a.SetLength(n);
    for (int32_t i = old; i < a.length; ++i) a.Set(i, nullptr);
}

// Clears a play record's in-use and stolen marks and takes it out of its emitter's list.
void Audio_ReleasePlaying(CPlayingSound* play);
// The OpenAL name of a pool index; 0 outside the pool.
uint32_t Audio_Source(int32_t index);
// The sound's buffer, or -1 for a missing sound; its gain (1.0 when missing).
int64_t Audio_SoundBuffer(int32_t sound);
float Audio_SoundGain(int32_t sound);
// The first AL error pending, cleared; prints fmt with it when there is one.
bool Audio_ReportAL(const char* fmt);
// Deletes the pool's sources and the sounds' buffers, while the context is still current.
void Audio_ReleaseAL();
// Forgets the pool and the hardware handle (the context is gone), engine off.
void Audio_ResetEngine();
