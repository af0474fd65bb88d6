// The streaming back end: libmpg123 decodes the open file into a ring of
// OpenAL buffers queued on one source, kept outside the sound pool. A thread
// tops the queue up every few milliseconds; the game thread only opens, plays,
// stops and sets the gain, each under the one lock.
#include "Host/Music/Music_Local.h"

#include <AL/al.h>
#include <mpg123.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int kBuffers = 4;                // buffers in the queue
constexpr size_t kBufferBytes = 32 * 1024; // decoded bytes per buffer (about 0.19 s of 44.1 kHz stereo)
constexpr auto kFeedPeriod = std::chrono::milliseconds(10);

struct StreamState
{
    std::mutex lock;
    std::condition_variable wake;
    std::thread feeder;
    bool quit = false;                // the feeder is to end; false
    ALuint source = 0;                // the music's own source; 0 while not started
    ALuint buffers[kBuffers] = {};    // the queue's buffers; 0
    mpg123_handle* decoder = nullptr; // the open file; null
    long rate = 0;                    // its sample rate in Hz; 0
    int channels = 0;                 // 1 or 2; 0
    bool playing = false;             // play was asked and the stream has not ended; false
    bool loop = false;                // start again at the end; false
    bool ended = false;               // the decoder reached the end of a non-looping file; false
    std::vector<unsigned char> pcm = std::vector<unsigned char>(kBufferBytes);

    // A program that ends without shutting the layer down still ends the feeder.
    ~StreamState()
    {
        if (!feeder.joinable()) return;
        {
            std::lock_guard<std::mutex> guard(lock);
            quit = true;
        }
        wake.notify_all();
        feeder.join();
    }
};
StreamState s_Stream;

void UnqueueAll()
{
    alSourceStop(s_Stream.source);
    alSourcei(s_Stream.source, AL_BUFFER, 0);
    alGetError();
}

// Decodes one buffer's worth; 0 bytes at the end of a non-looping file.
size_t Decode()
{
    size_t total = 0;
    bool restarted = false; // a file that gives nothing after a rewind has nothing to loop
    while (total < kBufferBytes)
    {
        size_t done = 0;
        int r = mpg123_read(s_Stream.decoder, s_Stream.pcm.data() + total, kBufferBytes - total, &done);
        total += done;
        if (done > 0) restarted = false;
        if (r == MPG123_NEW_FORMAT || (r == MPG123_OK && done > 0)) continue;
        if (!s_Stream.loop || restarted || mpg123_seek(s_Stream.decoder, 0, SEEK_SET) < 0)
        {
            s_Stream.ended = true;
            break;
        }
        restarted = true;
    }
    return total;
}

bool Fill(ALuint buffer)
{
    if (s_Stream.ended) return false;
    size_t n = Decode();
    size_t frame = static_cast<size_t>(2 * s_Stream.channels);
    n -= n % frame;
    if (n == 0) return false;
    alBufferData(buffer, s_Stream.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s_Stream.pcm.data(),
                 static_cast<ALsizei>(n), static_cast<ALsizei>(s_Stream.rate));
    alSourceQueueBuffers(s_Stream.source, 1, &buffer);
    return alGetError() == AL_NO_ERROR;
}

// One round of the feeder, under the lock: refill what was played, restart
// after an underrun, and notice the end.
void Feed()
{
    if (!s_Stream.playing || !s_Stream.decoder) return;
    ALint processed = 0;
    alGetSourcei(s_Stream.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0)
    {
        ALuint b = 0;
        alSourceUnqueueBuffers(s_Stream.source, 1, &b);
        if (alGetError() != AL_NO_ERROR) break;
        Fill(b);
    }
    ALint queued = 0, state = 0;
    alGetSourcei(s_Stream.source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(s_Stream.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
    {
        if (queued > 0)
            alSourcePlay(s_Stream.source);
        else
            s_Stream.playing = false;
    }
    alGetError();
}

void FeederLoop()
{
    std::unique_lock<std::mutex> guard(s_Stream.lock);
    while (!s_Stream.quit)
    {
        Feed();
        s_Stream.wake.wait_for(guard, kFeedPeriod);
    }
}

void CloseDecoder()
{
    if (!s_Stream.decoder) return;
    mpg123_close(s_Stream.decoder);
    mpg123_delete(s_Stream.decoder);
    s_Stream.decoder = nullptr;
}

bool StreamStart()
{
    if (mpg123_init() != MPG123_OK) return false;
    alGetError();
    alGenSources(1, &s_Stream.source);
    alGenBuffers(kBuffers, s_Stream.buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        if (s_Stream.source) alDeleteSources(1, &s_Stream.source);
        s_Stream.source = 0;
        alGetError();
        return false;
    }
    // Heard as it is, wherever the listener stands.
    alSourcei(s_Stream.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s_Stream.source, AL_POSITION, 0, 0, 0);
    alSourcef(s_Stream.source, AL_ROLLOFF_FACTOR, 0);
    // The gain sent makes up for the listener gain, so it may lie above 1.
    alSourcef(s_Stream.source, AL_MAX_GAIN, 1000.0f);
    alGetError();
    s_Stream.quit = false;
    s_Stream.feeder = std::thread(FeederLoop);
    return true;
}

void StreamShutdown()
{
    {
        std::lock_guard<std::mutex> guard(s_Stream.lock);
        s_Stream.quit = true;
    }
    s_Stream.wake.notify_all();
    if (s_Stream.feeder.joinable()) s_Stream.feeder.join();
    std::lock_guard<std::mutex> guard(s_Stream.lock);
    CloseDecoder();
    s_Stream.playing = false;
    if (s_Stream.source)
    {
        UnqueueAll();
        alDeleteSources(1, &s_Stream.source);
        alDeleteBuffers(kBuffers, s_Stream.buffers);
        alGetError();
    }
    s_Stream.source = 0;
    for (ALuint& b : s_Stream.buffers) b = 0;
}

bool StreamOpen(const char* path, char* error, int errorSize)
{
    std::lock_guard<std::mutex> guard(s_Stream.lock);
    s_Stream.playing = false;
    UnqueueAll();
    CloseDecoder();
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h)
    {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", mpg123_plain_strerror(err));
        return false;
    }
    // 16-bit output at the file's own rate and channels.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(h, path) != MPG123_OK || mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK ||
        (channels != 1 && channels != 2) || rate <= 0)
    {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", mpg123_strerror(h));
        mpg123_close(h);
        mpg123_delete(h);
        return false;
    }
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);
    s_Stream.decoder = h;
    s_Stream.rate = rate;
    s_Stream.channels = channels;
    s_Stream.ended = false;
    return true;
}

bool StreamPlay(bool loop)
{
    std::lock_guard<std::mutex> guard(s_Stream.lock);
    if (!s_Stream.decoder) return false;
    UnqueueAll();
    s_Stream.loop = loop;
    s_Stream.ended = false;
    int filled = 0;
    for (ALuint b : s_Stream.buffers)
        if (Fill(b)) ++filled;
    s_Stream.playing = filled > 0;
    if (s_Stream.playing) alSourcePlay(s_Stream.source);
    alGetError();
    return s_Stream.playing;
}

void StreamStop()
{
    std::lock_guard<std::mutex> guard(s_Stream.lock);
    s_Stream.playing = false;
    UnqueueAll();
    if (s_Stream.decoder) mpg123_seek(s_Stream.decoder, 0, SEEK_SET);
    s_Stream.ended = false;
}

void StreamSetGain(float gain)
{
    std::lock_guard<std::mutex> guard(s_Stream.lock);
    float listener = 1.0f;
    alGetListenerf(AL_GAIN, &listener);
    float sent = listener > 0 ? gain / listener : 0.0f;
    alSourcef(s_Stream.source, AL_GAIN, sent > 0 ? sent : 0.0f);
    alGetError();
}

bool StreamPlaying()
{
    std::lock_guard<std::mutex> guard(s_Stream.lock);
    return s_Stream.playing;
}
} // namespace

const MusicBackend Music_StreamBackend = {StreamStart, StreamShutdown, StreamOpen,   StreamPlay,
                                          StreamStop,  StreamSetGain,  StreamPlaying};
