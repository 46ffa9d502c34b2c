#pragma once
// A small real window manager (evilwm) on a test's X display, for tests that need one there:
// it decorates, places and makes fullscreen the windows as desktops do.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "background_server.h"

class WindowManager {
public:
    explicit WindowManager(const std::string& display) {
        if (std::system("command -v evilwm >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1") !=
            0) {
            return;
        }
        // The server's built-in font: a bare Xvfb has no other.
        pid_ = StartSilently("evilwm", {"-display", display, "-fn", "fixed"});
        // Running once it has claimed the screen as the desktops' standard says.
        running_ = WaitUntilAnswering(
            pid_,
            "xprop -display " + display +
                " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'",
            std::chrono::seconds(10));
    }
    ~WindowManager() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool ok() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};
