#pragma once
// The keys that belong to the window, not to the emulated PC: Alt+Enter and F11 toggle
// fullscreen, as they do in DOS emulators and games. Neither their presses nor their releases
// reach the PC, where any key ends the title screen or a pause of the farewell.
//
// An Alt key going down could be the start of Alt+Enter, so it is held back until it is
// known: another key going down sends it on first, its own release sends it as a tap, and
// Enter makes it part of the window's combination (its release is then swallowed).

#include <SDL_scancode.h>

#include <array>
#include <vector>

namespace host {

// A key's press or release on its way to the PC.
struct KeyStroke {
    SDL_Scancode position = SDL_SCANCODE_UNKNOWN;
    bool released = false;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

class WindowKeys {
public:
    struct Outcome {
        bool toggle_fullscreen = false;
        std::vector<KeyStroke> to_pc;  // in order
    };

    // A key event in the window (`repeat`: the keyboard's auto-repeat of a key held down).
    Outcome Take(SDL_Scancode position, bool released, bool repeat);

private:
    // Where each Alt key stands: up, down and held back, down and sent to the PC, or down
    // and used for the window's combination.
    enum class AltState { Up, HeldBack, Sent, Used };
    static constexpr int kAlts = 2;  // left and right

    static int AltIndex(SDL_Scancode position);
    // The Alt keys held back go to the PC now, before the key that follows them.
    void SendHeldAlts(Outcome& outcome);

    std::array<AltState, kAlts> alts_{AltState::Up, AltState::Up};
    bool enter_taken_ = false;  // Enter went down as part of Alt+Enter
    bool keypad_enter_taken_ = false;
};

}  // namespace host
