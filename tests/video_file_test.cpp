// The video file is velox's own from its first byte to its last: a name FFmpeg would read as
// a URL or a protocol is only a file name, a stop request asked for twice during an export
// keeps the video whole up to where the run stopped, and a run killed outright leaves
// nothing beside the outputs.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "command_output.h"
#include "open_files.h"
#include "run_velox.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Succeeds only if `command -v` finds both tools; the `&&` means ffmpeg is looked for only once
// ffprobe has been found.
bool HaveFfmpeg() {
    return std::system("command -v ffprobe >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1") ==
           0;
}

// Every name in `dir` and below, relative to it.
std::vector<std::string> Tree(const fs::path& dir) {
    // Names are relative to `dir` and taken recursively, so folders made for a name (as for the
    // URL cases) are listed along with their contents.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        names.push_back(fs::relative(entry.path(), dir).string());
    }
    // Sorted so two listings compare equal whatever order the directory iterator yields.
    std::sort(names.begin(), names.end());
    return names;
}

// A loopback listener that counts who connects: a name that reached a network protocol
// would knock here.
class Listener {
public:
    // The zero-initialised address leaves sin_port at 0, so bind lets the kernel choose a free
    // loopback port, which getsockname then reads back. On any failure the constructor returns
    // with port_ still 0, which the test asserts against.
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        // The socket is non-blocking, so accept returns at once when nobody is waiting; the loop
        // therefore rechecks stop_ every 5 ms, and the destructor's join cannot hang on a blocked
        // accept.
        watch_ = std::thread([this] {
            while (!stop_.load()) {
                const int client = ::accept(fd_, nullptr, nullptr);
                if (client >= 0) {
                    ++connections_;
                    ::close(client);
                }
                std::this_thread::sleep_for(milliseconds(5));
            }
        });
    }
    // Stop and join before closing, so the thread never calls accept on a closed descriptor.
    ~Listener() {
        stop_.store(true);
        if (watch_.joinable()) watch_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }
    int Connections() const { return connections_.load(); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread watch_;
};

struct NameCase {
    const char* what;
    std::string name;  // "PORT" is the listener's port
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.what;
}

std::string WithPort(std::string text, int port) {
    for (std::size_t at; (at = text.find("PORT")) != std::string::npos;) {
        text.replace(at, 4, std::to_string(port));
    }
    return text;
}

class VideoFileName : public testing::TestWithParam<NameCase> {};

TEST_P(VideoFileName, IsOnlyAFileNameNeverAUrl) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "needs ffprobe and ffmpeg";
    const Listener listener;
    ASSERT_NE(listener.Port(), 0);
    const ScratchDir dir;
    const std::string name = WithPort(GetParam().name, listener.Port());
    if (name.find('/') != std::string::npos) {
        fs::create_directories(dir.path() / fs::path(name).parent_path());
    }
    // Taken after the folders exist, so the only new entry the run may add is the video itself.
    const auto before = Tree(dir.path());
    const VeloxRun run =
        RunVelox(dir.path(),
                 "--headless --quit-after 5 --video-size 320x240 --video-out '" + name + "'", "y");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(listener.Connections(), 0) << "the name reached the network";
    const fs::path video = dir.path() / name;
    ASSERT_TRUE(fs::is_regular_file(video)) << "no " << name;
    auto expected = before;
    expected.push_back(fs::path(name).lexically_normal().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(dir.path()), expected) << "something else was written";
    // Read back through ffmpeg's file protocol, whatever the name looks like.
    const std::string quoted = "'file:" + video.string() + "'";
    EXPECT_EQ(CommandOutput("ffmpeg -v error -i " + quoted + " -f null - 2>&1"), "");
    EXPECT_NE(CommandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted),
              "");
    // The "moov" box shows up in the first 64 bytes only if the index precedes the media data.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp4") == 0) {
        // The index was moved to the front: the second pass read the file back too.
        const std::string head = ReadFile(video).substr(0, 64);
        EXPECT_NE(head.find("moov"), std::string::npos) << "the index is not at the front";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoFileName,
    testing::Values(NameCase{"a colon", "a:b.mp4"},
                    NameCase{"an ISO date and time", "2026-12-13T12:00:00+00:00.mp4"},
                    NameCase{"an http URL made of folders", "http://127.0.0.1:PORT/v.mp4"},
                    NameCase{"a tcp URL made of folders", "tcp://127.0.0.1:PORT/v.mkv"},
                    NameCase{"the pipe protocol", "pipe:1.mp4"},
                    NameCase{"the file protocol", "file:x.mkv"},
                    NameCase{"a concatenation", "concat:a.mp4|b.mp4"}),
    [](const testing::TestParamInfo<NameCase>& info) { return CaseName(info.param.what); });

// An export stopped with one request and asked again while it winds down.
struct StopCase {
    const char* what;
    int first_signal;
    int second_signal;  // 0: none
    int delay_ms;       // between the two
    int exit_code;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.what;
}

// The child replaces itself with sh, and `exec` in the command replaces sh with velox, so signals
// sent to `pid` reach velox directly. _exit(127) runs only if execl fails, and it skips the test
// process's exit handlers in the child.
pid_t StartExport(const fs::path& dir) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string command =
            "cd '" + dir.string() +
            "' && exec '" VELOX_BINARY
            "' --headless --quit-after 100000 "
            "--video-out dd.mp4 --audio-out dd.wav --capture cap < in.txt > out.txt 2> err.txt";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits until the export is under way: the title screen's frames are being captured.
bool WaitUntilExporting(const fs::path& dir) {
    // 600 tries of 100 ms give the run up to a minute to reach its tenth captured pass.
    for (int tries = 0; tries < 600; ++tries) {
        if (fs::exists(dir / "cap/frame-000010.png")) return true;
        std::this_thread::sleep_for(milliseconds(100));
    }
    return false;
}

int ExitCodeOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal death is returned negated, so it can never be mistaken for an exit code; SIGKILL
    // gives -9, for instance.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

class VideoExportStopped : public testing::TestWithParam<StopCase> {};

TEST_P(VideoExportStopped, KeepsEveryFileWholeAndSaysSoOnceEach) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "needs ffprobe and ffmpeg";
    const StopCase& c = GetParam();
    const ScratchDir dir;
    // The "y" on standard input answers the program's opening prompt.
    std::ofstream(dir.path() / "in.txt") << "y";
    const pid_t pid = StartExport(dir.path());
    ASSERT_TRUE(WaitUntilExporting(dir.path()));
    ::kill(pid, c.first_signal);
    // A second_signal of 0 means only the first request is sent.
    if (c.second_signal) {
        std::this_thread::sleep_for(milliseconds(c.delay_ms));
        ::kill(pid, c.second_signal);
    }
    EXPECT_EQ(ExitCodeOf(pid), c.exit_code);
    const std::string err = ReadFile(dir.path() / "err.txt");
    // Exactly one line per output, even when the stop is requested twice.
    EXPECT_EQ(err,
              "velox: --video-out: dd.mp4: kept, up to where the run was stopped\n"
              "velox: --audio-out: dd.wav: kept, up to where the run was stopped\n"
              "velox: --capture: cap: kept, up to where the run was stopped\n");
    EXPECT_EQ(CommandOutput("ffmpeg -v error -i '" + (dir.path() / "dd.mp4").string() +
                            "' -f null - 2>&1"),
              "");
    const std::string wav = ReadFile(dir.path() / "dd.wav");
    ASSERT_GE(wav.size(), 44u);
    // Bytes 4 to 7 hold the RIFF size, the file length minus the 8 bytes of "RIFF" and the size
    // field itself; a match shows the header was rewritten for the samples actually written.
    std::uint32_t riff_size = 0;
    std::memcpy(&riff_size, wav.data() + 4, 4);
    EXPECT_EQ(riff_size, wav.size() - 8) << "the WAV header does not match what it holds";
    for (const std::string& name : Tree(dir.path())) {
        // A name is counted as hidden if it starts with a dot or has any path component that
        // starts with one.
        const bool hidden = name.rfind('.', 0) == 0 || name.find("/.") != std::string::npos;
        EXPECT_FALSE(hidden) << "left behind: " << name;
    }
}

// The first signal decides the exit code: 255 after SIGINT, 143 after SIGTERM (128 + 15), and 129
// after SIGHUP (128 + 1); the second request must not change it.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoExportStopped,
    testing::Values(StopCase{"one Ctrl-C", SIGINT, 0, 0, 255},
                    StopCase{"Ctrl-C twice at once", SIGINT, SIGINT, 0, 255},
                    StopCase{"Ctrl-C twice 10 ms apart", SIGINT, SIGINT, 10, 255},
                    StopCase{"Ctrl-C twice 300 ms apart", SIGINT, SIGINT, 300, 255},
                    StopCase{"SIGTERM then Ctrl-C", SIGTERM, SIGINT, 10, 128 + SIGTERM},
                    StopCase{"SIGHUP then SIGTERM", SIGHUP, SIGTERM, 50, 128 + SIGHUP}),
    [](const testing::TestParamInfo<StopCase>& info) { return CaseName(info.param.what); });

// Killed outright, the run leaves nothing: its outputs had no names yet.
TEST(VideoExportKilled, LeavesNothingBesideTheOutputs) {
    const ScratchDir dir;
    std::ofstream(dir.path() / "in.txt") << "y";
    const pid_t pid = StartExport(dir.path());
    ASSERT_TRUE(WaitUntilExporting(dir.path()));
    // Checked while the process is still alive, since after SIGKILL there is nothing left to
    // inspect.
    EXPECT_TRUE(HoldsANamelessFileIn(pid, dir.path())) << "the outputs have names";
    ::kill(pid, SIGKILL);
    EXPECT_EQ(ExitCodeOf(pid), -SIGKILL);
    // Only the shell's redirections and the captured frames and text screens may remain.
    for (const std::string& name : Tree(dir.path())) {
        const bool ours = name == "in.txt" || name == "out.txt" || name == "err.txt" ||
                          name == "cap" || name.rfind("cap/frame-", 0) == 0 ||
                          name.rfind("cap/text-", 0) == 0;
        EXPECT_TRUE(ours) << "left behind: " << name;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "dd.mp4"));
    EXPECT_FALSE(fs::exists(dir.path() / "dd.wav"));
}

}  // namespace
