/*
 * Fills each standard handle that fcntl reports closed with /dev/null; open takes the lowest free
 * number, normally that handle itself, and then no dup2 is needed.
 */
#include "host/process/standard_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

void ReserveStandardHandles() {
    for (int handle = STDIN_FILENO; handle <= STDERR_FILENO; ++handle) {
        if (::fcntl(handle, F_GETFD) != -1 || errno != EBADF) continue;
        const int placeholder = ::open("/dev/null", O_RDONLY);
        if (placeholder >= 0 && placeholder != handle) {
            ::dup2(placeholder, handle);
            ::close(placeholder);
        }
    }
}

}  // namespace host
