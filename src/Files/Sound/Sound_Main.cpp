// The older sound layer: the game's sound resources as CSound records with
// their names, loaded into the hardware layer on preload or first use, played
// through their slots, and music by file name. Also the sound tick of both
// sound systems and the end-of-game steps.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/GameFile/GameFile.h"
#include "Files/GameFile/GameFile_NameIndex.h"
#include "Files/Sound/Sound_Local.h"
#include "Files/Support/Support_File.h"
#include "Files/Support/Support_Stream.h"

#include <cstdio>
#include <cstring>

// Indexed by resource number, in step with g_SoundNames. A null entry is a missing or deleted
// sound and keeps the numbers of the others unchanged.
cARRAY_CLASS<CSound> g_Sounds;
cARRAY_MEMORY<char> g_SoundNames;

namespace
{
// Nine fields of four bytes each, the last at offset 32.
constexpr int32_t kEntrySize = 36;

// A copy of the file name of the music last started by Sound_Play; "" for none.
// A copy, so a deleted or replaced sound leaves nothing dangling.
char s_CurrentMusic[256] = "";

// Compares exact bytes, so "a.MP3" does not end with ".mp3". The length test comes first, as n - e
// would wrap for a shorter name.
bool EndsWith(const char* name, const char* ending)
{
    if (!name) return false;
    size_t n = std::strlen(name), e = std::strlen(ending);
    return n >= e && std::memcmp(name + n - e, ending, e) == 0;
}

bool IsMusicName(const char* name)
{
    return EndsWith(name, ".mp3") || EndsWith(name, ".mid") || EndsWith(name, ".midi");
}

// Gives null for a slot out of range, -1 included, and the hardware layer's Play, Stop and Playing
// take null as nothing to do.
HardwareSound* SlotSound(int32_t slot)
{
    return slot >= 0 && slot < g_SoundSlots.length ? g_SoundSlots[slot].hardware : nullptr;
}

CNameIndex s_SoundIndex; // the names of g_SoundNames to their indexes, every change through SetName

// Gives slot i (in range of the names) a copy of name, or none for null.
void SetName(int32_t i, const char* name)
{
    // The index entry is removed while the old text still exists; FreeSlot on the next line ends
    // its life.
    if (const char* old = g_SoundNames.Get(i)) s_SoundIndex.Remove(old, i);
    g_SoundNames.FreeSlot(i);
    g_SoundNames.Set(i, name ? VL_STRDUP(name) : nullptr);
    s_SoundIndex.Add(name, i);
}

void ClearNames()
{
    // Names and index are emptied together, or the index would lead to names that are gone.
    g_SoundNames.Clear();
    s_SoundIndex.Clear();
}

// Lengthens the list and the names to n, the new slots null.
void SetCount(int32_t n)
{
    // Lists grow here and do not shrink: a smaller n changes neither of them.
    int32_t old = g_SoundNames.length;
    Sound_GrowArray(g_Sounds, n);
    if (n > old)
    {
        g_SoundNames.SetLength(n);
        for (int32_t i = old; i < g_SoundNames.length; ++i) g_SoundNames.Set(i, nullptr);
    }
}

// Frees the hardware sound of a slot the record no longer uses.
void ReleaseSlot(int32_t slot)
{
    // Covers -1 as well as numbers left over from slots that Sound_ClearSlots has dropped.
    if (slot < 0 || slot >= g_SoundSlots.length) return;
    if (g_SoundHardware) g_SoundHardware->Free(g_SoundSlots[slot].hardware);
    // Set to null so that a later Sound_ClearSlots does not free the same sound again.
    g_SoundSlots[slot].hardware = nullptr;
}
} // namespace

CSound::~CSound()
{
    Clear();
}

// Returns the record to its empty state, kind -1, in which Prepare loads nothing. The hardware
// sound goes first, while the slot number is still known.
void CSound::Clear()
{
    if (slot >= 0) ReleaseSlot(slot);
    MemoryManager::Free(extension);
    MemoryManager::Free(fileName);
    CStream::Delete(stream);
    extension = fileName = nullptr;
    stream = nullptr;
    kind = -1;
    volume = 1.0;
    pan = 0;
    effects = 0;
    preload = 1;
    slot = -1;
    // Dropped and not freed: Sound_LinkWaves points it into the bytes of the game file, which the
    // record does not own.
    wavImage = nullptr;
    wavLength = 0;
    audoIndex = 0;
}

// Gives the record a slot and its volume. Sounds take their bytes from the game file or, failing
// that, from the stream; kind 3 is music and gets a slot without hardware sound. A record with no
// kind keeps slot -1.
int32_t CSound::Prepare()
{
    if (kind >= 0 && kind != 3)
    {
        // With no bytes to load the present slot is handed back, which is -1 if there was none.
        if (!wavImage && !stream) return slot;
        if (wavImage)
            slot = Sound_LoadWAV(wavImage, wavLength, kind);
        else
            slot = Sound_LoadBuffer(stream->GetBuffer(), static_cast<int32_t>(stream->GetSize()), kind);
    }
    else if (kind == 3)
        slot = Sound_NewSlot(3);
    if (slot >= 0)
    {
        if (effects > 0) Sound_Unsupported();
        // A time of 0 ms is a fade of one tick, so the volume is reached on the next Sound_Tick.
        Sound_SetVolume(slot, volume, 0);
        Sound_Unsupported();
    }
    return slot;
}

// Loads on first use the sounds that were not preloaded.
int32_t CSound::GetHardwareId()
{
    if (slot < 0) Prepare();
    return slot;
}

// The bytes or stream stay with the record, so the next GetHardwareId can load the sound again.
void CSound::Discard()
{
    ReleaseSlot(slot);
    slot = -1;
}

bool CSound::LoadFromFile(const char* name, int32_t newKind, bool newPreload)
{
    Clear();
    char path[kLoadSave_PathSize];
    LoadSave_ResolveReadPath(path, sizeof path, name);
    if (!path[0] || !File_Exists(path)) return false;
    // Extension and file name come from the name as the caller gave it, not from the resolved
    // path.
    extension = Filename_Ext(name);
    fileName = Filename_Name(name);
    stream = new CStream();
    if (!stream->LoadFromFile(path, 0))
    {
        // Takes back the names and the stream already set, leaving an empty record.
        Clear();
        return false;
    }
    kind = newKind;
    preload = newPreload;
    if (preload) Prepare();
    return true;
}

// Builds the records but loads no samples, since their bytes are linked later by Wave_Init. The
// order is therefore Sound_Init, Wave_Init, then Sound_Prepare.
bool Sound_Init(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Sound_Init()\n");
    ChunkTable t;
    // Checked before the list is cleared, so a bad table leaves the former sounds in place.
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    Sound_ClearList();
    SetCount(static_cast<int32_t>(t.count));
    for (uint32_t i = 0; i < t.count; ++i)
    {
        uint32_t e = ChunkTable_Entry(file, t, i);
        // An entry of 0 leaves a null record at its index, so the sounds after it keep their
        // numbers.
        if (e == 0) continue;
        // Once all 36 bytes are known to be there, the reads below need no checks of their own.
        if (!file.Has(e, kEntrySize))
        {
            g_pConsole->Output("Sound_Init: sound %u is cut short\n", i);
            Sound_ClearList();
            return false;
        }
        uint32_t nameOff = 0, extOff = 0, fileOff = 0, preload = 0;
        int32_t kind = 0, effects = 0, audo = 0;
        float volume = 0, pan = 0;
        file.U32(e, nameOff);
        file.I32(e + 4, kind);
        file.U32(e + 8, extOff);
        file.U32(e + 12, fileOff);
        file.I32(e + 16, effects);
        file.F32(e + 20, volume);
        file.F32(e + 24, pan);
        file.U32(e + 28, preload);
        file.I32(e + 32, audo);
        auto* s = new CSound();
        if (const char* x = extOff ? Chunk_Text(file, extOff) : nullptr) VL_STRASSIGN(&s->extension, x);
        if (const char* f = fileOff ? Chunk_Text(file, fileOff) : nullptr) VL_STRASSIGN(&s->fileName, f);
        s->kind = kind;
        s->effects = effects;
        s->volume = volume;
        s->pan = pan;
        s->preload = preload != 0;
        s->audoIndex = audo;
        g_Sounds.Set(static_cast<int32_t>(i), s);
        SetName(static_cast<int32_t>(i), nameOff ? Chunk_Text(file, nameOff) : nullptr);
    }
    return true;
}

// Needs the records of Sound_Init, whose audoIndex picks the bytes for each sound.
bool Wave_Init(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Wave_Init()\n");
    return Sound_LinkWaves(file, offset, length, g_Sounds);
}

void Sound_ClearList()
{
    g_Sounds.Clear();
    ClearNames();
}

bool Sound_Prepare()
{
    for (int32_t i = 0; i < g_Sounds.length; ++i)
        if (CSound* s = g_Sounds.Get(i); s && s->preload) s->Prepare();
    return true;
}

void Sound_FreeAll()
{
    Sound_ClearList();
}

bool Sound_Exists(int32_t index)
{
    return g_Sounds.Get(index) != nullptr;
}

CSound* Sound_Get(int32_t index)
{
    return g_Sounds.Get(index);
}

// The result is a copy, so later changes to the list do not touch it. A missing sound gives
// "<undefined>", while a sound without a name gives null.
char* Sound_GetName(int32_t index)
{
    if (!Sound_Exists(index)) return VL_STRDUP("<undefined>");
    const char* name = g_SoundNames.Get(index);
    return name ? VL_STRDUP(name) : nullptr;
}

int32_t Sound_Find(const char* name)
{
    // The index proposes candidates; the test confirms that the record still exists and that its
    // name matches exactly.
    return s_SoundIndex.Lowest(name,
                               [name](int32_t i)
                               {
                                   const char* n = g_SoundNames.Get(i);
                                   return g_Sounds.Get(i) && n && std::strcmp(n, name) == 0;
                               });
}

// Appends at the end and does not refill deleted places. With five sounds the new one gets index 5
// and the name "__newsound5".
int32_t Sound_Add(const char* fileName, int32_t kind, bool preload)
{
    int32_t index = g_Sounds.length;
    SetCount(index + 1);
    char name[256];
    std::snprintf(name, sizeof name, "__newsound%d", index);
    SetName(index, name);
    auto* s = new CSound();
    g_Sounds.Set(index, s);
    return s->LoadFromFile(fileName, kind, preload) ? index : -1;
}

// The name and index stay, so code that refers to the sound by either now finds the new one. A
// deleted sound can be replaced too, as deleting null does nothing.
bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload)
{
    if (index < 0 || index >= g_Sounds.length) return false;
    delete g_Sounds.Get(index);
    auto* s = new CSound();
    g_Sounds.Set(index, s);
    return s->LoadFromFile(fileName, kind, preload);
}

// The place stays in the list as null, so no other sound changes its number.
bool Sound_Delete(int32_t index)
{
    if (!Sound_Exists(index)) return false;
    delete g_Sounds.Get(index);
    g_Sounds.Set(index, nullptr);
    SetName(index, nullptr);
    return true;
}

void Sound_Play(const char* fileName, int32_t slot, bool loop)
{
    if (IsMusicName(fileName))
    {
        // Stored before the hardware check, so Sound_CurrentMusic answers the same with sound off.
        String_CopyBounded(s_CurrentMusic, sizeof s_CurrentMusic, fileName);
        if (!g_SoundHardware) return;
        if (EndsWith(fileName, ".mp3"))
            g_SoundHardware->PlayMP3(fileName, loop);
        else
            g_SoundHardware->PlayMIDI(fileName, loop);
        return;
    }
    if (g_SoundHardware && slot >= 0 && slot < g_SoundSlots.length)
        g_SoundHardware->Play(SlotSound(slot), loop);
}

void Sound_Stop(const char* fileName, int32_t slot)
{
    // Music is known by its file name, since one player serves it all. Any other name falls
    // through to the slot.
    if (s_CurrentMusic[0] && fileName && std::strcmp(fileName, s_CurrentMusic) == 0)
    {
        if (g_SoundHardware) g_SoundHardware->StopMusic();
        s_CurrentMusic[0] = 0;
        return;
    }
    if (g_SoundHardware) g_SoundHardware->Stop(SlotSound(slot));
}

bool Sound_IsPlaying(const char* fileName, int32_t slot)
{
    if (!g_SoundHardware) return false;
    if (s_CurrentMusic[0] && fileName && std::strcmp(fileName, s_CurrentMusic) == 0)
        return g_SoundHardware->PlayingMP3();
    return g_SoundHardware->Playing(SlotSound(slot));
}

void Sound_StopAll()
{
    if (!g_SoundHardware) return;
    for (int32_t i = 0; i < g_SoundSlots.length; ++i) g_SoundHardware->Stop(g_SoundSlots[i].hardware);
    g_SoundHardware->StopMusic();
}

void Sound_SetVolume(int32_t slot, double volume, int32_t milliseconds)
{
    if (!g_SoundHardware || slot < 0 || slot >= g_SoundSlots.length) return;
    // Music slots have no hardware sound of their own; their volume goes to the shared music
    // handle.
    HardwareSound* h = g_SoundSlots[slot].kind == 1 ? Sound_MusicHandle() : g_SoundSlots[slot].hardware;
    g_SoundHardware->SetVolume(h, static_cast<float>(volume), milliseconds);
}

void Sound_SetGlobalVolume(float volume)
{
    if (g_SoundHardware) g_SoundHardware->SetMasterVolume(volume);
}

const char* Sound_CurrentMusic()
{
    return s_CurrentMusic[0] ? s_CurrentMusic : nullptr;
}

// Each call moves fades on by one tick, and Sound_FadeTicks counts in room steps, so fades last as
// long as asked when this runs once per step.
void Sound_Tick()
{
    if (g_SoundHardware) g_SoundHardware->Tick();
    Audio_Update();
}

bool Sound_Quit()
{
    if (Sound_HardwareOpen())
    {
        // Sources and buffers go while their context still exists.
        Audio_ReleaseAL();
        // Each record gives up its slot before the slots are cleared, so none keeps a number that
        // a new slot could take.
        for (int32_t i = 0; i < g_Sounds.length; ++i)
            if (CSound* s = g_Sounds.Get(i)) s->Discard();
        Sound_ClearSlots();
    }
    if (g_SoundHardware) g_SoundHardware->Quit();
    return true;
}

void Sound_Unsupported() {}

// Sound_Quit runs first, because AL objects can be deleted only while the context exists. What
// follows clears lists and settings in memory.
void Sound_Reset()
{
    Sound_Quit();
    Sound_ClearList();
    Audio_ClearPlaying();
    Audio_ClearEmitters();
    Audio_ClearSounds();
    // Sound_Quit clears the slots just when a device was open; this covers a run without sound.
    Sound_ClearSlots();
    Audio_InitNextPlayId();
    Audio_ResetEngine();
    delete g_AudioListener;
    g_AudioListener = nullptr;
    s_CurrentMusic[0] = 0;
    Sound_MusicName[0] = 0;
    Sound_MusicVolume = 1.0f;
    Sound_MusicFadeStep = 0;
    Sound_MusicFadeTicks = 0;
    Sound_MusicAlias = 0;
    if (g_SoundHardware) g_SoundHardware->masterVolume = 1.0f;
}

void Sound_ClearSounds()
{
    g_Sounds.Clear();
}
void Sound_ClearNames()
{
    ClearNames();
}
