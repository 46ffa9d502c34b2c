#pragma once
// Ctrl-C, and the stop requests of the system, turned into a break the program honours at
// its next contact with the machine. A thread of its own waits for them, so nothing runs in
// a signal handler.

#include <atomic>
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

    explicit SignalWatch(pc::Machine& machine);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    static constexpr int kBreakExitCode = 255;  // what DOS gives a Ctrl-C

private:
    pc::Machine& machine_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace host
