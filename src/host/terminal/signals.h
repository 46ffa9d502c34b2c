#pragma once
// Ctrl-C, Ctrl-\ and the stop requests of the system, turned into a break the program
// honours at its next contact with the machine; Ctrl-Z and `fg`, which give the terminal
// back while the process is stopped and take it over again. A thread of its own waits for
// them, so nothing runs in a signal handler.
//
// A program blocked outside the machine (writing to a pipe nobody reads, a terminal held
// with Ctrl-S) makes no contact; if it has not ended a while after the break, or when a
// second stop request comes, the watch gives up on it and calls `give_up` with the exit
// code, which must put back what it can and end the process (ForcedExit::Now). That end
// still waits for a program on its way to its end and for outputs being finished, but not
// for a write that may never end.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "host/terminal/terminal.h"
#include "pc/machine.h"

namespace host {

class SignalWatch {
public:
    // Blocks the signals the watch takes (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP,
    // SIGCONT) in the calling thread and every thread it starts after this; call it before
    // any other thread exists, so that none is lost to a thread that does not watch for it.
    // Those that come before the watch starts wait for it.
    // SIGPIPE and SIGXFSZ are ignored: when the reader of an output goes away, or a file
    // reaches the file-size limit (ulimit -f), the write fails and is reported like any
    // other failed write, instead of the signal killing the program before the terminal is
    // put back.
    static void BlockStopSignals();

    SignalWatch(pc::Machine& machine, const Terminal& terminal,
                std::function<void(int exit_code)> give_up);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Ctrl-C ends the program as DOS's break does (pc::kBreakExitCode); the other stop
    // requests with 128 + the signal's number, as the shell reports a process the signal ended.
    static int ExitCodeFor(int signal_number);
    // A program that makes contact ends within a frame; this is long enough for a slow,
    // loaded machine, short enough for a user who asked to stop.
    static constexpr std::int64_t kBreakGrace_ms = 2'000;

private:
    void Watch();
    // Ctrl-Z: the terminal as the program found it while the process is stopped.
    void Suspend();

    pc::Machine& machine_;
    const Terminal& terminal_;
    std::function<void(int)> give_up_;
    std::atomic<bool> stop_{false};
    int signal_fd_ = -1;  // the watched signals, blocked, read as they come
    int wake_fd_ = -1;    // an eventfd: the destructor ends the watch's wait with it
    std::thread thread_;
};

}  // namespace host
