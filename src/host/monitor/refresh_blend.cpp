#include "host/monitor/refresh_blend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "host/monitor/camera.h"
#include "pc/vga.h"

namespace host {

namespace {

// Machine time in units of 1 / kUnitsPerNanosecond ns, in which a retrace (800 x 449 dots at
// 25.175 MHz, 14,368,000,000 / 1,007 ns) is a whole kRetraceUnits: retrace n is on from
// n x kRetraceUnits, and a nanosecond t is at or after pc::Vga::FrameStart(n), which rounds
// that moment up, exactly when t x kUnitsPerNanosecond is.
constexpr std::int64_t kFrameDots = pc::kDotsPerLine * pc::kLinesPerFrame;
constexpr std::int64_t kTimeDivisor =
    std::gcd(kFrameDots * pc::kNanosecondsPerSecond, pc::kDotClock_Hz);
constexpr std::int64_t kUnitsPerNanosecond = pc::kDotClock_Hz / kTimeDivisor;
constexpr std::int64_t kRetraceUnits = kFrameDots * pc::kNanosecondsPerSecond / kTimeDivisor;
// Moments beyond this many nanoseconds (about 100 days) have no units.
constexpr pc::Nanoseconds kLatestMoment_ns =
    std::numeric_limits<std::int64_t>::max() / kUnitsPerNanosecond;
// The longest interval blended: RefreshBlend::kMostRetraces retraces, rounded up to the
// nanosecond as the clock's retraces are.
constexpr pc::Nanoseconds kLongestInterval_ns =
    (RefreshBlend::kMostRetraces * kRetraceUnits + kUnitsPerNanosecond - 1) / kUnitsPerNanosecond;

}  // namespace

bool BlendsAtRefresh(double refresh_hz) {
    return std::isfinite(refresh_hz) && refresh_hz > 0 &&
           std::abs(refresh_hz - pc::kRefreshRate_Hz) > kSameRateTolerance_Hz;
}

void RefreshBlend::Retrace(std::int64_t retrace, const std::uint32_t* pixels, int width,
                           int height) {
    while (count_ > 0 && Latest().retrace >= retrace) --count_;
    if (count_ == kKeptPictures) {
        first_ = (first_ + 1) % kKeptPictures;
        --count_;
    }
    Kept& kept = kept_[(first_ + count_) % kKeptPictures];
    ++count_;
    kept.retrace = retrace;
    kept.width = width;
    kept.height = height;
    kept.pixels.assign(pixels, pixels + std::size_t(width) * std::size_t(height));
}

int RefreshBlend::Width() const {
    return count_ > 0 ? Latest().width : 0;
}

int RefreshBlend::Height() const {
    return count_ > 0 ? Latest().height : 0;
}

std::size_t RefreshBlend::KeptAt(std::int64_t retrace) const {
    for (std::size_t i = count_; i-- > 0;) {
        if (At(i).retrace <= retrace) return i;
    }
    return count_;
}

const std::uint32_t* RefreshBlend::PictureAt(std::int64_t retrace) const {
    const std::size_t on = KeptAt(retrace);
    if (on == count_ || At(on).width != Latest().width || At(on).height != Latest().height) {
        return nullptr;
    }
    return At(on).pixels.data();
}

void RefreshBlend::CopyLatest(std::vector<std::uint32_t>& out) const {
    out = Latest().pixels;
}

bool RefreshBlend::Over(pc::Nanoseconds begin, pc::Nanoseconds end,
                        std::vector<std::uint32_t>& out) {
    if (count_ == 0) return false;
    const auto measurable_moment = [](pc::Nanoseconds t) {
        return t >= -kLatestMoment_ns && t <= kLatestMoment_ns;
    };
    const bool measurable = measurable_moment(begin) && measurable_moment(end);
    if (!measurable || end <= begin || end - begin > kLongestInterval_ns) {
        CopyLatest(out);
        return true;
    }
    const Kept& latest = Latest();
    // The pictures on show, each with its time, those of neighbouring retraces that showed
    // the same picture together.
    std::vector<std::pair<std::size_t, std::int64_t>> shown;  // kept picture, units
    for (const RetraceShare& share :
         RetracesDuring({begin * kUnitsPerNanosecond, end * kUnitsPerNanosecond, kRetraceUnits})) {
        const std::size_t on = KeptAt(share.retrace);
        if (on == count_ || At(on).width != latest.width || At(on).height != latest.height) {
            CopyLatest(out);  // before the pictures kept, or across a change of mode
            return true;
        }
        if (!shown.empty() && shown.back().first == on) {
            shown.back().second += share.weight;
        } else {
            shown.emplace_back(on, share.weight);
        }
    }
    if (shown.size() == 1) {
        out = At(shown[0].first).pixels;
        return true;
    }
    std::vector<Shot> shots;
    for (const auto& [picture, units] : shown) {
        shots.push_back({At(picture).pixels.data(), latest.width, units});
    }
    out.resize(std::size_t(latest.width) * std::size_t(latest.height));
    Expose(shots, latest.width, latest.height, out.data(), latest.width);
    return true;
}

}  // namespace host
