#pragma once
// The monitor of a browser page: what the emulated VGA shows, as RGBA pixels the page puts on
// its canvas. The program's thread hands over each retrace's picture (mode 13h) or each change
// of the text screen; the page asks at each of its animation frames for a picture in one of
// two ways:
// - latest: the latest picture, so a 60 Hz or a 144 Hz display shows the same 70 Hz machine,
//   the retraces in between dropped or repeated;
// - blend: the camera's picture (camera.h) over the display's refresh interval that is ending,
//   the time-weighted mean in linear light of the retraces on the monitor during it, so that
//   a moving edge stands where the eye saw it. That needs each retrace's own picture, which
//   the screen keeps (the last few, refresh_blend.h) once the page asks for blending.

#include <cstdint>
#include <vector>

#include "host/monitor/monitor_picture.h"
#include "host/monitor/monitor_renderer.h"
#include "host/monitor/refresh_blend.h"
#include "pc/clock.h"
#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {

class BrowserScreen final : public pc::Display {
public:
    // `vga` says which retrace each scanout is.
    explicit BrowserScreen(const pc::Vga& vga) : vga_(vga) {}

    void ModeSet(std::uint8_t mode) override;
    void Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) override;
    void ShowText(const pc::TextScreen& screen) override;

    // The latest picture, shown at retrace `frame` (the text screen blinks by it): 320 x 200
    // in the graphics mode, 720 x 400 in text mode. Returns false when it is the same picture
    // as the last call returned.
    bool Present(std::int64_t frame);

    // The camera's picture over the machine's time [begin_ns, end_ns), the refresh interval of
    // a display refreshing at `refresh_hz`: the retraces on the monitor then, each for its
    // share of the interval, blended in linear light. The latest picture, as Present(retrace
    // at end_ns), where that rate does not blend (BlendsAtRefresh: unknown, or the retraces'
    // own), in text mode, and where RefreshBlend shows the latest (an interval of more than
    // a few retraces, the first ones kept). Returns false only for the latest picture when it
    // is the same as the last call returned: a blend counts as new each time.
    bool PresentOver(pc::Nanoseconds begin_ns, pc::Nanoseconds end_ns, double refresh_hz);

    // The picture Present or PresentOver made, RGBA bytes row by row.
    const std::uint8_t* Pixels() const {
        return blended_shown_ ? reinterpret_cast<const std::uint8_t*>(blended_.data())
                              : reinterpret_cast<const std::uint8_t*>(renderer_.Pixels().data());
    }
    int Width() const { return renderer_.Width(); }
    int Height() const { return renderer_.Height(); }
    // Retraces scanned out in the graphics mode since the start.
    std::int64_t Scanouts() const { return scanouts_; }

    // What the last PresentOver blended from (nothing when it showed the latest picture, or
    // when a retrace of the interval has no picture kept): each retrace during the interval,
    // in order, and the picture on the monitor then (Width() x Height() RGBA bytes).
    struct BlendedRetrace {
        std::int64_t retrace;
        const std::uint8_t* pixels;
    };
    const std::vector<BlendedRetrace>& Blended() const { return blended_retraces_; }

private:
    const pc::Vga& vga_;
    MonitorPicture latest_;  // the latest scanout, or the text screen as the program left it
    MonitorRenderer renderer_{PixelOrder::Rgba};
    std::int64_t scanouts_ = 0;

    bool keep_retraces_ = false;  // since the first PresentOver
    RefreshBlend retraces_;
    std::vector<std::uint32_t> retrace_pixels_;
    std::vector<std::uint32_t> blended_;
    bool blended_shown_ = false;  // Pixels() are blended_, not the latest picture
    std::vector<BlendedRetrace> blended_retraces_;
};

}  // namespace host
