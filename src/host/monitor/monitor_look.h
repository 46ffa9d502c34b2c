#pragma once
// How the monitor's picture is enlarged: sharp pixels, or the model of a VGA CRT
// (crt_renderer.h), which itself falls back to the sharp picture where the output has fewer
// than 2 pixels a scanline (crt_level.h). `--monitor` chooses; Automatic is the model where a
// graphics processor draws it, else sharp.

namespace host {

enum class MonitorLook {
    Sharp,
    Crt,
};

enum class MonitorChoice {
    Automatic,
    Sharp,
    Crt,
};

// What a host shows for `choice`: Automatic draws the model only where a graphics processor
// does the work (the model's own levels then keep small pictures sharp).
constexpr MonitorLook ResolveMonitorLook(MonitorChoice choice, bool graphics_processor) {
    switch (choice) {
        case MonitorChoice::Sharp:
            return MonitorLook::Sharp;
        case MonitorChoice::Crt:
            return MonitorLook::Crt;
        case MonitorChoice::Automatic:
            break;
    }
    return graphics_processor ? MonitorLook::Crt : MonitorLook::Sharp;
}

}  // namespace host
