// The end screen as data: the ordered steps ShowEndScreen performs after the intro, and the
// code page 437 texts of its 104 lines.
#pragma once

#include <span>
#include <string_view>

enum class EndStepKind {
    Colour,  // SetAnsiColour(a, b)
    Line,    // text written unchanged, then a line end (CR LF); empty text = line end alone
    Pause,   // TimedPause
    Clear,   // SetVideoMode 03h: clears the screen, cursor to the top-left corner
};

struct EndStep {
    EndStepKind kind;
    unsigned char a, b;     // the colour pair, for Colour steps
    std::string_view text;  // code page 437 bytes, for Line steps
};

// The whole farewell screen in order: five pages, four pauses, one clear, 104 line ends.
extern const std::span<const EndStep> EndScreenScript;
