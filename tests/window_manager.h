#pragma once
// A small real window manager (evilwm) on a test's X display, for tests that need one there:
// it decorates, places and makes fullscreen the windows as desktops do.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

class WindowManager {
  public:
    explicit WindowManager(const std::string& display) {
        if (std::system("command -v evilwm >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1") !=
            0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            // The server's built-in font: a bare Xvfb has no other.
            ::execlp("evilwm", "evilwm", "-display", display.c_str(), "-fn", "fixed",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Running once it has claimed the screen as the desktops' standard says.
        const std::string check =
            "xprop -display " + display +
            " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::system(check.c_str()) == 0) {
                running_ = true;
                return;
            }
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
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
