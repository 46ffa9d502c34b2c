#pragma once
// What the built program writes to a standard output that is a file when the intro ends
// normally: the sound prompt, then the end screen exactly as the program's own run time
// produces it.

#include <string>

#include "endscreen/show_end_screen.h"
#include "test_machine.h"

inline constexpr char kPrompt[] = "Sound Blaster (Y/N)\r\n";

// The bytes ShowEndScreen writes.
inline std::string EndScreenBytes() {
    TestMachine tm;
    tm.Type({0x1E});  // a held key: no pause needs to run out
    ShowEndScreen();
    return tm.console.output;
}
