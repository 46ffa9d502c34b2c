// A display refreshing at another rate than the retraces: which pictures a refresh interval
// takes in and for how long, in linear light, and when it shows the latest picture alone.

#include "host/monitor/refresh_blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/vga.h"

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// An sRGB grey with every colour byte `code`.
constexpr std::uint32_t Grey(std::uint32_t code) {
    return 0xFF000000u | code << 16 | code << 8 | code;
}

constexpr int kWidth = 3;
constexpr int kHeight = 2;
constexpr std::int64_t kRetracesGiven = 6;  // as many as are kept

// Retraces 0 to 5, the even ones black and the odd ones white. A retrace lasts
// 14,368,000 / 1,007 ns = 14,268,123.14 ns: retrace 1 is on from 14,268,123.14 ns to
// 28,536,246.28 ns, retrace 2 until 42,804,369.41 ns.
class RefreshBlendOfFlatPictures : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::int64_t r = 0; r < kRetracesGiven; ++r) Give(r, r % 2 ? kWhite : kBlack);
    }
    void Give(std::int64_t retrace, std::uint32_t colour, int width = kWidth,
              int height = kHeight) {
        const std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), colour);
        blend_.Retrace(retrace, pixels.data(), width, height);
    }
    // The picture over [begin, end), which must be flat.
    std::uint32_t Over(pc::Nanoseconds begin, pc::Nanoseconds end) {
        std::vector<std::uint32_t> out;
        EXPECT_TRUE(blend_.Over(begin, end, out));
        EXPECT_EQ(out.size(), std::size_t(blend_.Width()) * std::size_t(blend_.Height()));
        for (const std::uint32_t p : out) EXPECT_EQ(p, out.at(0));
        return out.at(0);
    }

    host::RefreshBlend blend_;
};

struct IntervalCase {
    const char* name;
    pc::Nanoseconds begin;
    pc::Nanoseconds end;
    std::uint32_t picture;
};

void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefreshIntervals : public RefreshBlendOfFlatPictures,
                         public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(RefreshIntervals, ShowTheMeanLightOfThePicturesOnShow) {
    EXPECT_EQ(Over(GetParam().begin, GetParam().end), GetParam().picture);
}

// Each blend is white's share of the interval as linear light, sRGB-encoded: a share s gives
// the code 255 x (1.055 s^(1/2.4) - 0.055), far above the 255 x s a mean of the codes gives.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshIntervals,
    ::testing::Values(
        // 60 Hz, 16,666,667 ns: white for 2,398,543.86 ns of it (14.39 %).
        IntervalCase{"Hz60FromSwitchOn", 0, 16'666'667, Grey(106)},
        // White 8,536,246.28 ns (51.22 %), black the rest: near white's half, not 128.
        IntervalCase{"Hz60AcrossTwo", 20'000'000, 36'666'667, Grey(190)},
        // The end of retrace 0, retrace 1 whole (85.61 % white), the start of retrace 2.
        IntervalCase{"Hz60AcrossThree", 14'000'000, 30'666'667, Grey(238)},
        // 60 Hz, white 3,862,297.59 ns (23.17 %).
        IntervalCase{"Hz60Later", 30'000'000, 46'666'667, Grey(132)},
        // 144 Hz, 6,944,444 ns: white for 2,676,320.86 ns of it (38.54 %).
        IntervalCase{"Hz144AcrossTwo", 10'000'000, 16'944'444, Grey(167)},
        // An interval inside one retrace shows that retrace exactly.
        IntervalCase{"Hz144InsideRetrace0", 0, 6'944'444, kBlack},
        IntervalCase{"Hz144InsideRetrace1", 15'000'000, 21'944'444, kWhite},
        // At the retraces' own rate, an interval from one retrace's start to the next's is
        // that retrace, whole: the nanosecond clock's retraces begin where FrameStart says.
        IntervalCase{"NativeRetrace3", pc::Vga::FrameStart(3), pc::Vga::FrameStart(4), kWhite},
        IntervalCase{"NativeRetrace4", pc::Vga::FrameStart(4), pc::Vga::FrameStart(5), kBlack},
        // Half a retrace later, half of each: 188, where a mean of the codes gives 128.
        IntervalCase{"NativeHalfARetraceLate",
                     (pc::Vga::FrameStart(3) + pc::Vga::FrameStart(4)) / 2,
                     (pc::Vga::FrameStart(4) + pc::Vga::FrameStart(5)) / 2, Grey(188)},
        // After the last retrace given, its picture stays on.
        IntervalCase{"AfterTheLastRetrace", pc::Vga::FrameStart(7), pc::Vga::FrameStart(8), kWhite},
        // The latest picture alone: an empty interval, one longer than four retraces.
        IntervalCase{"Empty", 20'000'000, 20'000'000, kWhite},
        IntervalCase{"Backwards", 20'000'000, 10'000'000, kWhite},
        // Four retraces from switch-on are 57,072,492.55 ns: 57,072,493 whole ones are blended.
        IntervalCase{"LongerThanFourRetraces", 0, pc::Vga::FrameStart(4) + 1, kWhite},
        IntervalCase{"BeyondTheClock", 0, INT64_MAX, kWhite},
        IntervalCase{"BeforeTheClock", INT64_MIN, 0, kWhite}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefreshBlendOfFlatPictures, FourRetracesAreStillBlended) {
    // Retraces 0 to 3, or 1 to 4: two white, two black.
    EXPECT_EQ(Over(0, pc::Vga::FrameStart(4)), Grey(188));
    EXPECT_EQ(Over(pc::Vga::FrameStart(1), pc::Vga::FrameStart(5)), Grey(188));
}

TEST_F(RefreshBlendOfFlatPictures, TheLatestPictureAloneBeforeThePicturesKept) {
    Give(6, kBlack);
    Give(7, Grey(50));
    // Retrace 1's picture is no longer kept.
    EXPECT_EQ(Over(pc::Vga::FrameStart(1), pc::Vga::FrameStart(3)), Grey(50));
    EXPECT_EQ(Over(pc::Vga::FrameStart(2), pc::Vga::FrameStart(4)), Grey(188));
}

TEST_F(RefreshBlendOfFlatPictures, ARetraceNotGivenShowsThePictureBefore) {
    Give(8, kBlack);
    Give(11, Grey(50));
    // Retraces 6 and 7 were white (5's picture), 8 to 10 black.
    EXPECT_EQ(Over(pc::Vga::FrameStart(6), pc::Vga::FrameStart(7)), kWhite);
    EXPECT_EQ(Over(pc::Vga::FrameStart(8), pc::Vga::FrameStart(11)), kBlack);
    EXPECT_EQ(Over(pc::Vga::FrameStart(7), pc::Vga::FrameStart(9)), Grey(188));
}

TEST_F(RefreshBlendOfFlatPictures, TellsThePictureOnShowAtARetrace) {
    Give(8, kBlack);
    Give(9, Grey(50), 5, 4);
    struct Case {
        std::int64_t retrace;
        const std::uint32_t* colour;  // nullptr: no picture
    };
    const std::uint32_t grey = Grey(50);
    const Case cases[] = {
        {1, nullptr},  // before the pictures kept (2, 3, 4, 5, 8 and 9)
        {3, nullptr},  // kept, but of the size before the latest's
        {7, nullptr},  // not given: 5's picture, of that size
        {9, &grey},    // the latest
        {12, &grey},   // after it: the latest stays on
    };
    for (const Case& c : cases) {
        const std::uint32_t* picture = blend_.PictureAt(c.retrace);
        if (!c.colour) {
            EXPECT_EQ(picture, nullptr) << "retrace " << c.retrace;
        } else {
            ASSERT_NE(picture, nullptr) << "retrace " << c.retrace;
            EXPECT_EQ(picture[0], *c.colour) << "retrace " << c.retrace;
            EXPECT_EQ(picture[19], *c.colour) << "retrace " << c.retrace;
        }
    }
    // Of one size, a retrace not given shows the one before.
    Give(10, kWhite, 5, 4);
    Give(12, kBlack, 5, 4);
    ASSERT_NE(blend_.PictureAt(11), nullptr);
    EXPECT_EQ(blend_.PictureAt(11)[0], kWhite);
    EXPECT_EQ(blend_.PictureAt(12)[0], kBlack);
    EXPECT_EQ(blend_.PictureAt(9)[0], Grey(50));
}

TEST_F(RefreshBlendOfFlatPictures, ARetraceGivenAgainReplacesThePicturesFromItOn) {
    Give(4, Grey(50));
    EXPECT_EQ(Over(pc::Vga::FrameStart(4), pc::Vga::FrameStart(5)), Grey(50));
    EXPECT_EQ(Over(pc::Vga::FrameStart(5), pc::Vga::FrameStart(6)), Grey(50));
    EXPECT_EQ(Over(pc::Vga::FrameStart(3), pc::Vga::FrameStart(5)), Grey(190));  // white, 50
}

TEST_F(RefreshBlendOfFlatPictures, AChangeOfSizeShowsTheLatestPictureAlone) {
    Give(6, Grey(50), 5, 4);
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(blend_.Over(pc::Vga::FrameStart(5), pc::Vga::FrameStart(7), out));
    EXPECT_EQ(blend_.Width(), 5);
    EXPECT_EQ(blend_.Height(), 4);
    EXPECT_EQ(out, std::vector<std::uint32_t>(20, Grey(50)));
    // Once the new size is on alone, it blends again: 50 and black, half and half.
    Give(7, kBlack, 5, 4);
    EXPECT_EQ(Over(pc::Vga::FrameStart(6), pc::Vga::FrameStart(8)), Grey(34));
}

TEST(RefreshBlend, ShowsNothingBeforeAPicture) {
    host::RefreshBlend blend;
    std::vector<std::uint32_t> out;
    EXPECT_FALSE(blend.Over(0, 16'666'667, out));
    EXPECT_EQ(blend.Width(), 0);
    EXPECT_EQ(blend.Height(), 0);
}

TEST(RefreshBlend, BlendsEachPixelOnItsOwn) {
    // Two pictures that differ in one pixel, and in one colour byte of it.
    std::vector<std::uint32_t> first(kWidth * kHeight, Grey(80));
    std::vector<std::uint32_t> second = first;
    second[4] = 0xFF50FF50u;
    host::RefreshBlend blend;
    blend.Retrace(0, first.data(), kWidth, kHeight);
    blend.Retrace(1, second.data(), kWidth, kHeight);
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(blend.Over(pc::Vga::FrameStart(0), pc::Vga::FrameStart(2), out));
    std::vector<std::uint32_t> expected = first;
    expected[4] = 0xFF50C250u;  // 80 and 255 mixed half and half in linear light: 194
    EXPECT_EQ(out, expected);
}

struct RateCase {
    const char* name;
    double refresh_hz;
    bool blends;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class BlendsAtRefresh : public ::testing::TestWithParam<RateCase> {};

TEST_P(BlendsAtRefresh, OnlyWhenTheRateIsKnownAndNotTheRetraces) {
    EXPECT_EQ(host::BlendsAtRefresh(GetParam().refresh_hz), GetParam().blends);
}

INSTANTIATE_TEST_SUITE_P(Rates, BlendsAtRefresh,
                         ::testing::Values(RateCase{"Unknown", 0, false},
                                           RateCase{"Negative", -60, false},
                                           RateCase{"Hz60", 60, true},
                                           // A display server rounds 70.086 Hz to 70.
                                           RateCase{"Hz70", 70, false},
                                           RateCase{"Native", pc::kRefreshRate_Hz, false},
                                           RateCase{"Hz71", 71, false}, RateCase{"Hz72", 72, true},
                                           RateCase{"Hz144", 144, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
