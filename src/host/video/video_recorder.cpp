#include "host/video/video_recorder.h"

#include "pc/vga.h"

namespace host {

namespace {

constexpr int kCrtThreads = 2;

}  // namespace

VideoRecorder::VideoRecorder(pc::Machine& machine, pc::VirtualClock& clock, VideoEncoder& encoder,
                             int width, int height, VideoProgress& progress,
                             FailureReport on_failure, VideoFrameRate frame_rate, MonitorLook look)
    : machine_(machine),
      clock_(clock),
      encoder_(encoder),
      width_(width),
      height_(height),
      progress_(progress),
      on_failure_(std::move(on_failure)),
      enlarged_(std::size_t(width) * std::size_t(height)) {
    // The model's rows shared by two threads, the encoder's own threads on the same cores:
    // the export keeps ahead of real time at 1600 x 1200 on two cores (docs/benchmarks.md).
    renderer_.SetLook(look, kCrtThreads);
    if (!frame_rate.IsRetraceRate()) {
        // Sharp pixels are exposed at the screen's own size and enlarged after; the CRT
        // model's picture is filmed as drawn, since its light does not add up pixel by pixel.
        expose_own_size_ = renderer_.DrawsSharpAt(height);
        exposure_ = std::make_unique<FrameExposure>(encoder, width, height,
                                                    frame_rate.numerator / frame_rate.denominator,
                                                    expose_own_size_);
    }
    listener_ =
        clock_.AddAdvanceListener([this](pc::Nanoseconds, pc::Nanoseconds to) { FilmUntil(to); });
}

VideoRecorder::~VideoRecorder() {
    if (!finished_) clock_.RemoveAdvanceListener(listener_);
}

void VideoRecorder::At(pc::ProbePoint point, int n) {
    if (point == pc::ProbePoint::PassStart) progress_.PassBegins(n);
}

void VideoRecorder::AddSound(std::span<const float> samples) {
    if (!failed_ && !finished_) Check(encoder_.AddSound(samples));
}

bool VideoRecorder::Finish() {
    // At least the screen as the machine was switched on, however short the run.
    FilmUntil(clock_.Now());
    clock_.RemoveAdvanceListener(listener_);
    FilmUntil(clock_.Now() + kHeldScreen_ns);
    finished_ = true;
    if (!failed_ && exposure_) Check(exposure_->Finish());
    if (!failed_) Check(encoder_.Finish());
    progress_.Finish(encoder_.Pictures(), encoder_.BytesWritten());
    return !failed_;
}

void VideoRecorder::FilmUntil(pc::Nanoseconds moment) {
    // Time stood still on the screen since the last advance: each retrace passed on the way
    // shows it as it is now.
    while (pc::Vga::FrameStart(next_retrace_) <= moment) Film(next_retrace_++);
}

void VideoRecorder::Film(std::int64_t retrace) {
    if (failed_) return;
    const pc::Vga& vga = machine_.vga();
    picture_.TakeFrom(vga, retrace);
    // A picture that changes nothing the video shows repeats the last one: for the CRT model
    // the same screen's DAC entries that no pixel uses, for example.
    if (expose_own_size_) {
        const bool changed = renderer_.Render(picture_);
        Check(exposure_->Retrace(renderer_.Pixels().data(), renderer_.Width(), renderer_.Width(),
                                 renderer_.Height(), changed));
        progress_.Picture(retrace + 1, encoder_.BytesWritten(), !picture_.graphics);
        return;
    }
    std::vector<MonitorRenderer::RowRun> runs;
    if (renderer_.Render(picture_)) {
        runs = renderer_.Enlarge(enlarged_.data(), width_, width_, height_, true);
    }
    if (exposure_) {
        Check(exposure_->Retrace(enlarged_.data(), width_, !runs.empty()));
    } else {
        Check(runs.empty() ? encoder_.RepeatPicture()
                           : encoder_.AddPicture(enlarged_.data(), width_, runs));
    }
    progress_.Picture(retrace + 1, encoder_.BytesWritten(), !picture_.graphics);
}

void VideoRecorder::Check(bool ok) {
    if (ok || failed_) return;
    failed_ = true;
    if (on_failure_) on_failure_(encoder_.Error());
}

}  // namespace host
