/*
 * Holds the one global set of game options and fills it from its chunk in the game file. Loading
 * runs in two stages: bounds, pair texts and the loading image are checked first, then the words
 * and the name/value pairs are stored, so a refused chunk leaves the previous options as they
 * were. Two pairs with known names also feed the version numbers. Option_Reset builds on
 * Option_Init, which spares a few fields that the reset then defaults as well.
 */
#include "Files/Option/Option.h"

#include "Files/Base/Base.h"
#include "Files/Graphics/Graphics.h"
#include "Files/GameFile/GameFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

CGameOptions g_GameOptions;
uint8_t InAWindow = 0;

namespace
{
constexpr uint32_t kPairTable = 36 * 4; // the pairs follow the 35 words and their count

// Text that is missing counts as 0, and values outside 32 bits stick at the nearest limit:
// "3000000000" gives 2147483647 instead of wrapping negative.
int32_t DecimalValue(const char* s)
{
    // An optional sign and the leading digits; no digits read as 0.
    long long v = std::strtoll(s ? s : "", nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}
} // namespace

// Names and values are resized together, so the length of either array is the number of pairs.
int32_t Option_PairCount()
{
    return g_GameOptions.pairNames.length;
}

// Option_Init has to come first: it leaves the five fields below as they were, and they get their
// defaults here.
void Option_Reset()
{
    Option_Init();
    const CGameOptions d;
    CGameOptions& o = g_GameOptions;
    o.newAudio = d.newAudio;
    o.createEventFirst = d.createEventFirst;
    o.loadingImage = d.loadingImage;
    o.versionMajor = d.versionMajor;
    o.versionMinor = d.versionMinor;
}

// The version numbers are kept too, although the pairs they were read from are cleared.
void Option_Init()
{
    CGameOptions& o = g_GameOptions;
    uint8_t newAudio = o.newAudio, createFirst = o.createEventFirst;
    uint32_t loadingImage = o.loadingImage;
    int32_t major = o.versionMajor, minor = o.versionMinor;
    o.pairNames.Clear();
    o.pairValues.Clear();
    CGameOptions d;
    o.fullScreen = d.fullScreen;
    o.showCursor = d.showCursor;
    o.windowColour = d.windowColour;
    o.changeDisplayMode = d.changeDisplayMode;
    o.colourDepth = d.colourDepth;
    o.resolution = d.resolution;
    o.frequency = d.frequency;
    o.altEnterToggles = d.altEnterToggles;
    o.freezeWhenInactive = d.freezeWhenInactive;
    o.showLoadingBar = d.showLoadingBar;
    o.displayErrors = d.displayErrors;
    o.abortOnAllErrors = d.abortOnAllErrors;
    o.undefinedAsZero = d.undefinedAsZero;
    o.unused1 = d.unused1;
    o.unused3 = d.unused3;
    o.unused5 = d.unused5;
    o.unused6 = d.unused6;
    o.unused7 = d.unused7;
    o.unused13 = d.unused13;
    o.unused14 = d.unused14;
    std::memcpy(o.unused16to20, d.unused16to20, sizeof o.unused16to20);
    o.unused21 = d.unused21;
    o.unused27 = d.unused27;
    o.unused28 = d.unused28;
    o.unused29 = d.unused29;
    o.unused31 = d.unused31;
    o.newAudio = newAudio;
    o.createEventFirst = createFirst;
    o.loadingImage = loadingImage;
    o.versionMajor = major;
    o.versionMinor = minor;
}

bool Option_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    uint32_t n = 0;
    // The length test comes first so the subtraction cannot wrap, and dividing avoids an overflow
    // in n * 8. A length of 160 leaves 16 bytes after the table start, so at most 2 pairs pass.
    if (length < kPairTable || !file.Has(offset, length) || !file.U32(offset + 35 * 4, n) ||
        n > (length - kPairTable) / 8)
        return false;
    // Every text a pair names must lie in the file before anything changes.
    for (uint32_t i = 0; i < n * 2; ++i)
    {
        uint32_t t = 0;
        file.U32(offset + kPairTable + i * 4, t);
        if (t != 0 && !Chunk_Text(file, t)) return false;
    }
    int32_t w[kOptionWords];
    for (int32_t i = 0; i < kOptionWords; ++i) file.I32(offset + static_cast<uint32_t>(i) * 4, w[i]);
    uint32_t loading = static_cast<uint32_t>(w[26]);
    // Last check that can fail; from here on the global options are overwritten.
    if (loading != 0 && !Chunk_Relocate(file, loading)) return false;

    CGameOptions& o = g_GameOptions;
    // InAWindow is read only at this moment, so it must be set before the chunk is loaded.
    o.fullScreen = (w[0] != 0 && !InAWindow) ? 1 : 0;
    o.unused1 = w[1] != 0;
    o.newAudio = w[2] != 0;
    o.unused3 = w[3] != 0;
    o.showCursor = w[4] != 0;
    o.unused5 = w[5];
    o.unused6 = w[6] != 0;
    o.unused7 = w[7] != 0;
    o.windowColour = static_cast<uint32_t>(w[8]);
    GR_Window_SetColor(o.windowColour);
    o.changeDisplayMode = w[9] != 0;
    o.colourDepth = w[10];
    o.resolution = w[11];
    o.frequency = w[12];
    o.unused13 = w[13] != 0;
    o.unused14 = w[14];
    o.altEnterToggles = w[15] != 0;
    for (int i = 0; i < 5; ++i) o.unused16to20[i] = w[16 + i] != 0;
    o.unused21 = w[21];
    o.freezeWhenInactive = w[22] != 0;
    o.showLoadingBar = w[23] != 0;
    o.loadingImage = loading;
    o.unused27 = w[27] != 0;
    o.unused28 = w[28] != 0;
    o.unused29 = w[29] != 0;
    o.displayErrors = w[30] != 0;
    o.unused31 = w[31] != 0;
    o.abortOnAllErrors = w[32] != 0;
    o.undefinedAsZero = w[33] != 0;
    // For older versions the current value stays, so the game header must be read before this
    // chunk.
    if (g_GameHeader.version >= 5) o.createEventFirst = w[34] != 0;

    // Slots beyond the new count are released; the kept ones reuse their blocks.
    for (int32_t i = static_cast<int32_t>(n); i < o.pairNames.length; ++i) o.pairNames.FreeSlot(i);
    for (int32_t i = static_cast<int32_t>(n); i < o.pairValues.length; ++i) o.pairValues.FreeSlot(i);
    // Taken before the resize: growing from 2 to 5 pairs sets slots 2 to 4 to null, so the
    // assignments below start from a known state.
    int32_t old = o.pairNames.length;
    o.pairNames.SetLength(static_cast<int32_t>(n));
    o.pairValues.SetLength(static_cast<int32_t>(n));
    for (int32_t i = old; i < static_cast<int32_t>(n); ++i)
    {
        o.pairNames.Set(i, nullptr);
        o.pairValues.Set(i, nullptr);
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        int32_t slot = static_cast<int32_t>(i);
        uint32_t nameOff = 0, valueOff = 0;
        // Each pair takes 8 bytes, name offset then value offset: pair 1 has them at bytes 152 and
        // 156 of the chunk.
        file.U32(offset + kPairTable + i * 8, nameOff);
        file.U32(offset + kPairTable + i * 8 + 4, valueOff);
        const char* name = nameOff ? Chunk_Text(file, nameOff) : nullptr;
        const char* value = valueOff ? Chunk_Text(file, valueOff) : nullptr;
        if (name)
            VL_STRASSIGN(o.pairNames.SlotAddress(slot), name);
        else
            o.pairNames.FreeSlot(slot);
        if (value)
            VL_STRASSIGN(o.pairValues.SlotAddress(slot), value);
        else
            o.pairValues.FreeSlot(slot);
        // The match is case-sensitive, a later duplicate wins, and without such a pair the earlier
        // number stays.
        if (name && std::strcmp(name, "VersionMajor") == 0) o.versionMajor = DecimalValue(value);
        if (name && std::strcmp(name, "VersionMinor") == 0) o.versionMinor = DecimalValue(value);
    }
    return true;
}
