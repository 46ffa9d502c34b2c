#pragma once
// The keyboard as the PC sees it: bytes of scan code set 1 arrive one at a time, each
// raising interrupt 9 and standing in the controller's data port (60h) until the next;
// the BIOS's own interrupt 9 handler turns them into keys in its 15-key buffer, which
// int 16h hands out.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace pc {

constexpr std::uint16_t kPortKeyboardData = 0x60;
constexpr std::uint8_t kBreakBit = 0x80;        // set in the code of a key release
constexpr std::uint8_t kExtendedPrefix = 0xE0;  // sent before the codes of the grey keys

// The US layout: the character of scan codes 00h..39h without and with Shift (0: none).
inline constexpr char kUsLayoutPlain[] =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
inline constexpr char kUsLayoutShifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
inline constexpr std::uint8_t kUsLayoutLastCode = 0x39;

class Keyboard {
public:
    // Any thread: the keyboard sends `byte`. It interrupts the program at its next contact
    // with the machine.
    void Send(std::uint8_t byte);
    bool HasPending() const { return pending_.load(std::memory_order_acquire); }
    // Any thread: a key struck rather than held. Its make code is sent now and its break code
    // as soon as the program has read the make code from the data port, so a program that
    // judges the key by port 60h sees it, and the release cannot come after the program has
    // moved on to something that counts key interrupts.
    void Strike(std::uint8_t make_code);
    // Any thread: sends the break code of a struck key the program has not read (yet).
    void ReleaseStruck();
    bool StrikePending() const;
    // Program thread: takes the next byte sent and latches it in the data port.
    bool LatchNext();
    std::uint8_t DataPort() const { return data_port_; }
    // Program thread: the program reads the data port (port 60h).
    std::uint8_t ReadDataPort();

    // The BIOS interrupt 9 work for the byte in the data port.
    void BiosTranslate();
    bool BufferEmpty() const { return head_ == tail_; }
    // Removes the oldest key: scan code in the high byte, character in the low byte.
    std::uint16_t BufferTake();
    int BufferCount() const;

private:
    static constexpr int kBufferSlots = 16;  // one slot always stays free: 15 keys

    mutable std::mutex mutex_;
    std::deque<std::uint8_t> incoming_;
    std::atomic<bool> pending_{false};
    std::uint8_t data_port_ = 0;
    std::optional<std::uint8_t> struck_;  // make code whose release waits for a port read

    bool extended_ = false;
    bool left_shift_ = false;
    bool right_shift_ = false;
    bool control_ = false;
    std::array<std::uint16_t, kBufferSlots> buffer_{};
    int head_ = 0;
    int tail_ = 0;
};

}  // namespace pc
