#pragma once
// A real keyboard's keys (the window's, the page's, the terminal's) as the bytes a PC
// keyboard sends: make codes as a key goes down, break codes as it comes up. One rule holds
// for every host: a key that answers a key wait of the program (the sound prompt) is struck.
// It comes up as soon as the program has read it, not when the finger lifts, which could be
// after the intro has begun counting keys; its own release and repeats are then the real
// keyboard's business alone.

#include <cstdint>
#include <span>

#include "pc/machine.h"

namespace host {

class KeyStrokes {
public:
    explicit KeyStrokes(pc::Machine& machine) : machine_(machine) {}

    enum class Outcome { Ignored, Struck, Sent };

    // The key at `position` (any number but 0 that tells the real keyboard's keys apart) went
    // down or came up. `make_code`: its bytes in scan code set 1, an E0 prefix first for a
    // grey key; a release sends them with the break bit on the last byte.
    Outcome Key(int position, std::span<const std::uint8_t> make_code, bool released);

private:
    pc::Machine& machine_;
    int struck_ = 0;  // the key that answered a key wait, still down
};

}  // namespace host
