#pragma once
// The exit codes of velox's own, besides the program's (0, and the DOS run-time error
// numbers for standard output: 2-8, 100-106, 150-162, 203) and the stop requests' (255 for
// Ctrl-C, 128 + the signal's number for the others). README.md has the whole table.

namespace host::exit_code {

constexpr int kNoWindow = 1;  // no display, no window and sound module, or the display lost
constexpr int kUsage = 2;     // the command line cannot be carried out; nothing was run
// The system refused what the run needs to go on: a thread, memory (sysexits' EX_OSERR).
constexpr int kNoResources = 71;
// A file an option asked for could not be written (sysexits' EX_IOERR).
constexpr int kOutputFailed = 74;

}  // namespace host::exit_code
