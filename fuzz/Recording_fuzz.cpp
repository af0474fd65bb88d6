// Input recordings: every step of the file decoded; an accepted step encodes
// to a record that decodes to the same state. Then the file played back step
// by step as the running game does.
#include "FuzzTarget.h"

#include "Files/IO/IO_Main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

VL_FUZZ_TARGET(recording)
{
    Fuzz_Setup();
    std::vector<uint8_t> record(IO_RECORD_SIZE), again(IO_RECORD_SIZE);
    size_t steps = 0;
    for (size_t at = 0; data && at + IO_RECORD_SIZE <= size; at += IO_RECORD_SIZE, ++steps)
    {
        IOLiveState live;
        if (!IO_DecodeRecord(data + at, &live)) continue;
        IO_EncodeRecord(live, record.data());
        IOLiveState back;
        if (!IO_DecodeRecord(record.data(), &back)) __builtin_trap();
        IO_EncodeRecord(back, again.data());
        if (record != again) __builtin_trap();
    }
    const char* temp = std::getenv("TMPDIR"); // the private folder of the set-up
    const std::string path = std::string(temp && *temp ? temp : "/tmp") + "/vl_fuzz_recording.rec";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    IO_Reset();
    IO_Init(false, true, path.c_str());
    for (size_t step = 0; step <= steps + 1; ++step)
    {
        IO_Start_Frame();
        IO_Update_Live();
    }
    IO_Reset();
    std::remove(path.c_str());
    return 0;
}
