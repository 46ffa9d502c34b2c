#include "pc/temporary_files.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace pc {

namespace {

// A slot's version is odd while its owner writes or clears the name; EraseAll() unlinks a
// name only when the version it read before and after copying it is the same and even,
// so it never acts on a torn name.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<std::uint64_t> version{0};
    std::atomic<bool> listed{false};
    std::array<char, TemporaryFiles::kMaxPathBytes> path{};
};

std::array<Slot, TemporaryFiles::kSlots> slots;

static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

}  // namespace

int TemporaryFiles::Add(std::string_view host_path) noexcept {
    if (host_path.empty() || host_path.size() >= kMaxPathBytes) return kNoTicket;
    for (int ticket = 0; ticket < kSlots; ++ticket) {
        Slot& slot = slots[std::size_t(ticket)];
        bool expected = false;
        if (!slot.taken.compare_exchange_strong(expected, true)) continue;
        slot.version.fetch_add(1);  // odd: being written
        std::memcpy(slot.path.data(), host_path.data(), host_path.size());
        slot.path[host_path.size()] = '\0';
        slot.listed.store(true);
        slot.version.fetch_add(1);
        return ticket;
    }
    return kNoTicket;
}

void TemporaryFiles::Remove(int ticket) noexcept {
    if (ticket < 0 || ticket >= kSlots) return;
    Slot& slot = slots[std::size_t(ticket)];
    slot.version.fetch_add(1);
    slot.listed.store(false);
    slot.version.fetch_add(1);
    slot.taken.store(false);
}

void TemporaryFiles::EraseAll() noexcept {
    for (Slot& slot : slots) {
        const std::uint64_t before = slot.version.load();
        if (before % 2 != 0 || !slot.listed.load()) continue;
        char path[kMaxPathBytes];
        std::memcpy(path, slot.path.data(), sizeof path);
        path[kMaxPathBytes - 1] = '\0';
        if (slot.version.load() == before) ::unlink(path);
    }
}

}  // namespace pc
