#pragma once
// The page's key events as the PC keyboard's bytes. The page names each key by its position
// (KeyboardEvent.code, which does not depend on the layout) and gives its make code in scan
// code set 1; this sends make and break codes as a keyboard would, with the window's rule for
// a key that answers a key wait: it is struck, so it comes up as soon as the program has read
// it, whenever the finger lifts.

#include <cstdint>

#include "pc/machine.h"

namespace host {

class BrowserKeys {
public:
    explicit BrowserKeys(pc::Machine& machine) : machine_(machine) {}
    // `position`: any number that tells the page's keys apart (0 is none); `extended`: the
    // grey keys, sent with an E0 prefix.
    void Key(int position, std::uint8_t make_code, bool extended, bool released);

private:
    pc::Machine& machine_;
    int struck_ = 0;
};

}  // namespace host
