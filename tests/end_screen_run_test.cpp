// The end screen of the built program: what reaches standard output when it is a file, and
// how the program ends when standard output or the current directory fails it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "end_screen_bytes.h"
#include "run_velox.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr char kQuickRun[] = "--quit-after 20";

// How the program's standard output is set up.
enum class Output {
    File,
    DevFull,
    Closed,
    PipeWithoutReader,
    // A one-page pipe, non-blocking on the writer's side (as a shell sharing it may leave it),
    // read only after a second.
    SlowNonBlockingPipe,
};

struct Outcome {
    int exit_code = -1;
    int signal = 0;
    std::string out;  // what reached the file, for Output::File
    std::string err;
};

// Starts `argv` in `cwd` with "n" on standard input, standard error to a file in `scratch`,
// and standard output as `output` says; waits for it to end.
Outcome Launch(const fs::path& scratch, const fs::path& cwd, const std::vector<std::string>& argv,
               Output output) {
    const fs::path in = scratch / "stdin", out = scratch / "stdout", err = scratch / "stderr";
    std::ofstream(in) << "n";
    std::ofstream(out).close();
    std::ofstream(err).close();
    int pipe_ends[2] = {-1, -1};
    if (output == Output::PipeWithoutReader || output == Output::SlowNonBlockingPipe) {
        if (::pipe(pipe_ends) != 0) return {};
    }
    if (output == Output::PipeWithoutReader) {
        ::close(pipe_ends[0]);  // nobody will ever read
        pipe_ends[0] = -1;
    }
    if (output == Output::SlowNonBlockingPipe) {
        ::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
        ::fcntl(pipe_ends[1], F_SETFL, ::fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(in.c_str(), O_RDONLY), STDIN_FILENO);
        ::dup2(::open(err.c_str(), O_WRONLY | O_TRUNC), STDERR_FILENO);
        switch (output) {
            case Output::File:
                ::dup2(::open(out.c_str(), O_WRONLY | O_TRUNC), STDOUT_FILENO);
                break;
            case Output::DevFull:
                ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
                break;
            case Output::Closed:
                ::close(STDOUT_FILENO);
                break;
            case Output::PipeWithoutReader:
            case Output::SlowNonBlockingPipe:
                ::dup2(pipe_ends[1], STDOUT_FILENO);
                break;
        }
        for (int fd = 3; fd < 64; ++fd) ::close(fd);
        if (::chdir(cwd.c_str()) != 0) ::_exit(125);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    std::string piped;
    if (pipe_ends[0] >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        char buffer[1024];
        ssize_t n;
        while ((n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) piped.append(buffer, n);
        ::close(pipe_ends[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome outcome;
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.out = output == Output::File ? ReadFile(out) : piped;
    outcome.err = ReadFile(err);
    return outcome;
}

// "Runtime error NNN at SSSS:OOOO." with the end screen's check as the place.
std::string Report(const char* number) {
    char place[16];
    std::snprintf(place, sizeof place, "%04X:%04X", kEndScreenOutputCheck.segment,
                  kEndScreenOutputCheck.offset);
    return std::string("Runtime error ") + number + " at " + place + ".\r\n";
}

TEST(EndScreenRun, RedirectedToAFileTheOutputIsThePromptThenTheScriptsBytes) {
    ScratchDir dir;
    const VeloxRun run = RunVelox(dir.path(), std::string("--headless ") + kQuickRun, "n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string expected = kPrompt + EndScreenBytes();
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected) << "the file differs from the script's bytes";
    EXPECT_TRUE(fs::is_empty(dir.path())) << "the run left a file behind";
}

// Closed, or at its end, standard input answers the question "no" and the run goes on as
// with the answer typed.
TEST(EndScreenRun, WithStandardInputClosedTheQuestionIsAnsweredNoAndTheRunEndsNormally) {
    ScratchDir dir;
    const fs::path out = dir.path() / ".stdout", err = dir.path() / ".stderr";
    const std::string command = "cd '" + dir.path().string() +
                                "' && '" VELOX_BINARY "' --headless " + kQuickRun +
                                " <&- > .stdout 2> .stderr";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
    EXPECT_EQ(ReadFile(err), "");
    EXPECT_TRUE(ReadFile(out) == kPrompt + EndScreenBytes()) << "the output differs";
    fs::remove(out);
    fs::remove(err);
    EXPECT_TRUE(fs::is_empty(dir.path())) << "the run left a file behind";
}

TEST(EndScreenRun, AFailingStandardOutputEndsTheProgramWithTheRunTimeErrorReport) {
    struct Case {
        const char* what;
        Output output;
        std::vector<std::string> options;
        int exit_code;
        const char* number;
    };
    const Case cases[] = {
        {"a full disk (/dev/full)", Output::DevFull, {}, 101, "101"},
        {"standard output closed", Output::Closed, {}, 6, "006"},
        // The WAV file is opened first thing: it must not take over the closed handle.
        {"standard output closed, the music going to a file",
         Output::Closed,
         {"--audio-out", "music.wav"},
         6,
         "006"},
        {"a pipe whose reader has gone", Output::PipeWithoutReader, {}, 160, "160"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const fs::path cwd = scratch.path() / "cwd";
        fs::create_directory(cwd);
        std::vector<std::string> argv = {VELOX_BINARY, "--headless", "--quit-after", "20"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const Outcome run = Launch(scratch.path(), cwd, argv, c.output);
        EXPECT_EQ(run.signal, 0) << "killed by a signal";
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.err, Report(c.number));
        // The temporary module file was written and erased, never taken for standard output;
        // a WAV file holds only sound.
        for (const auto& entry : fs::directory_iterator(cwd)) {
            ASSERT_EQ(entry.path().filename(), "music.wav");
            const std::string wav = ReadFile(entry.path());
            EXPECT_EQ(wav.substr(0, 4), "RIFF");
            EXPECT_EQ(wav.find("Sound Blaster"), std::string::npos) << "the prompt went into it";
            EXPECT_EQ(wav.find("\x1b[34;1m"), std::string::npos) << "the end screen went into it";
        }
    }
}

TEST(EndScreenRun, AFullPipeLeftNonBlockingIsWaitedForNotTakenForAFailure) {
    ScratchDir scratch;
    const Outcome run =
        Launch(scratch.path(), scratch.path(), {VELOX_BINARY, "--headless", "--quit-after", "20"},
               Output::SlowNonBlockingPipe);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out == kPrompt + EndScreenBytes()) << run.out.size() << " bytes came through";
}

// A current directory in which the start-up cannot write the temporary module file. The
// start-up does not look at the outcome: the error stays pending, the prompt is not shown,
// the music stays silent, and the end screen reports the error at its first check. The number
// is that of the last failed file operation, the erase of the file that was never made.
struct UnwritableDirectory {
    const char* what;
    const char* number;
    // Makes the directory, or returns why it cannot be made on this machine.
    std::optional<std::string> (*prepare)(const fs::path& scratch, fs::path& cwd,
                                          std::vector<std::string>& argv);
};

// A directory bind-mounted read-only onto itself in a mount namespace of the program's own,
// as root or, through a user namespace, as anyone. Create and erase both meet EROFS.
std::optional<std::string> ReadOnlyMount(const fs::path& scratch, fs::path& cwd,
                                         std::vector<std::string>& argv) {
    const fs::path dir = scratch / "read-only";
    fs::create_directory(dir);
    const std::string script =
        "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" || exit 97; "
        "cd \"$0\" && exec \"$@\"";
    for (const char* flags : {"-m", "-rm"}) {
        const std::vector<std::string> probe = {"unshare",    flags, "sh", "-c",       script,
                                                dir.string(), "sh",  "-c", ": > probe"};
        const Outcome outcome = Launch(scratch, scratch, probe, Output::File);
        if (outcome.exit_code != 97 && outcome.exit_code != 127 &&
            outcome.err.find("Read-only file system") != std::string::npos) {
            argv = {"unshare",    flags,        "sh",         "-c",           script,
                    dir.string(), VELOX_BINARY, "--headless", "--quit-after", "20"};
            cwd = scratch;
            return std::nullopt;
        }
    }
    return "neither unshare -m nor unshare -rm may mount here";
}

// sysfs makes no files: creating one fails with EACCES, even for root; erasing the name then
// finds no file.
std::optional<std::string> SysfsDirectory(const fs::path&, fs::path& cwd,
                                          std::vector<std::string>& argv) {
    const int fd = ::open("/sys/velox-probe", O_WRONLY | O_CREAT, 0644);
    const int create_error = errno;
    if (fd >= 0) {
        ::close(fd);
        ::unlink("/sys/velox-probe");
        return "/sys accepts new files";
    }
    if (create_error != EACCES) return std::string("/sys: ") + std::strerror(create_error);
    cwd = "/sys";
    argv = {VELOX_BINARY, "--headless", "--quit-after", "20"};
    return std::nullopt;
}

TEST(EndScreenRun, AnUnwritableCurrentDirectoryIsReportedByTheEndScreen) {
    const UnwritableDirectory cases[] = {
        {"a read-only mount", "150", ReadOnlyMount},
        {"a sysfs directory", "002", SysfsDirectory},
    };
    int ran = 0;
    for (const UnwritableDirectory& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        fs::path cwd;
        std::vector<std::string> argv;
        if (const auto reason = c.prepare(scratch.path(), cwd, argv)) {
            std::printf("[   NOTE   ] %s: not tried, %s\n", c.what, reason->c_str());
            continue;
        }
        ++ran;
        const Outcome run = Launch(scratch.path(), cwd, argv, Output::File);
        EXPECT_EQ(run.exit_code, std::stoi(c.number));
        EXPECT_EQ(run.err, Report(c.number));
        EXPECT_TRUE(run.out.empty())
            << run.out.size() << " bytes written while the error was pending";
    }
    if (ran == 0) GTEST_SKIP() << "no unwritable directory can be made on this machine";
}

}  // namespace
