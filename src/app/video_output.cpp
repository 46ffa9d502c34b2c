/*
 * Sets up --video-out before the run. It loads the video module, opens an encoder for the file's
 * container and size, and builds the recorder that films the machine on the virtual clock and
 * reports later failures through `failures`. Open stops at the first reason the file cannot start,
 * and Finish does nothing unless Open got as far as the recorder.
 */
#include "app/video_output.h"

namespace app {

std::string VideoOutput::Open(const host::Options& options, host::VideoModuleLoader load_module,
                              pc::Machine& machine, pc::Clock& clock,
                              host::OutputFailures& failures) {
    // This is refused before anything loads, because the recorder follows the virtual clock, and
    // only a headless run has one.
    if (!options.headless) return "it records on the virtual clock; add --headless";
    std::string error;
    const host::VideoModule* module = load_module(error);
    if (!module) return "cannot load the video module (" + error + ")";
    const auto container = host::VideoContainerFor(options.video_out);
    // A video is sharp unless --monitor crt asks otherwise: no graphics processor draws it.
    const host::MonitorLook look = host::ResolveMonitorLook(options.monitor, false);
    host::VideoSettings settings;
    settings.path = options.video_out;
    // A path that VideoContainerFor does not recognise is written as MP4.
    settings.container = container.value_or(host::VideoContainer::Mp4);
    settings.width = options.video_width;
    settings.height = options.video_height;
    settings.frame_rate = options.video_frame_rate;
    settings.sharp_pixels = look == host::MonitorLook::Sharp;
    encoder_ = module->open(settings, error);
    if (!encoder_) return error;
    progress_ = std::make_unique<host::VideoProgress>(
        host::VideoProgress::ErrorIsTerminal(), host::VideoProgress::OutputSharesErrorTerminal(),
        options.quit_after_pass);
    // The recorder holds the encoder and the progress; the members are declared in that order, so
    // the recorder is destroyed first.
    recorder_ = std::make_unique<host::VideoRecorder>(
        machine, static_cast<pc::VirtualClock&>(clock), *encoder_, options.video_width,
        options.video_height, *progress_,
        [&failures](const std::string& what) { failures.Report("--video-out", what); },
        options.video_frame_rate, look);
    return "";
}

void VideoOutput::Finish() {
    if (recorder_) recorder_->Finish();
}

}  // namespace app
