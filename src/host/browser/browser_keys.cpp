/*
 * Passes a key to strokes_ as its bytes: the make code alone, or after the E0 prefix for grey
 * keys.
 */
#include "host/browser/browser_keys.h"

#include "pc/keyboard.h"

namespace host {

void BrowserKeys::Key(int position, std::uint8_t make_code, bool extended, bool released) {
    const std::uint8_t grey[] = {pc::kExtendedPrefix, make_code};
    strokes_.Key(position, extended ? std::span(grey) : std::span(grey).last(1), released);
}

}  // namespace host
