/*
 * Keeps the beat. The constructor fixes the period, Refreshed moves the beat and gives the
 * interval to show, and Due holds back a present that came too early.
 */
#include "host/window/refresh_pacing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace host {

bool WindowBlends(PresentChoice choice, double refresh_hz, bool presents_at_refresh) {
    return choice == PresentChoice::Blend && presents_at_refresh && BlendsAtRefresh(refresh_hz);
}

// At 60 Hz the period is llround(1e9 / 60) = 16,666,667 ns; a rate below 1 Hz, 0 included, is
// taken as 1 Hz.
RefreshPacing::RefreshPacing(double refresh_hz)
    : period_ns_(pc::Nanoseconds(std::llround(double(pc::kNanosecondsPerSecond) /
                                              std::max(refresh_hz, kSlowestRefresh_Hz)))) {}

MachineInterval RefreshPacing::Refreshed(pc::Nanoseconds moment) {
    const pc::Nanoseconds expected = beat_ + period_ns_;
    const pc::Nanoseconds off = moment - expected;
    pc::Nanoseconds begin = 0;
    // At 60 Hz, an offset above 4,166,666 ns restarts the beat; otherwise an offset of 800,000 ns
    // moves it 100,000 ns.
    if (!started_ || std::llabs(off) > period_ns_ / kResyncFraction) {
        beat_ = moment;
        begin = moment - period_ns_;
        started_ = true;
    } else {
        begin = beat_;
        beat_ = expected + off / kNudgeFraction;
    }
    return {begin - kHandOver_ns, beat_ - kHandOver_ns};
}

pc::Nanoseconds RefreshPacing::Due(pc::Nanoseconds moment) const {
    if (started_ && moment - beat_ < period_ns_ / 2) return beat_ + period_ns_;
    return moment;
}

}  // namespace host
