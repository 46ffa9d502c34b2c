#pragma once
// A private X server (Xvfb) for tests that open a real window.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "background_server.h"

class XvfbDisplay {
public:
    XvfbDisplay() {
        if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdpyinfo >/dev/null 2>&1") !=
            0)
            return;
        // A display number of our own: one that no lock file claims, away from the low
        // numbers desktops and other test runs take.
        int number = 300 + int(::getpid() % 4000);
        while (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
               std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
            ++number;
        }
        const std::string name = ":" + std::to_string(number);
        pid_ = StartSilently("Xvfb", {name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        // Ready once a client can talk to it.
        if (WaitUntilAnswering(pid_, "xdpyinfo -display " + name + " >/dev/null 2>&1",
                               std::chrono::seconds(30))) {
            name_ = name;
        }
    }
    ~XvfbDisplay() { Stop(); }
    // Ends the X server, under the clients still connected to it.
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};
