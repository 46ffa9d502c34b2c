#pragma once
// The character devices an output file may be: /dev/null, which takes everything and keeps
// nothing, and the terminal standard output is on (a WAV file shown raw, as asked). Any
// other device is not a file: writing a WAV file into /dev/mem, a disk's raw partition
// or a random-number generator does what no one asking for a file wants.

#include <sys/stat.h>

#include <string>

namespace host {

// True when `status` (a character device's, links followed) is one an output may write.
bool IsAcceptedOutputDevice(const struct stat& status);

// What an output may be, for the message that refuses the rest.
inline constexpr char kAcceptedOutputDevices[] =
    "of devices, only /dev/null and standard output's own terminal are written";

}  // namespace host
