/*
 * Host threads queue scan-code bytes under the mutex and raise the atomic pending flag. The
 * program thread latches one byte at a time into the data port and runs BiosTranslate on it, which
 * tracks Shift and Control and fills a 16-slot ring buffer. A struck key's break code is queued
 * when the program reads its make code from the port, or on the next strike or ReleaseStruck.
 * BiosTranslate and the buffer methods take no lock and belong to the program thread only.
 */
#include "pc/keyboard.h"

namespace pc {

namespace {
constexpr std::uint8_t kLeftShift = 0x2A;
constexpr std::uint8_t kRightShift = 0x36;
constexpr std::uint8_t kControl = 0x1D;
}  // namespace

void Keyboard::Send(std::uint8_t byte) {
    std::lock_guard lock(mutex_);
    incoming_.push_back(byte);
    pending_.store(true, std::memory_order_release);
}

void Keyboard::Strike(std::uint8_t make_code) {
    std::lock_guard lock(mutex_);
    // A new strike before the earlier one was read queues the earlier break code first, so make
    // and break codes never interleave.
    if (struck_) incoming_.push_back(*struck_ | kBreakBit);  // the earlier one comes up first
    incoming_.push_back(make_code);
    struck_ = make_code;
    pending_.store(true, std::memory_order_release);
}

void Keyboard::ReleaseStruck() {
    std::lock_guard lock(mutex_);
    if (!struck_) return;
    incoming_.push_back(*struck_ | kBreakBit);
    struck_.reset();
    pending_.store(true, std::memory_order_release);
}

bool Keyboard::StrikePending() const {
    std::lock_guard lock(mutex_);
    return struck_.has_value();
}

std::uint8_t Keyboard::ReadDataPort() {
    std::lock_guard lock(mutex_);
    // Only the struck make code itself releases the key. For example, after Strike(0x1E), a port
    // read returning 1Eh queues 9Eh.
    if (struck_ && data_port_ == *struck_) {
        incoming_.push_back(*struck_ | kBreakBit);
        struck_.reset();
        pending_.store(true, std::memory_order_release);
    }
    return data_port_;
}

bool Keyboard::LatchNext() {
    std::lock_guard lock(mutex_);
    if (incoming_.empty()) return false;
    data_port_ = incoming_.front();
    incoming_.pop_front();
    // The flag stays set only while more bytes wait.
    pending_.store(!incoming_.empty(), std::memory_order_release);
    return true;
}

void Keyboard::BiosTranslate() {
    const std::uint8_t byte = data_port_;
    // An E0h prefix only marks the next byte as a grey key.
    if (byte == kExtendedPrefix) {
        extended_ = true;
        return;
    }
    const bool extended = extended_;
    extended_ = false;
    const bool released = byte & kBreakBit;
    const std::uint8_t code = byte & ~kBreakBit;
    // Extended 2Ah and 36h are ignored for Shift, but Control follows both the plain and the
    // E0-prefixed code.
    if (code == kLeftShift && !extended) left_shift_ = !released;
    if (code == kRightShift && !extended) right_shift_ = !released;
    if (code == kControl) control_ = !released;
    if (released || code == kLeftShift || code == kRightShift || code == kControl) return;

    std::uint8_t character = 0;
    if (!extended && code <= kUsLayoutLastCode) {
        character = static_cast<std::uint8_t>((left_shift_ || right_shift_) ? kUsLayoutShifted[code]
                                                                            : kUsLayoutPlain[code]);
        // Ctrl turns a letter into its control code: 'a' (61h) minus 60h gives 1, 'z' gives 26.
        if (control_ && character >= 'a' && character <= 'z') character -= 'a' - 1;
    } else if (extended) {
        character = kExtendedPrefix;  // the BIOS marks grey keys this way
    }
    const int next = (tail_ + 1) % kBufferSlots;
    // With tail_ one behind head_ the buffer counts as full, which is why 16 slots hold 15 keys.
    if (next == head_) return;  // buffer full: the BIOS beeps and drops the key
    // For example, an unshifted A key (scan code 1Eh) is stored as 1E61h.
    buffer_[tail_] = static_cast<std::uint16_t>(code << 8 | character);
    tail_ = next;
}

// The slot is read without an emptiness check; BiosWaitKey tests BufferEmpty before calling.
std::uint16_t Keyboard::BufferTake() {
    const std::uint16_t key = buffer_[head_];
    head_ = (head_ + 1) % kBufferSlots;
    return key;
}

int Keyboard::BufferCount() const {
    // Adding kBufferSlots keeps the result non-negative after wrap: head 14, tail 2 gives (2 - 14
    // + 16) % 16 = 4.
    return (tail_ - head_ + kBufferSlots) % kBufferSlots;
}

}  // namespace pc
