#include "host/terminal/signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>

#include "host/process/forced_exit.h"

namespace host {

namespace {
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

bool IsStopSignal(int signal_number) {
    return std::find(std::begin(kStopSignals), std::end(kStopSignals), signal_number) !=
           std::end(kStopSignals);
}

sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kStopSignals) sigaddset(&set, signal_number);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    return set;
}
// Without an eventfd (none to spare), how often the watch looks whether it should end.
constexpr int kNoWakeFdPoll_ms = 250;
}  // namespace

void SignalWatch::BlockStopSignals() {
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

int SignalWatch::ExitCodeFor(int signal_number) {
    return signal_number == SIGINT ? pc::kBreakExitCode : 128 + signal_number;
}

SignalWatch::SignalWatch(pc::Machine& machine, const Terminal& terminal,
                         std::function<void(int)> give_up)
    : machine_(machine), terminal_(terminal), give_up_(std::move(give_up)) {
    const sigset_t set = WatchedSignals();
    signal_fd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
    try {
        thread_ = std::thread([this] { Watch(); });
    } catch (...) {
        ::close(signal_fd_);
        ::close(wake_fd_);
        throw;
    }
}

void SignalWatch::Suspend() {
    terminal_.RestoreInputMode();
    // Stopped by the signal itself, as the shell expects of a job it suspends: taken in
    // this thread alone, by its default action.
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
    // Going on (SIGCONT comes as well, but not if the stop was ignored).
    terminal_.ResumeInputMode();
}

void SignalWatch::Watch() {
    // Asleep until a signal or the end; awake again when a break is due to be given up.
    std::optional<int> exit_code;  // set once a break has been asked for
    std::chrono::steady_clock::time_point give_up_at;
    while (!stop_.load()) {
        int timeout_ms = wake_fd_ >= 0 ? -1 : kNoWakeFdPoll_ms;
        if (exit_code) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                give_up_at - std::chrono::steady_clock::now());
            timeout_ms = int(std::max<std::int64_t>(left.count(), 0));
        }
        pollfd fds[] = {{signal_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout_ms);
        if (stop_.load()) return;
        signalfd_siginfo info{};
        if (ready > 0 && (fds[0].revents & POLLIN) &&
            ::read(signal_fd_, &info, sizeof info) == ssize_t(sizeof info)) {
            const int signal = int(info.ssi_signo);
            if (signal == SIGTSTP) {
                Suspend();
            } else if (signal == SIGCONT) {
                terminal_.ResumeInputMode();
            } else if (IsStopSignal(signal)) {
                if (exit_code) {
                    give_up_(*exit_code);  // asked again: the user will not wait
                    return;
                }
                exit_code = ExitCodeFor(signal);
                give_up_at =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(kBreakGrace_ms);
                ForcedExit::WindingDown(kBreakGrace_ms);
                machine_.RequestBreak(*exit_code);
            }
        }
        if (exit_code && std::chrono::steady_clock::now() >= give_up_at) {
            give_up_(*exit_code);
            return;
        }
    }
}

SignalWatch::~SignalWatch() {
    stop_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
    thread_.join();
    ::close(signal_fd_);
    ::close(wake_fd_);
}

}  // namespace host
