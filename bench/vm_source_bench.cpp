// The workloads of vm_bench written as source text: compiled by the code
// objects (compiler and bytecode generator), then run on the machine. The
// compile itself is measured too.
#include "Files/Code/Code_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
const char* kFib = "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2)";
const char* kFibCall = "return fib(27)";
const char* kLoop = "var s, i; s = 0; i = 0; while (i < 10000000) { s = s + i * 2; i = i + 1 } return s";
const char* kString = "var s, i; s = ''; i = 0; while (i < 100000) { s = s + 'x'; i = i + 1 } return s";
const char* kArray = "var a, i, s; i = 0; while (i < 1000000) { a[i] = i; i = i + 1 } "
                     "s = 0; i = 0; while (i < 1000000) { s = s + a[i]; i = i + 1 } return s";
const char* kInstance = "var i; x = 0; i = 0; while (i < 1000000) { x = x + 1; i = i + 1 } return x";

// The shared world: variables, one instance, the script fib.
CInstance* World()
{
    static CInstance* self = []
    {
        Variable_Init();
        Variable_Prepare();
        auto* instance = new CInstance(0, 0, 100001, 0, true);
        World_AddActive(instance);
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

void Run(benchmark::State& state, const char* text)
{
    CInstance* self = World();
    std::unique_ptr<CCode> code = Compiled(text);
    for (auto _ : state)
    {
        ScriptValue out{VALUE_REAL, nullptr, 0};
        Code_Execute(self, self, code.get(), &out);
        benchmark::DoNotOptimize(out.real);
        ScriptValue_FreeString(&out);
    }
}

void BM_SourceFib(benchmark::State& state)
{
    Run(state, kFibCall);
}
void BM_SourceLoop(benchmark::State& state)
{
    Run(state, kLoop);
}
void BM_SourceString(benchmark::State& state)
{
    Run(state, kString);
}
void BM_SourceArray(benchmark::State& state)
{
    Run(state, kArray);
}
void BM_SourceInstance(benchmark::State& state)
{
    Run(state, kInstance);
}

// Compiling the five texts, to bytecode.
void BM_CompileWorkloads(benchmark::State& state)
{
    World();
    for (auto _ : state)
        for (const char* text : {kFibCall, kLoop, kString, kArray, kInstance})
            benchmark::DoNotOptimize(Compiled(text));
}
} // namespace

BENCHMARK(BM_SourceFib)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SourceLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SourceString)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SourceArray)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SourceInstance)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompileWorkloads)->Unit(benchmark::kMicrosecond);
