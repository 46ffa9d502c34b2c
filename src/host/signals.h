#pragma once
// Ctrl-C, and the stop requests of the system, turned into a break the program honours at
// its next contact with the machine. A thread of its own waits for them, so nothing runs in
// a signal handler.
//
// A program blocked outside the machine (writing to a pipe nobody reads, a terminal held
// with Ctrl-S) makes no contact; if it has not ended a while after the break, or when a
// second stop request comes, the watch gives up on it and calls `give_up` with the exit
// code, which must put back what it can without waiting and end the process.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "pc/machine.h"

namespace host {

class SignalWatch {
public:
    // Blocks SIGINT, SIGTERM and SIGHUP in the calling thread and every thread it starts
    // after this; call it before any other thread exists. SIGPIPE is ignored: when the
    // reader of standard output goes away the write fails, and the run time reports it,
    // instead of the signal killing the program before the terminal is put back.
    static void BlockStopSignals();

    SignalWatch(pc::Machine& machine, std::function<void(int exit_code)> give_up);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    static constexpr int kBreakExitCode = 255;  // what DOS gives a Ctrl-C
    // A program that makes contact ends within a frame; this is long enough for a slow,
    // loaded machine, short enough for a user who asked to stop.
    static constexpr std::int64_t kBreakGrace_ms = 2'000;

private:
    void Watch();

    pc::Machine& machine_;
    std::function<void(int)> give_up_;
    std::atomic<bool> stop_{false};
    int signal_fd_ = -1;  // the stop signals, blocked, read as they come
    int wake_fd_ = -1;    // an eventfd: the destructor ends the watch's wait with it
    std::thread thread_;
};

}  // namespace host
