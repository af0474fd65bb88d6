// Programs, the command line and the environment for game code on Linux.
// Programs start from an argument vector, never through a shell: the argument
// text is split into words as the games' platform splits a command line, so
// no character of it can change what runs.
#include "Files/Base/Console.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Support/Support_File.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace
{
constexpr size_t kWordBytes = 1023;  // bytes kept of one command-line word
constexpr int64_t kWaitStep = 10000; // microseconds between looks at a program waited for

struct ProgramState
{
    std::vector<pid_t> running; // started without waiting, reaped later; empty
};
ProgramState s_Program;

#define PROG_FN(name)                                                                                        \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

// Children started without waiting are collected here once they have ended.
void ReapEnded()
{
    std::vector<pid_t> still;
    for (pid_t pid : s_Program.running)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) still.push_back(pid);
    }
    s_Program.running.swap(still);
}

// The program to start: a name with a folder goes through the sandbox's read
// side (the game's folder), a bare name is looked up on the search path.
bool ProgramPath(const char* name, std::string* out)
{
    if (!name || !*name) return false;
    if (!std::strpbrk(name, "/\\"))
    {
        *out = name;
        return true;
    }
    *out = File_ResolveWrite(name);
    if (out->empty() || access(out->c_str(), X_OK) != 0) *out = File_ResolveRead(name);
    return !out->empty();
}

} // namespace

bool Function_StartProgram(const std::vector<std::string>& words, bool wait)
{
    ReapEnded();
    Console_Flush(); // the program shares the game's standard output: the game's lines come first
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool searchPath = !std::strchr(words[0].c_str(), '/');
    const int rc = searchPath ? posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                              : posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return false;
    if (!wait)
    {
        s_Program.running.push_back(pid);
        return true;
    }
    // The window keeps answering while the game waits.
    for (int status = 0;;)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        Timer_Sleep(kWaitStep);
    }
    return true;
}

namespace
{
PROG_FN(F_ExecuteProgram)
{
    (void)self;
    (void)other;
    const char* program = Function_ArgText(argc, args, 0);
    std::vector<std::string> words(1);
    if (!ProgramPath(program, &words[0]))
    {
        g_pConsole->Output("Cannot execute %s\n", program ? program : "");
        Function_SetReal(result, -1);
        return;
    }
    for (std::string& w : Function_SplitCommandLine(Function_ArgText(argc, args, 1)))
        words.push_back(std::move(w));
    const bool ok = Function_StartProgram(words, Function_ArgReal(argc, args, 2) >= 0.5);
    if (!ok) g_pConsole->Output("Cannot execute %s\n", program ? program : "");
    Function_SetReal(result, ok ? 0 : -1);
}

// Opening a file or an address goes to the desktop's opener; a program of the
// game's own is started with the arguments. An opener takes no arguments, so
// a document with arguments fails.
PROG_FN(F_ExecuteShell)
{
    (void)self;
    (void)other;
    const char* file = Function_ArgText(argc, args, 0);
    const std::vector<std::string> extra = Function_SplitCommandLine(Function_ArgText(argc, args, 1));
    std::vector<std::string> words;
    // Only web addresses go to the opener as they are; other schemes would
    // reach past the sandbox, so they fail like a file that is not there.
    const bool address = file && (!std::strncmp(file, "http://", 7) || !std::strncmp(file, "https://", 8));
    std::string path;
    if (file && !address && !std::strstr(file, "://")) path = File_ResolveExisting(file);
    if (!path.empty() && access(path.c_str(), X_OK) == 0)
    {
        words.push_back(path);
        words.insert(words.end(), extra.begin(), extra.end());
    }
    else if ((address || !path.empty()) && extra.empty())
    {
        if (address) Graphics::LeaveFullscreen(); // the browser must not open behind the game
        words = {"xdg-open", address ? std::string(file) : path};
    }
    const bool ok = !words.empty() && Function_StartProgram(words, false);
    if (!ok) g_pConsole->Output("Cannot execute %s\n", file ? file : "");
    Function_SetReal(result, ok ? 0 : -1);
}

// The words of this program's command line, its own path first.
std::vector<std::string> CommandLineWords()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    for (size_t at = 0; at < all.size();)
    {
        const size_t end = all.find('\0', at);
        words.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (!words.empty() && *GetProgramFileName()) words[0] = GetProgramFileName();
    return words;
}

PROG_FN(F_ParameterCount)
{
    (void)self;
    (void)other;
    (void)argc;
    (void)args;
    Function_SetReal(result, static_cast<double>(CommandLineWords().size()));
}

PROG_FN(F_ParameterString)
{
    (void)self;
    (void)other;
    ScriptValue_SetString(result, nullptr);
    const int32_t n = Function_ArgInt(argc, args, 0);
    const std::vector<std::string> words = CommandLineWords();
    if (n < 1 || n > static_cast<int32_t>(words.size())) return;
    ScriptValue_SetString(result, words[static_cast<size_t>(n - 1)].substr(0, kWordBytes).c_str());
}

PROG_FN(F_EnvironmentGetVariable)
{
    (void)self;
    (void)other;
    ScriptValue_SetString(result, nullptr);
    const char* name = Function_ArgText(argc, args, 0);
    if (const char* value = name ? std::getenv(name) : nullptr) ScriptValue_SetString(result, value);
}
} // namespace

void Function_FileM_Register()
{
    static const FunctionEntry kPrograms[] = {
        {"execute_program", F_ExecuteProgram, 3},
        {"execute_shell", F_ExecuteShell, 2},
        {"parameter_count", F_ParameterCount, 0},
        {"parameter_string", F_ParameterString, 1},
        {"environment_get_variable", F_EnvironmentGetVariable, 1},
    };
    Function_AddAll(kPrograms);
}
