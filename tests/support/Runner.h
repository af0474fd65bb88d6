// Starts the real player binary headless (the environment of a headless run:
// offscreen video, software GL, the null sound back end, a private data
// folder), with a time limit, and captures what it writes.
#pragma once

#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace vl_test
{
// A fresh folder under the system's temporary folder, deleted with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

struct RunOptions
{
    std::string binary = VL_BINARY_PATH;
    std::vector<std::string> args;                        // after the program's own path
    std::string workingDirectory;                         // "" = the test's own
    std::string dataHome;                                 // XDG_DATA_HOME; "" = a folder of the run's own
    std::vector<std::pair<std::string, std::string>> env; // more variables, or overrides ("" value unsets)
    int timeoutMs = 30000;                                // then the player is killed
    int terminateAfterMs = -1;     // send stopSignal this long after the start (-1: never)
    std::string terminateOnOutput; // send stopSignal once standard output holds this text
    int stopSignal = SIGTERM;
};

struct RunResult
{
    int exitCode = -1;     // the exit status, or -1 when it ended by a signal
    int signal = 0;        // the signal that ended it, 0 for none
    bool timedOut = false; // killed at the time limit
    std::string out;       // standard output
    std::string err;       // standard error
};

RunResult RunPlayer(const RunOptions& options);
// The headless environment every run gets.
std::vector<std::pair<std::string, std::string>> HeadlessEnvironment();
// Standard output split into lines, each keeping its "\n".
std::vector<std::string> Lines(const std::string& text);
} // namespace vl_test
