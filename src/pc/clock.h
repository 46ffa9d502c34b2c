#pragma once
// Time as the emulated PC sees it. The real clock follows the host's monotonic clock and
// sleeps for real; the virtual clock (headless runs, tests) jumps to whatever moment the
// machine waits for, so a wait costs no wall time and every run is repeatable.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace pc {

using Nanoseconds = std::int64_t;
constexpr Nanoseconds kNanosecondsPerSecond = 1'000'000'000;

// Seconds since local midnight now, as a PC's real-time clock gives the BIOS at switch-on.
double LocalTimeOfDay_s();

class Clock {
public:
    virtual ~Clock() = default;
    // Time since the machine was switched on.
    virtual Nanoseconds Now() = 0;
    // Lets time pass until `deadline`. Returns false when Wake() cut the wait short.
    virtual bool WaitUntil(Nanoseconds deadline) = 0;
    // Moves emulated time forward to at least `moment` without waiting (a virtual clock
    // jumps; real time moves on by itself, so the real clock ignores it).
    virtual void Reach(Nanoseconds moment) = 0;
    // Ends a WaitUntil in progress on another thread (a key arrived, a break was asked for).
    virtual void Wake() = 0;
    // The machine waits for input with nothing else to do. A clock whose host delivers
    // input on the machine's own thread (a browser page) lets the host run here, for at most
    // `up_to` or until Wake(), and returns true. The others return false at once: their host
    // runs on a thread of its own and the machine waits for it as it likes.
    virtual bool LetHostRun(Nanoseconds /*up_to*/) { return false; }
    // Seconds after local midnight at which the machine was switched on: the BIOS tick
    // count counts from midnight.
    virtual double SwitchOnTimeOfDay_s() const = 0;
};

class RealClock final : public Clock {
public:
    RealClock();
    Nanoseconds Now() override;
    bool WaitUntil(Nanoseconds deadline) override;
    void Reach(Nanoseconds) override {}
    void Wake() override;
    double SwitchOnTimeOfDay_s() const override { return switch_on_time_of_day_s_; }

private:
    std::int64_t origin_ns_;
    double switch_on_time_of_day_s_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wake_requested_ = false;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double switch_on_time_of_day_s = kNoon_s);
    Nanoseconds Now() override { return now_; }
    bool WaitUntil(Nanoseconds deadline) override;
    void Reach(Nanoseconds moment) override;
    void Wake() override {}
    double SwitchOnTimeOfDay_s() const override { return switch_on_time_of_day_s_; }

    // Called with (from, to) whenever virtual time moves on, so that devices that run by
    // the clock (the sound mixer writing a file, the video recorder) keep pace with it. They
    // are called in the order they were added.
    using AdvanceListener = std::function<void(Nanoseconds, Nanoseconds)>;
    using ListenerId = int;
    ListenerId AddAdvanceListener(AdvanceListener listener);
    void RemoveAdvanceListener(ListenerId id);

    static constexpr double kNoon_s = 12 * 3600.0;

private:
    Nanoseconds now_ = 0;
    double switch_on_time_of_day_s_;
    std::vector<std::pair<ListenerId, AdvanceListener>> listeners_;
    ListenerId next_listener_id_ = 0;
};

}  // namespace pc
