#pragma once
// A terminal for tests: a tmux pane that runs a shell script, takes keys and is read back.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What `command` prints on standard output, all of it.
inline std::string Output(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// A tmux server of its own with one 80 x 25 pane running `script` (a shell script, run by
// `shell`) in `dir`. Everything the pane shows, its scrollback included, can be read back
// with its colours.
class TmuxPane {
public:
    static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

    TmuxPane(const std::filesystem::path& dir, const std::string& script,
             const std::string& shell = "sh") {
        static std::atomic<int> serial{0};
        tmux_ = "tmux -u -f /dev/null -L velox-test-" + std::to_string(::getpid()) + "-" +
                std::to_string(serial++);
        std::ofstream(dir / "pane.sh") << script;
        Run("new-session -d -x 80 -y 25 -s velox " +
            Quoted(shell + " " + Quoted((dir / "pane.sh").string())));
        // A full-screen clear keeps what it clears in the scrollback, so every page can be
        // read after the run.
        Run("set-option -g -w scroll-on-clear on");
    }
    ~TmuxPane() { Close(); }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // The visible screen, or with `history` the scrollback and the screen, with `colours` as
    // the SGR sequences tmux gives them, and with `whole_rows` every row's trailing blanks too.
    std::string Capture(bool history = false, bool colours = false, bool whole_rows = false) const {
        return Output(tmux_ + " capture-pane -p -t velox" + (history ? " -S -" : "") +
                      (colours ? " -e" : "") + (whole_rows ? " -N" : "") + " 2>/dev/null");
    }
    // The terminal's own colours are dark text on white, as many desktops' terminals have.
    void UseLightBackground() const { Run("set-option -g -w window-style fg=black,bg=white"); }
    void SendKeys(const std::string& keys) const { Run("send-keys -t velox " + keys); }
    // Ends the server: the pane's terminal goes away under whatever runs in it.
    void Close() const { Run("kill-server"); }

    // Polls the screen until `done` holds for it; false when `timeout` passes first.
    template <typename Predicate>
    bool WaitFor(Predicate done, std::chrono::seconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (done(Capture())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return done(Capture());
    }
    bool WaitForText(const std::string& text, std::chrono::seconds timeout) const {
        return WaitFor(
            [&](const std::string& screen) { return screen.find(text) != std::string::npos; },
            timeout);
    }

private:
    void Run(const std::string& arguments) const {
        std::system((tmux_ + " " + arguments + " >/dev/null 2>&1").c_str());
    }
    std::string tmux_;
};

// The shell script the pane runs: velox with `arguments` in `dir`, its exit status shown after
// it, and the terminal's settings saved before and after it. A trap keeps the shell itself
// alive through Ctrl-C (a trap, not an ignore, so velox still gets the signal).
inline std::string PaneScript(const std::filesystem::path& dir, const std::string& environment,
                              const std::string& arguments) {
    return "cd " + Quoted(dir.string()) + "\n" + "export LC_ALL=C.UTF-8 " + environment + "\n" +
           "stty -g > stty-before\n"
           "trap : INT\n" +
           Quoted(VELOX_BINARY) + " " + arguments + "\n" +
           "echo \"[exit $?]\"\n"
           "stty -g > stty-after\n"
           "exec sleep 600\n";
}
