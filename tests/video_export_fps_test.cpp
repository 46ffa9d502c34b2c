// --video-fps 60: a whole run exported at 60 frames a second, the file read back with Debian's
// ffprobe and ffmpeg and held against the camera's pictures of the retraces that --capture
// wrote in the same run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "host/monitor/camera.h"
#include "host/monitor/sharp_scaler.h"
#include "host/video/video_encoder.h"
#include "host/video/video_recorder.h"
#include "host/video/yuv_converter.h"
#include "pc/vga.h"
#include "png_reader.h"
#include "run_velox.h"

namespace {

constexpr int kFps = 60;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPasses = 140;
constexpr int kSoundRate_hz = 48'000;
constexpr std::int64_t kFrameLength = 125'875;                       // units a frame
constexpr std::int64_t kRetraceLength = 1'796 * std::int64_t(kFps);  // units a retrace
// The frames searched for the frame loop's start: the prompt and the passes lie well within.
constexpr int kSearchedFrames = 300;

std::string Probe(const std::filesystem::path& file, const std::string& entries) {
    std::string out = CommandOutput("ffprobe -v error -select_streams v:0 -show_entries " +
                                    entries + " -of csv=p=0 '" + file.string() + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

std::size_t WavSampleCount(const std::filesystem::path& file) {
    const auto size = std::filesystem::file_size(file);
    return size > 44 ? (size - 44) / 2 : 0;
}

// Decoded frames [first, first + count) as a player shows them: 8-bit RGB or luma.
std::vector<std::string> Decoded(const std::filesystem::path& file, int first, int count,
                                 const char* pixel_format, int bytes_per_pixel) {
    const std::string all =
        CommandOutput("ffmpeg -v error -i '" + file.string() + "' -vf 'select=between(n\\," +
                      std::to_string(first) + "\\," + std::to_string(first + count - 1) +
                      ")' -vsync passthrough -f rawvideo -pix_fmt " + pixel_format + " -");
    const std::size_t size = std::size_t(kWidth) * kHeight * std::size_t(bytes_per_pixel);
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + size <= all.size(); at += size)
        frames.push_back(all.substr(at, size));
    return frames;
}

using Picture = std::vector<std::uint32_t>;

// A captured screen at the video's size, as the recorder enlarges it.
Picture Enlarged(const IndexedPng& png) {
    Picture source(png.pixels.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const auto& c = png.palette[png.pixels[i]];
        source[i] = 0xFF000000u | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    host::SharpScaler scaler;
    scaler.Configure(png.width, png.height, kWidth, kHeight);
    Picture target(std::size_t(kWidth) * kHeight);
    scaler.Scale(source.data(), target.data(), kWidth);
    return target;
}

double Psnr(const Picture& expected, const std::string& rgb24) {
    if (rgb24.size() != expected.size() * 3) return 0;
    double squared = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::uint32_t p = expected[i];
        const int channels[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
        for (int c = 0; c < 3; ++c) {
            const double d = channels[c] - std::uint8_t(rgb24[3 * i + std::size_t(c)]);
            squared += d * d;
        }
    }
    const double mse = squared / double(expected.size() * 3);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

double LumaDifference(const Picture& expected, const std::string& luma) {
    double sum = 0;
    for (std::size_t i = 0; i < expected.size(); i += 7) {
        sum += std::abs(double(host::ToYuv(expected[i]).y) - std::uint8_t(luma[i]));
    }
    return sum / double(expected.size() / 7);
}

// The retraces a video frame takes in.
std::vector<host::RetraceShare> Retraces(std::int64_t frame) {
    return host::RetracesDuring({frame * kFrameLength, (frame + 1) * kFrameLength, kRetraceLength});
}

struct FpsRun {
    ScratchDir dir;
    VeloxRun run;
    std::filesystem::path video;
    std::map<int, Picture> passes;  // pass -> the screen at its end, enlarged

    explicit FpsRun(const std::string& extension) {
        video = dir.path() / ("intro." + extension);
        run = RunVelox(dir.path(),
                       "--headless --quit-after " + std::to_string(kPasses) + " --video-out '" +
                           video.string() + "' --video-fps " + std::to_string(kFps) +
                           " --video-size " + std::to_string(kWidth) + "x" +
                           std::to_string(kHeight) + " --audio-out intro.wav --capture cap",
                       "y");
    }

    IndexedPng Capture(const std::string& name) const {
        return ReadIndexedPng((dir.path() / "cap" / name).string());
    }
    const Picture& Pass(int pass) {
        auto found = passes.find(pass);
        if (found == passes.end()) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06d.png", pass);
            found = passes.emplace(pass, Enlarged(Capture(name))).first;
        }
        return found->second;
    }
    // The camera's picture of video frame `frame`, retrace `first_pass_retrace` + n showing
    // pass n; empty if the frame takes in a retrace outside the passes.
    Picture CameraPicture(std::int64_t frame, std::int64_t first_pass_retrace) {
        std::vector<host::Shot> shots;
        for (const auto& share : Retraces(frame)) {
            const std::int64_t pass = share.retrace - first_pass_retrace;
            if (pass < 0 || pass > kPasses) return {};
            shots.push_back({Pass(int(pass)).data(), kWidth, share.weight});
        }
        Picture picture(std::size_t(kWidth) * kHeight);
        host::Expose(shots, kWidth, kHeight, picture.data(), kWidth);
        return picture;
    }
};

class VideoExportAt60 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
    }
    // MP4 for its exact times; Matroska (4:4:4) to hold pictures against the camera's, which
    // at this size 4:2:0 alone would cap near 32 dB.
    static FpsRun& Run(const std::string& extension = "mp4") {
        static std::map<std::string, std::unique_ptr<FpsRun>> runs;
        auto& run = runs[extension];
        if (!run) run = std::make_unique<FpsRun>(extension);
        return *run;
    }
};

TEST_F(VideoExportAt60, HasAnExactTimeBaseAndAFrameForEverySixtiethOfTheRunAndTheHeldScreen) {
    FpsRun& run = Run();
    ASSERT_EQ(run.run.exit_code, 0) << run.run.err;
    EXPECT_EQ(Probe(run.video, "stream=r_frame_rate"), "60/1");
    EXPECT_EQ(Probe(run.video, "stream=avg_frame_rate"), "60/1");
    EXPECT_EQ(Probe(run.video, "stream=time_base"), "1/60");

    // The run ended between `samples` and `samples + 1` sample periods after switch-on; the
    // monitor then shows the last screen for three seconds more. Every frame begun is made.
    const std::size_t samples = WavSampleCount(run.dir.path() / "intro.wav");
    ASSERT_GT(samples, 0u);
    const auto frames_for = [](std::size_t at_samples) {
        const auto end = pc::Nanoseconds(at_samples) * pc::kNanosecondsPerSecond / kSoundRate_hz;
        const std::int64_t retraces =
            pc::Vga::FrameAt(end + host::VideoRecorder::kHeldScreen_ns) + 1;
        return (retraces * kRetraceLength + kFrameLength - 1) / kFrameLength;
    };
    const std::int64_t frames = std::stoll(Probe(run.video, "stream=nb_read_frames -count_frames"));
    EXPECT_GE(frames, frames_for(samples));
    EXPECT_LE(frames, frames_for(samples + 1));

    // Each frame at k / 60 s, and the streams as long as the frames.
    std::istringstream lines(
        CommandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                      "packet=pts -of csv=p=0 '" +
                      run.video.string() + "'"));
    std::vector<std::int64_t> pts;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) pts.push_back(std::stoll(line));
    }
    std::sort(pts.begin(), pts.end());
    ASSERT_EQ(std::int64_t(pts.size()), frames);
    for (std::size_t k = 0; k < pts.size(); ++k) ASSERT_EQ(pts[k], std::int64_t(k)) << k;
    EXPECT_NEAR(std::stod(Probe(run.video, "stream=duration")), double(frames) / kFps, 1e-6);
    const std::string sound_duration = CommandOutput(
        "ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 '" +
        run.video.string() + "'");
    EXPECT_NEAR(std::stod(sound_duration), double(frames) / kFps, 1.0 / kFps);
}

// A frame that takes in two different passes is their mean in light, as the camera makes it
// from the captured screens: closer to it than to either pass alone.
TEST_F(VideoExportAt60, AFrameIsTheCamerasPictureOfTheCapturedRetracesItCovers) {
    FpsRun& run = Run("mkv");
    ASSERT_EQ(run.run.exit_code, 0) << run.run.err;
    const auto luma = Decoded(run.video, 0, kSearchedFrames, "gray", 1);
    ASSERT_EQ(luma.size(), std::size_t(kSearchedFrames));
    // Where the frame loop starts: the retrace of pass 0 whose camera pictures match best,
    // taken at frames in the middle of the passes.
    std::int64_t first_pass_retrace = -1;
    double best = 1e9;
    for (std::int64_t candidate = 0; candidate < kSearchedFrames; ++candidate) {
        const std::int64_t frame = (candidate + kPasses / 2) * kRetraceLength / kFrameLength;
        if (frame >= kSearchedFrames) break;
        const Picture expected = run.CameraPicture(frame, candidate);
        if (expected.empty()) continue;
        const double d = LumaDifference(expected, luma[std::size_t(frame)]);
        if (d < best) best = d, first_pass_retrace = candidate;
    }
    ASSERT_GE(first_pass_retrace, 0);

    // The frames of ten passes that take in two passes or more, held against the camera's
    // picture (PSNR) and against each pass alone.
    int checked = 0;
    for (std::int64_t frame = (first_pass_retrace + 40) * kRetraceLength / kFrameLength;
         checked < 10; ++frame) {
        const auto shares = Retraces(frame);
        if (shares.size() < 2) continue;
        const Picture expected = run.CameraPicture(frame, first_pass_retrace);
        ASSERT_FALSE(expected.empty());
        const auto decoded = Decoded(run.video, int(frame), 1, "rgb24", 3);
        ASSERT_EQ(decoded.size(), 1u);
        const double psnr = Psnr(expected, decoded[0]);
        EXPECT_GE(psnr, 35.0) << "frame " << frame;
        for (const auto& share : shares) {
            const int pass = int(share.retrace - first_pass_retrace);
            const Picture& alone = run.Pass(pass);
            if (alone == expected) continue;
            EXPECT_GT(psnr, Psnr(alone, decoded[0])) << "frame " << frame << " vs pass " << pass;
        }
        RecordProperty("frame_" + std::to_string(frame) + "_psnr_db", std::to_string(psnr));
        ++checked;
    }
}

// The video ends with the program's last screen on show for three seconds.
TEST_F(VideoExportAt60, TheLastThreeSecondsShowTheLastScreen) {
    FpsRun& run = Run();
    ASSERT_EQ(run.run.exit_code, 0) << run.run.err;
    const IndexedPng last = run.Capture("text-last.png");
    ASSERT_TRUE(last.ok);
    const Picture expected = Enlarged(last);
    const int frames = std::stoi(Probe(run.video, "stream=nb_read_frames -count_frames"));
    constexpr int kHeldFrames = 3 * kFps;
    const auto decoded = Decoded(run.video, frames - kHeldFrames, kHeldFrames, "rgb24", 3);
    ASSERT_EQ(decoded.size(), std::size_t(kHeldFrames));
    for (int k = 0; k < kHeldFrames; ++k) {
        // The cursor blinks: its few pixels cost little.
        EXPECT_GE(Psnr(expected, decoded[std::size_t(k)]), 30.0)
            << "frame " << frames - kHeldFrames + k;
    }
    // And the frame before them showed something else.
    const auto before = Decoded(run.video, frames - kHeldFrames - 2 * kFps, 1, "rgb24", 3);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_LT(Psnr(expected, before[0]), 30.0);
}

}  // namespace
