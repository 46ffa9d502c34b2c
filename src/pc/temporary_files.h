#pragma once
// Files that must not outlive the process: the program's temporary module file, and each
// output file while it is still under its temporary name. Every one is listed here while
// it exists, so that an end of the process that runs no destructor (a forced exit after a
// stop request the program could not honour, a lost display) still erases it.
//
// The list is fixed storage shared by the whole process; EraseAll() calls nothing but
// unlink() and is async-signal-safe, and any thread may add and remove names meanwhile.

#include <string_view>

namespace pc {

class TemporaryFiles {
public:
    static constexpr int kSlots = 16;
    static constexpr int kNoTicket = -1;
    static constexpr std::size_t kMaxPathBytes = 4096;

    // Lists `host_path` (as the host names it; relative to the current directory, which the
    // process never changes). Returns the ticket for Remove(), or kNoTicket when the name is
    // too long or every slot is taken: then only the owner's own clean-up erases it.
    static int Add(std::string_view host_path) noexcept;
    // Takes the name off the list (its owner erased it, or keeps it).
    static void Remove(int ticket) noexcept;
    // Erases every listed file. Async-signal-safe.
    static void EraseAll() noexcept;
};

// A listed name, taken off the list when this goes (it does not erase the file: its owner
// does, or keeps it).
class TemporaryFileListing {
public:
    TemporaryFileListing() = default;
    explicit TemporaryFileListing(std::string_view host_path) noexcept
        : ticket_(TemporaryFiles::Add(host_path)) {}
    ~TemporaryFileListing() { Release(); }
    TemporaryFileListing(TemporaryFileListing&& other) noexcept : ticket_(other.ticket_) {
        other.ticket_ = TemporaryFiles::kNoTicket;
    }
    TemporaryFileListing& operator=(TemporaryFileListing&& other) noexcept {
        if (this != &other) {
            Release();
            ticket_ = other.ticket_;
            other.ticket_ = TemporaryFiles::kNoTicket;
        }
        return *this;
    }
    void Release() noexcept {
        TemporaryFiles::Remove(ticket_);
        ticket_ = TemporaryFiles::kNoTicket;
    }

private:
    int ticket_ = TemporaryFiles::kNoTicket;
};

}  // namespace pc
