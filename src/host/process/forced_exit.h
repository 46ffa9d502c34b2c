#pragma once
// The end of the process when no orderly end can come: a thread stuck in a write that no
// break reaches, a second stop request, the display gone from under the window. No
// destructor runs then, so what they would put back is kept beforehand where this reaches
// it: the terminal's mode as the program found it (terminal/input_mode.h), the temporary
// files (pc::TemporaryFiles) and a line for each output the end leaves unwritten
// (UnfinishedOutput).
// Now() calls only async-signal-safe functions, so any thread may call it whatever the
// others are doing.
//
// What is recorded is not thrown away by the end of the process, however it is asked for:
// while outputs are being finished (HoldOff), a forced end waits until they are, and while
// the program is on its way to the end a stop request asked for (WindingDown), a second
// request waits for it too; so a second Ctrl-C during an export keeps the video whole up to
// where the run stopped. Neither wait holds for a thread stuck in a write that may never
// end (MayBlock: standard output to a reader that takes nothing, a terminal held with
// Ctrl-S, a device): that is what a forced end is for, and a device keeps nothing to lose.

#include <cstdint>
#include <string>

namespace host {

class ForcedExit {
public:
    // Waits until no other thread holds it off, then puts the terminal's mode back, erases
    // the temporary files, says which outputs are left unwritten, writes `message` (if
    // any) to standard error and ends the process with `exit_code`.
    [[noreturn]] static void Now(int exit_code, const char* message = nullptr) noexcept;

    // A stop request was asked for: the program is expected to reach its end within
    // `within_ms`, and Now() waits for that meanwhile, unless a thread is in a MayBlock.
    static void WindingDown(std::int64_t within_ms) noexcept;

    // The program has ended and its outputs are being finished: while one exists, Now()
    // waits (it must not be called from the thread that owns it), unless the finishing is
    // in a MayBlock. Once Now() has begun, a new one never returns: the process is ending.
    // Any thread may take it and another let it go.
    class HoldOff {
    public:
        HoldOff() noexcept;
        ~HoldOff();
        HoldOff(const HoldOff&) = delete;
        HoldOff& operator=(const HoldOff&) = delete;
    };
    // Around a write that may block for ever: Now() does not wait for this thread meanwhile.
    class MayBlock {
    public:
        MayBlock() noexcept;
        ~MayBlock();
        MayBlock(const MayBlock&) = delete;
        MayBlock& operator=(const MayBlock&) = delete;
    };
};

// An output that a forced end would leave unwritten: while this exists, Now() says so in
// `line` ("velox: --video-out: NAME: ...\n"). At most kSlots at a time; more are not said.
class UnfinishedOutput {
public:
    static constexpr int kSlots = 8;
    static constexpr std::size_t kMaxLineBytes = 4096;

    explicit UnfinishedOutput(const std::string& line) noexcept;
    ~UnfinishedOutput();
    UnfinishedOutput(const UnfinishedOutput&) = delete;
    UnfinishedOutput& operator=(const UnfinishedOutput&) = delete;

    // Writes every listed line to standard error. Async-signal-safe.
    static void SayAll() noexcept;

private:
    int slot_ = -1;
};

}  // namespace host
