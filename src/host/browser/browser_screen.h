#pragma once
// The monitor of a browser page: what the emulated VGA shows, as RGBA pixels the page puts on
// its canvas. The program's thread hands over each retrace's picture (mode 13h) or each change
// of the text screen; the page asks at each of its animation frames for the latest picture,
// so a 60 Hz or a 144 Hz display shows the same 70 Hz machine, the frames in between
// dropped or repeated.

#include <cstdint>
#include <span>
#include <vector>

#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {

class BrowserScreen final : public pc::Display {
public:
    BrowserScreen();

    void ModeSet(std::uint8_t mode) override;
    void Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) override;
    void ShowText(const pc::TextScreen& screen) override;

    // The picture to show at retrace `frame` (the text screen blinks by it): 320 x 200 in
    // the graphics mode, 720 x 400 in text mode, RGBA bytes row by row. Returns false when it
    // is the same picture as the last call returned.
    bool Present(std::int64_t frame);
    const std::uint8_t* Pixels() const { return picture_.data(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Retraces scanned out in the graphics mode since the start.
    std::int64_t Scanouts() const { return scanouts_; }

    // Mode 13h memory and DAC as RGBA bytes (each 6-bit DAC value widened by the rule the
    // window and the captures use).
    static void GraphicsToRgba(const pc::VideoMemory& pixels, const pc::DacComponents& dac,
                               std::uint8_t* rgba);
    // The text screen as shown at retrace `frame`, 720 x 400 RGBA bytes; `colours` is room
    // for the colour numbers (kTextPixels).
    static void TextToRgba(const pc::TextScreen& screen, std::int64_t frame,
                           std::span<std::uint8_t> colours, std::uint8_t* rgba);

private:
    bool text_mode_ = true;
    pc::TextScreen text_;
    std::uint64_t text_version_ = 1;         // counts changes of text_ (and of the mode)
    std::uint64_t graphics_version_ = 0;     // counts scanouts
    std::vector<std::uint8_t> graphics_;     // the latest scanout, RGBA
    std::vector<std::uint8_t> text_pixels_;  // colour numbers
    std::vector<std::uint8_t> picture_;
    int width_ = 0;
    int height_ = 0;
    // What the last Present showed.
    bool shown_text_ = false;
    std::uint64_t shown_version_ = 0;
    bool shown_cursor_lit_ = false;
    bool shown_blink_lit_ = false;
    std::int64_t scanouts_ = 0;
};

}  // namespace host
