/*
 * Walks the end-screen script in order, turning each step into a colour sequence, a CR LF-ended
 * line, a pause or a mode set, and tests the output after every write.
 */
#include "endscreen/show_end_screen.h"

#include <string>
#include <string_view>

#include "endscreen/end_screen_script.h"
#include "endscreen/set_ansi_colour.h"
#include "endscreen/timed_pause.h"
#include "screen/video.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Appends the line end before writing, so the text and its CR LF go out as one write and are
// tested once.
void WriteLine(std::string_view text) {
    std::string line(text);
    line += kLineEnd;
    pc::WriteText(line);
}

// Ends the program with the run-time error report if an I/O error is pending.
void CheckOutput() {
    if (const std::uint16_t error = pc::IoPending(); error != 0) {
        pc::RunError(error, kEndScreenOutputCheck);
    }
}

}  // namespace

void ShowEndScreen() {
    for (const EndStep& step : EndScreenScript) {
        switch (step.kind) {
            case EndStepKind::Colour:
                SetAnsiColour(step.a, step.b);
                CheckOutput();
                break;
            case EndStepKind::Line:
                WriteLine(step.text);
                CheckOutput();
                break;
            // Pauses and the clear write nothing to standard output, so no output check follows
            // them.
            case EndStepKind::Pause:
                TimedPause();
                break;
            case EndStepKind::Clear:
                SetVideoMode(kTextMode);
                break;
        }
    }
}
