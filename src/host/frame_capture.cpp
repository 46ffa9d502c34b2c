#include "host/frame_capture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/png_writer.h"

namespace host {

FrameCapture::FrameCapture(std::string directory, pc::Machine& machine)
    : directory_(std::move(directory)), machine_(machine) {
    if (::mkdir(directory_.c_str(), 0755) != 0 && errno != EEXIST) {
        error_ = directory_ + ": " + std::strerror(errno);
        return;
    }
    struct stat status {};
    if (::stat(directory_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error_ = directory_ + ": not a directory";
    }
}

std::string FrameCapture::FileName(pc::ProbePoint point, int n) {
    char name[32];
    switch (point) {
        case pc::ProbePoint::FrameLoopStart: return "frame-000000.png";
        case pc::ProbePoint::PassEnd: std::snprintf(name, sizeof name, "frame-%06d.png", n); return name;
        case pc::ProbePoint::FadePassEnd: std::snprintf(name, sizeof name, "fade-%02d.png", n); return name;
        case pc::ProbePoint::KeyWaitBegins: return n == 1 ? "text-prompt.png" : "";
        case pc::ProbePoint::TextWaitBegins: std::snprintf(name, sizeof name, "text-%02d.png", n); return name;
        default: return "";
    }
}

void FrameCapture::At(pc::ProbePoint point, int n) {
    const std::string name = FileName(point, n);
    const bool text = machine_.vga().Mode() == pc::kModeText80x25;
    if (name.empty() || text != (name.rfind("text-", 0) == 0)) return;
    Write(name);
}

void FrameCapture::Finish() {
    if (machine_.vga().Mode() == pc::kModeText80x25) Write("text-last.png");
}

void FrameCapture::Write(const std::string& name) {
    if (!error_.empty()) return;
    const pc::Vga& vga = machine_.vga();
    const std::string path = directory_ + "/" + name;
    const std::string problem =
        vga.Mode() == pc::kModeText80x25
            ? WriteTextPng(path, vga.Text(), pc::Vga::FrameAt(machine_.clock().Now()))
            : WriteScreenPng(path, vga.Memory(), vga.dac().Components());
    if (!problem.empty()) {
        // The run goes on as it would without capture; say once why the frames stop.
        error_ = problem;
        std::fprintf(stderr, "velox: capture stopped: %s\n", problem.c_str());
    }
}

}  // namespace host
