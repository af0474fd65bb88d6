// Loading and starting generated games of many objects and scripts whose code
// is source text: every create event is a ten-line loop with a string that
// names another object and calls a script. Prints the seconds per 1,000
// entries (objects plus scripts) at each size, beside the time it takes to
// read the file whole, so that a cost growing faster than the game shows.
// Times are processor seconds.
//
//   load_bench [count ...]     (default 1000 10000 30000)
#include "Files/Code/Code_Constant.h"
#include "Files/Object/Object_Main.h"
#include "Files/Script/Script.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/GameFileBuilder.h"

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;

namespace
{
// Processor time of the program: on a busy machine the wall clock says more about the neighbours.
double Now()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string CreateEvent(int32_t i, int32_t n)
{
    return "var i, s, t;\n"
           "s = 0;\n"
           "t = \"object " +
           std::to_string(i) +
           "\";\n"
           "for (i = 0; i < 10; i += 1)\n"
           "{\n"
           "    s += i * 2;\n"
           "}\n"
           "if (s > 100) t += \" big\";\n"
           "y = obj_" +
           std::to_string((i * 7 + 3) % n) + ";\nx = scr_" + std::to_string(i) + "(s);\n";
}

std::string ScriptText(int32_t i)
{
    return "var a, b; a = argument0 + " + std::to_string(i) +
           "; b = \"script\";\nif (a > 10) return a * 2;\nreturn a - 1;";
}

std::vector<uint8_t> Game(int32_t n)
{
    GameFileBuilder b;
    b.Header({});
    std::vector<std::optional<vl_test::ObjectDesc>> objects;
    for (int32_t i = 0; i < n; ++i)
    {
        vl_test::ObjectDesc d;
        d.name = "obj_" + std::to_string(i);
        d.events.push_back({0, 0, 0, CreateEvent(i, n)});
        objects.push_back(d);
    }
    b.Objects(objects);
    b.Chunk("SCPT",
            [n](ChunkWriter& w)
            {
                std::vector<std::function<void(ChunkWriter&)>> entries;
                for (int32_t i = 0; i < n; ++i)
                    entries.push_back([i](ChunkWriter& e)
                                      { e.String("scr_" + std::to_string(i)).String(ScriptText(i)); });
                w.Table(entries);
            });
    return b.Build();
}

// Runs work with the console's lines (one per object) sent nowhere.
template <typename Work> bool Quietly(Work work)
{
    std::fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    bool ok = work();
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<int32_t> sizes;
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {1000, 10000, 30000};
    std::printf("%-28s %10s %12s %14s %12s\n", "objects + scripts", "file MB", "load s", "s per 1,000",
                "read s");
    for (int32_t n : sizes)
    {
        std::vector<uint8_t> bytes = Game(n);
        const std::string path = "/tmp/vl_load_bench.win";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
        std::fclose(f);
        double t0 = Now();
        f = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> read(bytes.size());
        if (f == nullptr || std::fread(read.data(), 1, read.size(), f) != read.size()) return 1;
        std::fclose(f);
        double readSeconds = Now() - t0;
        std::remove(path.c_str());

        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        ByteReader r(read.data(), uint32_t(read.size()));
        t0 = Now();
        bool ok = Quietly(
            [&]
            {
                return ReadHeaderChunks(r) && ProcessChunks(r) && Code_Constant_Prepare() &&
                       Script_Prepare() && Object_Prepare();
            });
        double seconds = Now() - t0;
        if (!ok)
        {
            std::fprintf(stderr, "the game of %d objects does not load\n", n);
            return 1;
        }
        std::printf("%-28d %10.1f %12.3f %14.4f %12.4f\n", 2 * n, double(bytes.size()) / 1e6, seconds,
                    seconds / (2.0 * n / 1000.0), readSeconds);
        Game_Reset();
    }
    return 0;
}
