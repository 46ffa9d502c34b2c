/*
 * Writes PNG snapshots of the screen into a directory at probe points. The constructor makes sure
 * the directory exists. At maps a point and count to a file name and writes it when the screen
 * mode matches the name's kind, and Finish adds a last text screen. The first failure is kept in
 * error_, reported through on_failure, and stops every later write.
 */
#include "host/frame_capture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/png_writer.h"

namespace host {

namespace {
// Every file the capture writes is one of these, followed by ".png".
constexpr std::string_view kNamePrefixes[] = {"frame-", "fade-", "text-"};
constexpr std::string_view kNameSuffix = ".png";
}  // namespace

FrameCapture::FrameCapture(std::string directory, pc::Machine& machine, FailureReport on_failure)
    : directory_(std::move(directory)), machine_(machine), on_failure_(std::move(on_failure)) {
    // An existing name is accepted here; the stat below checks that it is a directory and not a
    // file.
    if (::mkdir(directory_.c_str(), 0755) != 0 && errno != EEXIST) {
        Stop(directory_ + ": " + std::strerror(errno));
        return;
    }
    struct stat status {};
    // stat follows links, so a link to a directory is accepted as the directory.
    if (::stat(directory_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        Stop(directory_ + ": not a directory");
    }
}

// For example, PassEnd with n = 42 gives "frame-000042.png", and KeyWaitBegins names a file only
// for n = 1. An empty name means no snapshot.
std::string FrameCapture::FileName(pc::ProbePoint point, int n) {
    char name[32];
    switch (point) {
        case pc::ProbePoint::FrameLoopStart:
            return "frame-000000.png";
        case pc::ProbePoint::PassEnd:
            std::snprintf(name, sizeof name, "frame-%06d.png", n);
            return name;
        case pc::ProbePoint::FadePassEnd:
            std::snprintf(name, sizeof name, "fade-%02d.png", n);
            return name;
        case pc::ProbePoint::KeyWaitBegins:
            return n == 1 ? "text-prompt.png" : "";
        case pc::ProbePoint::TextWaitBegins:
            std::snprintf(name, sizeof name, "text-%02d.png", n);
            return name;
        default:
            return "";
    }
}

// True for "fade-03.png" but false for "frame.png", which lacks the "frame-" prefix, or for
// "text-01.txt".
bool FrameCapture::WritesName(std::string_view name) {
    if (!name.ends_with(kNameSuffix)) return false;
    for (std::string_view prefix : kNamePrefixes) {
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

void FrameCapture::Stop(std::string problem) {
    error_ = std::move(problem);
    if (on_failure_) on_failure_(error_);
}

void FrameCapture::At(pc::ProbePoint point, int n) {
    const std::string name = FileName(point, n);
    const bool text = machine_.vga().Mode() == pc::kModeText80x25;
    // Text names are written only in text mode and the others only in graphics mode, so a pass end
    // reached while text shows writes nothing.
    if (name.empty() || text != name.starts_with("text-")) return;
    Write(name);
}

void FrameCapture::Finish() {
    if (machine_.vga().Mode() == pc::kModeText80x25) Write("text-last.png");
}

void FrameCapture::Write(const std::string& name) {
    // Once stopped, nothing more is written.
    if (!error_.empty()) return;
    const pc::Vga& vga = machine_.vga();
    const std::string path = directory_ + "/" + name;
    // The text screen is drawn at the current retrace frame, which sets the phases of the cursor
    // and of the blinking characters.
    std::string problem =
        vga.Mode() == pc::kModeText80x25
            ? WriteTextPng(path, vga.Text(), pc::Vga::FrameAt(machine_.clock().Now()))
            : WriteScreenPng(path, vga.Memory(), vga.dac().Components());
    // The run goes on as it would without capture; the failure is reported once.
    if (!problem.empty()) Stop(std::move(problem));
}

}  // namespace host
