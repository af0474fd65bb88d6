// The bytecode machine on five workloads, each assembled from bytecode and run
// once; one line per workload with its time. bench/lua/ holds the same
// algorithms for lua5.4, to run side by side.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM.h"
#include "Files/VM/VM_Buffer.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/Assembler.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Owns the assembled programs until exit, because the buffers point into their string tables.
// Holding them by pointer keeps each one at a fixed address while the vector grows.
std::vector<std::unique_ptr<vl_test::AsmLinked>> g_Kept;

// Assembles the source and wraps the result in a new buffer, which the caller owns. Text that does
// not assemble ends the program with status 1, so callers never see null.
VMBuffer* Buffer(const std::string& source)
{
    g_Kept.emplace_back(new vl_test::AsmLinked());
    vl_test::AsmLinked& l = *g_Kept.back();
    if (!vl_test::AsmLink(source, &l))
    {
        std::fprintf(stderr, "does not assemble: %s\n", l.error.c_str());
        std::exit(1);
    }
    auto* b = new VMBuffer(l.bytes.data(), int32_t(l.bytes.size()), false);
    // Borrowed, not copied: the table must stay unchanged in g_Kept for as long as the buffer is
    // used.
    b->m_pStrings = l.table.data();
    b->m_StringCount = int32_t(l.table.size());
    return b;
}

void AddScript(const char* name, const std::string& source)
{
    // The source text is empty because the bytecode is attached by hand below instead of being
    // compiled.
    auto* code = new CCode("", false);
    Script_Add(name, code); // first, so that the script can call itself
    code->bytecode = Buffer(source);
    code->name = name;
}

double Seconds(const std::function<void()>& f)
{
    // A steady clock cannot jump when the system time is adjusted, so the difference is never
    // negative.
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs the code with the same instance as both self and other. The result starts as real 0; if it
// comes back as a string, the caller must free it.
ScriptValue RunCode(VMBuffer* code, CInstance* self)
{
    ScriptValue out{VALUE_REAL, nullptr, 0};
    VM_Execute("bench", self, self, code, &out, nullptr, "");
    return out;
}

// Prints a string result by its length, since the string workload yields 100,000 characters; a
// null string counts as 0. Other results print as a whole number.
void Report(const char* name, double seconds, const ScriptValue& v)
{
    if (v.kind == VALUE_STRING)
        std::printf("%-44s %9.1f ms   (length %zu)\n", name, seconds * 1000,
                    v.string ? std::strlen(v.string) : 0);
    else
        std::printf("%-44s %9.1f ms   (result %.0f)\n", name, seconds * 1000, v.real);
}

// The integer is pushed last, so slt.i.v tests argument0 < 2 and sub.i.v takes the integer from
// the argument. Values below 2 return themselves, so fib(27) comes to 196418.
const char* kFib = R"(
    push.v self.argument0
    push.e 2
    slt.i.v
    bf recurse
    push.v self.argument0
    ret.v
recurse:
    push.v self.argument0
    push.e 1
    sub.i.v
    call.i fib 1
    push.v self.argument0
    push.e 2
    sub.i.v
    call.i fib 1
    add.v.v
    ret.v
)";

// s = 0; i = 0; while (i < 10000000) { s = s + i * 2; i = i + 1 }
const char* kLoop = R"(
    push.e 0
    pop.v.i local.s
    push.e 0
    pop.v.i local.i
loop:
    push.v local.i
    push.i 10000000
    slt.i.v
    bf done
    push.v local.s
    push.v local.i
    push.e 2
    mul.i.v
    add.v.v
    pop.v.v local.s
    push.v local.i
    push.e 1
    add.i.v
    pop.v.v local.i
    b loop
done:
    push.v local.s
    ret.v
)";

// s = ""; repeat 100000 times: s = s + "x"
const char* kString = R"(
    push.s ""
    pop.v.s local.s
    push.e 0
    pop.v.i local.i
loop:
    push.v local.i
    push.i 100000
    slt.i.v
    bf done
    push.v local.s
    push.s "x"
    add.s.v
    pop.v.v local.s
    push.v local.i
    push.e 1
    add.i.v
    pop.v.v local.i
    b loop
done:
    push.v local.s
    ret.v
)";

// for (i = 0; i < 1000000; i++) a[i] = i; then s = sum of a[i]
const char* kArray = R"(
    push.e 0
    pop.v.i local.i
fill:
    push.v local.i
    push.i 1000000
    slt.i.v
    bf summed
    push.v local.i
    push.v local.i
    conv.v.i
    pop.v.v local.a[]
    push.v local.i
    push.e 1
    add.i.v
    pop.v.v local.i
    b fill
summed:
    push.e 0
    pop.v.i local.s
    push.e 0
    pop.v.i local.i
sum:
    push.v local.i
    push.i 1000000
    slt.i.v
    bf done
    push.v local.s
    push.v local.i
    conv.v.i
    push.v local.a[]
    add.v.v
    pop.v.v local.s
    push.v local.i
    push.e 1
    add.i.v
    pop.v.v local.i
    b sum
done:
    push.v local.s
    ret.v
)";

// repeat 1000000 times: self.hp = self.hp + 1 (one read and one write each)
const char* kInstance = R"(
    push.e 0
    pop.v.i self.hp
    push.e 0
    pop.v.i local.i
loop:
    push.v local.i
    push.i 1000000
    slt.i.v
    bf done
    push.v self.hp
    push.e 1
    add.i.v
    pop.v.v self.hp
    push.v local.i
    push.e 1
    add.i.v
    pop.v.v local.i
    b loop
done:
    push.v self.hp
    ret.v
)";
} // namespace

// Registers the fib script, assembles all workloads up front, then times each one that the filter
// lets through and prints its best run.
int main(int argc, char** argv)
{
    // An argument picks the workloads whose name contains it.
    const char* only = argc > 1 ? argv[1] : nullptr;
    Variable_Init();
    Variable_Prepare();
    CInstance self(0, 0, 100001, 0, true);
    World_AddActive(&self);
    AddScript("fib", kFib);
    // A small caller that turns 27 into a variable value and passes it as the single argument, so
    // even the outermost fib goes through a script call.
    VMBuffer* fib = Buffer("push.e 27\nconv.i.v\ncall.i fib 1\nret.v");
    struct Workload
    {
        const char* name;
        VMBuffer* code;
    } workloads[] = {
        {"fib(27) through a script call", fib},
        {"10,000,000-iteration arithmetic loop", Buffer(kLoop)},
        {"100,000-piece string", Buffer(kString)},
        {"1,000,000-element array fill and sum", Buffer(kArray)},
        {"1,000,000 instance-variable reads+writes", Buffer(kInstance)},
    };
    for (auto& w : workloads)
    {
        // A plain, case-sensitive substring test: "1,000,000" picks the array and instance
        // workloads but not the "10,000,000" loop. A skipped workload was already assembled, so
        // its buffer is deleted here.
        if (only != nullptr && std::strstr(w.name, only) == nullptr)
        {
            delete w.code;
            continue;
        }
        // The best of five runs: the figure least disturbed by the rest of the machine.
        ScriptValue v{};
        // Larger than any real run time, so the first run always replaces it.
        double best = 1e30;
        for (int run = 0; run < 5; ++run)
        {
            // Releases the previous run's string before v is overwritten, and outside the timed
            // call. Only the fifth result is left for the report.
            ScriptValue_FreeString(&v);
            best = std::min(best, Seconds([&] { v = RunCode(w.code, &self); }));
        }
        Report(w.name, best, v);
        // Must follow the report, which still reads the string.
        ScriptValue_FreeString(&v);
        delete w.code;
    }
    // Comes after the loop because the fib workload calls the registered script in every run.
    Script_Free();
    return 0;
}
