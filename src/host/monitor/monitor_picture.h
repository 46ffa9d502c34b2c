#pragma once
// What the VGA scanned out at one retrace: the one picture of the monitor that every host
// shows (the window, the video file, the browser page). In mode 13h the frame buffer and the
// DAC as they stood; in text mode the cells, the cursor and the retrace's number, which sets
// the phases of the cursor and of the blinking characters. monitor_renderer.h turns it into
// pixels.

#include <cstdint>

#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {

struct MonitorPicture {
    bool graphics = false;  // mode 13h; else text mode
    pc::VideoMemory pixels{};
    pc::DacComponents dac{};
    pc::TextScreen text;
    std::int64_t retrace = 0;

    void TakeGraphics(const pc::VideoMemory& frame_buffer, const pc::DacComponents& components) {
        graphics = true;
        pixels = frame_buffer;
        dac = components;
    }
    void TakeText(const pc::TextScreen& screen, std::int64_t at_retrace) {
        graphics = false;
        text = screen;
        retrace = at_retrace;
    }
    // The adapter's screen as it stands, shown at `at_retrace`.
    void TakeFrom(const pc::Vga& vga, std::int64_t at_retrace) {
        if (vga.Mode() == pc::kMode320x200x256) {
            TakeGraphics(vga.Memory(), vga.dac().Components());
        } else {
            TakeText(vga.Text(), at_retrace);
        }
    }
};

}  // namespace host
