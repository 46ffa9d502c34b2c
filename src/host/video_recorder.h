#pragma once
// --video-out: the monitor filmed at every retrace on the virtual clock. Whenever emulated
// time passes a retrace, the screen as it stands then becomes the video's next picture: mode
// 13h through the DAC, or the text screen at that retrace's blink phases, enlarged to the
// video's size the way the window does it (sharp_scaler.h). Retrace n is picture n, from the
// one at the moment the machine was switched on to the last one before the run ended; the
// sound comes from the same clock (wav_sound_device.h), so both start at that moment.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/sharp_scaler.h"
#include "host/video_encoder.h"
#include "host/video_progress.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/probe.h"
#include "pc/text_screen.h"

namespace host {

class VideoRecorder final : public pc::Probe {
public:
    // Called once, with "PATH: reason", when the file fails; the run goes on without it.
    using FailureReport = std::function<void(const std::string& what)>;

    VideoRecorder(pc::Machine& machine, pc::VirtualClock& clock, VideoEncoder& encoder, int width,
                  int height, VideoProgress& progress, FailureReport on_failure);
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Counts the frame loop's passes for the progress display.
    void At(pc::ProbePoint point, int n) override;
    // The mix, as the sound device renders it.
    void AddSound(std::span<const float> samples);
    // The run has ended: the retraces up to now, then the file finished and put in place.
    // False if the file failed at any point.
    bool Finish();

    std::int64_t Pictures() const { return next_retrace_; }

private:
    void FilmUntil(pc::Nanoseconds moment);
    void Film(std::int64_t retrace);
    // The screen at `retrace` as 0xAARRGGBB into source_; false if it is the picture before.
    bool ScreenChanged(std::int64_t retrace);
    void Check(bool ok);

    pc::Machine& machine_;
    pc::VirtualClock& clock_;
    VideoEncoder& encoder_;
    int width_;
    int height_;
    VideoProgress& progress_;
    FailureReport on_failure_;
    pc::VirtualClock::ListenerId listener_;
    bool failed_ = false;
    bool finished_ = false;
    std::int64_t next_retrace_ = 0;

    SharpScaler scaler_;
    std::vector<std::uint32_t> source_;    // this retrace's screen
    std::vector<std::uint32_t> previous_;  // the last picture's
    std::vector<bool> changed_rows_;
    std::vector<std::uint32_t> picture_;  // the enlarged picture
    std::vector<std::uint8_t> text_pixels_;
    // What the last text picture showed, so that an unchanged text screen costs nothing.
    bool text_shown_ = false;
    pc::TextScreen text_;
    bool cursor_lit_ = false;
    bool blinking_lit_ = false;
};

}  // namespace host
