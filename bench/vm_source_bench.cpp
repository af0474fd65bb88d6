// Game code as source text, compiled by the code objects (compiler and
// bytecode generator) and run on the machine: the shapes real games contain.
// One line per workload, "name ms", the best of five runs; bench/lua/source.lua
// holds the same algorithms and bench/lua/compare.sh prints both side by side
// with their ratio. --list prints each workload's bytecode instead, and
// --allocations the heap blocks taken per run of each workload.
//
//   vm_source_bench [--list | --allocations] [name ...]
#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Init.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM_List.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Every heap block the program takes or resizes (new, malloc, calloc, realloc), for --allocations.
static std::atomic<uint64_t> g_Allocations{0};
extern "C" void* __libc_malloc(size_t);
void* operator new(size_t n)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t n)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace
{
struct Workload
{
    const char* name;
    const char* text;
};

const char* kFib = "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2)";
constexpr int32_t kCrowd = 300; // instances of object 1, for with

const Workload kWorkloads[] = {
    {"fib", "return fib(27)"},
    {"for", "var s, i; s = 0; for (i = 0; i < 10000000; i += 1) { s += i * 2 } return s"},
    {"while", "var s, i; s = 0; i = 0; while (i < 10000000) { s = s + i * 2; i = i + 1 } return s"},
    {"array", "var a, i, s; for (i = 0; i < 1000000; i += 1) a[i] = i; "
              "s = 0; for (i = 0; i < 1000000; i += 1) s += a[i]; return s"},
    {"array2", "var a, i, j, s; for (i = 0; i < 1000; i += 1) for (j = 0; j < 1000; j += 1) a[i, j] = i + j; "
               "s = 0; for (i = 0; i < 1000; i += 1) for (j = 0; j < 1000; j += 1) s += a[i, j]; return s"},
    {"instance", "var i; hp = 0; for (i = 0; i < 1000000; i += 1) hp += 1; return hp"},
    {"with", "var k; for (k = 0; k < 10000; k += 1) with (1) hp += 1; return k"},
    {"string", "var s, i, n; s = \"\"; n = 0; for (i = 0; i < 100000; i += 1) { s += \"x\"; "
               "if (s == \"xxxx\") n += 1 } return string_length(s) + n"},
    {"builtin",
     "var i; x = 0; for (i = 0; i < 1000000; i += 1) { x += 1; y = x * 2; image_index = i } return y"},
    {"abs", "var i, s; s = 0; for (i = 0; i < 1000000; i += 1) s += abs(i - 500000); return s"},
    {"tostring", "var i, n; n = 0; for (i = 0; i < 100000; i += 1) n += string_length(string(i)); return n"},
};

// The shared world: variables, the functions, one instance, a crowd of instances, the script fib.
CInstance* World()
{
    static CInstance* self = []
    {
        Variable_Init();
        Variable_Prepare();
        Function_Math_Init();
        Object_Define(0);
        Object_Define(1);
        auto* instance = new CInstance(0, 0, 100001, 0, true);
        World_AddActive(instance);
        for (int32_t k = 0; k < kCrowd; ++k)
        {
            auto* i = new CInstance(float(k), 0, 100002 + k, 1, true);
            World_AddActive(i);
        }
        auto* fib = new CCode(kFib, false);
        Script_Add("fib", fib); // first, so that its body can call it
        if (!fib->Compile("fib"))
        {
            std::fprintf(stderr, "fib does not compile\n");
            std::exit(1);
        }
        return instance;
    }();
    return self;
}

std::unique_ptr<CCode> Compiled(const char* text)
{
    auto code = std::make_unique<CCode>(text, false);
    if (!code->Compile("bench"))
    {
        std::fprintf(stderr, "does not compile: %s\n", text);
        std::exit(1);
    }
    return code;
}

// Processor time, as Lua's os.clock measures it: the same clock on both sides.
double Now()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double RunOnce(CCode* code, CInstance* self, double* result)
{
    ScriptValue out{VALUE_REAL, nullptr, 0};
    double t0 = Now();
    Code_Execute(self, self, code, &out);
    double s = Now() - t0;
    *result = out.kind == VALUE_STRING ? -1 : out.real;
    ScriptValue_FreeString(&out);
    return s;
}
} // namespace

int main(int argc, char** argv)
{
    bool list = false, allocations = false;
    std::vector<std::string> only;
    for (int k = 1; k < argc; ++k)
        if (std::strcmp(argv[k], "--list") == 0)
            list = true;
        else if (std::strcmp(argv[k], "--allocations") == 0)
            allocations = true;
        else
            only.push_back(argv[k]);
    CInstance* self = World();
    if (list && (only.empty() || std::find(only.begin(), only.end(), "fib") != only.end()))
    {
        std::printf("---- the script fib\n");
        std::fflush(stdout);
        VM_Disassemble(Script_Data(Script_Find("fib"))->code->bytecode, g_pConsole);
    }
    for (const Workload& w : kWorkloads)
    {
        if (!only.empty() && std::find(only.begin(), only.end(), w.name) == only.end()) continue;
        std::unique_ptr<CCode> code = Compiled(w.text);
        double result = 0;
        if (list)
        {
            std::printf("---- %s: %s\n", w.name, w.text);
            std::fflush(stdout);
            VM_Disassemble(code->bytecode, g_pConsole);
            continue;
        }
        if (allocations)
        {
            RunOnce(code.get(), self, &result); // the first run decodes and sizes what it keeps
            uint64_t before = g_Allocations.load();
            RunOnce(code.get(), self, &result);
            std::printf("%-10s %12llu allocations a run\n", w.name,
                        static_cast<unsigned long long>(g_Allocations.load() - before));
            continue;
        }
        double best = 1e30;
        for (int run = 0; run < 5; ++run) best = std::min(best, RunOnce(code.get(), self, &result));
        std::printf("%-10s %9.1f   (result %.0f)\n", w.name, best * 1000, result);
    }
    return 0;
}
