// Whatever ends velox on a real terminal, the terminal's modes are given back and nothing is
// left in the current directory: Ctrl-\ at the prompt and in the intro, Ctrl-Z and `fg`
// (which must hand the program its key-at-a-time mode again), the terminal closed under a
// program that ignores hang-ups, a memory limit too small for its threads, the X server
// gone from under the window. Each case runs the built binary in a tmux pane, as a shell
// script that saves the terminal's settings before and after it.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "run_velox.h"
#include "tmux_pane.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kPromptText[] = "Sound Blaster (Y/N)";
// A window on SDL's dummy video driver and no sound device: the intro on the real clock.
constexpr char kRealTime[] = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
// The files the pane's script makes; anything else in the directory was left behind.
const char* const kScriptFiles[] = {"pane.sh", "stty-before", "stty-stopped", "stty-after",
                                    "exit-status"};

// What the test has to act with while the program runs.
struct Scene {
    const TmuxPane& pane;
    const fs::path& dir;
    XvfbDisplay* display;  // for the cases that need one
};

struct TerminalCase {
    const char* name;
    const char* shell;
    const char* before;  // script lines before the program
    const char* environment;
    const char* wrapper;  // what the program is run under
    const char* arguments;
    const char* after;  // script lines after it, which may set `status` anew
    std::function<void(const Scene&)> act;
    int exit_code;
    const char* message;  // what the pane must show, if anything
    bool terminal_stays = true;
    bool needs_display = false;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Script(const fs::path& dir, const TerminalCase& c, const std::string& environment) {
    // The traps keep the shell itself alive through Ctrl-C and Ctrl-\ (traps, not ignores,
    // so the program still gets them).
    return "cd " + Quoted(dir.string()) + "\n" + "export LC_ALL=C.UTF-8 " + environment + "\n" +
           "stty -g > stty-before\n" + "trap : INT QUIT\n" + c.before + "\n" + c.wrapper + " " +
           Quoted(VELOX_BINARY) + " " + c.arguments + "\n" + "status=$?\n" + c.after + "\n" +
           "echo \"[exit $status]\"\n" + "stty -g > stty-after\n" + "echo $status > exit-status\n" +
           "exec sleep 600\n";
}

// Waits for `path` to be written; its contents, or "" when it is not within `limit`.
std::string AwaitFile(const fs::path& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!(fs::exists(path) && fs::file_size(path) > 0)) {
        if (std::chrono::steady_clock::now() > deadline) return "";
        std::this_thread::sleep_for(20ms);
    }
    return ReadFile(path);
}

class TerminalGivenBack : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalGivenBack, WhateverEndsTheProgram) {
    const TerminalCase& c = GetParam();
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps terabytes of shadow memory: no address-space limit suits it.
    if (std::strstr(c.wrapper, "--as=")) GTEST_SKIP() << "not under AddressSanitizer";
#endif
    std::unique_ptr<XvfbDisplay> display;
    std::string environment = c.environment;
    if (c.needs_display) {
        display = std::make_unique<XvfbDisplay>();
        if (!display->ok()) GTEST_SKIP() << "Xvfb is not installed";
        if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
        environment += " DISPLAY=" + display->name();
    }
    ScratchDir dir;
    TmuxPane pane(dir.path(), Script(dir.path(), c, environment), c.shell);
    c.act({pane, dir.path(), display.get()});

    const std::string status = AwaitFile(dir.path() / "exit-status", 30s);
    ASSERT_NE(status, "") << "the program did not end:\n" << pane.Capture();
    EXPECT_EQ(std::stoi(status), c.exit_code) << pane.Capture();
    if (*c.message) {
        EXPECT_NE(pane.Capture(true).find(c.message), std::string::npos) << pane.Capture();
    }
    if (c.terminal_stays) {
        const std::string before = ReadFile(dir.path() / "stty-before");
        EXPECT_NE(before, "");
        EXPECT_EQ(ReadFile(dir.path() / "stty-after"), before)
            << "the terminal's modes were not put back";
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(std::find(std::begin(kScriptFiles), std::end(kScriptFiles), name),
                  std::end(kScriptFiles))
            << name << " was left behind";
    }
}

void Press(const Scene& scene, const std::string& key) {
    scene.pane.SendKeys(Quoted(key));
}

// At the sound prompt, presses `key`.
void AtThePrompt(const Scene& scene, const std::string& key) {
    ASSERT_TRUE(scene.pane.WaitForText(kPromptText, 30s)) << scene.pane.Capture();
    Press(scene, key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalGivenBack,
    testing::Values(
        TerminalCase{"CtrlBackslashAtThePrompt", "sh", "", "", "", "--headless --quit-after 20", "",
                     [](const Scene& s) { AtThePrompt(s, "C-\\"); }, 128 + SIGQUIT, ""},
        TerminalCase{"CtrlBackslashInTheIntro", "sh", "", kRealTime, "", "", "",
                     [](const Scene& s) {
                         AtThePrompt(s, "n");
                         std::this_thread::sleep_for(1500ms);
                         Press(s, "C-\\");
                     },
                     128 + SIGQUIT, ""},
        // Stopped with Ctrl-Z at the prompt, then brought back with `fg` (which the script
        // does as soon as the shell has it back): the answer is taken at its key, as before,
        // not echoed and held for Enter. While stopped, the terminal is as it was.
        TerminalCase{"CtrlZThenFgAtThePrompt", "bash", "set -m", "", "",
                     "--headless --quit-after 20", "stty -g > stty-stopped\nfg\nstatus=$?",
                     [](const Scene& s) {
                         AtThePrompt(s, "C-z");
                         const std::string stopped = AwaitFile(s.dir / "stty-stopped", 10s);
                         EXPECT_EQ(stopped, ReadFile(s.dir / "stty-before"))
                             << "the terminal was not given back while the program was stopped";
                         std::this_thread::sleep_for(1s);
                         Press(s, "n");
                     },
                     0, "-= Loader Coded By"},
        // The terminal closed at the prompt under a program that ignores hang-ups, as under
        // nohup: end of input answers "no", and the run ends (its end screen then fails to
        // reach the gone terminal: device write fault).
        TerminalCase{"TerminalClosedAtThePromptWhileHangUpsAreIgnored", "sh", "trap '' HUP", "", "",
                     "--headless --quit-after 20", "",
                     [](const Scene& s) {
                         ASSERT_TRUE(s.pane.WaitForText(kPromptText, 30s));
                         s.pane.Close();
                     },
                     160, "", false},
        TerminalCase{"AMemoryLimitTooSmallForTheThreads", "sh", "", "", "prlimit --as=20480000 --",
                     "--headless", "", [](const Scene&) {}, 71, "refused a thread"},
        TerminalCase{"TheXServerGoneMidRun", "sh", "", "SDL_AUDIODRIVER=dummy", "",
                     "--audio-out music.wav", "",
                     [](const Scene& s) {
                         AtThePrompt(s, "n");
                         // Killed once the intro shows in its window.
                         const auto deadline = std::chrono::steady_clock::now() + 60s;
                         while (Output("DISPLAY=" + s.display->name() +
                                       " xdotool search --onlyvisible --classname '^velox$' "
                                       "2>/dev/null")
                                    .empty() &&
                                std::chrono::steady_clock::now() < deadline) {
                             std::this_thread::sleep_for(100ms);
                         }
                         std::this_thread::sleep_for(500ms);
                         s.display->Stop();
                     },
                     1, "the display went away", true, true}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

}  // namespace
