#include "host/browser/browser_keys.h"

#include "pc/keyboard.h"

namespace host {

namespace {
constexpr std::uint8_t kExtendedPrefix = 0xE0;
}

void BrowserKeys::Key(int position, std::uint8_t make_code, bool extended, bool released) {
    if (position != 0 && position == struck_) {
        if (released) struck_ = 0;
        return;
    }
    if (!released && !extended && machine_.WaitingForKey()) {
        struck_ = position;
        machine_.StrikeKey(make_code);
        return;
    }
    if (extended) machine_.SendKey(kExtendedPrefix);
    machine_.SendKey(released ? std::uint8_t(make_code | pc::kBreakBit) : make_code);
}

}  // namespace host
