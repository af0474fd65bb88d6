/*
 * Starts a program with a controlled environment, collects its standard output and error through
 * two pipes, and reports how it ended. RunPlayer builds the environment and arguments, spawns the
 * child, then loops over the pipes while watching the clock and the output for reasons to signal
 * it. Once both pipes have closed it reaps the child and fills in the exit code or signal. TempDir
 * supplies a throwaway data directory when the caller names none.
 */
#include "support/Runner.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vl_test
{
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/vl_test_XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    m_Path = buf.data();
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failures there instead of throwing, which a destructor
    // must not do.
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

std::vector<std::pair<std::string, std::string>> HeadlessEnvironment()
{
    return {
        {"SDL_VIDEODRIVER", "offscreen"},
        {"LIBGL_ALWAYS_SOFTWARE", "1"},
        {"GALLIUM_DRIVER", "llvmpipe"},
        {"__EGL_VENDOR_LIBRARY_FILENAMES", "/usr/share/glvnd/egl_vendor.d/50_mesa.json"},
        {"ALSOFT_DRIVERS", "null"},
        // Mesa's and the sound library's own allocations are not ours to report.
        {"ASAN_OPTIONS", "detect_leaks=0"},
    };
}

// Each line keeps its newline, so joining the lines gives the text back: "a\nb" yields "a\n" and
// "b". A final newline adds no empty line, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

RunResult RunPlayer(const RunOptions& o)
{
    RunResult r;
    // Lives until the function returns, so the directory outlasts the child, which is reaped
    // before that.
    std::unique_ptr<TempDir> ownData;
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e)
    {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Layers go from weak to strong: the caller's environment, the headless settings, the data
    // directory, then o.env, which can override any of them.
    for (const auto& kv : HeadlessEnvironment()) env[kv.first] = kv.second;
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
    if (o.dataHome.empty())
    {
        ownData = std::make_unique<TempDir>();
        env["XDG_DATA_HOME"] = ownData->Path();
    }
    else
        env["XDG_DATA_HOME"] = o.dataHome;
    for (const auto& kv : o.env)
    {
        // An empty value removes the variable, so a test can't pass one that is set but empty.
        if (kv.second.empty())
            env.erase(kv.first);
        else
            env[kv.first] = kv.second;
    }
    std::vector<std::string> envStrings;
    for (const auto& kv : env) envStrings.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    // Pointers are taken only once envStrings is complete, because a growing vector moves its
    // strings and would leave them dangling. The arguments below follow the same rule.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings = {o.binary};
    argStrings.insert(argStrings.end(), o.args.begin(), o.args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // File actions run in the child in the order added, so the pipe ends must be duplicated onto 1
    // and 2 before the originals are closed.
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&fa, fd);
    if (!o.workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&fa, o.workingDirectory.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, o.binary.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to drop its write ends, or its reads would never reach end of file and the
    // loop below would not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0)
    {
        close(outPipe[0]);
        close(errPipe[0]);
        // posix_spawn returns the error number itself, so rc is used here and not errno.
        throw std::runtime_error(std::string("cannot start ") + o.binary + ": " + std::strerror(rc));
    }

    auto start = std::chrono::steady_clock::now();
    bool stopSent = false, killed = false;
    int open = 2;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    while (open > 0)
    {
        int elapsed = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
        // The whole output so far is searched, so a text split between two reads is still found.
        // Only standard output counts.
        bool want = (o.terminateAfterMs >= 0 && elapsed >= o.terminateAfterMs) ||
                    (!o.terminateOnOutput.empty() && r.out.find(o.terminateOnOutput) != std::string::npos);
        // Sent once. Reading goes on afterwards, so what the child prints while shutting down is
        // kept too.
        if (want && !stopSent)
        {
            kill(pid, o.stopSignal);
            stopSent = true;
        }
        if (elapsed >= o.timeoutMs && !killed)
        {
            kill(pid, SIGKILL);
            killed = true;
            r.timedOut = true;
        }
        // The 20 ms limit brings the loop back to the time checks even when the child is silent.
        int n = poll(fds, 2, 20);
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i)
        {
            // A hang-up is read like data: bytes may still be waiting in the pipe, and only a read
            // of 0 shows that it is drained.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0)
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(got));
            else
            {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can be read on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // Retried when a signal interrupts the wait, so that status is filled in before it is decoded.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}
} // namespace vl_test
