#pragma once
// The monitor of a browser page: what the emulated VGA shows, as RGBA pixels the page puts on
// its canvas. The program's thread hands over each retrace's picture (mode 13h) or each change
// of the text screen; the page asks at each of its animation frames for the latest picture,
// so a 60 Hz or a 144 Hz display shows the same 70 Hz machine, the frames in between
// dropped or repeated.

#include <cstdint>
#include <vector>

#include "host/monitor/monitor_picture.h"
#include "host/monitor/monitor_renderer.h"
#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {

class BrowserScreen final : public pc::Display {
public:
    void ModeSet(std::uint8_t mode) override;
    void Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) override;
    void ShowText(const pc::TextScreen& screen) override;

    // The picture to show at retrace `frame` (the text screen blinks by it): 320 x 200 in
    // the graphics mode, 720 x 400 in text mode, RGBA bytes row by row. Returns false when it
    // is the same picture as the last call returned.
    bool Present(std::int64_t frame);
    const std::uint8_t* Pixels() const {
        return reinterpret_cast<const std::uint8_t*>(renderer_.Pixels().data());
    }
    int Width() const { return renderer_.Width(); }
    int Height() const { return renderer_.Height(); }
    // Retraces scanned out in the graphics mode since the start.
    std::int64_t Scanouts() const { return scanouts_; }

private:
    MonitorPicture latest_;  // the latest scanout, or the text screen as the program left it
    MonitorRenderer renderer_{PixelOrder::Rgba};
    std::int64_t scanouts_ = 0;
};

}  // namespace host
