// velox: the VELOX intro of 1994 on a modern machine.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_velox.h"
#include "host/modules/sdl_module.h"
#include "host/process/exit_codes.h"
#include "host/process/standard_handles.h"

int main(int argc, char** argv) {
    host::ReserveStandardHandles();
    const host::ParseResult parsed =
        host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::FILE* stream = parsed.message_is_error ? stderr : stdout;
        const bool written =
            std::fputs(parsed.message.c_str(), stream) >= 0 && std::fflush(stream) == 0;
        // The help or the version asked for and not delivered (a full disk, a closed
        // output) is not a success.
        if (!written && parsed.exit_code == 0) {
            std::fprintf(stderr, "velox: standard output: %s\n", std::strerror(errno));
            return host::exit_code::kOutputFailed;
        }
        return parsed.exit_code;
    }
    return RunVelox(*parsed.options, &host::LoadOwnSdlModule);
}
