#pragma once
// The window's pace with `--present blend`: it presents once at each refresh of the display
// (a present that waits for the vertical blank returns just after it) and each picture it
// draws shows the refresh interval that has just ended, on the machine's clock (monitor/
// refresh_blend.h). The moments a present returns wobble with the system's scheduling, and
// the rate the display server reports is rounded to a whole number: the refreshes are taken
// as a steady beat, nudged towards each moment seen, so that the intervals follow one another
// without gap or overlap and each is a refresh long.

#include "host/monitor/refresh_blend.h"
#include "pc/clock.h"

namespace host {

// Whether the window blends: asked to, at a refresh rate that blends (neither unknown nor the
// retraces' own), with presents that wait for the refresh. Otherwise it shows the latest
// picture as each retrace brings it, and `blend` is `latest`.
bool WindowBlends(PresentChoice choice, double refresh_hz, bool presents_at_refresh);

// An interval of machine time, [begin, end).
struct MachineInterval {
    pc::Nanoseconds begin = 0;
    pc::Nanoseconds end = 0;

    bool operator==(const MachineInterval&) const = default;
};

class RefreshPacing {
public:
    // How long before a refresh the interval it shows ends: the retraces up to then have
    // reached the window (the program's thread takes a retrace a little after it begins).
    static constexpr pc::Nanoseconds kHandOver_ns = 3'000'000;
    // A refresh further than this part of a period from where the beat expects it (a refresh
    // missed, a long stall) starts the beat afresh.
    static constexpr int kResyncFraction = 4;
    // The beat moves this part of the way towards each moment seen.
    static constexpr int kNudgeFraction = 8;

    // A display refreshing at `refresh_hz`, taken as at least kSlowestRefresh_Hz (a rate
    // that blends is far above it).
    static constexpr double kSlowestRefresh_Hz = 1.0;
    explicit RefreshPacing(double refresh_hz);

    pc::Nanoseconds Period() const { return period_ns_; }

    // A present returned at `moment`, at a refresh: the interval the picture drawn next shows.
    MachineInterval Refreshed(pc::Nanoseconds moment);

    // A present that returns before half a period has passed since the last refresh cannot
    // have waited for one (a hidden window, a driver that ignores the swap interval): the
    // moment to wait for before calling it a refresh, one period after the last; `moment`
    // itself when it is late enough.
    pc::Nanoseconds Due(pc::Nanoseconds moment) const;

private:
    pc::Nanoseconds period_ns_;
    bool started_ = false;
    pc::Nanoseconds beat_ = 0;  // the last refresh, as the beat has it
};

}  // namespace host
