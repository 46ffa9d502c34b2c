#pragma once
// The one-line progress display of a run that writes video, on standard error: pictures
// written, the video's length so far, the file's size, the speed as a multiple of real time
// and, when
// --quit-after bounds the frame loop, how far through it the run is. It is shown only on a
// terminal, and not while that terminal shows the program's own text screens, so that the
// prompt and the farewell stay as the program wrote them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

class VideoProgress {
public:
    static constexpr int kInterval_ms = 250;

    // `shown`: standard error is a terminal. `shares_terminal`: standard output is that same
    // terminal. `passes`: the frame loop's length when known.
    VideoProgress(bool shown, bool shares_terminal, std::optional<int> passes);

    // Standard error is a terminal, and whether standard output goes to the same one.
    static bool ErrorIsTerminal();
    static bool OutputSharesErrorTerminal();

    void PassBegins(int pass) { pass_ = pass; }
    // After each picture; redraws the line at most every kInterval_ms.
    void Picture(std::int64_t pictures, std::uint64_t bytes, bool text_mode);
    // The run has ended: the line a last time, and a new line after it.
    void Finish(std::int64_t pictures, std::uint64_t bytes);

    // The line for `pictures` in a file of `bytes` after `elapsed_s` of real time, without
    // the terminal's controls.
    static std::string Line(std::int64_t pictures, std::uint64_t bytes, double elapsed_s, int pass,
                            std::optional<int> passes);

private:
    void Show(std::int64_t pictures, std::uint64_t bytes);

    bool shown_;
    bool shares_terminal_;
    std::optional<int> passes_;
    int pass_ = 0;
    bool line_open_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_shown_;
};

}  // namespace host
