// "hiscore.dat" files: a refused file leaves the table as it was; an accepted
// one saves to a file that loads to the same table.
#include "FuzzTarget.h"

#include "Files/Run/Run_Score.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::string ScratchFile(const char* name)
{
    const char* temp = std::getenv("TMPDIR"); // the private folder of the set-up
    return std::string(temp && *temp ? temp : "/tmp") + "/" + name;
}

std::vector<std::pair<std::string, int32_t>> Table()
{
    std::vector<std::pair<std::string, int32_t>> t;
    for (int32_t place = 1; place <= 10; ++place)
        t.emplace_back(Highscore_Name(place), Highscore_Value(place));
    return t;
}

bool WriteAll(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
} // namespace

VL_FUZZ_TARGET(highscore)
{
    Fuzz_Setup();
    Highscore_Reset();
    Highscore_Set(3, "before", 77);
    const std::string in = ScratchFile("vl_fuzz_hiscore_in.dat"),
                      out = ScratchFile("vl_fuzz_hiscore_out.dat");
    if (!WriteAll(in, data, size)) return 0;
    const auto before = Table();
    const bool loaded = Highscore_Load(in.c_str());
    if (!loaded && Table() != before) __builtin_trap();
    if (loaded)
    {
        const auto read = Table();
        if (!Highscore_Save(out.c_str())) __builtin_trap();
        Highscore_Reset();
        if (!Highscore_Load(out.c_str()) || Table() != read) __builtin_trap();
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    Highscore_Reset();
    return 0;
}
