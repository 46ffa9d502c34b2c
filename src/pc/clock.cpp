/*
 * RealClock measures from the steady-clock reading taken at construction and sleeps on a condition
 * variable that Wake can end early. VirtualClock jumps its counter to each requested moment and
 * tells the advance listeners the span it crossed.
 */
#include "pc/clock.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace pc {

namespace {
std::int64_t SteadyNow_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

double LocalTimeOfDay_s() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // to_time_t drops the sub-second part, so it is added back: 13:02:05.25 gives 46800 + 120 + 5
    // + 0.25 = 46925.25.
    const double fraction =
        std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds))
            .count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

RealClock::RealClock() : origin_ns_(SteadyNow_ns()), switch_on_time_of_day_s_(LocalTimeOfDay_s()) {}

Nanoseconds RealClock::Now() {
    return SteadyNow_ns() - origin_ns_;
}

bool RealClock::WaitUntil(Nanoseconds deadline) {
    std::unique_lock lock(mutex_);
    const auto until =
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(origin_ns_ + deadline));
    // A Wake made while no wait runs leaves the flag set, so the next wait ends at once and
    // returns false; clearing the flag lets each Wake end only one wait.
    const bool woken = woken_.wait_until(lock, until, [this] { return wake_requested_; });
    wake_requested_ = false;
    return !woken;
}

void RealClock::Wake() {
    {
        std::lock_guard lock(mutex_);
        wake_requested_ = true;
    }
    woken_.notify_all();
}

VirtualClock::VirtualClock(double switch_on_time_of_day_s)
    : switch_on_time_of_day_s_(switch_on_time_of_day_s) {}

bool VirtualClock::WaitUntil(Nanoseconds deadline) {
    Reach(deadline);
    return true;
}

void VirtualClock::Reach(Nanoseconds moment) {
    // Moments at or before now are ignored, so time never goes back and listeners never see an
    // empty span.
    if (moment <= now_) return;
    const Nanoseconds from = now_;
    now_ = moment;
    for (const auto& [id, listener] : listeners_) listener(from, moment);
}

VirtualClock::ListenerId VirtualClock::AddAdvanceListener(AdvanceListener listener) {
    listeners_.emplace_back(next_listener_id_, std::move(listener));
    return next_listener_id_++;
}

void VirtualClock::RemoveAdvanceListener(ListenerId id) {
    // Removes every entry with that id; an unknown id changes nothing.
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace pc
