// The options' outputs checked before anything is created: what --audio-out and --capture
// may name, and what they may not.

#include "app/output_paths.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "current_directory.h"
#include "run_velox.h"

namespace {

namespace fs = std::filesystem;

// Tests host::CheckOutputPaths, the check run on --audio-out and --capture before anything is
// written. Each case runs its setup in a fresh scratch directory, puts the case's names into
// host::Options, and requires the directory to hold as many entries after the check as before. A
// refused case must give one line that starts with "velox: ", holds the expected text and ends in
// a newline, its only control character; an accepted case must give no value. A separate test
// points standard output at one pseudo-terminal, then checks that its name and /dev/stdout are
// accepted and a second terminal is refused.
struct PathCase {
    const char* name;
    const char* setup;  // shell commands run in a fresh directory first
    const char* capture_dir;
    const char* audio_out;
    const char* refusal;  // in the line that refuses the command line; "" when accepted
};

// GoogleTest prints a parameter with this overload, so failures name the case and do not dump the
// struct's bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputPaths : public testing::TestWithParam<PathCase> {};

TEST_P(OutputPaths, AreCheckedBeforeAnythingIsCreated) {
    const PathCase& c = GetParam();
    const ScratchDir scratch;
    // The setup below runs with no cd of its own, so both it and the relative names in the cases
    // resolve in the scratch directory only because it is the current directory here.
    const CurrentDirectory in_scratch(scratch.path());
    if (*c.setup) {
        ASSERT_EQ(std::system(c.setup), 0);
    }
    // The shell has no command that makes a socket, so ASocket's setup is ": socket", a no-op that
    // only carries the word this test looks for.
    if (std::string(c.setup).find("socket") != std::string::npos) {
        // A socket has no shell command of its own: bound here.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The relative name binds in the current scratch directory, and the socket file stays
        // there after close, so the check sees it.
        std::snprintf(address.sun_path, sizeof address.sun_path, "socket");
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    host::Options options;
    options.capture_dir = c.capture_dir;
    options.audio_out = c.audio_out;
    // The count is taken after setup, so only what the check creates shows as a change: in
    // ANewCaptureFolder the directory starts empty, and a "cap" made by the check would raise the
    // count from 0 to 1.
    const auto before = std::distance(fs::directory_iterator("."), fs::directory_iterator());
    const auto refusal = host::CheckOutputPaths(options);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), before)
        << "the check created something";
    if (*c.refusal) {
        ASSERT_TRUE(refusal.has_value()) << "accepted";
        EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
        EXPECT_EQ(refusal->rfind("velox: ", 0), 0u) << *refusal;
        // With the newline as the last character and, by the count below, the only character under
        // 0x20, names holding a newline or an escape must appear escaped: "/nonexist\ndir" has to
        // show as $'/nonexist\\ndir' and not break the line.
        EXPECT_EQ(refusal->find('\n'), refusal->size() - 1) << "not one line: " << *refusal;
        EXPECT_EQ(std::count_if(refusal->begin(), refusal->end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                  1)
            << "a control character besides the newline: " << *refusal;
    } else {
        // The message after << is built only when the expectation fails, that is, only when
        // refusal holds a value.
        EXPECT_FALSE(refusal.has_value()) << *refusal;
    }
}

// The name generator turns each case's name into the test's name, so every name must be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputPaths,
    testing::Values(
        PathCase{"ANewFile", "", "", "music.wav", ""},
        PathCase{"ANewFileInAFolder", "mkdir out", "", "out/music.wav", ""},
        PathCase{"AnExistingFile", "echo old > music.wav", "", "music.wav", ""},
        // Of devices, only /dev/null (and standard output's terminal, not one here): any
        // other is no file, whatever it is called.
        PathCase{"DevNull", "", "", "/dev/null", ""},
        PathCase{"ALinkToDevNull", "ln -s /dev/null sink", "", "sink", ""},
        PathCase{"DevNullByAnotherName", "mknod sink c 1 3", "", "sink", ""},
        PathCase{"DevFull", "", "", "/dev/full", "/dev/full: a device that is no file"},
        PathCase{"DevZero", "", "", "/dev/zero", "/dev/zero: a device that is no file"},
        PathCase{"DevRandom", "", "", "/dev/random", "/dev/random: a device that is no file"},
        PathCase{"DevUrandom", "", "", "/dev/urandom", "/dev/urandom: a device that is no file"},
        PathCase{"DevZeroByAnotherName", "mknod music.wav c 1 5", "", "music.wav",
                 "music.wav: a device that is no file"},
        PathCase{"ALinkToDevZero", "ln -s /dev/zero music.wav", "", "music.wav",
                 "music.wav: a device that is no file"},
        PathCase{"AnotherTerminalThanStandardOutput", "", "", "/dev/ptmx",
                 "/dev/ptmx: a device that is no file"},
        // Names are quoted in the one line, control characters escaped.
        PathCase{"AMissingFolderWithANewlineInItsName", "", "", "/nonexist\ndir/a.wav",
                 "--audio-out: $'/nonexist\\ndir/a.wav': cannot be created ($'/nonexist\\ndir': "},
        PathCase{"AMissingFolderWithATerminalsTitleSequence", "", "",
                 "/nonexist/\x1B]0;pwned\a.wav", "--audio-out: $'/nonexist/\\E]0;pwned\\a.wav'"},
        PathCase{"AFolderWithASpace", "mkdir 'my music'", "", "my music",
                 "--audio-out: 'my music': a folder"},
        PathCase{"AMissingFolder", "", "", "missing/music.wav",
                 "missing/music.wav: cannot be created (missing: No such file or directory)"},
        PathCase{"AFileAsTheFolder", "touch file", "", "file/music.wav", "file/music.wav: "},
        PathCase{"AFolder", "mkdir music.wav", "", "music.wav", "music.wav: a folder"},
        PathCase{"ATrailingSlash", "", "", "music/", "music/: names a folder"},
        PathCase{"AFifo", "mkfifo music.wav", "", "music.wav", "music.wav: a FIFO"},
        PathCase{"ASocket", ": socket", "", "socket", "socket: a socket"},
        PathCase{"ALinkToAFile", "echo victim > victim && ln -s victim music.wav", "", "music.wav",
                 "music.wav: a symbolic link"},
        PathCase{"ALinkToNowhere", "ln -s nowhere music.wav", "", "music.wav",
                 "music.wav: a symbolic link"},
        PathCase{"ALinkToAFifo", "mkfifo pipe && ln -s pipe music.wav", "", "music.wav",
                 "music.wav: a FIFO"},
        PathCase{"ANewCaptureFolder", "", "cap", "", ""},
        PathCase{"AnExistingCaptureFolder", "mkdir cap", "cap", "", ""},
        PathCase{"ACaptureFolderThroughALink", "mkdir real && ln -s real cap", "cap", "", ""},
        PathCase{"ACaptureFolderWithoutItsParent", "", "missing/cap", "",
                 "--capture: missing/cap: cannot be created (missing: No such file or directory)"},
        PathCase{"ACaptureFolderThatIsAFile", "touch cap", "cap", "",
                 "--capture: cap: not a folder"},
        PathCase{"AudioBesideTheFrames", "mkdir cap", "cap", "cap/music.wav", ""},
        PathCase{"AudioAsAFrame", "mkdir cap", "cap", "cap/frame-000001.png",
                 "--audio-out cap/frame-000001.png names a file that --capture cap writes"},
        PathCase{"AudioAsAFrameOfANewCaptureFolder", "", "cap", "cap/frame-000001.png",
                 "names a file that --capture cap writes"},
        PathCase{"AudioAsAFadeStepByAnotherPath", "mkdir cap", "./cap/", "cap/../cap/fade-07.png",
                 "names a file that --capture ./cap/ writes"},
        PathCase{"AudioAsTheCaptureFolder", "", "out", "out", "names the folder"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Standard output's own terminal is an output (a WAV file shown raw, as asked), by its own
// name or as /dev/stdout; another terminal is not.
TEST(OutputPathsOnATerminal, StandardOutputsOwnTerminalIsTakenAndNoOther) {
    // Each pair is a controlling side and a terminal side; only the terminal side, opened as
    // ours_device and other_device, has a name for ttyname.
    int ours = -1, ours_device = -1, other = -1, other_device = -1;
    ASSERT_EQ(::openpty(&ours, &ours_device, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::openpty(&other, &other_device, nullptr, nullptr, nullptr), 0);
    const std::string ours_name = ::ttyname(ours_device);
    const std::string other_name = ::ttyname(other_device);
    // Anything still buffered is flushed while descriptor 1 is the real output, so it does not
    // land on the pseudo-terminal.
    std::fflush(stdout);
    // A copy of the real standard output, used to put descriptor 1 back once the three checks are
    // done.
    const int saved_output = ::dup(STDOUT_FILENO);
    ::dup2(ours_device, STDOUT_FILENO);
    const auto refusal = [](const std::string& path) {
        host::Options options;
        options.audio_out = path;
        // value_or("") turns acceptance into an empty string, so the results can be compared as
        // plain strings below.
        return host::CheckOutputPaths(options).value_or("");
    };
    const std::string by_name = refusal(ours_name);
    const std::string as_stdout = refusal("/dev/stdout");
    // All three checks run while descriptor 1 is the first pseudo-terminal, because only then is
    // it standard output's own terminal.
    const std::string another = refusal(other_name);
    ::dup2(saved_output, STDOUT_FILENO);
    ::close(saved_output);
    // The descriptors are closed before any expectation, so none is left open when a check fails.
    for (const int fd : {ours, ours_device, other, other_device}) ::close(fd);
    EXPECT_EQ(by_name, "");
    EXPECT_EQ(as_stdout, "");
    EXPECT_NE(another.find("a device that is no file"), std::string::npos) << another;
}

}  // namespace
