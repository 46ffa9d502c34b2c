// The camera in front of the monitor: which retraces an exposure takes in and for how long,
// the weights as whole parts, and the mean taken in linear light.

#include "host/monitor/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using host::RetraceShare;

// A video frame's exposure at R frames a second, in units of 1 / (125,875 x R) s.
host::ExposureTime VideoFrame(int fps, std::int64_t frame) {
    constexpr std::int64_t kFrameLength = 125'875;
    return {frame * kFrameLength, (frame + 1) * kFrameLength, 1'796 * std::int64_t(fps)};
}

struct SharesCase {
    const char* name;
    host::ExposureTime exposure;
    std::vector<RetraceShare> shares;
};

void PrintTo(const SharesCase& c, std::ostream* os) {
    *os << c.name;
}

class RetraceShares : public ::testing::TestWithParam<SharesCase> {};

TEST_P(RetraceShares, AreTheTimeEachRetraceWasOnDuringTheExposure) {
    const auto shares = host::RetracesDuring(GetParam().exposure);
    EXPECT_EQ(shares, GetParam().shares);
    std::int64_t total = 0;
    for (const auto& share : shares) total += share.weight;
    EXPECT_EQ(total, GetParam().exposure.end - GetParam().exposure.begin);
}

// A retrace lasts 1,796 x R units and a frame 125,875: frame k begins at exactly k / R s.
INSTANTIATE_TEST_SUITE_P(
    Rates, RetraceShares,
    ::testing::Values(
        SharesCase{"Fps60Frame0", VideoFrame(60, 0), {{0, 107'760}, {1, 18'115}}},
        SharesCase{"Fps60Frame1", VideoFrame(60, 1), {{1, 89'645}, {2, 36'230}}},
        // Some frames take in a sliver of a third retrace.
        SharesCase{"Fps60Frame5", VideoFrame(60, 5), {{5, 17'185}, {6, 107'760}, {7, 930}}},
        SharesCase{"Fps50Frame0", VideoFrame(50, 0), {{0, 89'800}, {1, 36'075}}},
        SharesCase{"Fps50Frame1", VideoFrame(50, 1), {{1, 53'725}, {2, 72'150}}},
        SharesCase{"Fps30Frame0", VideoFrame(30, 0), {{0, 53'880}, {1, 53'880}, {2, 18'115}}},
        SharesCase{"Fps144Frame0", VideoFrame(144, 0), {{0, 125'875}}},
        SharesCase{"Fps144Frame2", VideoFrame(144, 2), {{0, 6'874}, {1, 119'001}}},
        // At the retraces' own rate an exposure is one retrace, whole.
        SharesCase{"Native", {5 * 1'796, 6 * 1'796, 1'796}, {{5, 1'796}}},
        SharesCase{"Empty", {100, 100, 1'796}, {}},
        SharesCase{"BeforeSwitchOn", {-10, 10, 100}, {{-1, 10}, {0, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WeightsCase {
    const char* name;
    std::vector<std::int64_t> times;
    std::vector<std::uint32_t> weights;
};

void PrintTo(const WeightsCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraWeights : public ::testing::TestWithParam<WeightsCase> {};

TEST_P(CameraWeights, AreWholePartsThatAddUpExactly) {
    std::vector<host::Shot> shots;
    for (const std::int64_t t : GetParam().times) shots.push_back({nullptr, 0, t});
    EXPECT_EQ(host::CameraWeights(shots), GetParam().weights);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraWeights,
    ::testing::Values(
        WeightsCase{"One", {5}, {65'536}}, WeightsCase{"Halves", {7, 7}, {32'768, 32'768}},
        WeightsCase{"Thirds", {1, 1, 1}, {21'846, 21'845, 21'845}},
        // 60 fps, frame 0: 107,760 / 125,875 of 65,536 is 56,104.6.
        WeightsCase{"Fps60", {107'760, 18'115}, {56'105, 9'431}},
        WeightsCase{"Fps30", {53'880, 53'880, 18'115}, {28'052, 28'052, 9'432}},
        WeightsCase{"NoTimeNoWeight", {0, 3}, {0, 65'536}},
        // Nanoseconds times 125,875: the window's refresh times, large.
        WeightsCase{"Large", {4'000'000'000'000'000LL, 4'000'000'000'000'000LL}, {32'768, 32'768}}),
    [](const auto& info) { return std::string(info.param.name); });

double SrgbToLinear(int c) {
    const double e = c / 255.0;
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}
int LinearToSrgb(double l) {
    return int(
        std::lround(255 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055)));
}

TEST(CameraTables, EveryComponentComesBackUnchangedAndInOrder) {
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(host::EncodedComponent(host::LinearLight(std::uint8_t(c))), c) << c;
        if (c > 0) {
            EXPECT_GT(host::LinearLight(std::uint8_t(c)), host::LinearLight(std::uint8_t(c - 1)));
        }
    }
    EXPECT_EQ(host::LinearLight(0), 0);
    EXPECT_EQ(host::LinearLight(255), host::kLinearMax);
}

struct Blend {
    const char* name;
    std::vector<std::uint32_t> pixels;  // one a shot
    std::vector<std::int64_t> times;
};

void PrintTo(const Blend& b, std::ostream* os) {
    *os << b.name;
}

class CameraMean : public ::testing::TestWithParam<Blend> {};

// Each component the time-weighted mean of the shots' linear light, encoded again: black and
// white half and half is 188 (half the light), not 128 (half the sRGB value).
TEST_P(CameraMean, IsTheLightAddedUpNotTheEncodedValues) {
    const Blend& b = GetParam();
    std::vector<host::Shot> shots;
    for (std::size_t i = 0; i < b.pixels.size(); ++i)
        shots.push_back({&b.pixels[i], 1, b.times[i]});
    std::uint32_t out = 0;
    host::Expose(shots, 1, 1, &out, 1);
    double total = 0;
    for (const auto t : b.times) total += double(t);
    for (int shift : {16, 8, 0}) {
        double light = 0;
        for (std::size_t i = 0; i < b.pixels.size(); ++i) {
            light += SrgbToLinear(int((b.pixels[i] >> shift) & 0xFF)) * double(b.times[i]) / total;
        }
        EXPECT_NEAR(int((out >> shift) & 0xFF), LinearToSrgb(light), 1) << "shift " << shift;
    }
    EXPECT_EQ(out >> 24, 0xFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraMean,
    ::testing::Values(
        Blend{"BlackAndWhite", {0xFF000000u, 0xFFFFFFFFu}, {1, 1}},
        Blend{"Fps60", {0xFF2040A0u, 0xFFFFFF00u}, {107'760, 18'115}},
        Blend{"ThreeColours", {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}, {53'880, 53'880, 18'115}},
        Blend{"DarkSteps", {0xFF010203u, 0xFF000000u}, {3, 1}},
        // More shots than one pass takes: the parts' means, then their mean.
        Blend{"Twenty",
              {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u,
               0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu,
               0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u,
               0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu},
              std::vector<std::int64_t>(20, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraMean, HalfBlackHalfWhiteIsHalfTheLight) {
    const std::uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
    const host::Shot shots[] = {{&black, 1, 1}, {&white, 1, 1}};
    std::uint32_t out = 0;
    host::Expose(shots, 1, 1, &out, 1);
    EXPECT_EQ(out, 0xFFBCBCBCu);
}

// A picture taken with itself, for any times, is itself: every value, and rows apart by
// their pitches.
TEST(CameraMean, OfOnePictureIsThatPicture) {
    constexpr int kWidth = 256, kHeight = 3;
    std::vector<std::uint32_t> a(std::size_t(kWidth + 4) * kHeight),
        b(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = 0xFF000000u | std::uint32_t(x) << 16 |
                                    std::uint32_t(255 - x) << 8 | std::uint32_t((x * 7 + y) & 0xFF);
            a[std::size_t(y) * (kWidth + 4) + std::size_t(x)] = p;
            b[std::size_t(y) * kWidth + std::size_t(x)] = p;
        }
    }
    // One row of `b` differs, one pixel of it: the rest of that row must come out unchanged.
    b[kWidth + 17] = 0xFF000000u;
    const host::Shot shots[] = {{a.data(), kWidth + 4, 5}, {b.data(), kWidth, 3}};
    std::vector<std::uint32_t> out(std::size_t(kWidth) * kHeight, 0);
    host::Expose(shots, kWidth, kHeight, out.data(), kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (y == 1 && x == 17) continue;
            ASSERT_EQ(out[std::size_t(y) * kWidth + std::size_t(x)],
                      a[std::size_t(y) * (kWidth + 4) + std::size_t(x)])
                << x << "," << y;
        }
    }
    EXPECT_NE(out[kWidth + 17], a[kWidth + 4 + 17]);
    EXPECT_NE(out[kWidth + 17], 0xFF000000u);
}

// Pictures enlarged in blocks (runs of equal pixels and rows, as the sharp and text looks
// give), where only some shots repeat a pixel or a row: every pixel is the mean of its own
// shots, as one pixel exposed alone gives it, whatever runs lie around it. The third picture
// breaks the others' runs at places of its own, so a shortcut that looked at too few shots
// would show.
TEST(CameraMean, OfEnlargedPicturesIsEachPixelsOwnMean) {
    constexpr int kWidth = 40, kHeight = 24, kPitch = kWidth + 3;
    const auto block = [](int x, int y, int w, int h, std::uint32_t seed) {
        return 0xFF000000u |
               ((std::uint32_t(x / w) * 97u + std::uint32_t(y / h) * 57u + seed) * 2654435761u >>
                    8 &
                0xFFFFFFu);
    };
    std::vector<std::uint32_t> a(std::size_t(kPitch) * kHeight), b(a.size()), c(a.size());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = std::size_t(y) * kPitch + std::size_t(x);
            a[i] = block(x, y, 5, 6, 1);
            b[i] = block(x, y, 5, 6, 2);
            c[i] = (x % 7 == 3 || y % 5 == 2) ? block(x, y, 1, 1, 3) : a[i];
        }
    }
    const host::Shot shots[] = {
        {a.data(), kPitch, 3}, {b.data(), kPitch, 2}, {c.data(), kPitch, 4}};
    std::vector<std::uint32_t> out(std::size_t(kWidth) * kHeight, 0);
    host::Expose(shots, kWidth, kHeight, out.data(), kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = std::size_t(y) * kPitch + std::size_t(x);
            const host::Shot alone[] = {{&a[i], 1, 3}, {&b[i], 1, 2}, {&c[i], 1, 4}};
            std::uint32_t expected = 0;
            host::Expose(alone, 1, 1, &expected, 1);
            ASSERT_EQ(out[std::size_t(y) * kWidth + std::size_t(x)], expected) << x << "," << y;
        }
    }
}

}  // namespace
