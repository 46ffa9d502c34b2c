#include "host/signals.h"

#include <signal.h>

#include <ctime>

namespace host {

namespace {
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}
constexpr long kWakeInterval_ns = 250'000'000;  // only how soon the watch notices its end
}  // namespace

void SignalWatch::BlockStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

SignalWatch::SignalWatch(pc::Machine& machine) : machine_(machine) {
    thread_ = std::thread([this] {
        const sigset_t set = StopSignals();
        const timespec interval{0, kWakeInterval_ns};
        while (!stop_.load()) {
            const int signal = sigtimedwait(&set, nullptr, &interval);
            if (signal == SIGINT) machine_.RequestBreak(kBreakExitCode);
            if (signal == SIGTERM || signal == SIGHUP) machine_.RequestBreak(128 + signal);
        }
    });
}

SignalWatch::~SignalWatch() {
    stop_.store(true);
    thread_.join();
}

}  // namespace host
