#pragma once
// The farewell screen, written to standard output after the intro in 80 x 25 text mode.

#include "pc/services.h"

// Where the run-time error report places a failed end-screen output.
constexpr pc::CodeAddress kEndScreenOutputCheck = {0x1000, 0x0D6E};

// Runs EndScreenScript: colours, lines (each ended by CR LF), the pauses between pages and
// the clear before the last page. After every line end and every colour sequence the
// outcome of the output is tested: a pending I/O error ends the program there with the
// run-time error report, and nothing more is written.
void ShowEndScreen();
