#pragma once
// The terminal as the PC's text screen and DOS standard output. On a UTF-8 terminal the code
// page 437 bytes the program writes are shown as their Unicode glyphs and escape sequences
// pass through; redirected, the bytes go out unchanged. Standard input is put into
// character-at-a-time mode while the program runs and always put back: by the destructor,
// by ForcedExit when no destructor will run, and while the process is stopped (Ctrl-Z).

#include <termios.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/terminal/monitor_colours.h"
#include "pc/dos.h"

namespace host {

class Terminal final : public pc::Console {
public:
    Terminal();
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int WriteStandardOutput(std::span<const std::uint8_t> bytes) override;
    bool StandardOutputIsDevice() const override { return output_is_device_; }
    void WriteDirect(std::string_view text) override;

    // The BIOS text mode set: clears the terminal itself in black, never redirected output.
    void ClearScreen();

    bool InputIsTerminal() const { return saved_input_mode_.has_value(); }
    bool OutputIsTerminal() const { return output_is_terminal_; }
    // Any thread: puts the keyboard's mode back as the program found it (the process is
    // about to stop) ...
    void RestoreInputMode() const;
    // ... and takes it over again once the process goes on, if the program is then in the
    // terminal's foreground (in the background it would be stopped for touching it; it
    // comes here again when brought back).
    void ResumeInputMode() const;

    // Code page 437 bytes as UTF-8 for a terminal; controls that a terminal acts on (escape,
    // carriage return, line feed, backspace, tab, bell) pass through as they are.
    static std::string ToUtf8(std::span<const std::uint8_t> bytes);

private:
    std::optional<termios> saved_input_mode_;
    termios program_input_mode_{};
    bool output_is_terminal_ = false;
    bool output_is_device_ = false;
    bool output_is_utf8_ = false;
    bool wrote_to_terminal_ = false;
    // The program's colours as the monitor showed them (see monitor_colours.h).
    MonitorColours colours_;
};

}  // namespace host
