// Internals shared by the sound files.
#pragma once

#include "Files/GameFile/GameFile.h"
#include "Files/Sound/Sound.h"

#include <cstdint>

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

// Points every sound of a table at its AUDO entry's bytes (after the length
// word); a sound whose entry is missing or runs past the file has none. Both
// sound layers read the chunk this way.
template <typename Table>
bool Sound_LinkWaves(const ByteReader& file, uint32_t offset, uint32_t length, Table& sounds)
{
    ChunkTable t;
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    for (int32_t i = 0; i < sounds.length; ++i)
    {
        auto* s = sounds.Get(i);
        if (!s) continue;
        s->wavImage = nullptr;
        s->wavLength = 0;
        uint32_t e = s->audoIndex >= 0 ? ChunkTable_Entry(file, t, static_cast<uint32_t>(s->audoIndex)) : 0;
        uint32_t n = 0;
        if (e == 0 || !file.U32(e, n) || !file.Has(e + 4, n) || n > INT32_MAX) continue;
        s->wavImage = file.At(e + 4, n);
        s->wavLength = static_cast<int32_t>(n);
    }
    return true;
}
