#include "host/terminal/monitor_colours.h"

#include <algorithm>
#include <charconv>

namespace host {

namespace {

constexpr char kEscape = '\x1b';
constexpr int kForegroundBase = 30;
constexpr int kBackgroundBase = 40;
constexpr int kColours = 8;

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
        std::from_chars(parameters.data() + from, parameters.data() + to, value);
        if (value == 0) {
            foreground_ = 7;
            background_ = 0;
            bright_ = blink_ = reverse_ = concealed_ = false;
        } else if (value == 1) {
            bright_ = true;
        } else if (value == 5) {
            blink_ = true;
        } else if (value == 7) {
            reverse_ = true;
        } else if (value == 8) {
            concealed_ = true;
        } else if (value >= kForegroundBase && value < kForegroundBase + kColours) {
            foreground_ = value - kForegroundBase;
        } else if (value >= kBackgroundBase && value < kBackgroundBase + kColours) {
            background_ = value - kBackgroundBase;
        }
        if (to == parameters.size()) break;
        from = to + 1;
    }
}

std::string MonitorColours::Current() const {
    std::string sgr = "\x1b[0;" + std::to_string(kForegroundBase + foreground_) + ";" +
                      std::to_string(kBackgroundBase + background_);
    if (bright_) sgr += ";1";
    if (blink_) sgr += ";5";
    if (reverse_) sgr += ";7";
    if (concealed_) sgr += ";8";
    return sgr + "m";
}

std::string MonitorColours::ClearScreen() const {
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
