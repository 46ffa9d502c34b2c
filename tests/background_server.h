#pragma once
// Starting a server a test needs in the background (an X server, a window manager): started
// with no terminal and silent, then waited for until it answers.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Runs `program` with `arguments` (looked up on PATH), its standard handles on /dev/null.
inline pid_t StartSilently(const std::string& program, const std::vector<std::string>& arguments) {
    // Made before the fork: the child of a process with threads must not allocate.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// True once the shell command `check` succeeds; false when the server `pid` ended first (then
// reaped, and `pid` set to -1) or `limit` passed.
inline bool WaitUntilAnswering(pid_t& pid, const std::string& check, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::system(check.c_str()) == 0) return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}
