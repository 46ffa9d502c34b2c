#pragma once
// The end screen as it must come out, step by step: its colours (with the bytes each one
// writes), its lines by length, the pauses and the clear. The script's test and the tests of
// its output read the same table.

#include <string_view>
#include <vector>

#include "endscreen/end_screen_script.h"

// One run of the expected script: a colour, a pause, the clear, or `count` lines of `length`.
struct ExpectedRun {
    EndStepKind kind;
    int count = 1;                   // for lines
    int length = 0;                  // for lines; 0 = empty line
    int a = 0, b = 0;                // for colours
    std::string_view sequence = {};  // for colours: what SetAnsiColour(a, b) writes
};
inline constexpr ExpectedRun Blue{EndStepKind::Colour, 1, 0, 34, 1, "\x1b[34;1m"};
inline constexpr ExpectedRun Yellow{EndStepKind::Colour, 1, 0, 33, 1, "\x1b[33;1m"};
inline constexpr ExpectedRun Green{EndStepKind::Colour, 1, 0, 32, 1, "\x1b[32;1m"};
inline constexpr ExpectedRun Normal{EndStepKind::Colour, 1, 0, 2, 0, "\x1b[2;0m"};
inline constexpr ExpectedRun Pause{EndStepKind::Pause};
inline constexpr ExpectedRun Clear{EndStepKind::Clear};
constexpr ExpectedRun Lines(int count, int length) {
    return {EndStepKind::Line, count, length};
}
constexpr ExpectedRun Empty(int count) {
    return Lines(count, 0);
}

inline const std::vector<ExpectedRun>& EndScreenShape() {
    // clang-format off
    static const std::vector<ExpectedRun> shape = {
        Blue, Lines(14, 78), Lines(1, 65), Empty(3),                              // 1-18
        Yellow, Lines(1, 65), Empty(4), Pause,                                    // 19-23
        Blue, Lines(3, 74), Yellow, Empty(1), Lines(1, 44), Empty(1),             // 24-29
        Blue, Lines(3, 74), Yellow, Empty(1), Lines(1, 57), Empty(1),             // 30-35
        Blue, Lines(3, 74), Yellow, Empty(1), Lines(1, 69), Lines(1, 70),         // 36-41
        Empty(6), Pause,                                                          // 42-47
        Blue, Lines(3, 74), Yellow, Empty(1), Lines(4, 71), Empty(1),             // 48-56
        Blue, Lines(3, 74), Yellow, Empty(1), Lines(10, 71), Empty(1), Pause,     // 57-71
        Empty(2), Blue, Lines(3, 74), Yellow, Empty(1), Lines(1, 50), Empty(1),   // 72-79
        Lines(1, 63), Lines(1, 56), Empty(1),                                     // 80-82
        Blue, Lines(3, 74), Yellow, Empty(1), Lines(1, 71), Empty(1),             // 83-88
        Lines(1, 48), Empty(1), Blue, Lines(1, 74), Yellow, Empty(1),             // 89-92
        Lines(1, 74), Lines(1, 74), Lines(1, 73), Empty(1), Blue, Lines(1, 74),   // 93-97
        Pause, Clear, Empty(1), Yellow, Lines(1, 47), Lines(1, 56),               // 98-100
        Green, Empty(2), Lines(1, 59), Empty(1), Normal,                          // 101-104
    };
    // clang-format on
    return shape;
}

// Line numbers, counted from 1 like the screen's line ends, after which a pause comes.
inline constexpr int kLinesBeforePauses[] = {23, 47, 71, 97};
inline constexpr int kEndScreenLines = 104;
