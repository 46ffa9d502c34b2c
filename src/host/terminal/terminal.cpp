/*
 * Presents the terminal as the program's screen and standard output. The constructor records what
 * standard output is: a terminal, some other character device, and whether it takes UTF-8. On a
 * terminal standard input it saves the original mode and switches to one key at a time. Output to
 * a terminal gets the monitor colours from colours_ and, on UTF-8, code page 437 glyphs;
 * redirected output goes out byte for byte. Every write goes through WriteAll. The destructor
 * resets the attributes only if something was written, then puts the input mode back.
 */
#include "host/terminal/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/process/forced_exit.h"
#include "host/process/input_mode.h"
#include "host/terminal/terminal_charset.h"
#include "pc/code_page_437.h"

namespace host {

namespace {

// Returns 0 once every byte is out, otherwise an errno value. A short write advances and loops,
// EINTR retries, and a write of zero bytes is reported as EIO.
int WriteAll(int fd, const char* data, std::size_t size) {
    // A reader that takes nothing (a full pipe, a terminal held with Ctrl-S) holds the write
    // for ever: a forced end must not wait for it.
    const ForcedExit::MayBlock may_block;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone sharing the terminal or pipe made it non-blocking: wait for room.
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        if (n < 0) return errno;
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// These controls and printable ASCII are the only bytes ToUtf8 copies unchanged.
bool PassesThrough(std::uint8_t byte) {
    return byte == 0x1B || byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' ||
           byte == 0x07;
}

}  // namespace

Terminal::Terminal() {
    const bool utf8 = EnvironmentAsksForUtf8();
    output_is_terminal_ = ::isatty(STDOUT_FILENO) == 1;
    struct stat status {};
    // A character device that is not a terminal, such as /dev/null, still counts as a device.
    output_is_device_ =
        output_is_terminal_ || (::fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode));
    // Only a terminal gets UTF-8, so output redirected under a UTF-8 locale stays as raw code page
    // 437 bytes.
    output_is_utf8_ = output_is_terminal_ && utf8;
    if (::isatty(STDIN_FILENO) == 1) {
        termios mode{};
        if (::tcgetattr(STDIN_FILENO, &mode) == 0) {
            // Set only when tcgetattr succeeds. InputIsTerminal and both mode restores depend on
            // it being present.
            saved_input_mode_ = mode;
            KeepInputMode(mode);
            // Keys one at a time and unechoed, as the PC's keyboard gives them; Ctrl-C still
            // raises the break.
            mode.c_lflag &= ~(ICANON | ECHO);
            // A read returns as soon as one byte is there, with no inter-byte timer.
            mode.c_cc[VMIN] = 1;
            mode.c_cc[VTIME] = 0;
            program_input_mode_ = mode;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        }
    }
}

Terminal::~Terminal() {
    // Escape bytes are sent only if this object wrote to the terminal, so a redirected or unused
    // terminal gets nothing at exit.
    if (wrote_to_terminal_) {
        static constexpr char kNormal[] = "\x1b[0m\x1b[?25h";
        WriteAll(STDOUT_FILENO, kNormal, sizeof kNormal - 1);
    }
    RestoreInputMode();
    ForgetInputMode();
}

void Terminal::RestoreInputMode() const {
    if (saved_input_mode_) SetInputMode(*saved_input_mode_);
}

void Terminal::ResumeInputMode() const {
    // If tcgetpgrp fails it returns -1, which never matches, so the mode is left alone.
    if (saved_input_mode_ && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &program_input_mode_);
    }
}

std::string Terminal::ToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    // This is only a starting size: a glyph outside ASCII takes two or three UTF-8 bytes.
    out.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        // For example 'A' (0x41) and escape (0x1B) are copied, while 0x01 and 0x80 are looked up
        // in the code page table.
        if (PassesThrough(byte) || (byte >= 0x20 && byte < 0x7F)) {
            out += char(byte);
        } else {
            pc::AppendUtf8(out, pc::kCodePage437[byte]);
        }
    }
    return out;
}

int Terminal::WriteStandardOutput(std::span<const std::uint8_t> bytes) {
    if (!output_is_terminal_) {
        return WriteAll(STDOUT_FILENO, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The monitor's attribute is in force from the first character on.
    std::string text = wrote_to_terminal_ ? "" : colours_.Current();
    wrote_to_terminal_ = true;
    text += colours_.Apply({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (output_is_utf8_) {
        // Conversion runs after Apply, so the escape sequences that Apply adds pass through
        // unchanged.
        text = ToUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
    return WriteAll(STDOUT_FILENO, text.data(), text.size());
}

void Terminal::WriteDirect(std::string_view text) {
    WriteAll(STDERR_FILENO, text.data(), text.size());
}

void Terminal::ClearScreen() {
    static constexpr char kClear[] = "\x1b[H\x1b[2J";
    if (output_is_terminal_) {
        const std::string clear = colours_.ClearScreen();
        wrote_to_terminal_ = true;
        WriteAll(STDOUT_FILENO, clear.data(), clear.size());
    } else if (::isatty(STDERR_FILENO) == 1) {
        WriteAll(STDERR_FILENO, kClear, sizeof kClear - 1);
    }
}

}  // namespace host
