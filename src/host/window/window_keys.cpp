/*
 * Filters each window key event before the PC sees it. F11 is consumed outright. Each Alt press
 * waits in alts_ until a later event shows whether it was a tap, the start of an ordinary chord,
 * or half of Alt+Enter. An Enter taken for that combination swallows its own repeats and release.
 * Take returns the strokes to forward, in order, and whether to toggle fullscreen.
 */
#include "host/window/window_keys.h"

namespace host {

namespace {

constexpr SDL_Scancode kAltPositions[] = {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT};

bool IsEnter(SDL_Scancode position) {
    return position == SDL_SCANCODE_RETURN || position == SDL_SCANCODE_KP_ENTER;
}

}  // namespace

int WindowKeys::AltIndex(SDL_Scancode position) {
    for (int i = 0; i < kAlts; ++i) {
        if (kAltPositions[i] == position) return i;
    }
    return -1;
}

void WindowKeys::SendHeldAlts(Outcome& outcome) {
    for (int i = 0; i < kAlts; ++i) {
        if (alts_[std::size_t(i)] != AltState::HeldBack) continue;
        outcome.to_pc.push_back({kAltPositions[i], false});
        alts_[std::size_t(i)] = AltState::Sent;
    }
}

WindowKeys::Outcome WindowKeys::Take(SDL_Scancode position, bool released, bool repeat) {
    Outcome outcome;
    // F11 is the window's alone, down, repeated and up.
    if (position == SDL_SCANCODE_F11) {
        outcome.toggle_fullscreen = !released && !repeat;
        return outcome;
    }

    // Each Alt has its own state, so both can be down at once. A press while HeldBack or Used adds
    // nothing, and any release returns the key to Up.
    if (const int alt = AltIndex(position); alt >= 0) {
        AltState& state = alts_[std::size_t(alt)];
        if (!released) {
            if (state == AltState::Up) {
                state = AltState::HeldBack;
            } else if (state == AltState::Sent) {
                outcome.to_pc.push_back({position, false});  // the keyboard's repeat
            }
            return outcome;
        }
        if (state == AltState::HeldBack) {
            outcome.to_pc.push_back({position, false});  // a tap of Alt alone
            outcome.to_pc.push_back({position, true});
        } else if (state == AltState::Sent) {
            outcome.to_pc.push_back({position, true});
        }
        state = AltState::Up;
        return outcome;
    }

    if (IsEnter(position)) {
        // Enter and keypad Enter are tracked apart, so releasing one does not end the other's
        // swallowing.
        bool& taken = position == SDL_SCANCODE_RETURN ? enter_taken_ : keypad_enter_taken_;
        if (taken) {
            // Its repeats and its release belong to the combination.
            if (released) taken = false;
            return outcome;
        }
        bool alt_down = false;
        // An Alt already Sent counts as well: the PC then keeps its Alt press but never sees this
        // Enter.
        for (const AltState state : alts_) alt_down = alt_down || state != AltState::Up;
        if (!released && !repeat && alt_down) {
            taken = true;
            outcome.toggle_fullscreen = true;
            for (AltState& state : alts_) {
                if (state == AltState::HeldBack) state = AltState::Used;
            }
            return outcome;
        }
    }

    // For example, Alt down, then A down yields Alt press and A press, in that order; Alt's later
    // release goes out as Sent.
    if (!released) SendHeldAlts(outcome);
    outcome.to_pc.push_back({position, released});
    return outcome;
}

}  // namespace host
