// The intro in a real window, under a private X server, driven as a person would drive it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "run_velox.h"
#include "velox_in_window.h"
#include "x_display.h"

TEST(RealWindow, ShowsTheTitleScreenAndAKeyEndsTheIntro) {
    XvfbDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb is not installed";
    if (std::system("command -v xdotool >/dev/null && command -v import >/dev/null") != 0) {
        GTEST_SKIP() << "xdotool or ImageMagick is missing";
    }
    ScratchDir dir;
    const std::string env = "DISPLAY=" + display.name() + " SDL_AUDIODRIVER=dummy";

    // velox in the background; its standard input answers the prompt with "n".
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string command =
            "cd '" + dir.path().string() + "' && echo n > in.txt && " + env +
            " exec '" VELOX_BINARY "' --scale 2 --console terminal < in.txt > out.txt 2> err.txt";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Whatever way the test ends, velox does not outlive it.
    struct Reaper {
        pid_t pid;
        bool reaped = false;
        ~Reaper() {
            if (!reaped) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};
    const std::string xdotool = env + " xdotool ";
    std::string window;
    int status = 0;
    bool ended_early = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (::waitpid(pid, &status, WNOHANG) == pid) return reaper.reaped = ended_early = true;
            window =
                CaptureOutput(xdotool + "search --onlyvisible --classname '^velox$' 2>/dev/null");
            return !window.empty();
        },
        std::chrono::seconds(60)))
        << "no window appeared; the display holds:\n"
        << CaptureOutput(env + " xwininfo -root -tree 2>&1");
    ASSERT_FALSE(ended_early) << "velox ended before its window appeared: "
                              << ReadFile(dir.path() / "err.txt");
    window = window.substr(0, window.find('\n'));

    // Let the first frames arrive, then look at the screen as a person would.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string shot = (dir.path() / "shot.png").string();
    ASSERT_EQ(std::system((env + " import -window " + window + " '" + shot + "'").c_str()), 0);
    const std::string geometry = CaptureOutput("identify -format '%w %h' '" + shot + "'");
    EXPECT_EQ(geometry, "640 480");  // 320 x 240 times the scale: 4:3
    // The logo is blue, the floor grey and blue: the window is far from black.
    const std::string stats =
        CaptureOutput("convert '" + shot + "' -format '%[fx:maxima.b] %[fx:mean]' info:");
    double max_blue = 0, mean = 0;
    ASSERT_EQ(std::sscanf(stats.c_str(), "%lf %lf", &max_blue, &mean), 2) << stats;
    EXPECT_GT(max_blue, 0.8);
    EXPECT_GT(mean, 0.05);

    // The floor moves at every retrace, so a later look shows another picture: frames keep
    // reaching the window, also after the whole process was held up for a while (the window
    // and the program then come back in whatever order).
    ::kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string later = (dir.path() / "later.png").string();
    ASSERT_EQ(std::system((env + " import -window " + window + " '" + later + "'").c_str()), 0);
    const std::string differing =
        CaptureOutput("compare -metric AE '" + shot + "' '" + later + "' null: 2>&1");
    EXPECT_GT(std::atol(differing.c_str()), 1'000) << "pixels that differ: " << differing;

    // One key in the window ends the intro; the end screen follows and the program exits.
    ASSERT_EQ(std::system((xdotool + "key --window " + window + " space").c_str()), 0);
    const bool exited = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                  std::chrono::seconds(40));
    reaper.reaped = exited;
    ASSERT_TRUE(exited) << "velox did not end after the key";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir.path() / "err.txt");
}
