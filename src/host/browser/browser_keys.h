#pragma once
// The page's key events as the PC keyboard's bytes. The page names each key by its position
// (KeyboardEvent.code, which does not depend on the layout) and gives its make code in scan
// code set 1; the keys go to the PC as every real keyboard's do (keyboard/key_strokes.h).

#include <cstdint>

#include "host/keyboard/key_strokes.h"
#include "pc/machine.h"

namespace host {

class BrowserKeys {
public:
    explicit BrowserKeys(pc::Machine& machine) : strokes_(machine) {}
    // `position`: any number that tells the page's keys apart (0 is none); `extended`: the
    // grey keys, sent with an E0 prefix.
    void Key(int position, std::uint8_t make_code, bool extended, bool released);

private:
    KeyStrokes strokes_;
};

}  // namespace host
