// A video at a rate of its own: the frames the retraces make, against an encoder that keeps
// every frame's pixels.

#include "host/video/frame_exposure.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "host/monitor/camera.h"
#include "host/monitor/sharp_scaler.h"

namespace {

constexpr int kWidth = 4;
constexpr int kHeight = 2;

class KeepingEncoder final : public host::VideoEncoder {
public:
    explicit KeepingEncoder(int width = kWidth, int height = kHeight)
        : width_(width), height_(height) {}

    bool AddPicture(const std::uint32_t* pixels, int pitch,
                    std::span<const host::RowRun>) override {
        std::vector<std::uint32_t> frame;
        for (int y = 0; y < height_; ++y) {
            frame.insert(frame.end(), pixels + y * pitch, pixels + y * pitch + width_);
        }
        frames.push_back(frame);
        repeated.push_back(false);
        return true;
    }
    bool RepeatPicture() override {
        frames.push_back(frames.back());
        repeated.push_back(true);
        return true;
    }
    bool AddSound(std::span<const float>) override { return true; }
    bool Finish() override { return true; }
    const std::string& Error() const override { return error; }
    std::int64_t Pictures() const override { return std::int64_t(frames.size()); }
    std::uint64_t BytesWritten() const override { return 0; }

    std::vector<std::vector<std::uint32_t>> frames;
    std::vector<bool> repeated;
    std::string error;

private:
    int width_;
    int height_;
};

// Retrace n's picture: every pixel one grey, different for each retrace.
std::uint32_t Grey(std::int64_t n) {
    const std::uint32_t g = std::uint32_t((n * 37) & 0xFF);
    return 0xFF000000u | g << 16 | g << 8 | g;
}

// What the camera makes of the retraces' greys over frame k at `fps`.
std::uint32_t Expected(int fps, std::int64_t frame) {
    const auto shares =
        host::RetracesDuring({frame * 125'875, (frame + 1) * 125'875, 1'796 * std::int64_t(fps)});
    std::vector<std::uint32_t> greys;
    std::vector<host::Shot> shots;
    greys.reserve(shares.size());
    for (const auto& share : shares) {
        greys.push_back(Grey(share.retrace));
        shots.push_back({&greys.back(), 1, share.weight});
    }
    std::uint32_t out = 0;
    host::Expose(shots, 1, 1, &out, 1);
    return out;
}

class FrameExposureAt : public ::testing::TestWithParam<int> {};

// Each frame is the camera's picture of the retraces during it, at every rate, the slow ones
// (which fold their pictures as they go) within a step of rounding.
TEST_P(FrameExposureAt, EachFrameIsTheCamerasPictureOfItsTime) {
    const int fps = GetParam();
    KeepingEncoder encoder;
    host::FrameExposure exposure(encoder, kWidth, kHeight, fps);
    constexpr std::int64_t kRetraces = 300;
    std::array<std::uint32_t, kWidth * kHeight> picture;
    for (std::int64_t n = 0; n < kRetraces; ++n) {
        picture.fill(Grey(n));
        ASSERT_TRUE(exposure.Retrace(picture.data(), kWidth, true));
    }
    ASSERT_TRUE(exposure.Finish());
    // Every frame begun is made: ceil(300 retraces / (125,875 / (1,796 x fps))).
    const std::int64_t units = kRetraces * 1'796 * fps;
    ASSERT_EQ(std::int64_t(encoder.frames.size()), (units + 125'874) / 125'875);
    const std::int64_t whole_frames = units / 125'875;
    const int tolerance = 1'796 * fps * 4 < 125'875 ? 2 : 0;  // folds round
    for (std::int64_t k = 0; k < whole_frames; ++k) {
        const std::uint32_t expected = Expected(fps, k);
        for (const std::uint32_t p : encoder.frames[std::size_t(k)]) {
            ASSERT_NEAR(int(p & 0xFF), int(expected & 0xFF), tolerance) << "frame " << k;
            ASSERT_EQ(p >> 8 & 0xFF, p & 0xFF);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameExposureAt,
                         ::testing::Values(1, 7, 24, 30, 50, 60, 70, 144, 240),
                         [](const auto& info) { return "Fps" + std::to_string(info.param); });

// A still screen costs nothing: frames that show the same picture as the one before are
// repeats, and a change is a new picture at the frame that first takes it in.
TEST(FrameExposure, AStillScreenIsRepeated) {
    KeepingEncoder encoder;
    host::FrameExposure exposure(encoder, kWidth, kHeight, 60);
    std::array<std::uint32_t, kWidth * kHeight> picture;
    picture.fill(Grey(1));
    ASSERT_TRUE(exposure.Retrace(picture.data(), kWidth, true));
    for (int n = 1; n < 10; ++n) ASSERT_TRUE(exposure.Retrace(picture.data(), kWidth, false));
    picture.fill(Grey(2));
    ASSERT_TRUE(exposure.Retrace(picture.data(), kWidth, true));  // retrace 10, in frame 8
    for (int n = 11; n < 20; ++n) ASSERT_TRUE(exposure.Retrace(picture.data(), kWidth, false));
    ASSERT_TRUE(exposure.Finish());
    ASSERT_GE(encoder.frames.size(), 12u);
    EXPECT_FALSE(encoder.repeated[0]);
    for (std::size_t k = 1; k < 8; ++k) EXPECT_TRUE(encoder.repeated[k]) << k;
    EXPECT_FALSE(encoder.repeated[8]);  // retraces 9 and 10: a blend
    EXPECT_NE(encoder.frames[8][0], Grey(1));
    EXPECT_NE(encoder.frames[8][0], Grey(2));
    EXPECT_FALSE(encoder.repeated[9]);  // retrace 10 and 11 alone: the new picture
    EXPECT_EQ(encoder.frames[9][0], Grey(2));
    for (std::size_t k = 10; k < encoder.frames.size(); ++k) EXPECT_TRUE(encoder.repeated[k]) << k;
}

// Sharp pixels are exposed at the screen's own size and enlarged after: the frames are those
// of the enlarged pictures exposed at the video's size, a new picture in changed rows only,
// and a frame during which the mode changes shows the new mode's picture whole.
TEST(FrameExposure, AtTheScreensOwnSizeIsTheEnlargedPicturesExposure) {
    constexpr int kVideoWidth = 24, kVideoHeight = 12;
    struct Screen {
        int width;
        int height;
    };
    // Retraces 0..29 in a 4 x 2 mode, then 8 x 4 from retrace 30 (inside frame 25 at 60 fps).
    const auto screen_at = [](int n) { return n < 30 ? Screen{4, 2} : Screen{8, 4}; };
    const auto picture_at = [&](int n) {
        const Screen screen = screen_at(n);
        std::vector<std::uint32_t> pixels(std::size_t(screen.width * screen.height));
        for (int i = 0; i < int(pixels.size()); ++i) {
            // The top row still, the rest moving: a row-wise change for the enlargement.
            pixels[std::size_t(i)] = i < screen.width ? Grey(i) : Grey(n * 3 + i);
        }
        return pixels;
    };
    KeepingEncoder own_size(kVideoWidth, kVideoHeight), video_size(kVideoWidth, kVideoHeight);
    host::FrameExposure at_own_size(own_size, kVideoWidth, kVideoHeight, 60, true);
    host::FrameExposure at_video_size(video_size, kVideoWidth, kVideoHeight, 60);
    host::SharpScaler scaler;
    std::vector<std::uint32_t> enlarged(kVideoWidth * kVideoHeight);
    for (int n = 0; n < 60; ++n) {
        const Screen screen = screen_at(n);
        const std::vector<std::uint32_t> pixels = picture_at(n);
        ASSERT_TRUE(
            at_own_size.Retrace(pixels.data(), screen.width, screen.width, screen.height, true));
        scaler.Configure(screen.width, screen.height, kVideoWidth, kVideoHeight);
        scaler.Scale(pixels.data(), enlarged.data(), kVideoWidth);
        ASSERT_TRUE(at_video_size.Retrace(enlarged.data(), kVideoWidth, true));
    }
    ASSERT_TRUE(at_own_size.Finish());
    ASSERT_TRUE(at_video_size.Finish());
    ASSERT_EQ(own_size.frames.size(), 52u);
    ASSERT_EQ(video_size.frames.size(), 52u);
    // Frame 25 holds retraces 29 and 30, one in each mode: it shows retrace 30's picture.
    const std::vector<std::uint32_t> new_mode = picture_at(30);
    scaler.Configure(8, 4, kVideoWidth, kVideoHeight);
    scaler.Scale(new_mode.data(), enlarged.data(), kVideoWidth);
    EXPECT_EQ(own_size.frames[25], enlarged);
    EXPECT_NE(video_size.frames[25], enlarged);
    // Every other frame is the one exposed at the video's size, blends included.
    for (std::size_t k = 0; k < 52; ++k) {
        if (k == 25) continue;
        ASSERT_EQ(own_size.frames[k], video_size.frames[k]) << "frame " << k;
    }
    EXPECT_NE(own_size.frames[3], own_size.frames[4]);
}

}  // namespace
