// Typed stream traffic at saved-game scale: a few MB of integers, reals and strings,
// plus the hex text and deflate paths the data-structure texts and bitmaps use.
#include "Files/Support/Support_Stream.h"

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
constexpr int kCount = 1 << 20; // 4 MB of integers, 8 MB of reals

void BM_WriteIntegers(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Built inside the loop, so each iteration also pays for growing the buffer from empty and
        // for freeing it.
        CStream s;
        for (int i = 0; i < kCount; ++i) s.WriteInteger(i);
        benchmark::DoNotOptimize(s.m_pBuffer);
    }
    state.SetBytesProcessed(state.iterations() * kCount * 4);
}
BENCHMARK(BM_WriteIntegers)->Unit(benchmark::kMillisecond);

void BM_ReadIntegers(benchmark::State& state)
{
    // Filled once before the loop, so the timing covers reading alone.
    CStream s;
    for (int i = 0; i < kCount; ++i) s.WriteInteger(i);
    for (auto _ : state)
    {
        // Writing, and each earlier pass, leaves the position at the end; without the rewind there
        // would be nothing left to read.
        s.SetPosition(0);
        // Needs 64 bits: the sum of 0 to 1,048,575 is 549,755,289,600.
        int64_t sum = 0;
        for (int i = 0; i < kCount; ++i) sum += s.ReadInteger();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kCount * 4);
}
BENCHMARK(BM_ReadIntegers)->Unit(benchmark::kMillisecond);

void BM_WriteReadReals(benchmark::State& state)
{
    for (auto _ : state)
    {
        CStream s;
        for (int i = 0; i < kCount; ++i) s.WriteReal(i * 0.5);
        s.SetPosition(0);
        double sum = 0;
        for (int i = 0; i < kCount; ++i) sum += s.ReadReal();
        benchmark::DoNotOptimize(sum);
    }
    // Sixteen bytes per real: eight written and eight read back.
    state.SetBytesProcessed(state.iterations() * kCount * 16);
}
BENCHMARK(BM_WriteReadReals)->Unit(benchmark::kMillisecond);

// Variable records the way saved games store them: kind, real, name.
void BM_WriteReadStrings(benchmark::State& state)
{
    constexpr int kRecords = 1 << 17;
    for (auto _ : state)
    {
        CStream s;
        for (int i = 0; i < kRecords; ++i)
        {
            s.WriteInteger(1);
            s.WriteReal(i);
            s.WriteString("instance_variable_name");
        }
        s.SetPosition(0);
        for (int i = 0; i < kRecords; ++i)
        {
            benchmark::DoNotOptimize(s.ReadInteger());
            benchmark::DoNotOptimize(s.ReadReal());
            // Each string read is a block the caller must free, here 131,072 of them per
            // iteration.
            VL_FREE(s.ReadString());
        }
        // Adds to the running total instead of multiplying at the end. After the reads the
        // position equals the size of the records, doubled because they were written and then
        // read.
        state.SetBytesProcessed(state.bytes_processed() + s.GetPosition() * 2);
    }
}
BENCHMARK(BM_WriteReadStrings)->Unit(benchmark::kMillisecond);

void BM_HexRoundTrip(benchmark::State& state)
{
    CStream s;
    // The unsigned factor makes the product wrap modulo 2^32 instead of overflowing a signed int.
    // 262,144 integers of 4 bytes give kCount bytes, the figure reported below.
    for (int i = 0; i < kCount / 4; ++i) s.WriteInteger(i * 2654435761u);
    for (auto _ : state)
    {
        char* text = nullptr;
        s.ToHexString(&text);
        CStream back;
        back.FromHexString(text);
        VL_FREE(text);
        benchmark::DoNotOptimize(back.m_pBuffer);
    }
    state.SetBytesProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_HexRoundTrip)->Unit(benchmark::kMillisecond);

struct QuietConsole : tagIConsole
{
    bool Init(void*, void*) override { return true; }
    void Output(const char*, ...) override {}
};

void BM_CompressDecompress(benchmark::State& state)
{
    QuietConsole quiet;
    // The global console is swapped for a local object, so the old pointer must be put back before
    // this function returns.
    tagIConsole* saved = g_pConsole;
    g_pConsole = &quiet;
    CStream source;
    char line[64];
    while (source.GetPosition() < (4 << 20))
    {
        // Numbers taken from the position vary the text: the first line is "x=0 y=0" with its
        // newline, 8 bytes, so the next is "x=8 y=8". The return value leaves out the terminating
        // NUL, so none enters the stream.
        int n = std::snprintf(line, sizeof line, "x=%d y=%d\n", static_cast<int>(source.GetPosition() % 640),
                              static_cast<int>(source.GetPosition() % 480));
        source.Write(line, n);
    }
    // The last line may run past 4 MB, so the real size is taken from the position.
    int64_t bytes = source.GetPosition();
    for (auto _ : state)
    {
        CStream packed;
        packed.CompressFrom(&source);
        packed.SetPosition(0);
        CStream* out = packed.ZDecompressStream();
        benchmark::DoNotOptimize(out);
        CStream::Delete(out);
    }
    g_pConsole = saved;
    // Counts the uncompressed size once per iteration, though it is both packed and unpacked.
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_CompressDecompress)->Unit(benchmark::kMillisecond);
} // namespace
