/*
 * Turns SIGINT, SIGTERM and SIGHUP into a break. BlockStopSignals must run first so that those
 * signals stay pending instead of acting, and then the thread started by the constructor collects
 * them with sigtimedwait, waking every interval. The first request asks the machine for a break
 * and starts the grace period. A second request, or the end of that period, calls give_up. The
 * destructor sets stop_ and joins, which can take up to one wake interval.
 */
#include "host/signals.h"

#include <signal.h>

#include <chrono>
#include <ctime>
#include <optional>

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

SignalWatch::SignalWatch(pc::Machine& machine, std::function<void(int)> give_up)
    : machine_(machine), give_up_(std::move(give_up)) {
    thread_ = std::thread([this] { Watch(); });
}

void SignalWatch::Watch() {
    const sigset_t set = StopSignals();
    const timespec interval{0, kWakeInterval_ns};
    std::optional<int> exit_code;  // set once a break has been asked for
    std::chrono::steady_clock::time_point give_up_at;
    while (!stop_.load()) {
        const int signal = sigtimedwait(&set, nullptr, &interval);
        if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
            if (exit_code) {
                give_up_(*exit_code);  // asked again: the user will not wait
                return;
            }
            // SIGTERM (15) gives 143 and SIGHUP (1) gives 129.
            exit_code = signal == SIGINT ? kBreakExitCode : 128 + signal;
            give_up_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBreakGrace_ms);
            machine_.RequestBreak(*exit_code);
        }
        // Checked after every wake, timeouts included, so a passed deadline is noticed within one
        // interval; the stop_ test keeps give_up from firing while the destructor waits to join.
        if (exit_code && !stop_.load() && std::chrono::steady_clock::now() >= give_up_at) {
            give_up_(*exit_code);
            return;
        }
    }
}

SignalWatch::~SignalWatch() {
    stop_.store(true);
    thread_.join();
}

}  // namespace host
