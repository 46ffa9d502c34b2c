#pragma once
// The console device as ANSI.SYS made it: the bytes written to it become characters on the
// VGA text screen at the cursor, in the current attribute, and the escape sequences it knew
// move the cursor, clear and colour.
//
//   printable bytes   every byte that is not one of the controls below is a glyph, 00h..1Fh
//                     included (the adapter has a glyph for each)
//   CR LF BS          column 0; down a row (scrolling at the bottom); back a column
//   TAB               blanks up to the next multiple of 8 columns
//   BEL               nothing on screen
//   ESC[...m          0 normal, 1 bright, 5 blink, 7 reverse, 8 concealed, 30-37 foreground,
//                     40-47 background; other numbers are ignored
//   ESC[2J ESC[K      clear the screen (cursor home); clear to the end of the line
//   ESC[r;cH ESC[r;cf cursor position (from 1); ESC[nA/B/C/D moves, stopping at the edges
//   ESC[s ESC[u       save and restore the cursor position
//   ESC[=7h ESC[=7l   line wrap on (the default) and off
//
// A character written in column 80 moves the cursor to the next line at once, as the BIOS
// teletype does. Other sequences are read to their end and do nothing; an ESC not followed
// by '[' shows as its glyph.

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/graphic_rendition.h"
#include "pc/vga.h"

namespace pc {

class AnsiConsole {
public:
    explicit AnsiConsole(Vga& vga) : vga_(vga) {}

    // Writes `bytes` to the screen; the display hears of the change once, at the end.
    void Write(std::string_view bytes);
    std::uint8_t Attribute() const;

private:
    enum class State { Text, Escape, Sequence };
    static constexpr int kMaxParameters = 16;
    static constexpr int kMaxParameterValue = 255;
    static constexpr int kTabStop = 8;

    void Put(std::uint8_t byte);
    void Glyph(std::uint8_t character);
    void LineFeed();
    void Sequence(std::uint8_t final_byte);
    void SelectGraphicRendition();
    int Parameter(int index, int if_absent) const;

    TextScreen& Screen() { return vga_.Text(); }

    Vga& vga_;
    State state_ = State::Text;
    std::array<int, kMaxParameters> parameters_{};
    int parameter_count_ = 0;
    bool private_mode_ = false;  // '=' or '?' after the bracket
    int saved_row_ = 0;
    int saved_column_ = 0;
    bool wrap_ = true;
    // ANSI.SYS's colour state; the attribute is made from it.
    GraphicRendition rendition_;
};

}  // namespace pc
