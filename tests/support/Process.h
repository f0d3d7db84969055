// Running the project's executables and X tools from tests: start, wait with a time limit, and
// collect the exit status and what the program wrote.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace glimmer::test {

struct ProcessResult {
    bool Exited = false;  // false: killed by a signal or by the time limit
    int ExitCode = -1;
    int Signal = 0;
    std::string Stdout;
    std::string Stderr;
};

class Process {
public:
    // Starts program with arguments; output goes to files read back by Wait.
    explicit Process(const std::vector<std::string>& command);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int Id() const { return Pid; }
    // Where the program's standard output goes while it runs.
    const std::string& OutputPath() const { return OutPath; }
    // Where the program's standard error goes while it runs.
    const std::string& ErrorPath() const { return ErrPath; }

    // True while the program runs. (A program that has ended but is not yet waited for still
    // answers kill(pid, 0), so that is no test of it.)
    bool Running();

    // Waits up to limit; a program still running then is killed and reported as not exited.
    ProcessResult Wait(std::chrono::milliseconds limit);

private:
    // Collects the program's status once it has ended; false while it runs.
    bool Reap(bool block);

    int Pid = -1;
    int Status = 0;
    std::string OutPath;
    std::string ErrPath;
    bool Reaped = false;
};

// Runs a command to its end (at most limit).
ProcessResult Run(const std::vector<std::string>& command,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));

// The first line the command prints, or nothing when it fails.
std::optional<std::string> RunForLine(const std::vector<std::string>& command);

}  // namespace glimmer::test
