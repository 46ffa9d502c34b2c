#pragma once
// The colours and attributes ANSI.SYS keeps between escape sequences, and how each number of
// ESC[...m changes them: 0 the normal light grey on black, 1 bright, 5 blink, 7 reverse,
// 8 concealed, 30-37 the foreground, 40-47 the background; any other number changes nothing.

namespace pc {

struct GraphicRendition {
    int foreground = 7;  // colour numbers 0-7, as ANSI.SYS counts them
    int background = 0;
    bool bright = false;
    bool blink = false;
    bool reverse = false;
    bool concealed = false;

    void Apply(int value) {
        constexpr int kForegroundBase = 30;
        constexpr int kBackgroundBase = 40;
        constexpr int kColours = 8;
        if (value == 0) {
            *this = GraphicRendition{};
        } else if (value == 1) {
            bright = true;
        } else if (value == 5) {
            blink = true;
        } else if (value == 7) {
            reverse = true;
        } else if (value == 8) {
            concealed = true;
        } else if (value >= kForegroundBase && value < kForegroundBase + kColours) {
            foreground = value - kForegroundBase;
        } else if (value >= kBackgroundBase && value < kBackgroundBase + kColours) {
            background = value - kBackgroundBase;
        }
    }
};

}  // namespace pc
