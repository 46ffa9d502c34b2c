#pragma once
// The emulated PC as one object: clock, VGA, keyboard, DOS with its run time, heap, the
// module player kit and the interrupt vectors the program may hook. The program reaches it through
// the services in services.h; the host drives it through the calls marked "any thread".
//
// Interrupts are delivered on the program's thread, at its next contact with the machine
// (a port access, a BIOS or DOS call). The program touches the machine many times per
// frame, so a key is seen within the pass in which it arrives, and the handler never races
// the code it interrupts.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "pc/ansi_console.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/player_kit.h"
#include "pc/probe.h"
#include "pc/vga.h"

namespace pc {

using InterruptHandler = void (*)();

// One port access as a logic analyser on the bus would record it.
struct PortAccess {
    bool write;
    std::uint16_t port;
    std::uint8_t value;
    Nanoseconds bus_time;
    bool operator==(const PortAccess&) const = default;
};

constexpr std::uint8_t kKeyboardInterrupt = 0x09;
constexpr std::int64_t kTimerInput_Hz = 1'193'182;
constexpr std::int64_t kTimerDivisor = 65'536;  // the BIOS rate: about 18.2065 ticks a second
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
// An ISA port access takes about a microsecond; the program's passes take time through it.
constexpr Nanoseconds kPortAccess_ns = 1'000;
// A read of the BIOS tick count gives the host this much time back; reads in a loop that
// does nothing else sleep until the count moves.
constexpr Nanoseconds kPollIdle_ns = 1'000'000;
// A key wait looks again this often even if no input was signalled.
constexpr Nanoseconds kInputWait_ns = 50'000'000;

class Machine {
public:
    Machine(Clock& clock, Console& console, std::size_t heap_size = Heap::kDefaultSize);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Clock& clock() { return clock_; }
    Vga& vga() { return vga_; }
    AnsiConsole& console() { return console_; }
    Keyboard& keyboard() { return keyboard_; }
    Dos& dos() { return dos_; }
    Heap& heap() { return heap_; }
    PlayerKit& player() { return player_; }

    // Any thread: the keyboard sends one byte of scan code set 1.
    void SendKey(std::uint8_t byte);
    // Any thread: a key struck, released once the program has read it (see Keyboard::Strike).
    void StrikeKey(std::uint8_t make_code);
    void ReleaseStruckKey();
    // Any thread: Ctrl-C / Ctrl-Break; the program ends at its next contact with exit code
    // 255 (or the one given, for the host's own stop requests) and no report.
    void RequestBreak(int exit_code = 255);
    bool BreakRequested() const { return break_requested_.load(); }

    void AttachProbe(Probe* probe) { probe_ = probe; }
    // Records every port access into `log` while attached (nullptr detaches).
    void AttachBusLog(std::vector<PortAccess>* log) { bus_log_ = log; }
    void Announce(ProbePoint point, int n);

    // Program thread. Every service the program calls makes contact: pending keyboard
    // interrupts run and a requested break ends the program.
    void Contact();
    std::uint8_t PortIn(std::uint16_t port);
    void PortOut(std::uint16_t port, std::uint8_t value);
    InterruptHandler GetVector(std::uint8_t number) const { return vectors_[number]; }
    void SetVector(std::uint8_t number, InterruptHandler handler) { vectors_[number] = handler; }
    // int 16h, function 00h: waits for a key and takes it out of the BIOS buffer.
    std::uint16_t BiosWaitKey();
    // Any thread: true while the program waits in int 16h for a key.
    bool WaitingForKey() const { return waiting_for_key_.load(); }
    // Any thread: waits up to `timeout` for a key wait of the program later than wait
    // number `after` with no key on its way, and returns its number (counted from 1), or 0
    // if none began or `cancelled` was set (then call CancelKeyWaitWatch to end the wait at
    // once). Lets a host that answers key waits sleep until there is one to answer.
    std::uint64_t AwaitKeyWait(std::uint64_t after, std::chrono::milliseconds timeout,
                               const std::atomic<bool>& cancelled);
    void CancelKeyWaitWatch();
    // The BIOS tick count at 0040:006Ch. A program that reads it again having done nothing
    // but read ports since, and finds it unchanged, is waiting for it to move: that read
    // sleeps until the next tick (a key or a break ends the sleep early) instead of letting
    // the program spin a thousand times a second.
    std::uint32_t BiosTickCount();
    Nanoseconds BusTime() const { return bus_time_; }

    // The machine the services address (set while one exists).
    static Machine& Current();

private:
    // What Contact does, without counting as work between two reads of the tick count.
    void Attend();
    Nanoseconds BusCycle();
    // Ticks since the midnight before the machine was switched on, at `moment`, and the
    // first moment at which the count has moved past `ticks`.
    std::uint64_t TicksAt(Nanoseconds moment) const;
    Nanoseconds NextTickAfter(std::uint64_t ticks) const;
    void NotifyInput();
    void WaitForInput();

    Clock& clock_;
    Vga vga_;
    AnsiConsole console_{vga_};
    Keyboard keyboard_;
    Dos dos_;
    Heap heap_;
    PlayerKit player_;
    std::array<InterruptHandler, 256> vectors_{};
    Nanoseconds bus_time_ = 0;
    std::uint64_t last_tick_read_ = 0;
    std::uint64_t text_version_at_tick_read_ = 0;
    int text_waits_ = 0;
    bool only_polled_ = false;  // nothing but port reads since the last tick count read
    bool in_interrupt_ = false;
    std::atomic<bool> break_requested_{false};
    std::atomic<int> break_exit_code_{255};
    std::atomic<bool> waiting_for_key_{false};
    std::uint64_t key_waits_ = 0;  // guarded by input_mutex_
    Probe* probe_ = nullptr;
    std::vector<PortAccess>* bus_log_ = nullptr;

    std::mutex input_mutex_;
    std::condition_variable input_arrived_;
    std::condition_variable key_wait_began_;
};

}  // namespace pc
