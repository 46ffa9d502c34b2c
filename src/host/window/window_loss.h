#pragma once
// The window destroyed by someone else: another X client may destroy any window
// (`xdotool windowclose`, a tool that cleans up a session), with no close request first.
// SDL says nothing of it; the X server's DestroyNotify for the window is read here from the
// system's own events.

#include <SDL.h>

namespace host {

class WindowLoss {
public:
    // Turns on SDL's delivery of the system's events (SDL_SYSWMEVENT) for `window`.
    explicit WindowLoss(SDL_Window* window);
    // True when `event` says the window is gone.
    bool IsLoss(const SDL_Event& event) const;

private:
    unsigned long x_window_ = 0;  // 0: not on X11
};

}  // namespace host
