#include "host/monitor/crt_level.h"

namespace host {

namespace {

// Below 3 pixels a scanline a bell-shaped spot cannot be drawn without some scanlines coming
// out thicker than others; below 2 even alternate dimmed rows would beat against the scanlines.
constexpr int kFullModelPixelsPerScanline = 3;
constexpr int kDoubleScanPixelsPerScanline = 2;

}  // namespace

CrtLevel ChooseCrtLevel(int output_height) {
    if (output_height >= kFullModelPixelsPerScanline * kMonitorScanlines) return CrtLevel::kFull;
    if (output_height >= kDoubleScanPixelsPerScanline * kMonitorScanlines) {
        return CrtLevel::kDoubleScan;
    }
    return CrtLevel::kSharp;
}

}  // namespace host
