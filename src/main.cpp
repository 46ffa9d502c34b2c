// velox: the VELOX intro of 1994 on a modern machine.

#include <cstdio>
#include <string>
#include <vector>

#include "app/run_velox.h"
#include "host/options.h"
#include "host/sdl_module.h"
#include "host/standard_handles.h"

int main(int argc, char** argv) {
    host::ReserveStandardHandles();
    const host::ParseResult parsed =
        host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.message_is_error ? stderr : stdout);
        return parsed.exit_code;
    }
    return RunVelox(*parsed.options, &host::LoadOwnSdlModule);
}
