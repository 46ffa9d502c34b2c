#pragma once
// Keys from standard input, turned into the scan codes a PC keyboard would send for them
// (US layout: the key, not the character, is what counts).
//
// A terminal gives characters, not presses and releases: each character presses its key,
// a repeat of it is the keyboard's typematic repeat, and the key is released once no repeat
// has come for a while. When standard input is not a terminal, it answers only the
// program's key waits: each wait takes one byte. End of input types "n" for every key wait
// from then on, from a pipe or file and from a terminal that went away alike, unless another
// keyboard (the window) is there to answer: then it leaves the waits to that one.

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include "host/keyboard/key_strokes.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

class KeyInput {
public:
    static constexpr pc::Nanoseconds kReleaseAfter_ns = 250'000'000;

    KeyInput(pc::Machine& machine, bool input_is_terminal, bool end_of_input_answers = true);
    ~KeyInput();
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;

private:
    // Returns at the end, or when the terminal gives no more input.
    void ReadTerminal();
    void AnswerKeyWaits(bool at_end, bool end_of_input_answers);

    pc::Machine& machine_;
    KeyStrokes strokes_;  // the terminal thread's alone
    std::atomic<bool> stop_{false};
    int wake_fd_ = -1;  // an eventfd: the destructor ends the terminal reader's wait with it
    std::thread thread_;
};

}  // namespace host
