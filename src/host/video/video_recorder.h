#pragma once
// --video-out: the monitor filmed at every retrace on the virtual clock. Whenever emulated
// time passes a retrace, the screen as it stands then becomes the video's next picture: mode
// 13h through the DAC, or the text screen at that retrace's blink phases, enlarged to the
// video's size the way the window does it (monitor_renderer.h). Retrace n is picture n, from the
// one at the moment the machine was switched on to the last one before the run ended; the
// sound comes from the same clock (wav_sound_device.h), so both start at that moment. After
// the run the monitor goes on showing the program's last screen, as the DOS machine's did:
// the video ends with kHeldScreen_ns of it. At another frame rate than the retraces' the
// retraces are filmed as a camera would (frame_exposure.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/monitor/monitor_picture.h"
#include "host/monitor/monitor_renderer.h"
#include "host/video/frame_exposure.h"
#include "host/video/video_encoder.h"
#include "host/video/video_progress.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/probe.h"
#include "pc/text_screen.h"

namespace host {

class VideoRecorder final : public pc::Probe {
public:
    // Called once, with "PATH: reason", when the file fails; the run goes on without it.
    using FailureReport = std::function<void(const std::string& what)>;

    // The length of the farewell's own pauses.
    static constexpr pc::Nanoseconds kHeldScreen_ns = 3 * pc::kNanosecondsPerSecond;

    // At another rate than the retraces', each frame is the camera's picture over its time
    // (frame_exposure.h). With MonitorLook::Crt the pictures are drawn through the CRT model,
    // on two threads.
    VideoRecorder(pc::Machine& machine, pc::VirtualClock& clock, VideoEncoder& encoder, int width,
                  int height, VideoProgress& progress, FailureReport on_failure,
                  VideoFrameRate frame_rate = {}, MonitorLook look = MonitorLook::Sharp);
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Counts the frame loop's passes for the progress display.
    void At(pc::ProbePoint point, int n) override;
    // The mix, as the sound device renders it.
    void AddSound(std::span<const float> samples);
    // The run has ended: the retraces up to now and kHeldScreen_ns more of the last screen,
    // then the file finished and put in place.
    // False if the file failed at any point.
    bool Finish();

    std::int64_t Pictures() const { return next_retrace_; }

private:
    void FilmUntil(pc::Nanoseconds moment);
    void Film(std::int64_t retrace);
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

    MonitorPicture picture_;  // the screen at this retrace
    MonitorRenderer renderer_;
    std::vector<std::uint32_t> enlarged_;
    std::unique_ptr<FrameExposure> exposure_;  // at a rate of the video's own
    bool expose_own_size_ = false;             // it takes the screen at its own size
};

}  // namespace host
