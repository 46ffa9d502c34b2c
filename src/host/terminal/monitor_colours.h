#pragma once
// The DOS monitor's colours on a terminal. ANSI.SYS drew on a VGA text screen that was black
// until something was written in colour; a terminal's own background may be anything, often
// light, where the farewell's yellow all but vanishes. So on a terminal every colour change
// the program makes is written out whole, background included, as ANSI.SYS held it: the
// attribute starts as light grey on black, 0 resets to that, and the numbers ANSI.SYS did not
// know change nothing. Blanks and clears then take the cell's own background, as on the
// monitor. Only output to a terminal goes through here; redirected, the bytes stay the
// program's.

#include <string>
#include <string_view>

#include "pc/graphic_rendition.h"

namespace host {

class MonitorColours {
public:
    // `text` with its colour changes (ESC[...m) written whole; anything else passes as it is.
    // A sequence split across calls is held back until its end arrives.
    std::string Apply(std::string_view text);
    // The attribute in force, as one sequence that sets all of it.
    std::string Current() const;
    // Clears the terminal in black, as a mode set clears the screen, leaving the attribute as
    // it was.
    std::string ClearScreen() const;

private:
    void Select(std::string_view parameters);

    enum class State { Text, Escape, Sequence };
    // Longer than any colour change: a sequence that grows past this is passed on as it is.
    static constexpr std::size_t kMaxSequence = 64;

    State state_ = State::Text;
    std::string pending_;  // the sequence read so far
    pc::GraphicRendition rendition_;
};

}  // namespace host
