#pragma once
// --video-fps R: a video at a rate of its own, its frames taken from the retraces the way a
// camera in front of the monitor takes them. Frame k is exposed over [k / R, (k + 1) / R)
// and shows the mean light of the retraces on the monitor during that time, each for as long
// as it was on (monitor/camera.h), so a 70 Hz scroller moves evenly in a 60 fps video
// instead of dropping a retrace in seven. Time is counted in units of 1 / (125,875 x R) s:
// a retrace is 1,796 x R of them and a frame 125,875, so every weight is exact.

#include <cstdint>
#include <utility>
#include <vector>

#include "host/monitor/sharp_scaler.h"
#include "host/video/video_encoder.h"

namespace host {

class FrameExposure {
public:
    // `width` x `height` is the video's size. With `enlarge`, the retraces come at the
    // screen's own size (320 x 200, 720 x 400) and each frame is exposed at that size and then
    // enlarged with sharp pixels (sharp_scaler.h): a mean of pictures enlarged block by block
    // is the enlarged mean, and a hundredth of the pixels are blended, copied and compared.
    FrameExposure(VideoEncoder& encoder, int width, int height, int frames_per_second,
                  bool enlarge = false);

    // The next retrace shows `pixels` (the video's size, or with `enlarge` picture_width x
    // picture_height, rows `pitch` apart); `changed` is false when they are those of the
    // retrace before. A frame during which the picture's size changes (a change of mode)
    // shows the new mode's picture for the whole frame. False once the file has failed.
    bool Retrace(const std::uint32_t* pixels, int pitch, bool changed) {
        return Retrace(pixels, pitch, width_, height_, changed);
    }
    bool Retrace(const std::uint32_t* pixels, int pitch, int picture_width, int picture_height,
                 bool changed);
    // The retraces have ended: the frame under way is exposed to its end on the last picture,
    // as the monitor went on showing it.
    bool Finish();

    std::int64_t Frames() const { return frame_; }
    std::int64_t RetraceLength() const { return retrace_length_; }
    static constexpr std::int64_t kFrameLength = kVideoFrameRateNumerator;

private:
    int TakeBuffer();
    void NewSize(int picture_width, int picture_height);
    void Hold(std::int64_t weight);
    bool ExposeFrame();
    bool Send(const std::uint32_t* pixels);
    void Fold();

    VideoEncoder& encoder_;
    int width_;  // the video's
    int height_;
    bool enlarge_;
    int picture_width_;  // the pictures' being exposed
    int picture_height_;
    std::int64_t retrace_length_;
    std::int64_t frame_ = 0;    // the frame being exposed
    std::int64_t exposed_ = 0;  // units of it exposed so far
    bool retraced_ = false;     // a retrace has been seen
    bool new_picture_ = true;   // the next frame differs from the last one sent

    // Pictures: the latest retrace's, those held for the frame being exposed, free ones.
    std::vector<std::vector<std::uint32_t>> buffers_;
    std::vector<int> free_;
    int latest_ = -1;
    std::vector<std::pair<int, std::int64_t>> held_;  // buffer, units on show
    std::vector<std::uint32_t> frame_pixels_;
    std::vector<std::uint32_t> sent_;  // the last frame sent to the encoder, at its size
    std::vector<RowRun> changed_;
    // With `enlarge`: the frame at the video's size, and the rows of the last one sent that
    // changed.
    SharpScaler scaler_;
    std::vector<std::uint32_t> enlarged_;
    std::vector<bool> changed_rows_;
};

}  // namespace host
