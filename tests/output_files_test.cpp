// The files the options write (--audio-out, --capture, --video-out, the --help and --version
// text) on full and odd file systems, past the limits, and with links planted where they go:
// a failure is reported once, in one line naming the file, the intro goes on and the run ends
// with exit code 74; no file is left looking whole when it is not; nothing the user did not
// name is written; and a command line that cannot be carried out touches nothing. Each case
// runs the built binary headless in a directory of its own.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "end_screen_bytes.h"
#include "music/module_file.h"
#include "pc/dos.h"
#include "png_reader.h"
#include "run_velox.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOutputFailed = 74;
constexpr int kUsage = 2;
constexpr int kNoResources = 71;

// A small file system of its own at `path`, which fills up after `size_kib`.
class SmallTmpfs {
public:
    SmallTmpfs(const fs::path& path, int size_kib) : path_(path) {
        fs::create_directory(path_);
        const std::string options = "size=" + std::to_string(size_kib) + "k";
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path path_;
    bool mounted_ = false;
};

struct WavHeader {
    std::uint32_t riff_size = 0, data_size = 0;
    std::string tags;
    std::uintmax_t file_size = 0;
};

WavHeader ReadWavHeader(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    WavHeader wav;
    wav.file_size = bytes.size();
    if (bytes.size() < 44) return wav;
    std::memcpy(&wav.riff_size, &bytes[4], 4);
    std::memcpy(&wav.data_size, &bytes[40], 4);
    wav.tags = bytes.substr(0, 4) + bytes.substr(8, 8) + bytes.substr(36, 4);
    return wav;
}

// A WAV whose header says exactly what it holds: every sample written is counted, and no
// byte past them.
void ExpectWavMatchesItsSamples(const fs::path& path) {
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    const WavHeader wav = ReadWavHeader(path);
    EXPECT_EQ(wav.tags, "RIFFWAVEfmt data");
    EXPECT_GT(wav.data_size, 0u) << "no sample was kept";
    EXPECT_EQ(wav.data_size % 2, 0u);
    EXPECT_EQ(std::uintmax_t(wav.data_size) + 44, wav.file_size);
    EXPECT_EQ(std::uintmax_t(wav.riff_size) + 8, wav.file_size);
}

// Names in `folder` that no user gave: an output's temporary name, left behind.
std::vector<std::string> HiddenFiles(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') hidden.push_back(name);
    }
    return hidden;
}

// Every file in `folder` is a whole PNG, and the frames run from 000000 on without a gap.
void ExpectWholeFramesFromTheStart(const fs::path& folder, std::size_t at_least) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const IndexedPng png = ReadIndexedPng(entry.path().string());
        EXPECT_TRUE(png.ok) << name << " is not a whole PNG";
        if (name.rfind("frame-", 0) == 0) ++count;
    }
    EXPECT_GE(count, at_least);
    for (std::size_t n = 0; n < count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06zu.png", n);
        EXPECT_TRUE(fs::exists(folder / name)) << name << " is missing from the sequence";
    }
}

struct OutputCase {
    const char* name;
    int tmpfs_kib;          // > 0: "small" is a file system of this size
    const char* setup;      // shell commands run in the case's directory first
    const char* wrapper;    // what the program is run under (prlimit)
    const char* arguments;  // velox's
    const char* output;     // standard output's redirection
    int exit_code;
    const char* message;  // in the one line on standard error, or "" for none
    std::function<void(const fs::path& dir, const VeloxRun& run)> check;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr char kToFile[] = "> out.txt";

VeloxRun RunCase(const fs::path& dir, const OutputCase& c) {
    std::ofstream(dir / "in.txt") << "n";
    const std::string command = "cd '" + dir.string() + "' && timeout 60 " + c.wrapper + " '" +
                                VELOX_BINARY + "' " + c.arguments + " < in.txt " + c.output +
                                " 2> err.txt";
    const int status = std::system(command.c_str());
    VeloxRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir / "out.txt");
    run.err = ReadFile(dir / "err.txt");
    return run;
}

class OutputFiles : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputFiles, FailOnlyAsReportedAndTouchNothingUnnamed) {
    const OutputCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps terabytes of shadow memory: no address-space limit suits it.
    if (std::strstr(c.wrapper, "--as=")) GTEST_SKIP() << "not under AddressSanitizer";
#endif
    ScratchDir dir;
    std::unique_ptr<SmallTmpfs> tmpfs;
    if (c.tmpfs_kib > 0) {
        tmpfs = std::make_unique<SmallTmpfs>(dir.path() / "small", c.tmpfs_kib);
        if (!tmpfs->mounted()) GTEST_SKIP() << "cannot mount a tmpfs (not root?)";
    }
    if (*c.setup) {
        ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + c.setup).c_str()), 0);
    }
    // A run that hangs is ended, and fails on its exit code.
    const VeloxRun run = RunCase(dir.path(), c);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (*c.message) {
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "not one line:\n"
                                                                       << run.err;
        EXPECT_EQ(run.err.rfind("velox: ", 0), 0u) << run.err;
    } else {
        EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(HiddenFiles(dir.path()).empty()) << HiddenFiles(dir.path()).front();
    if (tmpfs) {
        EXPECT_TRUE(HiddenFiles(dir.path() / "small").empty());
    }
    EXPECT_FALSE(fs::exists(dir.path() / pc::HostFileName(kModuleFileName)))
        << "the temporary module file was left behind";
    if (c.check) c.check(dir.path(), run);
}

// The DOS program's standard output is the same as in a run without the failing file.
void IntroWentOn(const fs::path&, const VeloxRun& run) {
    EXPECT_TRUE(run.out == kPrompt + EndScreenBytes())
        << "standard output is not the prompt and the whole end screen (" << run.out.size()
        << " bytes)";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFiles,
    testing::Values(
        // An output that fails is never reported as success.
        OutputCase{"AudioToAFullDevice", 0, "", "",
                   "--headless --quit-after 5 --audio-out /dev/full", kToFile, kOutputFailed,
                   "--audio-out: /dev/full: No space left on device", IntroWentOn},
        OutputCase{"AudioOnAFileSystemThatFillsUp", 64, "", "",
                   "--headless --quit-after 300 --audio-out small/music.wav", kToFile,
                   kOutputFailed, "--audio-out: small/music.wav: No space left on device",
                   [](const fs::path& dir, const VeloxRun& run) {
                       IntroWentOn(dir, run);
                       ExpectWavMatchesItsSamples(dir / "small/music.wav");
                   }},
        OutputCase{"AudioPastTheFileSizeLimit", 0, "", "prlimit --fsize=100000 --",
                   "--headless --quit-after 300 --audio-out music.wav", kToFile, kOutputFailed,
                   "--audio-out: music.wav: File too large",
                   [](const fs::path& dir, const VeloxRun& run) {
                       IntroWentOn(dir, run);
                       ExpectWavMatchesItsSamples(dir / "music.wav");
                       EXPECT_LE(fs::file_size(dir / "music.wav"), 100000u);
                   }},
        OutputCase{"CaptureOnAFileSystemThatFillsUp", 64, "", "",
                   "--headless --quit-after 100 --capture small/cap", kToFile, kOutputFailed,
                   "--capture: small/cap/frame-0",
                   [](const fs::path& dir, const VeloxRun& run) {
                       IntroWentOn(dir, run);
                       ExpectWholeFramesFromTheStart(dir / "small/cap", 2);
                       EXPECT_FALSE(fs::exists(dir / "small/cap/frame-000100.png"));
                   }},
        OutputCase{"HelpIntoAFullOutput", 0, "", "", "--help", "> /dev/full", kOutputFailed,
                   "standard output: No space left on device", nullptr},
        OutputCase{"VersionIntoAClosedOutput", 0, "", "", "--version", ">&-", kOutputFailed,
                   "standard output: Bad file descriptor", nullptr},
        OutputCase{"AudioToDevNullIsTaken", 0, "", "",
                   "--headless --quit-after 5 --audio-out /dev/null", kToFile, 0, "", IntroWentOn},
        // Nothing the user did not ask for is overwritten.
        OutputCase{"NoOutputIsTouchedWhenAnotherOptionIsRefused", 0, "printf keep > keep.wav", "",
                   "--headless --audio-out keep.wav --capture /nonexistent/x", kToFile, kUsage,
                   "--capture: /nonexistent/x: cannot be created",
                   [](const fs::path& dir, const VeloxRun& run) {
                       EXPECT_EQ(ReadFile(dir / "keep.wav"), "keep");
                       EXPECT_EQ(run.out, "") << "the program ran";
                   }},
        OutputCase{"LinksPlantedInTheCaptureFolderAreReplacedNotFollowed", 0,
                   "mkdir cap && printf victim > victim && ln -s ../victim cap/frame-000001.png "
                   "&& printf other > other && ln other cap/frame-000002.png",
                   "", "--headless --quit-after 3 --capture cap", kToFile, 0, "",
                   [](const fs::path& dir, const VeloxRun&) {
                       EXPECT_EQ(ReadFile(dir / "victim"), "victim");
                       EXPECT_EQ(ReadFile(dir / "other"), "other");
                       EXPECT_FALSE(fs::is_symlink(dir / "cap/frame-000001.png"));
                       ExpectWholeFramesFromTheStart(dir / "cap", 4);
                   }},
        OutputCase{
            "AudioNamingAFileTheCaptureWrites", 0, "", "",
            "--headless --quit-after 3 --capture cap --audio-out cap/frame-000002.png", kToFile,
            kUsage, "names a file that --capture cap writes",
            [](const fs::path& dir, const VeloxRun&) { EXPECT_FALSE(fs::exists(dir / "cap")); }},
        OutputCase{"AudioThroughAPlantedLinkIsRefused", 0,
                   "printf victim > victim && ln -s victim music.wav", "",
                   "--headless --quit-after 3 --audio-out music.wav", kToFile, kUsage,
                   "--audio-out: music.wav: a symbolic link",
                   [](const fs::path& dir, const VeloxRun&) {
                       EXPECT_EQ(ReadFile(dir / "victim"), "victim");
                       EXPECT_TRUE(fs::is_symlink(dir / "music.wav"));
                   }},
        OutputCase{"AudioToAFifoWithNoReaderIsRefusedAtOnce", 0, "mkfifo pipe", "",
                   "--headless --quit-after 3 --audio-out pipe", kToFile, kUsage,
                   "--audio-out: pipe: a FIFO", nullptr},
        OutputCase{"AnExistingFileIsReplacedByTheWholeWav", 0, "printf old > music.wav", "",
                   "--headless --quit-after 3 --audio-out music.wav", kToFile, 0, "",
                   [](const fs::path& dir, const VeloxRun&) {
                       ExpectWavMatchesItsSamples(dir / "music.wav");
                   }},
        // The video: a file that fails is removed at once, and whatever had its name keeps it.
        OutputCase{"VideoOnAFileSystemThatFillsUp", 1024, "printf old > small/intro.mp4", "",
                   "--headless --quit-after 140 --video-out small/intro.mp4", kToFile,
                   kOutputFailed, "--video-out: small/intro.mp4: No space left on device",
                   [](const fs::path& dir, const VeloxRun& run) {
                       IntroWentOn(dir, run);
                       EXPECT_EQ(ReadFile(dir / "small/intro.mp4"), "old");
                   }},
        OutputCase{"VideoPastTheFileSizeLimit", 0, "", "prlimit --fsize=1000000 --",
                   "--headless --quit-after 140 --video-out intro.mkv", kToFile, kOutputFailed,
                   "--video-out: intro.mkv: File too large",
                   [](const fs::path& dir, const VeloxRun& run) {
                       IntroWentOn(dir, run);
                       EXPECT_FALSE(fs::exists(dir / "intro.mkv"));
                   }},
        // A limit too small for the threads: a clear message and nothing left behind.
        OutputCase{"AMemoryLimitTooSmallForTheThreads", 0, "", "prlimit --as=20480000 --",
                   "--headless --quit-after 3", kToFile, kNoResources, "refused a thread",
                   nullptr}),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

}  // namespace
