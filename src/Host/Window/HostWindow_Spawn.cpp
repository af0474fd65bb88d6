// Dialogs that SDL lacks are the desktop's own programs, started with an
// argument vector (never through a shell) and read through a pipe.
#include "Host/Window/HostWindow_Local.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool HostWindow_RunCaptured(const char* const argv[], std::string& out)
{
    Console_Flush(); // the game's log is complete while the program (a dialog, a chooser) runs
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0)
    {
        close(fds[0]);
        return false;
    }
    char buf[1024];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

char* HostWindow_OpenFileDialog(const char* title)
{
    if (HostWindow_IsHeadless()) return nullptr;
    // SDL has no file dialog; the desktop's own chooser is used when it is installed.
    std::string t = std::string("--title=") + (title ? title : "");
    const char* argv[] = {"zenity", "--file-selection", t.c_str(), nullptr};
    std::string out;
    if (!HostWindow_RunCaptured(argv, out)) return nullptr;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (out.empty()) return nullptr;
    return VL_STRDUP(out.c_str());
}
