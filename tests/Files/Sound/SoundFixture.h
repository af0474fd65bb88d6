// Small sound games for the tests: WAV images made in memory, a game file
// with their SOND and AUDO chunks, read into the audio engine or the older
// layer, and the device opened on OpenAL's null or wave-writer back end.
#pragma once

#include "Files/Sound/Sound.h"
#include "support/GameFileBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sound_test
{
// A 16-bit PCM WAV file image: a sine of freq Hz (0 for silence) at amplitude (0..1).
inline std::vector<uint8_t> MakeWav(uint32_t frames, uint16_t channels = 1, uint32_t rate = 44100,
                                    double freq = 440, double amplitude = 0.5)
{
    std::vector<uint8_t> w;
    auto u32 = [&w](uint32_t v)
    {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&w](uint16_t v)
    {
        w.push_back(static_cast<uint8_t>(v));
        w.push_back(static_cast<uint8_t>(v >> 8));
    };
    uint32_t data = frames * channels * 2;
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    u32(36 + data);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (uint32_t i = 0; i < frames; ++i)
    {
        double v = freq > 0 ? amplitude * std::sin(2 * M_PI * freq * i / rate) : 0;
        for (uint16_t c = 0; c < channels; ++c) u16(static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
    }
    return w;
}

// The recording of OpenAL's wave writer as mono samples in -1..1 at its rate.
struct Recording
{
    std::vector<float> samples;
    uint32_t rate = 0;

    // Peak level of the samples between two times in seconds.
    float Peak(double from, double to) const
    {
        float peak = 0;
        size_t a = static_cast<size_t>(from * rate),
               b = std::min(samples.size(), static_cast<size_t>(to * rate));
        for (size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }

    // Where the level first settles near each of the given fractions of the
    // loudest level, in order: the recording's clock runs on the mixer's
    // thread, so a loaded machine shifts when a change is heard but not what
    // is heard. True when every level is found after the one before it.
    bool HearsInOrder(std::initializer_list<float> fractions, float tolerance) const
    {
        const double window = 0.05;
        std::vector<float> peaks;
        for (double t = 0; t * rate < samples.size(); t += window) peaks.push_back(Peak(t, t + window));
        float loudest = 0;
        for (float p : peaks) loudest = std::max(loudest, p);
        if (loudest <= 0) return false;
        size_t at = 0;
        for (float f : fractions)
        {
            while (at < peaks.size() && std::fabs(peaks[at] / loudest - f) > tolerance) ++at;
            if (at == peaks.size()) return false;
            ++at;
        }
        return true;
    }

    // The peak of each sound heard, sounds being runs of 50 ms windows above
    // a twentieth of the loudest level with quieter windows between them.
    std::vector<float> Bursts() const
    {
        const double window = 0.05;
        std::vector<float> peaks, bursts;
        for (double t = 0; t * rate < samples.size(); t += window) peaks.push_back(Peak(t, t + window));
        float loudest = 0;
        for (float p : peaks) loudest = std::max(loudest, p);
        bool in = false;
        for (float p : peaks)
        {
            bool loud = loudest > 0 && p > loudest / 20;
            if (loud && !in) bursts.push_back(0);
            if (loud) bursts.back() = std::max(bursts.back(), p);
            in = loud;
        }
        return bursts;
    }
};

// Points OpenAL at its wave writer, recording 16-bit mono at 44.1 kHz into
// dir/out.wav; takes effect when the library first starts in this process.
inline void UseWaveWriter(const std::filesystem::path& dir)
{
    std::ofstream conf(dir / "alsoft.conf");
    conf << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = "
            "44100\n[wave]\nfile = "
         << (dir / "out.wav").string() << "\n";
    conf.close();
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

// Reads a recording once the device is closed (the writer then completes the header).
inline Recording ReadWave(const std::filesystem::path& path)
{
    Recording r;
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t pos = 12;
    uint16_t channels = 1, bits = 16;
    while (pos + 8 <= b.size())
    {
        uint32_t len = 0;
        std::memcpy(&len, &b[pos + 4], 4);
        if (std::memcmp(&b[pos], "fmt ", 4) == 0)
        {
            std::memcpy(&channels, &b[pos + 10], 2);
            std::memcpy(&r.rate, &b[pos + 12], 4);
            std::memcpy(&bits, &b[pos + 22], 2);
        }
        if (std::memcmp(&b[pos], "data", 4) == 0)
        {
            size_t end = std::min(b.size(), pos + 8 + static_cast<size_t>(len));
            size_t frame = static_cast<size_t>(channels) * bits / 8;
            for (size_t p = pos + 8; frame > 0 && p + frame <= end; p += frame)
            {
                if (bits == 16)
                {
                    int16_t v = 0;
                    std::memcpy(&v, &b[p], 2);
                    r.samples.push_back(v / 32768.0f);
                }
                else
                {
                    float v = 0;
                    std::memcpy(&v, &b[p], 4);
                    r.samples.push_back(v);
                }
            }
            break;
        }
        pos += 8 + len + (len & 1);
    }
    return r;
}

struct SoundDef
{
    std::string name; // resource name ("" for none)
    int32_t kind = 0; // 0 ordinary, above 0 music
    std::string file; // file name, e.g. "a.wav"
    float volume = 1.0f;
    bool preload = true;
    std::vector<uint8_t> wav; // the AUDO image; empty for none
    bool missing = false;     // a null SOND entry
};

// A game file holding the sounds; its bytes stay alive while the sounds point into them.
class SoundGame
{
public:
    std::vector<uint8_t> bytes;

    explicit SoundGame(const std::vector<SoundDef>& sounds)
    {
        vl_test::GameFileBuilder b;
        std::vector<std::function<void(vl_test::ChunkWriter&)>> sond, audo;
        int32_t images = 0;
        for (const SoundDef& d : sounds)
        {
            if (d.missing)
            {
                sond.push_back(nullptr);
                continue;
            }
            int32_t image = d.wav.empty() ? 999 : images++;
            sond.push_back(
                [d, image](vl_test::ChunkWriter& w)
                {
                    if (d.name.empty())
                        w.U32(0);
                    else
                        w.String(d.name);
                    w.I32(d.kind)
                        .String(".wav")
                        .String(d.file)
                        .I32(0)
                        .F32(d.volume)
                        .F32(0)
                        .I32(d.preload ? 1 : 0)
                        .I32(image);
                });
            if (!d.wav.empty())
                audo.push_back([d](vl_test::ChunkWriter& w)
                               { w.U32(static_cast<uint32_t>(d.wav.size())).Bytes(d.wav); });
        }
        b.Chunk("SOND", [&](vl_test::ChunkWriter& w) { w.Table(sond); });
        b.Chunk("AUDO", [&](vl_test::ChunkWriter& w) { w.Table(audo); });
        bytes = b.Build();
    }
    ByteReader Reader() const { return ByteReader(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    bool Chunk(const char* name, uint32_t* offset, uint32_t* length) const
    {
        return vl_test::GameFileBuilder::FindChunk(bytes, name, offset, length);
    }
    // Reads the chunks into the engine (newAudio) or the older layer, then
    // opens the device and prepares the sounds as the game's start does.
    bool Start(bool newAudio)
    {
        Sound_Reset();
        ByteReader r = Reader();
        uint32_t so = 0, sl = 0, ao = 0, al = 0;
        if (!Chunk("SOND", &so, &sl) || !Chunk("AUDO", &ao, &al)) return false;
        bool ok = newAudio ? Audio_Load(r, so, sl) && Audio_WAVs(r, ao, al)
                           : Sound_Init(r, so, sl) && Wave_Init(r, ao, al);
        if (!ok) return false;
        Sound_InitHardware();
        if (!Sound_Prepare()) return false;
        Audio_CreateBuffers();
        return true;
    }
};
} // namespace sound_test
