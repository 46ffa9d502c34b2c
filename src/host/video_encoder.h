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

#include "host/options.h"

namespace host {

// The retrace rate as an exact fraction: 25,175,000 / (800 x 449) = 125,875 / 1,796 frames a
// second (70.086 Hz), so that frame n starts at exactly n x 1,796 / 125,875 s.
constexpr int kVideoFrameRateNumerator = 125'875;
constexpr int kVideoFrameRateDenominator = 1'796;

struct VideoSettings {
    std::string path;
    VideoContainer container = VideoContainer::Mp4;
    int width = kDefaultVideoWidth;
    int height = kDefaultVideoHeight;
    int sound_rate_hz = 48'000;  // mono
};

// Output rows [first, first + count) of a picture.
using RowRun = std::pair<int, int>;

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;  // unfinished: the file is removed

    // The next retrace's picture: Height() rows of Width() pixels 0xAARRGGBB, rows `pitch`
    // pixels apart. Only the rows in `changed` differ from the picture before (the first
    // picture has them all). False once the file has failed.
    virtual bool AddPicture(const std::uint32_t* pixels, int pitch,
                            std::span<const RowRun> changed) = 0;
    // The next retrace shows the same picture as the one before.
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
