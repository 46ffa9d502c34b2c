#pragma once
// Standard input, output and error as the program was given them.

namespace host {

// Puts /dev/null, opened for reading only, under each of handles 0, 1 and 2 that the program
// was started without. Call it first, before anything opens a file: otherwise the first file
// opened (the temporary module file, a capture) would take the free number and receive the
// text meant for standard output. On the placeholder, input reads as ended and every write
// fails at once with EBADF, which the run time reports as an invalid handle, as DOS does
// for a closed handle.
void ReserveStandardHandles();

}  // namespace host
