/*
 * Rewrites terminal output so that every colour change sets the whole attribute. Apply runs a
 * three-state machine over each character: plain text passes through, an ESC is held in pending_,
 * and ESC [ starts a sequence that is collected until its final byte. A finished ESC[...m whose
 * parameters are only digits and semicolons goes through Select into rendition_ and comes out as
 * Current(). Any other sequence, or one longer than kMaxSequence, passes unchanged. state_ and
 * pending_ persist between calls, so a sequence split across writes is finished on the next call.
 */
#include "host/terminal/monitor_colours.h"

#include <algorithm>
#include <charconv>

namespace host {

namespace {

constexpr char kEscape = '\x1b';
constexpr int kForegroundBase = 30;
constexpr int kBackgroundBase = 40;

bool IsFinalByte(char c) {
    return c >= 0x40 && c <= 0x7E;
}

}  // namespace

void MonitorColours::Select(std::string_view parameters) {
    // Without a number, ESC[m is ESC[0m; an empty field between semicolons is 0 as well.
    std::size_t from = 0;
    while (true) {
        const std::size_t to = std::min(parameters.find(';', from), parameters.size());
        int value = 0;
        // from_chars leaves value at 0 for an empty field and for a number out of range, so
        // "1;;33" applies 1, 0, 33, and an empty list applies 0 once.
        std::from_chars(parameters.data() + from, parameters.data() + to, value);
        rendition_.Apply(value);
        if (to == parameters.size()) break;
        from = to + 1;
    }
}

std::string MonitorColours::Current() const {
    std::string sgr = "\x1b[0;" + std::to_string(kForegroundBase + rendition_.foreground) + ";" +
                      std::to_string(kBackgroundBase + rendition_.background);
    if (rendition_.bright) sgr += ";1";
    if (rendition_.blink) sgr += ";5";
    if (rendition_.reverse) sgr += ";7";
    if (rendition_.concealed) sgr += ";8";
    return sgr + "m";
}

std::string MonitorColours::ClearScreen() const {
    // Black is set before ESC[2J so the cleared cells take it; the attribute in force is then
    // restored.
    return "\x1b[0;40m\x1b[H\x1b[2J" + Current();
}

std::string MonitorColours::Apply(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        switch (state_) {
            case State::Text:
                if (c == kEscape) {
                    state_ = State::Escape;
                    pending_.assign(1, c);
                } else {
                    out += c;
                }
                break;
            case State::Escape:
                if (c == '[') {
                    state_ = State::Sequence;
                    pending_ += c;
                } else {
                    out += pending_;
                    pending_.clear();
                    state_ = State::Text;
                    // An ESC that breaks off a pending one starts a new sequence of its own.
                    if (c == kEscape) {
                        state_ = State::Escape;
                        pending_.assign(1, c);
                    } else {
                        out += c;
                    }
                }
                break;
            case State::Sequence:
                pending_ += c;
                if (IsFinalByte(c)) {
                    const std::string_view parameters =
                        std::string_view(pending_).substr(2, pending_.size() - 3);
                    const bool plain =
                        parameters.find_first_not_of("0123456789;") == std::string_view::npos;
                    if (c == 'm' && plain) {
                        Select(parameters);
                        out += Current();
                    } else {
                        out += pending_;
                    }
                    pending_.clear();
                    state_ = State::Text;
                } else if (pending_.size() > kMaxSequence) {
                    out += pending_;
                    pending_.clear();
                    state_ = State::Text;
                }
                break;
        }
    }
    return out;
}

}  // namespace host
