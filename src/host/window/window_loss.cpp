/*
 * Watches for the X server's report that this window was destroyed. The constructor records the
 * X11 window id and asks SDL for raw system events, and IsLoss matches each event against that id.
 * Without the X11 driver, or with id 0, it never reports a loss.
 */
#include "host/window/window_loss.h"

// Last: SDL_syswm.h brings Xlib, whose macros (None, Status, True...) must reach nothing else.
#include <SDL_syswm.h>

namespace host {

WindowLoss::WindowLoss(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        x_window_ = info.info.x11.window;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
#else
    (void)window;
#endif
}

bool WindowLoss::IsLoss(const SDL_Event& event) const {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (x_window_ == 0 || event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return false;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify && x.xdestroywindow.window == x_window_;
#else
    (void)event;
    return false;
#endif
}

}  // namespace host
