#pragma once
// The monitor's picture (monitor_picture.h) turned into pixels, the same way for every host:
// mode 13h through the DAC, text mode with the adapter's font in 9 x 16 cells and its 16
// colours (text_renderer.h), at the picture's own size (320 x 200 or 720 x 400), then enlarged
// with sharp pixels to whatever size the host shows (sharp_scaler.h), or through the model of a
// VGA CRT (crt_renderer.h). What varies between hosts is a parameter: the byte order of a pixel,
// the output size, the look, whether only the rows that changed are wanted.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "host/monitor/crt_level.h"
#include "host/monitor/crt_renderer.h"
#include "host/monitor/dac_colour.h"
#include "host/monitor/monitor_look.h"
#include "host/monitor/monitor_picture.h"
#include "host/monitor/sharp_scaler.h"

namespace host {

class MonitorRenderer {
public:
    // Output rows [first, first + count) of an enlarged picture.
    using RowRun = std::pair<int, int>;

    explicit MonitorRenderer(PixelOrder order = PixelOrder::Argb) : order_(order) {}

    // How Enlarge draws from now on. With the CRT look, `threads` (1 or 2) share the model's
    // rows. Sharp is the default.
    void SetLook(MonitorLook look, int threads = 1);
    MonitorLook Look() const { return look_; }
    // Whether Enlarge draws sharp pixels at an output `height`: the sharp look, or the CRT
    // look where the output has too few rows for the model (crt_level.h).
    bool DrawsSharpAt(int height) const {
        return look_ == MonitorLook::Sharp || ChooseCrtLevel(height) == CrtLevel::kSharp;
    }

    // Turns `picture` into Pixels(). Returns false when they are the pixels the last call
    // made: the same screen, or a text screen whose blink phases have not changed. After a
    // true, ChangedRows() flags the rows that differ from the last call's (all of them after
    // a change of mode or Forget()).
    bool Render(const MonitorPicture& picture);
    // The next Render starts afresh, as if nothing had been shown.
    void Forget() { rendered_ = false; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::span<const std::uint32_t> Pixels() const { return {pixels_.data(), pixels_.size()}; }
    const std::vector<bool>& ChangedRows() const { return changed_rows_; }

    // The pixels enlarged to `width` x `height` into `target` (rows `target_pitch` pixels
    // apart): all of them, or with `changed_only` just the rows made from ChangedRows(), the
    // rest of `target` still holding the last picture. Returns the runs of rows written.
    // With the CRT look at a size where the model draws (crt_level.h), the model's glow
    // reaches every row: a changed picture is drawn whole, one the same as the last Enlarge's
    // at this size not at all when `changed_only`.
    std::vector<RowRun> Enlarge(std::uint32_t* target, int target_pitch, int width, int height,
                                bool changed_only);

    // `picture` at its own size into `pixels` (Width() x Height() of it), with no record of
    // what was shown: for a look at the screen outside the hosts' pace.
    static void ToPixels(const MonitorPicture& picture, PixelOrder order,
                         std::vector<std::uint32_t>& pixels);

private:
    bool SameAsRendered(const MonitorPicture& picture) const;
    std::vector<RowRun> EnlargeThroughCrt(std::uint32_t* target, int target_pitch,
                                          bool changed_only);

    PixelOrder order_;
    bool rendered_ = false;
    MonitorPicture shown_;  // what Pixels() show
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint32_t> previous_;
    std::vector<bool> changed_rows_;
    SharpScaler scaler_;

    MonitorLook look_ = MonitorLook::Sharp;
    int crt_threads_ = 1;
    CrtRenderer crt_;
    std::vector<std::uint8_t> crt_source_;  // Pixels() as the model takes them, RGB8
};

}  // namespace host
