// The window's pace with --present blend: which interval of machine time each refresh shows,
// from the moments its presents return, and when the window blends at all.

#include "host/window/refresh_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/monitor/refresh_blend.h"
#include "pc/vga.h"

namespace {

using host::MachineInterval;
using host::RefreshPacing;

constexpr pc::Nanoseconds kHandOver = RefreshPacing::kHandOver_ns;
constexpr pc::Nanoseconds kStart = 1'000'000'000;  // a second into the run
constexpr pc::Nanoseconds kPeriod60 = 16'666'667;
constexpr pc::Nanoseconds kPeriod144 = 6'944'444;

struct PaceCase {
    const char* name;
    double refresh_hz;
    std::vector<pc::Nanoseconds> moments;   // the presents' returns
    std::vector<MachineInterval> expected;  // the interval after each
};

void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << c.name;
}

class RefreshPaces : public ::testing::TestWithParam<PaceCase> {};

TEST_P(RefreshPaces, ShowTheRefreshIntervalJustEnded) {
    RefreshPacing pacing(GetParam().refresh_hz);
    std::vector<MachineInterval> intervals;
    for (const pc::Nanoseconds moment : GetParam().moments) {
        intervals.push_back(pacing.Refreshed(moment));
    }
    EXPECT_EQ(intervals, GetParam().expected);
}

// Each interval ends kHandOver before its refresh.
constexpr MachineInterval Shown(pc::Nanoseconds begin, pc::Nanoseconds end) {
    return {begin - kHandOver, end - kHandOver};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshPaces,
    ::testing::Values(
        PaceCase{"FirstRefreshAt60Hz", 60, {kStart}, {Shown(kStart - kPeriod60, kStart)}},
        PaceCase{"FirstRefreshAt144Hz", 144, {kStart}, {Shown(kStart - kPeriod144, kStart)}},
        PaceCase{"SteadyAt60Hz",
                 60,
                 {kStart, kStart + kPeriod60, kStart + 2 * kPeriod60},
                 {Shown(kStart - kPeriod60, kStart), Shown(kStart, kStart + kPeriod60),
                  Shown(kStart + kPeriod60, kStart + 2 * kPeriod60)}},
        // A present that returns 800 ns late moves the beat an eighth of that: 100 ns.
        PaceCase{"LateByALittle",
                 60,
                 {kStart, kStart + kPeriod60 + 800},
                 {Shown(kStart - kPeriod60, kStart), Shown(kStart, kStart + kPeriod60 + 100)}},
        PaceCase{"EarlyByALittle",
                 144,
                 {kStart, kStart + kPeriod144 - 1'600},
                 {Shown(kStart - kPeriod144, kStart), Shown(kStart, kStart + kPeriod144 - 200)}},
        // A refresh missed: the display showed the last picture twice; the next shows the
        // refresh interval that ended last, not the two.
        PaceCase{
            "ARefreshMissed",
            60,
            {kStart, kStart + 2 * kPeriod60},
            {Shown(kStart - kPeriod60, kStart), Shown(kStart + kPeriod60, kStart + 2 * kPeriod60)}},
        // A stall of a second starts the beat afresh.
        PaceCase{"AfterAStall",
                 144,
                 {kStart, kStart + kPeriod144, 3 * kStart},
                 {Shown(kStart - kPeriod144, kStart), Shown(kStart, kStart + kPeriod144),
                  Shown(3 * kStart - kPeriod144, 3 * kStart)}}),
    [](const auto& info) { return std::string(info.param.name); });

// The intervals of a run of refreshes: one after another, with no gap or overlap, and each
// within `tolerance` of a refresh period.
void ExpectSteady(const std::vector<MachineInterval>& intervals, pc::Nanoseconds period,
                  pc::Nanoseconds tolerance) {
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        EXPECT_EQ(intervals[i].begin, intervals[i - 1].end) << "refresh " << i;
        EXPECT_NEAR(double(intervals[i].end - intervals[i].begin), double(period),
                    double(tolerance))
            << "refresh " << i;
    }
}

TEST(RefreshPacing, TakesPresentsThatWobbleAsASteadyBeat) {
    // Presents that return up to a millisecond late, in no order: the intervals follow one
    // another, each within 2 x 1 ms / 8 of the period, and end near their refreshes.
    constexpr pc::Nanoseconds kWobbles[] = {0, 900'000, 100'000, 1'000'000, 0, 450'000, 20'000};
    RefreshPacing pacing(60);
    std::vector<MachineInterval> intervals;
    for (int k = 0; k < 300; ++k) {
        const pc::Nanoseconds refresh = kStart + k * kPeriod60;
        intervals.push_back(pacing.Refreshed(refresh + kWobbles[k % std::size(kWobbles)]));
        EXPECT_NEAR(double(intervals.back().end + kHandOver), double(refresh), 1'000'000.0);
    }
    ExpectSteady(intervals, kPeriod60, 250'000);
}

TEST(RefreshPacing, FollowsADisplayThatIsNotQuiteItsReportedRate) {
    // Reported as 60 Hz, refreshing at 59.94: the beat keeps up, 8 x 16.7 us behind at most.
    const pc::Nanoseconds period = 16'683'350;
    RefreshPacing pacing(60);
    std::vector<MachineInterval> intervals;
    for (int k = 0; k < 3'000; ++k) {
        const pc::Nanoseconds refresh = kStart + k * period;
        intervals.push_back(pacing.Refreshed(refresh));
        EXPECT_NEAR(double(intervals.back().end + kHandOver), double(refresh), 140'000.0);
    }
    ExpectSteady(intervals, period, 17'000);
}

TEST(RefreshPacing, TakesARateOfNothingOrLessAsTheSlowest) {
    for (const double refresh_hz : {0.0, -60.0, 0.25}) {
        EXPECT_EQ(RefreshPacing(refresh_hz).Period(), pc::kNanosecondsPerSecond) << refresh_hz;
    }
    EXPECT_EQ(RefreshPacing(60).Period(), kPeriod60);
}

TEST(RefreshPacing, WaitsWhereAPresentDidNotWaitForTheRefresh) {
    RefreshPacing pacing(60);
    EXPECT_EQ(pacing.Due(kStart), kStart);  // no refresh yet to count from
    pacing.Refreshed(kStart);
    EXPECT_EQ(pacing.Due(kStart + 1'000), kStart + kPeriod60);
    EXPECT_EQ(pacing.Due(kStart + kPeriod60 / 2 - 1), kStart + kPeriod60);
    EXPECT_EQ(pacing.Due(kStart + kPeriod60 / 2), kStart + kPeriod60 / 2);
    EXPECT_EQ(pacing.Due(kStart + kPeriod60 - 10), kStart + kPeriod60 - 10);
    // Refreshes taken at the moments it gives are a steady beat.
    std::vector<MachineInterval> intervals;
    pc::Nanoseconds now = kStart;
    for (int k = 0; k < 20; ++k) {
        now = pacing.Due(now + 50'000);  // the present returned at once
        intervals.push_back(pacing.Refreshed(now));
    }
    ExpectSteady(intervals, kPeriod60, 0);
}

struct ChoiceCase {
    const char* name;
    host::PresentChoice choice;
    double refresh_hz;
    bool presents_at_refresh;
    bool blends;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowBlends : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(WindowBlends, OnlyWhenAskedAtAnotherRateWithPresentsAtTheRefresh) {
    EXPECT_EQ(host::WindowBlends(GetParam().choice, GetParam().refresh_hz,
                                 GetParam().presents_at_refresh),
              GetParam().blends);
}

using host::PresentChoice;
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowBlends,
    ::testing::Values(
        ChoiceCase{"LatestAt60Hz", PresentChoice::Latest, 60, true, false},
        ChoiceCase{"BlendAt60Hz", PresentChoice::Blend, 60, true, true},
        ChoiceCase{"BlendAt144Hz", PresentChoice::Blend, 144, true, true},
        ChoiceCase{"BlendAtTheRetraceRate", PresentChoice::Blend, pc::kRefreshRate_Hz, true, false},
        ChoiceCase{"BlendAt70HzAsReported", PresentChoice::Blend, 70, true, false},
        ChoiceCase{"BlendAtAnUnknownRate", PresentChoice::Blend, 0, true, false},
        ChoiceCase{"BlendWithoutPresentsAtTheRefresh", PresentChoice::Blend, 60, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A small picture of retrace `r`: a bright column that moves one pixel a retrace, as the
// scroller does, over a dark ground.
std::vector<std::uint32_t> MovingColumn(std::int64_t r) {
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0xFF101820u);
    for (int y = 0; y < kHeight; ++y) pixels[std::size_t(y * kWidth + r % kWidth)] = 0xFFF0E0D0u;
    return pixels;
}

TEST(PresentBlend, AgreesWithLatestAtTheRetraceRate) {
    // At the retraces' rate (as reported, or exactly) the window does not blend at all: it
    // shows the latest picture as each retrace brings it.
    for (const double refresh_hz : {pc::kRefreshRate_Hz, 70.0}) {
        EXPECT_FALSE(host::WindowBlends(host::PresentChoice::Blend, refresh_hz, true));
    }
    // And the blend at refreshes at the retraces' rate, in step with them, is the latest
    // picture at each: a sequence of retraces comes out as it went in.
    host::RefreshBlend blend;
    RefreshPacing pacing(pc::kRefreshRate_Hz);
    std::vector<std::uint32_t> out;
    for (std::int64_t r = 0; r < 40; ++r) {
        const std::vector<std::uint32_t> picture = MovingColumn(r);
        blend.Retrace(r, picture.data(), 8, 4);
        const MachineInterval shown = pacing.Refreshed(pc::Vga::FrameStart(r + 1) + kHandOver);
        ASSERT_TRUE(blend.Over(shown.begin, shown.end, out));
        EXPECT_EQ(out, picture) << "retrace " << r;
        EXPECT_EQ(pc::Vga::FrameAt(shown.end - 1), r);
    }
}

}  // namespace
