/*
 * Interprets console bytes one at a time with a three-state machine: Text writes glyphs and
 * handles controls, Escape waits for '[', and Sequence gathers numeric parameters until a letter
 * ends it. Glyph stores a cell in the attribute made from the rendition, then advances the cursor,
 * wrapping and scrolling through LineFeed. Sequence dispatches the final letter to cursor moves,
 * clears, the wrap switch or SelectGraphicRendition. The state, parameters, saved cursor, wrap
 * flag and rendition are members, so a sequence split across two Write calls still completes.
 */
#include "pc/ansi_console.h"

#include <algorithm>

namespace pc {

namespace {
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBell = 0x07;
constexpr int kWrapMode = 7;
// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white) as the VGA's
// colour bits (blue 1, green 2, red 4).
constexpr std::array<std::uint8_t, 8> kAnsiToVga = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

// The foreground goes in the low bits and the background is shifted up by 4; red on blue maps to 4
// and 1, giving 0x14 before bright and blink. Concealing copies the background after any reversal,
// so reversed concealed text stays invisible too.
std::uint8_t AnsiConsole::Attribute() const {
    int foreground = kAnsiToVga[std::size_t(rendition_.foreground)];
    int background = kAnsiToVga[std::size_t(rendition_.background)];
    if (rendition_.reverse) std::swap(foreground, background);
    if (rendition_.concealed) foreground = background;
    if (rendition_.bright) foreground |= kAttributeBright;
    return static_cast<std::uint8_t>(foreground | background << 4 |
                                     (rendition_.blink ? kAttributeBlink : 0));
}

void AnsiConsole::Write(std::string_view bytes) {
    for (const char byte : bytes) Put(static_cast<std::uint8_t>(byte));
    vga_.TextChanged();
}

void AnsiConsole::Put(std::uint8_t byte) {
    switch (state_) {
        case State::Escape:
            if (byte == '[') {
                state_ = State::Sequence;
                parameters_.fill(0);
                parameter_count_ = 0;
                private_mode_ = false;
                return;
            }
            state_ = State::Text;
            Glyph(kEscape);
            // The lone ESC's glyph is written, then the current byte falls through to ordinary
            // text handling below.
            break;  // the byte after a lone ESC is written as usual
        case State::Sequence:
            if (byte >= '0' && byte <= '9') {
                // A digit or ';' seen before any count opens the first parameter, so ESC[;5H has
                // two parameters, the first 0 and thus absent.
                if (parameter_count_ == 0) parameter_count_ = 1;
                int& value = parameters_[std::size_t(parameter_count_ - 1)];
                // Clamped so long digit runs cannot overflow: 9, then 99, then 999 becomes 255.
                value = std::min(value * 10 + (byte - '0'), kMaxParameterValue);
            } else if (byte == ';') {
                if (parameter_count_ == 0) parameter_count_ = 1;
                // Once the count reaches 16, further ';' leave it there, and later digits keep
                // accumulating into the last parameter.
                if (parameter_count_ < kMaxParameters) ++parameter_count_;
            } else if ((byte == '=' || byte == '?') && parameter_count_ == 0) {
                private_mode_ = true;
            } else {
                state_ = State::Text;
                if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) Sequence(byte);
                // Anything else breaks the sequence off; ANSI.SYS drops it.
            }
            return;
        case State::Text:
            break;
    }
    TextScreen& screen = Screen();
    switch (byte) {
        case kEscape:
            state_ = State::Escape;
            break;
        case '\r':
            screen.SetCursor(screen.CursorRow(), 0);
            break;
        case '\n':
            LineFeed();
            break;
        case '\b':
            screen.SetCursor(screen.CursorRow(), screen.CursorColumn() - 1);
            break;
        case '\t':
            // A do-while always writes at least one blank, so a tab at a stop still moves a full
            // stop: from column 3 it writes five blanks and ends at column 8.
            do {
                Glyph(' ');
            } while (screen.CursorColumn() % kTabStop != 0);
            break;
        case kBell:
            break;
        default:
            Glyph(byte);
            break;
    }
}

void AnsiConsole::Glyph(std::uint8_t character) {
    TextScreen& screen = Screen();
    const int row = screen.CursorRow();
    const int column = screen.CursorColumn();
    screen.SetCell(row, column, {character, Attribute()});
    // In the last column, with wrap on, the cursor moves to the next line at once; with wrap off
    // it stays, so the next glyph overwrites that cell.
    if (column + 1 < kTextColumns) {
        screen.SetCursor(row, column + 1);
    } else if (wrap_) {
        screen.SetCursor(row, 0);
        LineFeed();
    }
}

void AnsiConsole::LineFeed() {
    TextScreen& screen = Screen();
    // The column is kept; only CR returns to column 0. On the bottom row, the screen scrolls in
    // the current attribute and the cursor row stays.
    if (screen.CursorRow() + 1 < kTextRows) {
        screen.SetCursor(screen.CursorRow() + 1, screen.CursorColumn());
    } else {
        screen.ScrollUp(Attribute());
    }
}

int AnsiConsole::Parameter(int index, int if_absent) const {
    if (index >= parameter_count_) return if_absent;
    const int value = parameters_[std::size_t(index)];
    // A zero counts as absent, so ESC[0A moves one row just like ESC[A.
    return value == 0 ? if_absent : value;
}

void AnsiConsole::Sequence(std::uint8_t final_byte) {
    TextScreen& screen = Screen();
    const int row = screen.CursorRow();
    const int column = screen.CursorColumn();
    // Private sequences only switch wrapping, and only for parameter 7 with h or l; any other
    // private sequence is consumed and ignored.
    if (private_mode_) {
        if (Parameter(0, 0) == kWrapMode && (final_byte == 'h' || final_byte == 'l')) {
            wrap_ = final_byte == 'h';
        }
        return;
    }
    switch (final_byte) {
        case 'm':
            SelectGraphicRendition();
            break;
        case 'H':
        case 'f':
            // Rows and columns count from 1 and are made 0-based here; ESC[H, with both parameters
            // absent, goes to (0,0).
            screen.SetCursor(Parameter(0, 1) - 1, Parameter(1, 1) - 1);
            break;
        case 'A':
            screen.SetCursor(row - Parameter(0, 1), column);
            break;
        case 'B':
            screen.SetCursor(row + Parameter(0, 1), column);
            break;
        case 'C':
            screen.SetCursor(row, column + Parameter(0, 1));
            break;
        case 'D':
            screen.SetCursor(row, column - Parameter(0, 1));
            break;
        case 's':
            saved_row_ = row;
            saved_column_ = column;
            break;
        case 'u':
            screen.SetCursor(saved_row_, saved_column_);
            break;
        case 'J':
            // Only parameter 2 clears; ESC[J and ESC[1J change nothing.
            if (Parameter(0, 0) == 2) {
                for (int r = 0; r < kTextRows; ++r)
                    screen.BlankRow(r, 0, kTextColumns - 1, Attribute());
                screen.SetCursor(0, 0);
            }
            break;
        case 'K':
            screen.BlankRow(row, column, kTextColumns - 1, Attribute());
            break;
        default:
            break;  // key reassignment, status reports: nothing on screen
    }
}

void AnsiConsole::SelectGraphicRendition() {
    // parameters_ was zeroed when the sequence began, so an empty list applies 0; ESC[1;31m
    // applies 1, then 31, in order.
    const int count = std::max(parameter_count_, 1);  // ESC[m is ESC[0m
    for (int i = 0; i < count; ++i) {
        const int value = parameters_[std::size_t(i)];
        rendition_.Apply(value);
    }
}

}  // namespace pc
