#include "host/files/output_device.h"

#include <sys/sysmacros.h>
#include <unistd.h>

namespace host {

namespace {
// Linux's fixed number for /dev/null (Documentation/admin-guide/devices.txt): a node made
// elsewhere with the same number is the same device.
constexpr unsigned kMemoryDevicesMajor = 1;
constexpr unsigned kNullMinor = 3;
}  // namespace

bool IsAcceptedOutputDevice(const struct stat& status) {
    if (!S_ISCHR(status.st_mode)) return false;
    if (major(status.st_rdev) == kMemoryDevicesMajor && minor(status.st_rdev) == kNullMinor) {
        return true;
    }
    struct stat output {};
    return ::isatty(STDOUT_FILENO) == 1 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           S_ISCHR(output.st_mode) && output.st_rdev == status.st_rdev;
}

}  // namespace host
