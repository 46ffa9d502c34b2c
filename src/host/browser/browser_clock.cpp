#include "host/browser/browser_clock.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace host {

namespace {
constexpr double kNanosecondsPerMillisecond = 1e6;
// While hidden the page's timers run about once a second anyway: look that often.
constexpr double kHiddenPoll_ms = 250;
}  // namespace

BrowserClock::BrowserClock()
    : origin_ms_(emscripten_get_now()), switch_on_time_of_day_s_(pc::LocalTimeOfDay_s()) {}

pc::Nanoseconds BrowserClock::Now() {
    return At(emscripten_get_now());
}

pc::Nanoseconds BrowserClock::At(double page_ms) const {
    const double shown_ms = Hidden() ? std::min(page_ms, hidden_since_ms_) : page_ms;
    return static_cast<pc::Nanoseconds>(
        std::floor((shown_ms - origin_ms_ - hidden_total_ms_) * kNanosecondsPerMillisecond));
}

void BrowserClock::SetHidden(bool hidden) {
    if (hidden == Hidden()) return;
    if (hidden) {
        hidden_since_ms_ = emscripten_get_now();
    } else {
        hidden_total_ms_ += emscripten_get_now() - hidden_since_ms_;
        hidden_since_ms_ = -1;
    }
}

bool BrowserClock::WaitUntil(pc::Nanoseconds deadline) {
    for (;;) {
        if (wake_requested_) {
            wake_requested_ = false;
            return false;
        }
        const pc::Nanoseconds left_ns = deadline - Now();
        if (left_ns <= 0 && !Hidden()) return true;
        const double left_ms = double(left_ns) / kNanosecondsPerMillisecond;
        // The page's timers wake in whole milliseconds: never sleep past the deadline, and
        // give the page its turn even when the deadline is less than a millisecond away.
        const double sleep_ms = Hidden() ? kHiddenPoll_ms : std::max(0.0, std::floor(left_ms));
        emscripten_sleep(static_cast<unsigned>(sleep_ms));
    }
}

bool BrowserClock::LetHostRun(pc::Nanoseconds up_to) {
    WaitUntil(Now() + up_to);
    return true;
}

}  // namespace host
