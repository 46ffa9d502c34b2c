/*
 * Keeps a one-line readout on stderr while a video is written: frames, video length, megabytes,
 * speed against real time and, when known, the frame loop's progress. Picture redraws the line at
 * most once per kInterval_ms and leaves the terminal alone while a text screen shares it; Finish
 * draws the last line and ends it.
 */
#include "host/video/video_progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/video/video_encoder.h"

namespace host {

namespace {
// A carriage return and erase-to-end-of-line, so each readout overwrites the one before.
constexpr char kEraseLine[] = "\r\x1b[K";
}  // namespace

VideoProgress::VideoProgress(bool shown, bool shares_terminal, std::optional<int> passes)
    : shown_(shown),
      shares_terminal_(shares_terminal),
      passes_(passes),
      start_(std::chrono::steady_clock::now()),
      last_shown_(start_) {}

bool VideoProgress::ErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool VideoProgress::OutputSharesErrorTerminal() {
    struct stat out = {};
    struct stat err = {};
    // Both streams must be terminals on the same device for the program's screen to collide with
    // the readout.
    return ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1 &&
           ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           out.st_rdev == err.st_rdev;
}

std::string VideoProgress::Line(std::int64_t pictures, std::uint64_t bytes, double elapsed_s,
                                int pass, std::optional<int> passes) {
    // Pictures are retraces, so 4,206 pictures are 4,206 x 1,796 / 125,875 = 60.01 s, shown as
    // 1:00.01.
    const double video_s = double(pictures) * kVideoFrameRateDenominator / kVideoFrameRateNumerator;
    const int minutes = int(video_s / 60);
    char text[160];
    int length = std::snprintf(text, sizeof text, "velox: video %lld frames  %d:%05.2f  %.1f MB",
                               static_cast<long long>(pictures), minutes, video_s - minutes * 60,
                               double(bytes) / 1e6);
    if (elapsed_s > 0) {
        length += std::snprintf(text + length, sizeof text - std::size_t(length),
                                "  %.1fx real time", video_s / elapsed_s);
    }
    if (passes) {
        const int percent = int(100LL * std::min(pass, *passes) / *passes);
        std::snprintf(text + length, sizeof text - std::size_t(length), "  frame loop %d%%",
                      percent);
    }
    return text;
}

void VideoProgress::Picture(std::int64_t pictures, std::uint64_t bytes, bool text_mode) {
    if (!shown_) return;
    // The program's text screens are on that terminal: leave them alone.
    if (shares_terminal_ && text_mode) {
        line_open_ = false;  // the program clears or overwrites the line
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Throttled only while a line is on screen, so the first readout after a text screen appears
    // at once.
    if (line_open_ && now - last_shown_ < std::chrono::milliseconds(kInterval_ms)) return;
    last_shown_ = now;
    Show(pictures, bytes);
}

void VideoProgress::Finish(std::int64_t pictures, std::uint64_t bytes) {
    if (!shown_) return;
    // If the program's text left the cursor mid-screen, the final line starts on a line of its
    // own.
    if (!line_open_ && shares_terminal_) std::fputs("\n", stderr);
    Show(pictures, bytes);
    std::fputs("\n", stderr);
    line_open_ = false;
}

void VideoProgress::Show(std::int64_t pictures, std::uint64_t bytes) {
    const double elapsed_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(stderr, "%s%s", kEraseLine,
                 Line(pictures, bytes, elapsed_s, pass_, passes_).c_str());
    std::fflush(stderr);
    line_open_ = true;
}

}  // namespace host
