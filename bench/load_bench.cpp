// Loading generated games of many objects and scripts, in two forms: code as
// source text (every create event a ten-line loop with a string that names
// another object and calls a script) and the same code precompiled into
// bytecode entries with their variable and function chunks. Prints the
// seconds per 1,000 entries (objects plus scripts) at each size, beside the
// time it takes to read the file whole, so that a cost growing faster than
// the game shows. Times are processor seconds.
//
//   load_bench [source|precompiled] [rounds=R] [count ...]   (default both forms, 3 rounds, 1000 10000 30000)
#include "Files/Code/Code_Constant.h"
#include "Files/Object/Object_Main.h"
#include "Files/Script/Script.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/Assembler.h"
#include "support/GameFileBuilder.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The create event and the script above as the bytecode a compiler gives them.
std::string CreateEventCode(int32_t i, int32_t n)
{
    return "push.e 0\npop.v.i local.s\n"
           "push.s \"object " +
           std::to_string(i) +
           "\"\npop.v.s local.t\n"
           "push.e 0\npop.v.i local.i\n"
           "loop:\npush.v local.i\npush.e 10\nslt.i.v\nbf done\n"
           "push.v local.s\npush.v local.i\npush.e 2\nmul.i.v\nadd.v.v\npop.v.v local.s\n"
           "push.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i\nb loop\n"
           "done:\npush.v local.s\npush.e 100\nsgt.i.v\nbf small\n"
           "push.v local.t\npush.s \" big\"\nadd.s.v\npop.v.v local.t\n"
           "small:\npush.i " +
           std::to_string((i * 7 + 3) % n) +
           "\npop.v.i self.y\n"
           "push.v local.s\ncall.i scr_" +
           std::to_string(i) + " 1\npop.v.v self.x\nexit.i\n";
}

std::string ScriptCode(int32_t i)
{
    return "push.v self.argument0\npush.i " + std::to_string(i) +
           "\nadd.i.v\npop.v.v local.a\n"
           "push.s \"script\"\npop.v.s local.b\n"
           "push.v local.a\npush.e 10\nsgt.i.v\nbf low\n"
           "push.v local.a\npush.e 2\nmul.i.v\nret.v\n"
           "low:\npush.v local.a\npush.e 1\nsub.i.v\nret.v\n";
}

// Objects obj_0 .. obj_n-1, each with the create event made for it.
template <typename Create> std::vector<std::optional<vl_test::ObjectDesc>> Objects(int32_t n, Create create)
{
    std::vector<std::optional<vl_test::ObjectDesc>> objects;
    for (int32_t i = 0; i < n; ++i)
    {
        vl_test::ObjectDesc d;
        d.name = "obj_" + std::to_string(i);
        d.events.push_back(create(i));
        objects.push_back(d);
    }
    return objects;
}

// Code entries 0..n-1 are the create events, n..2n-1 the scripts.
bool PrecompiledGame(int32_t n, std::vector<uint8_t>* out)
{
    vl_test::AsmProgram p;
    for (int32_t i = 0; i < n; ++i)
        if (!p.Add("obj_" + std::to_string(i) + "_Create_0", CreateEventCode(i, n))) return false;
    for (int32_t i = 0; i < n; ++i)
    {
        if (!p.Add("script_scr_" + std::to_string(i), ScriptCode(i))) return false;
        p.Script("scr_" + std::to_string(i), n + i);
    }
    GameFileBuilder b;
    b.Header({});
    b.Objects(Objects(n, [](int32_t i) { return vl_test::ObjectEventDesc{0, 0, i, ""}; }));
    p.AddTo(b);
    *out = b.Build();
    return true;
}

std::vector<uint8_t> Game(int32_t n)
{
    GameFileBuilder b;
    b.Header({});
    b.Objects(Objects(n, [n](int32_t i) { return vl_test::ObjectEventDesc{0, 0, 0, CreateEvent(i, n)}; }));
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

// Writes the game, reads it back whole and loads it, each timed `rounds` times keeping the best (the
// neighbours on a shared machine only ever add time); false when it does not load.
bool Measure(const char* form, int32_t n, const std::vector<uint8_t>& bytes, int rounds)
{
    // One file per process, so that benches run side by side do not overwrite each other's.
    const std::string path = "/tmp/vl_load_bench." + std::to_string(getpid()) + ".win";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
    std::fclose(f);
    double readSeconds = 1e30, seconds = 1e30;
    std::vector<uint8_t> read;
    for (int k = 0; k < rounds; ++k)
    {
        // A fresh buffer each round, as a load has: its pages are touched as the file arrives.
        std::vector<uint8_t>().swap(read);
        double t0 = Now();
        read.resize(bytes.size());
        f = std::fopen(path.c_str(), "rb");
        if (f == nullptr || std::fread(read.data(), 1, read.size(), f) != read.size()) return false;
        std::fclose(f);
        readSeconds = std::min(readSeconds, Now() - t0);
    }
    std::remove(path.c_str());

    for (int k = 0; k < rounds; ++k)
    {
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        ByteReader r(read.data(), uint32_t(read.size()));
        double t0 = Now();
        bool ok = Quietly(
            [&]
            {
                return ReadHeaderChunks(r) && ProcessChunks(r) && Code_Constant_Prepare() &&
                       Script_Prepare() && Object_Prepare();
            });
        seconds = std::min(seconds, Now() - t0);
        Game_Reset();
        if (!ok) return false;
    }
    std::printf("%-12s %-18d %10.1f %12.3f %14.4f %12.4f %10.1f\n", form, 2 * n, double(bytes.size()) / 1e6,
                seconds, seconds / (2.0 * n / 1000.0), readSeconds, seconds / readSeconds);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<int32_t> sizes;
    bool source = true, precompiled = true;
    int rounds = 3;
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], "rounds=", 7) == 0)
            rounds = std::max(1, std::atoi(argv[k] + 7));
        else if (std::strcmp(argv[k], "source") == 0)
            precompiled = false;
        else if (std::strcmp(argv[k], "precompiled") == 0)
            source = false;
        else
            sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {1000, 10000, 30000};
    std::printf("%-12s %-18s %10s %12s %14s %12s %10s\n", "form", "objects + scripts", "file MB", "load s",
                "s per 1,000", "read s", "load/read");
    for (int32_t n : sizes)
    {
        if (source && !Measure("source", n, Game(n), rounds))
        {
            std::fprintf(stderr, "the source game of %d objects does not load\n", n);
            return 1;
        }
        std::vector<uint8_t> bytes;
        if (precompiled && (!PrecompiledGame(n, &bytes) || !Measure("precompiled", n, bytes, rounds)))
        {
            std::fprintf(stderr, "the precompiled game of %d objects does not load\n", n);
            return 1;
        }
    }
    return 0;
}
