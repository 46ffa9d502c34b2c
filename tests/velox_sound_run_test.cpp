// The built program's music, run as a user runs it: headless, with the answer on standard
// input, in a fresh directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "open_files.h"
#include "run_velox.h"
#include "signal_measures.h"

namespace {

namespace fs = std::filesystem;

// The name the module file would have in the run's directory; the break test checks that nothing
// by this name exists while the prompt waits.
constexpr const char* kModuleFileUtf8 = "Ωτßα≡.ß°≈";
// 25,175,000 / (800 * 449) = 25,175,000 / 359,200, about 70.09 passes per second, so 700 passes
// last about 9.99 s.
constexpr double kFrameRate_hz = 25'175'000.0 / (800 * 449);

// The program started in `directory` with its standard input on a pipe and its standard
// output on a pipe or, where a test must see output as it is written (DOS buffers output
// to a file or pipe), on a terminal.
enum class Output { Pipe, Terminal };

// Owns the child's pid and the parent's ends of its input and output. The destructor closes both,
// then kills and reaps the child with SIGKILL unless Wait already reaped it.
class VeloxProcess {
public:
    VeloxProcess(const fs::path& directory, const std::vector<std::string>& arguments,
                 Output kind = Output::Pipe) {
        int input[2], output[2];
        // O_CLOEXEC keeps the unused pipe ends out of the executed program. Otherwise the child
        // would hold the input's write end and never see end of file after CloseInput. dup2 copies
        // without the flag, so the redirected stdin and stdout do survive exec.
        if (::pipe2(input, O_CLOEXEC) != 0) return;
        if (kind == Output::Pipe) {
            if (::pipe2(output, O_CLOEXEC) != 0) return;
        } else {
            // The pseudo-terminal's master stays with the test for reading, and its slave becomes
            // the child's stdout. O_NOCTTY stops it from becoming the test's controlling terminal.
            output[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (output[0] < 0 || ::grantpt(output[0]) != 0 || ::unlockpt(output[0]) != 0) return;
            output[1] = ::open(::ptsname(output[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (output[1] < 0) return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            // A failed chdir exits with 127, the same code as a failed execv, and Wait reports it
            // as 127.
            if (::chdir(directory.c_str()) != 0) ::_exit(127);
            std::vector<char*> argv{const_cast<char*>(VELOX_BINARY)};
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(VELOX_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        // The parent keeps only the write end of input and the read end of output. Its copies of
        // the child's ends were closed just above, so end of file can reach each side.
        stdin_ = input[1];
        stdout_ = output[0];
    }
    ~VeloxProcess() {
        CloseInput();
        if (stdout_ >= 0) ::close(stdout_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    void Type(const std::string& text) {
        if (::write(stdin_, text.data(), text.size()) < 0) ADD_FAILURE() << "write to stdin";
    }
    // Closing gives the program end of file on stdin. Setting stdin_ to -1 makes a second call,
    // including the destructor's, do nothing.
    void CloseInput() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
    }
    void Signal(int number) { ::kill(pid_, number); }

    // Reads standard output until it holds `text` or `timeout` passes.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
        // The deadline is fixed once, and each read waits only for the time still left.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (output_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Returns false on timeout, end of file or a read error. output_ keeps whatever
            // arrived before that.
            if (left.count() <= 0 || !ReadSome(int(left.count()))) return false;
        }
        return true;
    }

    // Reads the rest of standard output and returns the exit code (or 128 + a signal).
    int Wait() {
        // Polls with no timeout until read reports end of file or an error, then blocks in
        // waitpid. For example, a child killed by SIGKILL gives 128 + 9 = 137.
        while (ReadSome(-1)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& output() const { return output_; }

private:
    bool ReadSome(int timeout_ms) {
        pollfd fd{stdout_, POLLIN, 0};
        if (::poll(&fd, 1, timeout_ms) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, std::size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string output_;
};

struct Wav {
    int rate_hz = 0;
    std::vector<float> samples;
    // A Wav whose rate is 0, as returned for an unreadable file, reads as 0 seconds long.
    double Seconds() const { return rate_hz ? double(samples.size()) / rate_hz : 0; }
};

// Reads the canonical 44-byte header: channel count at byte 22, rate at 24, data size at 40. Files
// shorter than 44 bytes or not starting with RIFF yield an empty Wav. Sixteen-bit samples are
// scaled by 1/32768 into [-1, 1), and an odd trailing byte is ignored.
Wav ReadMonoWav(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    Wav wav;
    if (bytes.size() < 44 || std::string(&bytes[0], 4) != "RIFF") return wav;
    std::uint32_t rate = 0, data_bytes = 0;
    std::uint16_t channels = 0;
    std::memcpy(&channels, &bytes[22], 2);
    std::memcpy(&rate, &bytes[24], 4);
    std::memcpy(&data_bytes, &bytes[40], 4);
    EXPECT_EQ(channels, 1);
    // The data size must equal the file length minus the header, which proves it was written once
    // the run ended.
    EXPECT_EQ(data_bytes, bytes.size() - 44) << "the data size was filled in";
    wav.rate_hz = int(rate);
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        std::int16_t s;
        std::memcpy(&s, &bytes[at], 2);
        wav.samples.push_back(s / 32768.0f);
    }
    return wav;
}

class VeloxSoundRunTest : public testing::Test {
protected:
    // Runs the intro headless for `passes` frames with `answer` as standard input.
    Wav RunWithAnswer(const std::string& answer, int passes, int& exit_code) {
        VeloxProcess velox(scratch_.path(), {"--headless", "--quit-after", std::to_string(passes),
                                             "--audio-out", "music.wav"});
        EXPECT_TRUE(velox.Started());
        // The answer is written and stdin closed before Wait, so the program reads the answer
        // followed by end of file.
        velox.Type(answer);
        velox.CloseInput();
        exit_code = velox.Wait();
        // rfind at position 0 matches only when the output begins with the prompt line.
        EXPECT_EQ(velox.output().rfind("Sound Blaster (Y/N)\r\n", 0), 0u) << velox.output();
        return ReadMonoWav(scratch_.path() / "music.wav");
    }
    // Also true for an empty directory.
    bool OnlyTheWavIsLeft() const {
        for (const auto& entry : fs::directory_iterator(scratch_.path())) {
            if (entry.path().filename() != "music.wav") return false;
        }
        return true;
    }

    ScratchDir scratch_;
};

TEST_F(VeloxSoundRunTest, YesPlaysTheSoundBlasterForAsLongAsTheIntroRuns) {
    constexpr int kPasses = 700;
    int exit_code = -1;
    const Wav wav = RunWithAnswer("y", kPasses, exit_code);
    EXPECT_EQ(exit_code, 0);
    EXPECT_TRUE(OnlyTheWavIsLeft()) << "the temporary module file is gone";
    // The frame loop's passes, then the fade and the end screen with the music still on.
    EXPECT_GE(wav.Seconds(), kPasses / kFrameRate_hz);
    // The lower bound is the loop alone, 700 / 70.09, about 9.99 s; the extra 60 s leaves room for
    // the fade and end screen.
    EXPECT_LE(wav.Seconds(), kPasses / kFrameRate_hz + 60.0);
    EXPECT_GT(Rms(wav.samples), 0.05);
    // Nothing above the band of a 10 kHz mix.
    EXPECT_LT(PowerShareAbove(wav.samples, 5500, wav.rate_hz), 1e-5);
}

TEST_F(VeloxSoundRunTest, NoPlaysTheSameSongThroughThePcSpeaker) {
    int yes_exit = -1, no_exit = -1;
    // Both runs share one scratch directory in turn, so the second run's music.wav replaces the
    // first's.
    const Wav card = RunWithAnswer("y", 300, yes_exit);
    const Wav speaker = RunWithAnswer("n", 300, no_exit);
    EXPECT_EQ(yes_exit, 0);
    EXPECT_EQ(no_exit, 0);
    EXPECT_TRUE(OnlyTheWavIsLeft());
    EXPECT_GT(Rms(speaker.samples), 0.05);
    // The held six-bit steps reach far above the band that the clean card keeps to.
    const double speaker_share = PowerShareAbove(speaker.samples, 5500, speaker.rate_hz);
    const double card_share = PowerShareAbove(card.samples, 5500, card.rate_hz);
    EXPECT_GT(speaker_share, 1e-4);
    // For example, a card share of 1e-6 would require the speaker share to exceed 1e-4.
    EXPECT_GT(speaker_share, 100 * card_share) << speaker_share << " against " << card_share;
}

TEST_F(VeloxSoundRunTest, ABreakDuringThePromptEndsWithCode255AndLeavesNoFile) {
    // Output goes to a terminal so the prompt can be read before any answer is typed.
    VeloxProcess velox(scratch_.path(), {"--headless"}, Output::Terminal);
    ASSERT_TRUE(velox.Started());
    ASSERT_TRUE(velox.WaitForOutput("Sound Blaster (Y/N)", std::chrono::seconds(20)));
    EXPECT_TRUE(HoldsANamelessFileIn(velox.Pid(), scratch_.path()))
        << "the module file is written before the prompt, without a name";
    EXPECT_FALSE(fs::exists(scratch_.path() / kModuleFileUtf8));
    velox.Signal(SIGINT);
    // 255 must be the program's own exit code. Death by SIGINT would be reported as 128 + 2 = 130.
    EXPECT_EQ(velox.Wait(), 255);
    EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

}  // namespace
