#pragma once
// The files and folders the options name, checked together before any of them is created,
// so that a command line that cannot be carried out touches nothing (no output truncated
// for a run that then refuses to start).
//
// --audio-out FILE takes a regular file or a missing name in an existing folder (written
// beside it and renamed into place), or /dev/null or standard output's own terminal
// (written in place; no other character device: see IsAcceptedOutputDevice). Refused: a FIFO or
// socket (its reader would take a WAV whose sizes can never be filled in, and opening one with no
// reader waits for ever), a folder, a block device (a disk), a symbolic link to anything but a
// character device (the link would be replaced, and a link planted in a shared folder must never
// redirect a write), and a name that
// --capture writes itself.
// --capture DIR takes an existing folder, or a missing one whose parent exists.
// --video-out FILE takes a regular file or a missing name in an existing folder (written beside
// it and renamed into place), and neither the WAV file's name nor the capture folder's: a
// video is finished where it began, so no device, pipe or link.

#include <optional>
#include <string>

#include "app/options.h"

namespace host {

// One line (ending in a newline) saying why the options' outputs cannot be written, or
// nothing when they can.
std::optional<std::string> CheckOutputPaths(const Options& options);

}  // namespace host
