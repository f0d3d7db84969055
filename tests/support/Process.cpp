/*
 * Starts programs with posix_spawnp, with standard input from /dev/null and standard output and
 * error going to two temporary files. It then polls waitpid until the program ends or a deadline
 * passes. A Process owns its child and its files: destroying it kills and reaps a child not yet
 * reaped and removes both files, so output must be read through Wait before that. Run and
 * RunForLine build a Process, wait on it and return its result.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace glimmer::test {

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// mkstemp creates the file under a unique name and it is closed at once; the child reopens it by
// that name with O_TRUNC.
std::string MakeTempFile() {
    std::string pattern = "/tmp/glimmer-test-output-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error("cannot make a temporary file");
    }
    ::close(fd);
    return pattern;
}

}  // namespace

Process::Process(const std::vector<std::string>& command)
    : OutPath(MakeTempFile()), ErrPath(MakeTempFile()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, OutPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, ErrPath.c_str(), O_WRONLY | O_TRUNC, 0);
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // posix_spawnp searches PATH for argv[0], and the child gets this process's current
    // environment. The argv pointers point into command's strings, which live through the call.
    const int error = posix_spawnp(&Pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + command[0]);
    }
}

Process::~Process() {
    // A child never reaped is killed and waited for, so it leaves no zombie behind.
    if (!Reaped && Pid > 0) {
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
    }
    ::unlink(OutPath.c_str());
    ::unlink(ErrPath.c_str());
}

bool Process::Reap(bool block) {
    if (Reaped) {
        return true;
    }
    // WNOHANG makes waitpid return 0 while the child runs. Once the child is reaped, Status is
    // kept and later calls answer from Reaped alone.
    if (::waitpid(Pid, &Status, block ? 0 : WNOHANG) == Pid) {
        Reaped = true;
    }
    return Reaped;
}

bool Process::Running() {
    return !Reap(false);
}

ProcessResult Process::Wait(std::chrono::milliseconds limit) {
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool killed = false;
    // Polls every 20 ms. At the deadline the child is killed and reaped with a blocking wait; its
    // result keeps Exited false and ExitCode -1 but still carries what it wrote.
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(Pid, SIGKILL);
            Reap(true);
            killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.Stdout = ReadAll(OutPath);
    result.Stderr = ReadAll(ErrPath);
    if (killed) {
        return result;
    }
    result.Exited = WIFEXITED(Status);
    result.ExitCode = result.Exited ? WEXITSTATUS(Status) : -1;
    result.Signal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
    return result;
}

ProcessResult Run(const std::vector<std::string>& command, std::chrono::milliseconds limit) {
    Process process(command);
    return process.Wait(limit);
}

std::optional<std::string> RunForLine(const std::vector<std::string>& command) {
    const ProcessResult result = Run(command);
    if (!result.Exited || result.ExitCode != 0) {
        return std::nullopt;
    }
    // With no newline, find gives npos and the whole output is returned.
    return result.Stdout.substr(0, result.Stdout.find('\n'));
}

}  // namespace glimmer::test
