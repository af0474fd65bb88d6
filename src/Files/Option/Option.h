// The game options of the "OPTN" chunk: 35 words, then name/value pairs (the
// game's constants and its version numbers).
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Platform/cARRAY.h"

#include <cstdint>

constexpr int32_t kOptionWords = 35;

struct CGameOptions
{
    // Flags are 1 when their word is not 0.
    uint8_t fullScreen = 0;           // word 0; "-inawindow" forces it off; 0
    uint8_t newAudio = 0;             // word 2: the audio engine takes the sound chunks; kept (0 at start)
    uint8_t showCursor = 1;           // word 4: the cursor is shown when the game starts; 1
    uint32_t windowColour = 0xFFFFFF; // word 8: colour outside the views, 0x00BBGGRR; 0xFFFFFF
    uint8_t changeDisplayMode = 0;    // word 9; 0
    int32_t colourDepth = 0;          // word 10: 1 = 16 bits, 2 = 32 bits; 0
    int32_t resolution = 0;           // word 11: 1 = 320x240 ... 6 = 1600x1200; 0
    int32_t frequency = 0;            // word 12: 1 = 60 ... 5 = 120 Hz; 0
    uint8_t altEnterToggles = 1;      // word 15: Alt+Enter switches full screen; 1
    uint8_t freezeWhenInactive = 0;   // word 22; 0
    uint8_t showLoadingBar = 1;       // word 23; 1
    uint32_t loadingImage = 0; // word 26: file offset of the loading image's texture-page entry, 0 none; kept
    uint8_t displayErrors = 1; // word 30: run-time errors open the error dialog; 1
    uint8_t abortOnAllErrors = 0; // word 32: every run-time error is fatal; 0
    uint8_t undefinedAsZero = 0;  // word 33: uninitialised variables read as 0; 0
    uint8_t createEventFirst = 0; // word 34: create event before creation code; kept (0 at start)
    // The words nothing reads, as stored (flags as 0/1).
    int32_t unused1 = 0, unused3 = 0, unused5 = 100, unused6 = 0, unused7 = 0, unused13 = 0, unused14 = 0;
    int32_t unused16to20[5] = {1, 1, 1, 1, 1};
    int32_t unused21 = 0, unused27 = 0, unused28 = 255, unused29 = 1, unused31 = 0;
    cARRAY_MEMORY<char> pairNames;  // names of the pairs (null: none); empty
    cARRAY_MEMORY<char> pairValues; // values of the pairs (null: none); empty
    int32_t versionMajor = 0;       // "VersionMajor"; 0
    int32_t versionMinor = 0;       // "VersionMinor"; 0
};
extern CGameOptions g_GameOptions;
extern uint8_t InAWindow; // the full-screen option is forced off (the command line's option); 0

int32_t Option_PairCount();
// Restores the defaults; the audio option, the create-event option and the loading image keep their values.
void Option_Init();
// Program start: every option at its default, the kept ones too.
void Option_Reset();
bool Option_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "OPTN"
