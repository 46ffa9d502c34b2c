#include "host/process/forced_exit.h"

#include <unistd.h>

#include <cstring>

#include "host/terminal/input_mode.h"
#include "pc/temporary_files.h"

namespace host {

void ForcedExit::Now(int exit_code, const char* message) noexcept {
    PutBackKeptInputMode();
    pc::TemporaryFiles::EraseAll();
    if (message) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, message, std::strlen(message));
    }
    ::_exit(exit_code);
}

}  // namespace host
