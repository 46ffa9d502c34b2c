#pragma once
// Time in a browser page. The machine and the page share one thread, so every wait hands the
// thread back to the page (Emscripten's asynchronous sleep): its timers, its key handlers
// and its animation frames run while the program waits for the next retrace, a tick or a
// key. The clock follows the page's own monotonic clock (performance.now()) and stands
// still while the page is hidden, so a hidden tab pauses the machine rather than letting it
// fall behind and race to catch up.

#include "pc/clock.h"

namespace host {

class BrowserClock final : public pc::Clock {
public:
    BrowserClock();
    pc::Nanoseconds Now() override;
    // The machine's time at the page's time `page_ms` (performance.now()'s scale): what Now()
    // said or will say then, as long as the page is not hidden in between.
    pc::Nanoseconds At(double page_ms) const;
    bool WaitUntil(pc::Nanoseconds deadline) override;
    void Reach(pc::Nanoseconds) override {}
    void Wake() override { wake_requested_ = true; }
    bool LetHostRun(pc::Nanoseconds up_to) override;
    double SwitchOnTimeOfDay_s() const override { return switch_on_time_of_day_s_; }

    // The page is hidden (true) or shown again (false).
    void SetHidden(bool hidden);
    bool Hidden() const { return hidden_since_ms_ >= 0; }

private:
    double origin_ms_;
    double hidden_since_ms_ = -1;  // the page's time at which it was hidden, or -1
    double hidden_total_ms_ = 0;
    double switch_on_time_of_day_s_;
    bool wake_requested_ = false;
};

}  // namespace host
