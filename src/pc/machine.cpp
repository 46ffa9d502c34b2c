/*
 * Ties the emulated PC together. The last-constructed Machine is registered for the BIOS interrupt
 * handler, port accesses are routed to the DAC, the VGA status register and the keyboard, and
 * pending keyboard interrupts run whenever the program touches the machine. Host threads deliver
 * keys or a break request and wake both the condition variable and the clock, while the program
 * thread waits in BiosWaitKey or by polling the tick count. Each bus access moves bus_time_
 * forward by at least kPortAccess_ns, and the BIOS tick count is derived from the clock's time of
 * day at switch-on.
 */
#include "pc/machine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>

namespace pc {

namespace {
// Set by the constructor and cleared by the destructor only if it still points at that machine.
Machine* current_machine = nullptr;

// The BIOS's own interrupt 9 handler.
void BiosKeyboardInterrupt() {
    Machine::Current().keyboard().BiosTranslate();
}
}  // namespace

Machine::Machine(Clock& clock, Console& console, std::size_t heap_size)
    : clock_(clock), dos_(&console), heap_(heap_size) {
    vectors_[kKeyboardInterrupt] = BiosKeyboardInterrupt;
    dos_.AttachScreen(&console_);
    current_machine = this;
}

Machine::~Machine() {
    player_.Stop();  // the music never outlives the machine it plays on
    if (current_machine == this) current_machine = nullptr;
}

Machine& Machine::Current() {
    assert(current_machine != nullptr);
    return *current_machine;
}

void Machine::SendKey(std::uint8_t byte) {
    keyboard_.Send(byte);
    { std::lock_guard lock(input_mutex_); }
    input_arrived_.notify_all();
    clock_.Wake();
}

void Machine::StrikeKey(std::uint8_t make_code) {
    keyboard_.Strike(make_code);
    NotifyInput();
}

void Machine::ReleaseStruckKey() {
    keyboard_.ReleaseStruck();
    NotifyInput();
}

void Machine::NotifyInput() {
    { std::lock_guard lock(input_mutex_); }
    input_arrived_.notify_all();
    clock_.Wake();
}

void Machine::RequestBreak(int exit_code) {
    // The code is stored before the flag, so Attend never sees the flag without the code.
    break_exit_code_.store(exit_code);
    break_requested_.store(true);
    { std::lock_guard lock(input_mutex_); }
    input_arrived_.notify_all();
    clock_.Wake();
}

void Machine::Announce(ProbePoint point, int n) {
    if (probe_) probe_->At(point, n);
}

void Machine::Contact() {
    // Marks that the program did more than poll the tick count; BiosTickCount uses only_polled_ to
    // decide how far to wait.
    only_polled_ = false;
    Attend();
}

void Machine::Attend() {
    // Keeps the keyboard handler from being re-entered, and keeps a break from being taken inside
    // it, if the handler touches the machine.
    if (in_interrupt_) return;
    if (break_requested_.load(std::memory_order_relaxed)) dos_.Terminate(break_exit_code_.load());
    // HasPending is checked first so the usual no-input case skips the mutex.
    while (keyboard_.HasPending() && keyboard_.LatchNext()) {
        in_interrupt_ = true;
        vectors_[kKeyboardInterrupt]();
        in_interrupt_ = false;
    }
}

Nanoseconds Machine::BusCycle() {
    // Back-to-back accesses are spaced kPortAccess_ns apart; if the clock is already later, bus
    // time jumps to it.
    bus_time_ = std::max(clock_.Now(), bus_time_ + kPortAccess_ns);
    clock_.Reach(bus_time_);
    return bus_time_;
}

std::uint8_t Machine::PortIn(std::uint16_t port) {
    Attend();
    BusCycle();
    std::uint8_t value = 0xFF;  // nothing answers on an unused port
    switch (port) {
        case kPortDacData:
            value = vga_.dac().ReadData();
            break;
        case kPortInputStatus1:
            value = vga_.ReadInputStatus1(clock_, bus_time_);
            clock_.Reach(bus_time_);
            break;
        case kPortKeyboardData:
            value = keyboard_.ReadDataPort();
            break;
        default:
            break;
    }
    // Reads are logged with the value returned; writes are logged before they take effect.
    if (bus_log_) bus_log_->push_back({false, port, value, bus_time_});
    return value;
}

void Machine::PortOut(std::uint16_t port, std::uint8_t value) {
    // A port write counts as contact, while PortIn only attends, so reading a port does not end a
    // tick-polling run.
    Contact();
    BusCycle();
    if (bus_log_) bus_log_->push_back({true, port, value, bus_time_});
    switch (port) {
        case kPortDacReadIndex:
            vga_.dac().SetReadIndex(value);
            break;
        case kPortDacWriteIndex:
            vga_.dac().SetWriteIndex(value);
            break;
        case kPortDacData:
            vga_.dac().WriteData(value);
            break;
        default:
            break;
    }
}

void Machine::WaitForInput() {
    // When the clock lets the host run, this returns at once and BiosWaitKey loops. Otherwise it
    // sleeps up to kInputWait_ns or until a key or break arrives.
    if (clock_.LetHostRun(kInputWait_ns)) return;
    std::unique_lock lock(input_mutex_);
    input_arrived_.wait_for(lock, std::chrono::nanoseconds(kInputWait_ns),
                            [this] { return keyboard_.HasPending() || break_requested_.load(); });
}

std::uint16_t Machine::BiosWaitKey() {
    // Counts the wait and raises the flag under the mutex, then wakes AwaitKeyWait watchers. The
    // destructor lowers the flag even when Contact throws ProgramEnd.
    struct WaitingFlag {
        Machine& machine;
        explicit WaitingFlag(Machine& m) : machine(m) {
            {
                std::lock_guard lock(machine.input_mutex_);
                ++machine.key_waits_;
                machine.waiting_for_key_.store(true);
            }
            machine.key_wait_began_.notify_all();
        }
        ~WaitingFlag() {
            std::lock_guard lock(machine.input_mutex_);
            machine.waiting_for_key_.store(false);
        }
    } waiting(*this);
    Announce(ProbePoint::KeyWaitBegins, int(key_waits_));
    for (;;) {
        Contact();
        if (!keyboard_.BufferEmpty()) {
            Announce(ProbePoint::KeyTaken, 0);
            return keyboard_.BufferTake();
        }
        WaitForInput();
    }
}

// Returns the wait count once the program sits in a key wait numbered above `after` with no input
// pending, or 0 on timeout or cancellation.
std::uint64_t Machine::AwaitKeyWait(std::uint64_t after, std::chrono::milliseconds timeout,
                                    const std::atomic<bool>& cancelled) {
    std::unique_lock lock(input_mutex_);
    const auto began = [&] {
        return waiting_for_key_.load() && key_waits_ > after && !keyboard_.HasPending();
    };
    key_wait_began_.wait_for(lock, timeout, [&] { return cancelled.load() || began(); });
    return !cancelled.load() && began() ? key_waits_ : 0;
}

void Machine::CancelKeyWaitWatch() {
    { std::lock_guard lock(input_mutex_); }
    key_wait_began_.notify_all();
}

std::uint64_t Machine::TicksAt(Nanoseconds moment) const {
    // Seconds since midnight times kTimerInput_Hz / kTimerDivisor, floored, gives the number of
    // whole timer ticks.
    const double since_midnight_s =
        clock_.SwitchOnTimeOfDay_s() + double(moment) / double(kNanosecondsPerSecond);
    return static_cast<std::uint64_t>(
        std::floor(since_midnight_s * double(kTimerInput_Hz) / double(kTimerDivisor)));
}

Nanoseconds Machine::NextTickAfter(std::uint64_t ticks) const {
    // The inverse of TicksAt: the moment tick ticks+1 begins. The extra nanosecond makes TicksAt
    // of the result land on ticks+1 despite rounding.
    const double tick_s = double(ticks + 1) * double(kTimerDivisor) / double(kTimerInput_Hz);
    const auto at = static_cast<Nanoseconds>(
        std::ceil((tick_s - clock_.SwitchOnTimeOfDay_s()) * double(kNanosecondsPerSecond)));
    return at + 1;  // past any rounding
}

std::uint32_t Machine::BiosTickCount() {
    Attend();
    // A text-mode screen change between two tick reads counts as the start of a new wait on text.
    if (vga_.Mode() == kModeText80x25 && vga_.TextVersion() != text_version_at_tick_read_) {
        Announce(ProbePoint::TextWaitBegins, ++text_waits_);
    }
    text_version_at_tick_read_ = vga_.TextVersion();
    bus_time_ = std::max(bus_time_, clock_.Now());
    // A program that has only polled the clock since the last read, with the tick unchanged, is
    // skipped straight to the next tick.
    if (only_polled_ && TicksAt(bus_time_) == last_tick_read_) {
        // Nothing the program looks at can change before the next tick but the keyboard,
        // and a key wakes the clock.
        clock_.WaitUntil(std::max(NextTickAfter(last_tick_read_), bus_time_ + kPortAccess_ns));
    } else {
        // A program reads the tick count when it is waiting for time to pass: let it pass.
        clock_.WaitUntil(bus_time_ + kPollIdle_ns);
    }
    bus_time_ = std::max(bus_time_, clock_.Now());
    last_tick_read_ = TicksAt(bus_time_);
    only_polled_ = true;
    // Wraps at midnight as the BIOS count does.
    return static_cast<std::uint32_t>(last_tick_read_ % kTicksPerDay);
}

}  // namespace pc
