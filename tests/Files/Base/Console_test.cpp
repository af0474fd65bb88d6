#include "Files/Base/Base.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Base/Console.h"
#include "Files/Support/Support_File.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Ending
{
    const char* what;
    void (*after)(); // runs once the lines are written; the child then ends without flushing
    bool signalled;  // the child dies of a signal
};

// In a child whose standard output is a block-buffered pipe: writes two lines,
// runs the ending, and ends abruptly; returns what reached the pipe.
std::string ChildOutput(const Ending& e, int* status)
{
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
        Console_Init();
        g_pConsole->Output("first line\n");
        g_pConsole->Output("second %d\n", 2);
        e.after();
        std::_Exit(0);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(fds[0]);
    waitpid(pid, status, 0);
    return out;
}

TEST(Console, BufferedLinesReachTheOutputWhereverTheGameWaitsOrEnds)
{
    const Ending endings[] = {
        {"an explicit flush", [] { Console_Flush(); }, false},
        {"a frame that runs late", [] { Timer_Delay(0); }, false},
        {"a sleep", [] { Timer_Sleep(2500); }, false},
        {"a message box", [] { ShowMessage("hello"); }, false},
        {"the game ending itself", [] { Process_Exit(3); }, false},
        {"an abort", [] { std::abort(); }, true},
    };
    for (const Ending& e : endings)
    {
        int status = 0;
        std::string out = ChildOutput(e, &status);
        EXPECT_EQ(out.rfind("first line\nsecond 2\n", 0), 0u) << e.what << ": " << out;
        EXPECT_EQ(WIFSIGNALED(status), e.signalled) << e.what;
    }
}
} // namespace
