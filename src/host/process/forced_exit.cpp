#include "host/process/forced_exit.h"

#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/process/input_mode.h"
#include "pc/temporary_files.h"

namespace host {

namespace {
// The number of holds, and kEnding once the end is decided: from then on no hold is taken.
std::atomic<std::uint32_t> hold_state{0};
constexpr std::uint32_t kEnding = 1u << 31;
std::atomic<int> blocking_writes{0};
// Set by a stop request until the program has ended (a HoldOff is taken) or the deadline
// passes: the program is on its way to its end, unless it is stuck in a write.
std::atomic<bool> winding_down{false};
std::atomic<std::int64_t> winding_down_until_ns{0};
// How often a forced end looks whether the outputs are finished.
constexpr long kHoldPoll_ns = 5'000'000;

std::int64_t MonotonicNow_ns() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Once the process is ending, a thread that would go on finishing waits for the end.
void WaitForTheEndIfEnding() noexcept {
    if ((hold_state.load() & kEnding) == 0) return;
    for (;;) ::pause();
}

// True while the end must wait: outputs are being finished (and not stuck in a write to a
// device), or the program is on its way to its end and not stuck in a write.
bool MustWait(std::uint32_t state) noexcept {
    const int blocked = blocking_writes.load();
    if (int(state & ~kEnding) > blocked) return true;
    return winding_down.load() && blocked == 0 && MonotonicNow_ns() < winding_down_until_ns.load();
}

void WriteAll(const char* text, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= std::size_t(n);
    }
}

// The same scheme as pc::TemporaryFiles: a slot's version is odd while it is written.
struct LineSlot {
    std::atomic<bool> taken{false};
    std::atomic<std::uint64_t> version{0};
    std::atomic<bool> listed{false};
    std::array<char, UnfinishedOutput::kMaxLineBytes> line{};
};
std::array<LineSlot, UnfinishedOutput::kSlots> line_slots;
}  // namespace

void ForcedExit::Now(int exit_code, const char* message) noexcept {
    const timespec poll{0, kHoldPoll_ns};
    for (;;) {
        std::uint32_t state = hold_state.load();
        if (MustWait(state)) {
            ::nanosleep(&poll, nullptr);
            continue;
        }
        // Decided, unless a hold was taken since it was looked at.
        if (hold_state.compare_exchange_strong(state, state | kEnding)) break;
    }
    PutBackKeptInputMode();
    pc::TemporaryFiles::EraseAll();
    UnfinishedOutput::SayAll();
    if (message) WriteAll(message, std::strlen(message));
    ::_exit(exit_code);
}

void ForcedExit::WindingDown(std::int64_t within_ms) noexcept {
    winding_down_until_ns.store(MonotonicNow_ns() + within_ms * 1'000'000);
    winding_down.store(true);
}

ForcedExit::HoldOff::HoldOff() noexcept {
    std::uint32_t state = hold_state.load();
    do {
        if (state & kEnding) WaitForTheEndIfEnding();
    } while (!hold_state.compare_exchange_weak(state, state + 1));
    winding_down.store(false);  // the program has ended
}

ForcedExit::HoldOff::~HoldOff() {
    hold_state.fetch_sub(1);
}

ForcedExit::MayBlock::MayBlock() noexcept {
    blocking_writes.fetch_add(1);
}

ForcedExit::MayBlock::~MayBlock() {
    blocking_writes.fetch_sub(1);
    WaitForTheEndIfEnding();
}

UnfinishedOutput::UnfinishedOutput(const std::string& line) noexcept {
    if (line.empty() || line.size() >= kMaxLineBytes) return;
    for (int slot = 0; slot < kSlots; ++slot) {
        LineSlot& s = line_slots[std::size_t(slot)];
        bool expected = false;
        if (!s.taken.compare_exchange_strong(expected, true)) continue;
        s.version.fetch_add(1);
        std::memcpy(s.line.data(), line.data(), line.size());
        s.line[line.size()] = '\0';
        s.listed.store(true);
        s.version.fetch_add(1);
        slot_ = slot;
        return;
    }
}

UnfinishedOutput::~UnfinishedOutput() {
    if (slot_ < 0) return;
    LineSlot& s = line_slots[std::size_t(slot_)];
    s.version.fetch_add(1);
    s.listed.store(false);
    s.version.fetch_add(1);
    s.taken.store(false);
}

void UnfinishedOutput::SayAll() noexcept {
    for (LineSlot& s : line_slots) {
        const std::uint64_t before = s.version.load();
        if (before % 2 != 0 || !s.listed.load()) continue;
        char line[kMaxLineBytes];
        std::memcpy(line, s.line.data(), sizeof line);
        line[kMaxLineBytes - 1] = '\0';
        if (s.version.load() == before) WriteAll(line, std::strlen(line));
    }
}

}  // namespace host
