/*
 * Turns one host key event into what the machine receives: a strike when the program waits for a
 * key, else the key's bytes, and remembers the striking key in struct_ so that its own release is
 * swallowed.
 */
#include "host/keyboard/key_strokes.h"

#include "pc/keyboard.h"

namespace host {

KeyStrokes::Outcome KeyStrokes::Key(int position, std::span<const std::uint8_t> make_code,
                                    bool released) {
    if (make_code.empty()) return Outcome::Ignored;
    // The striking key is ignored, repeats included, until it comes up; then struck_ clears.
    if (position != 0 && position == struck_) {
        if (released) struck_ = 0;
        return Outcome::Ignored;
    }
    // Only a plain key answers: the program reads one byte for its answer.
    if (!released && make_code.size() == 1 && machine_.WaitingForKey()) {
        struck_ = position;
        machine_.StrikeKey(make_code.front());
        return Outcome::Struck;
    }
    for (std::size_t i = 0; i + 1 < make_code.size(); ++i) machine_.SendKey(make_code[i]);
    machine_.SendKey(released ? std::uint8_t(make_code.back() | pc::kBreakBit) : make_code.back());
    return Outcome::Sent;
}

}  // namespace host
