// --video-out: whole runs of the built binary, the file looked at with Debian's ffprobe and
// ffmpeg as a player would, and held against the frames --capture writes in the same run.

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
#include <unordered_map>
#include <vector>

#include "command_output.h"
#include "host/monitor/sharp_scaler.h"
#include "host/video/video_encoder.h"
#include "host/video/video_recorder.h"
#include "host/video/yuv_converter.h"
#include "pc/vga.h"
#include "png_reader.h"
#include "run_velox.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
constexpr int kPasses = 140;
constexpr int kFadePasses = 64;
constexpr int kSoundRate_hz = 48'000;
// Signatures: the decoded video shrunk to the graphics screen's size by averaging 5 x 6
// blocks, luma only.
constexpr int kSignatureWidth = 320;
constexpr int kSignatureHeight = 200;
constexpr std::size_t kSignatureFrames = 320;  // the prompt, the graphics phase, the fade, room

// ffprobe's key=value lines for one stream.
std::map<std::string, std::string> StreamInfo(const std::filesystem::path& file,
                                              const std::string& stream,
                                              const std::string& entries) {
    std::istringstream lines(
        CommandOutput("ffprobe -v error -select_streams " + stream + " -show_entries " + entries +
                      " -of default=noprint_wrappers=1 '" + file.string() + "'"));
    std::map<std::string, std::string> info;
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return info;
}

std::vector<double> PacketTimes(const std::filesystem::path& file, const std::string& stream) {
    std::istringstream lines(CommandOutput("ffprobe -v error -select_streams " + stream +
                                           " -show_entries packet=pts_time -of csv=p=0 '" +
                                           file.string() + "'"));
    std::vector<double> times;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) times.push_back(std::stod(line));
    }
    std::sort(times.begin(), times.end());
    return times;
}

// A stream's length as the file declares it (MP4: the stream's duration, edit list and all;
// Matroska: its DURATION tag), in seconds.
double DeclaredDuration(const std::filesystem::path& file, const std::string& stream) {
    auto info = StreamInfo(file, stream, "stream=duration:stream_tags=DURATION");
    if (info["duration"] != "N/A" && !info["duration"].empty()) return std::stod(info["duration"]);
    const std::string tag = info["TAG:DURATION"];
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (std::sscanf(tag.c_str(), "%d:%d:%lf", &hours, &minutes, &seconds) != 3) return -1;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

std::vector<std::int16_t> DecodedSound(const std::filesystem::path& file) {
    const std::string bytes = CommandOutput("ffmpeg -v error -i '" + file.string() +
                                            "' -map 0:a -f s16le -ac 1 -ar 48000 -");
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<std::int16_t> WavSamples(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    constexpr std::size_t kHeader = 44;
    std::vector<std::int16_t> samples(bytes.size() > kHeader ? (bytes.size() - kHeader) / 2 : 0);
    std::memcpy(samples.data(), bytes.data() + kHeader, samples.size() * 2);
    return samples;
}

// The shift of `b` against `a`, in samples within +-`reach`, at which a second of the two
// from `from` on lines up best.
int BestLag(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b,
            std::size_t from, int reach) {
    const std::size_t length = kSoundRate_hz;
    int best_lag = 0;
    double best = -1e300;
    for (int lag = -reach; lag <= reach; ++lag) {
        double sum = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            const std::size_t j = std::size_t(std::int64_t(i) + lag);
            if (j < b.size() && i < a.size()) sum += double(a[i]) * double(b[j]);
        }
        if (sum > best) best = sum, best_lag = lag;
    }
    return best_lag;
}

// A captured screen as the window shows it at the video's size: 0xAARRGGBB.
std::vector<std::uint32_t> Enlarged(const IndexedPng& png) {
    std::vector<std::uint32_t> source(png.pixels.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const auto& c = png.palette[png.pixels[i]];
        source[i] = 0xFF000000u | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    host::SharpScaler scaler;
    scaler.Configure(png.width, png.height, kWidth, kHeight);
    std::vector<std::uint32_t> target(std::size_t(kWidth) * kHeight);
    scaler.Scale(source.data(), target.data(), kWidth);
    return target;
}

// The luma signature the decoded video should have for a picture.
std::vector<double> Signature(const std::vector<std::uint32_t>& picture) {
    std::vector<double> signature(std::size_t(kSignatureWidth) * kSignatureHeight, 0.0);
    const int bx = kWidth / kSignatureWidth, by = kHeight / kSignatureHeight;
    std::unordered_map<std::uint32_t, double> luma;  // the screens have few colours
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = picture[std::size_t(y) * kWidth + std::size_t(x)];
            auto found = luma.find(p);
            if (found == luma.end()) found = luma.emplace(p, host::ToYuv(p).y).first;
            signature[std::size_t(y / by) * kSignatureWidth + std::size_t(x / bx)] +=
                found->second / double(bx * by);
        }
    }
    return signature;
}

double MeanDifference(const std::vector<double>& a, const std::uint8_t* b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / double(a.size());
}

double MeanDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / double(a.size());
}

double Psnr(const std::vector<std::uint32_t>& expected, const std::string& rgb24) {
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

// The luma of the video's first `frames` frames (all: 0), each shrunk by averaging.
std::vector<std::vector<std::uint8_t>> Signatures(const std::filesystem::path& file, int frames) {
    const std::string limit = frames > 0 ? " -frames:v " + std::to_string(frames) : "";
    const std::string all = CommandOutput("ffmpeg -v error -i '" + file.string() + "'" + limit +
                                          " -vf scale=" + std::to_string(kSignatureWidth) + ":" +
                                          std::to_string(kSignatureHeight) +
                                          ":flags=area -f rawvideo -pix_fmt yuv420p -");
    const std::size_t luma = std::size_t(kSignatureWidth) * kSignatureHeight;
    const std::size_t size = luma * 3 / 2;
    std::vector<std::vector<std::uint8_t>> signatures;
    for (std::size_t at = 0; at + size <= all.size(); at += size) {
        signatures.emplace_back(all.begin() + std::ptrdiff_t(at),
                                all.begin() + std::ptrdiff_t(at + luma));
    }
    return signatures;
}

// What 4:2:0 alone leaves of `picture`: the PSNR of the picture converted as the video is and
// rebuilt as a decoder does (each pixel's luma with its block's chroma), with no encoding.
double Cap420(const std::vector<std::uint32_t>& picture) {
    std::vector<std::uint8_t> y(std::size_t(kWidth) * kHeight), cb(y.size() / 4), cr(y.size() / 4);
    host::YuvConverter converter;
    converter.ConvertRows420(picture.data(), kWidth, kWidth, 0, kHeight,
                             {y.data(), cb.data(), cr.data(), kWidth, kWidth / 2});
    std::string rebuilt(picture.size() * 3, '\0');
    for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = std::size_t(row) * kWidth + std::size_t(x);
            const std::size_t c = std::size_t(row / 2) * (kWidth / 2) + std::size_t(x / 2);
            const std::uint32_t rgb = host::ToRgb({y[i], cb[c], cr[c]});
            rebuilt[3 * i] = char(rgb >> 16);
            rebuilt[3 * i + 1] = char(rgb >> 8);
            rebuilt[3 * i + 2] = char(rgb);
        }
    }
    return Psnr(picture, rebuilt);
}

// Frames [first, first + count) decoded as a player shows them, 8-bit RGB.
std::vector<std::string> DecodedFrames(const std::filesystem::path& file, int first, int count) {
    const std::string all =
        CommandOutput("ffmpeg -v error -i '" + file.string() + "' -vf 'select=between(n\\," +
                      std::to_string(first) + "\\," + std::to_string(first + count - 1) +
                      ")' -vsync passthrough" + " -f rawvideo -pix_fmt rgb24 -");
    const std::size_t size = std::size_t(kWidth) * kHeight * 3;
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + size <= all.size(); at += size)
        frames.push_back(all.substr(at, size));
    return frames;
}

struct Container {
    const char* name;
    const char* extension;
    const char* video_codec;
    const char* pixel_format;
    const char* sound_codec;
    // The least PSNR of a decoded picture against the captured screen. 4:2:0 shares one
    // chroma sample among four pixels: on the floor's blue and white edges that costs about a
    // decibel, but on the farewell's first page, a logo drawn in one-pixel stripes of blue on
    // black, it caps the picture near 29 dB before the codec loses anything. There the
    // decoded page is held against that cap instead (see Cap420).
    double min_graphics_psnr_db;
    double min_text_psnr_db;
    bool subsampled;
};

void PrintTo(const Container& c, std::ostream* os) {
    *os << c.name;
}

// One run for each kind of file, shared by the tests that look at it: the prompt answered,
// 140 passes, the fade and the farewell with its pauses.
struct ExportRun {
    ScratchDir dir;
    VeloxRun run;
    std::filesystem::path video;
    // Luma, kSignatureWidth x kSignatureHeight, of the frames up to the farewell.
    std::vector<std::vector<std::uint8_t>> signatures;
    // The first frame that shows the farewell's first page (text-01.png), or -1.
    std::int64_t first_page_frame = -1;

    explicit ExportRun(const Container& c) {
        video = dir.path() / (std::string("intro.") + c.extension);
        run = RunVelox(dir.path(),
                       "--headless --quit-after " + std::to_string(kPasses) + " --video-out '" +
                           video.string() + "' --audio-out intro.wav --capture cap",
                       "y");
        signatures = Signatures(video, 0);
        const IndexedPng page = Capture("text-01.png");
        if (page.ok) {
            const auto page_signature = Signature(Enlarged(page));
            for (std::size_t k = kSignatureFrames; k < signatures.size(); ++k) {
                if (MeanDifference(page_signature, signatures[k].data()) < 1.0) {
                    first_page_frame = std::int64_t(k);
                    break;
                }
            }
        }
        if (signatures.size() > kSignatureFrames) signatures.resize(kSignatureFrames);
    }

    IndexedPng Capture(const std::string& name) const {
        return ReadIndexedPng((dir.path() / "cap" / name).string());
    }
};

class VideoExport : public ::testing::TestWithParam<Container> {
protected:
    void SetUp() override {
        if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
    }
    const ExportRun& Run() {
        static std::map<std::string, std::unique_ptr<ExportRun>> runs;
        auto& run = runs[GetParam().extension];
        if (!run) run = std::make_unique<ExportRun>(GetParam());
        return *run;
    }
};

std::string PassName(int pass) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", pass);
    return name;
}

TEST_P(VideoExport, TheRunEndsCleanlyAndSaysNothingOffATerminal) {
    const ExportRun& run = Run();
    EXPECT_EQ(run.run.exit_code, 0) << run.run.err;
    EXPECT_EQ(run.run.err, "");  // no progress line: standard error is a file
    ASSERT_TRUE(std::filesystem::is_regular_file(run.video));
    // Nothing else beside it: the temporary file has become the video.
    for (const auto& entry : std::filesystem::directory_iterator(run.dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "cap" || name == "intro.wav" || entry.path() == run.video) << name;
    }
}

TEST_P(VideoExport, HoldsTheStreamsAtTheMonitorsSizeRateAndColours) {
    const ExportRun& run = Run();
    auto video = StreamInfo(run.video, "v:0",
                            "stream=codec_name,width,height,pix_fmt,sample_aspect_ratio,"
                            "color_range,color_space,color_transfer,color_primaries,"
                            "chroma_location,r_frame_rate,avg_frame_rate,time_base");
    EXPECT_EQ(video["codec_name"], GetParam().video_codec);
    EXPECT_EQ(video["width"], "1600");
    EXPECT_EQ(video["height"], "1200");
    EXPECT_EQ(video["pix_fmt"], GetParam().pixel_format);
    EXPECT_EQ(video["sample_aspect_ratio"], "1:1");
    EXPECT_EQ(video["color_range"], "tv");
    EXPECT_EQ(video["color_space"], "bt709");
    EXPECT_EQ(video["color_transfer"], "bt709");
    EXPECT_EQ(video["color_primaries"], "bt709");
    if (std::string(GetParam().pixel_format) == "yuv420p") {
        EXPECT_EQ(video["chroma_location"], "center");
        // MP4 keeps the retrace rate exactly: 25,175,000 / 359,200 reduced.
        EXPECT_EQ(video["r_frame_rate"], "125875/1796");
        EXPECT_EQ(video["avg_frame_rate"], "125875/1796");
        EXPECT_EQ(video["time_base"], "1/125875");
    }
    auto sound = StreamInfo(run.video, "a:0", "stream=codec_name,sample_rate,channels");
    EXPECT_EQ(sound["codec_name"], GetParam().sound_codec);
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["channels"], "1");
}

// The run lasted as long as the WAV file written beside the video says, to the sample; every
// retrace from switch-on to that moment, and three seconds after, is one frame, each at its
// own exact time.
TEST_P(VideoExport, HasOneFramePerRetraceOfTheRunEachAtItsTime) {
    const ExportRun& run = Run();
    const std::size_t samples = WavSamples(run.dir.path() / "intro.wav").size();
    ASSERT_GT(samples, 0u);
    // The run ended at least `samples` and less than `samples + 1` sample periods after
    // switch-on.
    const auto earliest = pc::Nanoseconds(samples) * pc::kNanosecondsPerSecond / kSoundRate_hz;
    const auto latest =
        pc::Nanoseconds(samples + 1) * pc::kNanosecondsPerSecond / kSoundRate_hz - 1;
    // Then the last screen held for three seconds of retraces.
    const auto held = host::VideoRecorder::kHeldScreen_ns;
    const std::int64_t fewest = pc::Vga::FrameAt(earliest + held) + 1;
    const std::int64_t most = pc::Vga::FrameAt(latest + held) + 1;

    const std::string frames_text = CommandOutput(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
        "stream=nb_read_frames -of csv=p=0 '" +
        run.video.string() + "'");
    const std::int64_t frames = std::stoll(frames_text);
    EXPECT_GE(frames, fewest);
    EXPECT_LE(frames, most);

    const std::vector<double> times = PacketTimes(run.video, "v:0");
    ASSERT_EQ(std::int64_t(times.size()), frames);
    // MP4 stores each time exactly; Matroska to the millisecond.
    const double tolerance_s = std::string(GetParam().extension) == "mp4" ? 1e-6 : 0.5e-3 + 1e-9;
    for (std::size_t n = 0; n < times.size(); ++n) {
        const double exact_s =
            double(n) * host::kVideoFrameRateDenominator / host::kVideoFrameRateNumerator;
        ASSERT_NEAR(times[n], exact_s, tolerance_s) << "frame " << n;
    }
}

// Frame k + n shows the screen at the end of pass n, for every pass and every fade step that
// a retrace follows: no pass is missing or shown twice.
TEST_P(VideoExport, ShowsEachPassAndFadeStepInTheNextFrame) {
    const ExportRun& run = Run();
    ASSERT_EQ(run.signatures.size(), std::size_t(kSignatureFrames));
    ASSERT_GE(run.first_page_frame, std::int64_t(kSignatureFrames));
    std::vector<std::vector<double>> expected;
    for (int pass = 0; pass <= kPasses; ++pass) {
        expected.push_back(Signature(Enlarged(run.Capture(PassName(pass)))));
    }
    // The last fade step is never on show: the mode set follows it before the next retrace.
    for (int step = 1; step < kFadePasses; ++step) {
        char name[32];
        std::snprintf(name, sizeof name, "fade-%02d.png", step);
        expected.push_back(Signature(Enlarged(run.Capture(name))));
    }
    // Where the frame loop starts in the video: the frame most like the loop's first screen.
    std::size_t start = 0;
    double best = 1e9;
    for (std::size_t k = 0; k + expected.size() <= run.signatures.size(); ++k) {
        const double d = MeanDifference(expected[0], run.signatures[k].data());
        if (d < best) best = d, start = k;
    }
    constexpr double kSame = 1.5;  // mean luma levels: the codec's noise, edges' luma
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& frame = run.signatures[start + i];
        EXPECT_LT(MeanDifference(expected[i], frame.data()), kSame) << "screen " << i;
        // Where the screens before and after differ, this frame is not one of them.
        for (std::size_t other : {i - 1, i + 1}) {
            if (other >= expected.size()) continue;
            if (MeanDifference(expected[i], expected[other]) < 4 * kSame) continue;
            EXPECT_GT(MeanDifference(expected[other], frame.data()), kSame)
                << "screen " << i << " looks like screen " << other;
        }
    }
}

TEST_P(VideoExport, DecodedFramesMatchTheCapturedScreens) {
    const ExportRun& run = Run();
    // The prompt: frame 0, the screen at switch-on's retrace with the question on it.
    const IndexedPng prompt = run.Capture("text-prompt.png");
    ASSERT_TRUE(prompt.ok);
    const auto first = DecodedFrames(run.video, 0, 1);
    ASSERT_EQ(first.size(), 1u);
    const double prompt_psnr = Psnr(Enlarged(prompt), first[0]);
    EXPECT_GE(prompt_psnr, GetParam().min_text_psnr_db) << "the prompt";
    RecordProperty("prompt_psnr_db", std::to_string(prompt_psnr));

    // A pass: found by its signature, as above.
    const IndexedPng pass = run.Capture(PassName(100));
    ASSERT_TRUE(pass.ok);
    const auto pass_picture = Enlarged(pass);
    const auto pass_signature = Signature(pass_picture);
    std::size_t at = 0;
    double best = 1e9;
    for (std::size_t k = 0; k < run.signatures.size(); ++k) {
        const double d = MeanDifference(pass_signature, run.signatures[k].data());
        if (d < best) best = d, at = k;
    }
    const auto decoded = DecodedFrames(run.video, int(at), 1);
    ASSERT_EQ(decoded.size(), 1u);
    const double pass_psnr = Psnr(pass_picture, decoded[0]);
    EXPECT_GE(pass_psnr, GetParam().min_graphics_psnr_db) << "pass 100";
    RecordProperty("pass_psnr_db", std::to_string(pass_psnr));

    // The farewell's first page, as its pause begins: among the frames after the fade, the
    // one with the cursor in the same phase matches.
    const IndexedPng page = run.Capture("text-01.png");
    ASSERT_TRUE(page.ok);
    const auto page_picture = Enlarged(page);
    ASSERT_GE(run.first_page_frame, 0) << "the first page never shows";
    double page_psnr = 0;
    for (const std::string& frame : DecodedFrames(run.video, int(run.first_page_frame), 16)) {
        page_psnr = std::max(page_psnr, Psnr(page_picture, frame));
    }
    // In 4:2:0 the encoding costs at most half a decibel more than 4:2:0 itself.
    const double page_cap = GetParam().subsampled ? Cap420(page_picture) : 99.0;
    EXPECT_GE(page_psnr, std::min(GetParam().min_text_psnr_db, page_cap - 0.5))
        << "the farewell's first page (4:2:0 alone: " << page_cap << " dB)";
    RecordProperty("farewell_page_psnr_db", std::to_string(page_psnr));
    RecordProperty("farewell_page_420_cap_db", std::to_string(page_cap));
}

// The sound is the mix the WAV file gets, from the same moment, and ends with the pictures.
TEST_P(VideoExport, SoundIsTheMixInStepWithThePictures) {
    const ExportRun& run = Run();
    const std::vector<std::int16_t> wav = WavSamples(run.dir.path() / "intro.wav");
    const std::vector<std::int16_t> sound = DecodedSound(run.video);
    const std::vector<double> times = PacketTimes(run.video, "v:0");
    ASSERT_FALSE(times.empty());
    const double frame_s =
        double(host::kVideoFrameRateDenominator) / host::kVideoFrameRateNumerator;
    const double pictures_s = double(times.size()) * frame_s;
    EXPECT_NEAR(DeclaredDuration(run.video, "v:0"), pictures_s, 1e-3);
    EXPECT_NEAR(DeclaredDuration(run.video, "a:0"), pictures_s, frame_s);
    // Every sample at its moment: two seconds in, the decoded sound lines up with the WAV
    // file's to the sample, whatever the codec did to it.
    ASSERT_GT(wav.size(), std::size_t(4 * kSoundRate_hz));
    EXPECT_EQ(BestLag(wav, sound, 2 * kSoundRate_hz, kSoundRate_hz / 20), 0);
    if (std::string(GetParam().sound_codec) == "flac") {
        // Lossless: the very samples, then silence to the last picture's end.
        ASSERT_GE(sound.size(), wav.size());
        EXPECT_TRUE(std::equal(wav.begin(), wav.end(), sound.begin()));
        EXPECT_TRUE(std::all_of(sound.begin() + std::ptrdiff_t(wav.size()), sound.end(),
                                [](std::int16_t s) { return s == 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, VideoExport,
    ::testing::Values(Container{"Mp4", "mp4", "h264", "yuv420p", "aac", 35.0, 35.0, true},
                      Container{"Matroska", "mkv", "h264", "yuv444p", "flac", 40.0, 40.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What the command line refuses, the names of files included: one line on standard error
// naming the option, exit code 2, nothing run and no video file, finished or not, left behind.
struct Fault {
    const char* name;
    const char* arguments;
    int exit_code;
    const char* says;
};

void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.name;
}

class VideoExportFault : public ::testing::TestWithParam<Fault> {};

TEST_P(VideoExportFault, SaysWhyInOneLineAndLeavesNoVideo) {
    const Fault& fault = GetParam();
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "folder.mp4");
    std::filesystem::create_symlink("elsewhere.mp4", dir.path() / "link.mp4");
    const VeloxRun run = RunVelox(dir.path(), fault.arguments, "y");
    EXPECT_EQ(run.exit_code, fault.exit_code) << run.err;
    EXPECT_NE(run.err.find(fault.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("velox: --video-", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");  // refused before the program started
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder.mp4", "link.mp4"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder.mp4"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VideoExportFault,
    ::testing::Values(
        Fault{"UnknownExtension", "--headless --video-out intro.avi", 2, "FILE.mp4 or FILE.mkv"},
        Fault{"NoExtension", "--headless --video-out intro", 2, "FILE.mp4 or FILE.mkv"},
        Fault{"NotFourByThree", "--headless --video-out intro.mp4 --video-size 1600x1000", 2,
              "1600x1000 is not 4:3"},
        Fault{"OddSide", "--headless --video-out intro.mp4 --video-size 1604x1203", 2,
              "has an odd side"},
        Fault{"TooLarge", "--headless --video-out intro.mp4 --video-size 8000x6000", 2,
              "is outside 320x240..4096x3072"},
        Fault{"SizeWithoutVideo", "--headless --video-size 640x480", 2,
              "--video-size requires --video-out"},
        Fault{"WithoutHeadless", "--video-out intro.mp4", 2, "requires --headless"},
        Fault{"MissingFolder", "--headless --quit-after 5 --video-out missing/intro.mp4", 2,
              "missing/intro.mp4: cannot be created (missing: No such file or directory)"},
        Fault{"AFolderByThatName", "--headless --quit-after 5 --video-out folder.mp4", 2,
              "folder.mp4: a folder; a video goes to a regular file"},
        Fault{"ALinkByThatName", "--headless --quit-after 5 --video-out link.mp4", 2,
              "link.mp4: a symbolic link"},
        Fault{"TheWavFilesName",
              "--headless --quit-after 5 --video-out same.mkv --audio-out same.mkv", 2,
              "names the file that --audio-out same.mkv writes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the video module beside it (or installed), a run that wants video says so and
// writes nothing.
TEST(VideoExportModule, AMissingModuleIsAFileThatCannotBeWritten) {
    ScratchDir dir;
    std::filesystem::copy_file(VELOX_BINARY, dir.path() / "velox");
    const std::string command = "cd '" + dir.path().string() +
                                "' && echo y | ./velox --headless --quit-after 5 --video-out "
                                "intro.mp4 2>err.txt >/dev/null; echo $?";
    EXPECT_EQ(CommandOutput(command), "74\n");
    const std::string err = ReadFile(dir.path() / "err.txt");
    EXPECT_EQ(err.rfind("velox: --video-out: cannot load the video module (", 0), 0u) << err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "intro.mp4"));
}

// On a terminal, a progress line on standard error, redrawn in place; standard output stays
// the program's alone.
TEST(VideoExportProgress, ATerminalSeesOneLineRedrawnInPlace) {
    if (!HaveTool("script")) GTEST_SKIP() << "needs script(1) for a terminal";
    ScratchDir dir;
    const std::string inner =
        "echo y | '" VELOX_BINARY "' --headless --quit-after 140 --video-out intro.mp4 > out.txt";
    const std::string transcript = CommandOutput("cd '" + dir.path().string() +
                                                 "' && script -qfec \"" + inner + "\" /dev/null");
    EXPECT_NE(transcript.find("\r\x1b[Kvelox: video "), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("x real time  frame loop 100%\r\n"), std::string::npos) << transcript;
    const std::string out = ReadFile(dir.path() / "out.txt");
    EXPECT_EQ(out.find("velox: video"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "intro.mp4"));
}

}  // namespace
