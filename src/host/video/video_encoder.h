#pragma once
// A video file being written: one picture for each retrace of the emulated VGA, in order, and
// the sound as mixed, both from the moment the machine was switched on. The encoding itself
// (FFmpeg's libraries) lives in a module of its own, loaded only by a run that writes video
// (see video_module.h), so that no other run maps those libraries.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "host/video/video_container.h"
#include "pc/player_kit.h"

namespace host {

// The retrace rate as an exact fraction: 25,175,000 / (800 x 449) = 125,875 / 1,796 frames a
// second (70.086 Hz), so that frame n starts at exactly n x 1,796 / 125,875 s.
constexpr int kVideoFrameRateNumerator = 125'875;
constexpr int kVideoFrameRateDenominator = 1'796;

// A video's frames a second as an exact fraction: the retrace rate, or --video-fps R as R / 1,
// whose frames are the camera's pictures of the retraces (video/frame_exposure.h).
struct VideoFrameRate {
    int numerator = kVideoFrameRateNumerator;
    int denominator = kVideoFrameRateDenominator;

    bool IsRetraceRate() const {
        return numerator == kVideoFrameRateNumerator && denominator == kVideoFrameRateDenominator;
    }
};
constexpr int kMinVideoFps = 1;
constexpr int kMaxVideoFps = 240;

// The 320 x 200 screen at 5 x 6, whole multiples at exactly 4:3.
constexpr int kDefaultVideoWidth = 1600;
constexpr int kDefaultVideoHeight = 1200;
// --video-size: 4:3 with both sides even (what 4:2:0 video needs), from 320 x 240 to
// 4096 x 3072.
constexpr int kMinVideoWidth = 320;
constexpr int kMaxVideoWidth = 4096;

struct VideoSettings {
    std::string path;
    VideoContainer container = VideoContainer::Mp4;
    int width = kDefaultVideoWidth;
    int height = kDefaultVideoHeight;
    int sound_rate_hz = pc::PlayerKit::kDefaultOutputRate_hz;  // mono
    VideoFrameRate frame_rate;
    // Sharp pixels, whose edges in 4:2:0 get chroma chosen with their luma
    // (yuv_converter.h); else a picture without sharp edges (the CRT model's), whose blocks
    // take their plain average.
    bool sharp_pixels = true;
};

// Output rows [first, first + count) of a picture.
using RowRun = std::pair<int, int>;

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;  // unfinished: the file is removed

    // The next frame's picture (at the retrace rate, the next retrace's): Height() rows of Width()
    // pixels 0xAARRGGBB, rows `pitch` pixels apart. Only the rows in `changed` differ from the
    // picture before (the first picture has them all). False once the file has failed.
    virtual bool AddPicture(const std::uint32_t* pixels, int pitch,
                            std::span<const RowRun> changed) = 0;
    // The next frame shows the same picture as the one before.
    virtual bool RepeatPicture() = 0;
    // The next samples of the mix, full scale +-1.
    virtual bool AddSound(std::span<const float> samples) = 0;
    // Ends the sound with the last picture (silence after the mix's end), writes out what the
    // encoders still hold and puts the file in place under its name. False if that failed;
    // the file is then removed.
    virtual bool Finish() = 0;

    // "PATH: reason" once something failed, else "".
    virtual const std::string& Error() const = 0;
    virtual std::int64_t Pictures() const = 0;
    virtual std::uint64_t BytesWritten() const = 0;
};

struct VideoModule {
    // Opens the encoders and creates the file under a temporary name beside `settings.path`.
    // nullptr with `error` set ("PATH: reason" or what cannot be opened) when it cannot.
    std::unique_ptr<VideoEncoder> (*open)(const VideoSettings& settings, std::string& error);
};

// Finds the module when a run needs it: nullptr with `error` set when it cannot.
using VideoModuleLoader = const VideoModule* (*)(std::string& error);

}  // namespace host

// The module's one entry point.
extern "C" const host::VideoModule* velox_video_module();
