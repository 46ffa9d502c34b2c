// The music's part of the start-up and shut-down: the temporary module file, the sound
// prompt, and the player calls as the intro makes them.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "current_directory.h"
#include "driver/intro.h"
#include "music/embedded_module.h"
#include "music/module_file.h"
#include "music/player_settings.h"
#include "music/sound_prompt.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "run_velox.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kModuleFileUtf8 = "Ωτßα≡.ß°≈";
constexpr std::uint8_t kKeyN = 0x31;
constexpr std::uint8_t kKeyZ = 0x2C;
constexpr std::uint8_t kLeftShift = 0x2A;
constexpr std::uint8_t kSpace = 0x39;

std::optional<std::vector<std::uint8_t>> Contents(const fs::path& file) {
    if (!fs::is_regular_file(fs::symlink_status(file))) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
}

const std::vector<std::uint8_t> kModuleBytes(EmbeddedModule.begin(), EmbeddedModule.end());

// All of the file open as `fd` (closed here), or nothing for -1.
std::optional<std::vector<std::uint8_t>> ReadAll(int fd) {
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, at);
        if (n <= 0) break;
        bytes.insert(bytes.end(), block, block + n);
        at += n;
    }
    ::close(fd);
    return bytes;
}

// Standard output as a terminal would take it, with a hook for the moment of each write.
class CapturedConsole final : public pc::Console {
public:
    int WriteStandardOutput(std::span<const std::uint8_t> bytes) override {
        output.append(bytes.begin(), bytes.end());
        if (on_write) on_write();
        return 0;
    }
    bool StandardOutputIsDevice() const override { return true; }
    void WriteDirect(std::string_view text) override { direct.append(text); }

    std::string output;
    std::string direct;
    std::function<void()> on_write;
};

class ModeLog final : public pc::Display {
public:
    void ModeSet(std::uint8_t mode) override { modes.push_back(mode); }
    void Scanout(const pc::VideoMemory&, const pc::DacComponents&) override {}
    std::vector<std::uint8_t> modes;
};

// A PC in a directory of its own.
class MusicStartTest : public testing::Test {
protected:
    MusicStartTest() : in_scratch_(scratch_.path()), machine_(clock_, console_) {
        machine_.vga().AttachDisplay(&modes_);
    }

    fs::path ModuleFilePath() const { return scratch_.path() / kModuleFileUtf8; }
    // The program's own module file as DOS opens it, if it has one.
    std::optional<std::vector<std::uint8_t>> ProgramsFile() {
        return ReadAll(machine_.dos().OpenForReading(kModuleFileName));
    }
    void Type(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) machine_.SendKey(byte);
    }
    // Runs the intro to its end and returns the exit code.
    int RunIntro() {
        try {
            Intro();
        } catch (const pc::ProgramEnd& end) {
            return end.exit_code;
        }
    }

    ScratchDir scratch_;
    CurrentDirectory in_scratch_;
    pc::VirtualClock clock_;
    CapturedConsole console_;
    ModeLog modes_;
    pc::Machine machine_;
};

// ------------------------------------------------------------------------------------------
// The temporary module file

TEST_F(MusicStartTest, TheFileNameIsTheCodePageNameOfTheNineBytes) {
    EXPECT_EQ(kModuleFileName, std::string_view("\xEA\xE7\xE1\xE0\xF0\x2E\xE1\xF8\xF7"));
    EXPECT_EQ(pc::HostFileName(kModuleFileName), kModuleFileUtf8);
}

// What stands under the module file's DOS name on the host before the program writes the
// file: never opened, emptied, followed or removed, as the program's file is its own.
struct PlantedCase {
    const char* what;
    const char* setup;  // shell commands run in the program's folder
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.what;
}

// Everything in `dir` as it stands: each entry's name, kind and contents.
std::string Snapshot(const fs::path& dir) {
    std::string snapshot;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const auto status = fs::symlink_status(entry);
        snapshot += entry.filename().string() + " " + std::to_string(int(status.type()));
        if (status.type() == fs::file_type::symlink) {
            snapshot += " -> " + fs::read_symlink(entry).string();
        } else if (status.type() == fs::file_type::regular) {
            const auto bytes = Contents(entry);
            snapshot += " " + std::string(bytes->begin(), bytes->end()) + " links " +
                        std::to_string(fs::hard_link_count(entry));
        }
        snapshot += "\n";
    }
    return snapshot;
}

class ModuleFileOver : public MusicStartTest, public testing::WithParamInterface<PlantedCase> {};

TEST_P(ModuleFileOver, HoldsTheWholeModuleForTheKitAndTouchesNothingOfTheUsers) {
    if (*GetParam().setup) {
        ASSERT_EQ(std::system(GetParam().setup), 0);
    }
    const std::string before = Snapshot(scratch_.path());
    ModuleFile file;
    file.Write();
    EXPECT_EQ(pc::IoPending(), 0);
    EXPECT_EQ(Snapshot(scratch_.path()), before) << "the file has a name, or touched one";
    EXPECT_EQ(ProgramsFile(), kModuleBytes);

    std::int16_t status = -1;
    pc::PlayerInit();
    pc::PlayerStart(status, kDeviceYes, kMixingRate_hz, kPlayEveryEffect, kRepeatForEver,
                    kModuleFileName);
    EXPECT_EQ(status, pc::player_status::kPlaying);
    pc::PlayerStop();

    file.Erase();
    EXPECT_EQ(pc::IoPending(), 0);
    EXPECT_EQ(Snapshot(scratch_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModuleFileOver,
    testing::Values(PlantedCase{"nothing", ""},
                    PlantedCase{"a longer file", "head -c 100000 /dev/zero > 'Ωτßα≡.ß°≈'"},
                    PlantedCase{"a shorter file", "printf short > 'Ωτßα≡.ß°≈'"},
                    PlantedCase{"an empty file", ": > 'Ωτßα≡.ß°≈'"},
                    PlantedCase{
                        "a symbolic link to another file",
                        "printf 'keep me' > precious.txt && ln -s precious.txt 'Ωτßα≡.ß°≈'"},
                    PlantedCase{"a dangling symbolic link", "ln -s planted.mod 'Ωτßα≡.ß°≈'"},
                    PlantedCase{"a hard link of another file",
                                "printf 'keep me' > precious.txt && ln precious.txt 'Ωτßα≡.ß°≈'"},
                    PlantedCase{"a folder", "mkdir 'Ωτßα≡.ß°≈'"},
                    PlantedCase{"a FIFO", "mkfifo 'Ωτßα≡.ß°≈'"}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return CaseName(info.param.what); });

TEST_F(MusicStartTest, TheFileIsGoneWhenTheProgramEndsBeforeTheErase) {
    try {
        ModuleFile file;
        file.Write();
        ASSERT_EQ(ProgramsFile(), kModuleBytes);
        pc::Halt(255);
    } catch (const pc::ProgramEnd&) {
    }
    EXPECT_EQ(ProgramsFile(), std::nullopt);
    EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

// An erase of the program's name when it has no file of its own there leaves the host's
// file of that name alone, and fails as DOS's would.
TEST_F(MusicStartTest, ASecondEraseLeavesTheUsersFileOfTheNameAlone) {
    std::ofstream(ModuleFilePath()) << "the user's";
    ModuleFile file;
    file.Write();
    file.Erase();
    EXPECT_EQ(pc::IoPending(), 0);
    pc::FileErase(kModuleFileName);  // erased again
    EXPECT_EQ(pc::IoPending(), pc::dos_error::kFileNotFound);
    EXPECT_EQ(Contents(ModuleFilePath()),
              (std::vector<std::uint8_t>{'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's'}));
}

TEST_F(MusicStartTest, AnErasedFileIsNotErasedAgainOnTheWayOut) {
    {
        ModuleFile file;
        file.Write();
        file.Erase();
        std::ofstream(ModuleFilePath()) << "someone else's";  // made after the erase
    }
    EXPECT_TRUE(fs::exists(ModuleFilePath()));
}

// Two runs in one folder: each has its own file under the one DOS name.
TEST_F(MusicStartTest, TwoProgramsInOneFolderNeverMeet) {
    CapturedConsole other_console;
    pc::Dos other(&other_console);
    const std::vector<std::uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    const int their_handle = other.CreateTemporaryFile(kModuleFileName);
    ASSERT_NE(their_handle, pc::Dos::kNoHandle);
    other.WriteFile(their_handle, theirs);
    other.CloseFile(their_handle);

    ModuleFile file;
    file.Write();
    EXPECT_EQ(ProgramsFile(), kModuleBytes);
    EXPECT_EQ(ReadAll(other.OpenForReading(kModuleFileName)), theirs);
    file.Erase();
    EXPECT_EQ(ReadAll(other.OpenForReading(kModuleFileName)), theirs);
    other.DeleteFile(kModuleFileName);
    EXPECT_EQ(other.PendingIoError(), 0);
    EXPECT_EQ(pc::IoPending(), 0);
    EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

// The program's file still meets DOS's errors where its folder would give them: a folder on
// a read-only file system refuses it (and the erase that follows), a full one fails its
// write. The error left pending once the program has written and erased it is the one the
// whole run reports.
struct FolderCase {
    const char* what;
    const char* mount_options;
    std::uint16_t error;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.what;
}

class ModuleFileIn : public testing::TestWithParam<FolderCase> {};

TEST_P(ModuleFileIn, GivesTheErrorDosWould) {
    const ScratchDir scratch;
    const fs::path folder = scratch.path() / "mounted";
    fs::create_directory(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, GetParam().mount_options) != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs (not root?)";
    }
    {
        const CurrentDirectory in_folder(folder);
        pc::VirtualClock clock;
        CapturedConsole console;
        pc::Machine machine(clock, console);
        ModuleFile file;
        file.Write();
        file.Erase();
        EXPECT_EQ(pc::IoPending(), GetParam().error);
        EXPECT_TRUE(fs::is_empty(folder));
    }
    ::umount(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, ModuleFileIn,
                         testing::Values(FolderCase{"a read-only file system", "ro,size=1m",
                                                    pc::dos_error::kWriteProtected},
                                         FolderCase{"a file system too small for it", "size=4k",
                                                    pc::dos_error::kDiskWriteError}),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return CaseName(info.param.what);
                         });

// ------------------------------------------------------------------------------------------
// The sound prompt

struct AnswerCase {
    const char* what;
    std::vector<std::uint8_t> keyboard_bytes;
    std::int16_t device;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.what; }
};

class SoundPromptTest : public MusicStartTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(SoundPromptTest, TheKeyInTheYPositionAnswersYes) {
    for (std::uint8_t byte : GetParam().keyboard_bytes) machine_.SendKey(byte);
    EXPECT_EQ(AskSoundDevice(), GetParam().device) << GetParam().what;
    EXPECT_EQ(console_.output, "Sound Blaster (Y/N)\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SoundPromptTest,
    testing::Values(AnswerCase{"y", {kYesScanCode}, kDeviceYes},
                    AnswerCase{"Y with Shift", {kLeftShift, kYesScanCode}, kDeviceYes},
                    AnswerCase{"n", {kKeyN}, kDeviceNo},
                    AnswerCase{"z (the Y key of a German layout is elsewhere)", {kKeyZ}, kDeviceNo},
                    AnswerCase{"y typed and released before the prompt",
                               {kYesScanCode, kYesScanCode | pc::kBreakBit},
                               kDeviceNo},
                    AnswerCase{"space", {kSpace}, kDeviceNo}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return CaseName(info.param.what); });

// ------------------------------------------------------------------------------------------
// The start-up as the intro runs it

TEST_F(MusicStartTest, NoMemoryForTheModuleEndsTheProgramWithExitCodeZero) {
    machine_.player().SetDosFreeMemory(0);
    Type({kYesScanCode});
    EXPECT_EQ(RunIntro(), 0);
    EXPECT_EQ(console_.output, "Sound Blaster (Y/N)\r\nNot Enough Free Memory For Sound\r\n");
    EXPECT_EQ(direction, pc::player_status::kNoMemory);
    EXPECT_FALSE(fs::exists(fs::symlink_status(ModuleFilePath())));
    EXPECT_TRUE(fs::is_empty(scratch_.path()));
    EXPECT_FALSE(machine_.player().Playing());
    EXPECT_TRUE(modes_.modes.empty()) << "nothing of the intro is shown";
}

TEST_F(MusicStartTest, TheFileIsWholeAndTheKitReadyWhenThePromptAppears) {
    bool checked = false;
    console_.on_write = [&] {
        if (checked) return;
        checked = true;
        EXPECT_EQ(ProgramsFile(), kModuleBytes);
        EXPECT_TRUE(machine_.player().Available()[pc::kDevicePcSpeaker]) << "PlayerInit ran";
        EXPECT_FALSE(machine_.player().Playing());
        // Stop the intro at its first output: the rest is not this test's business.
        machine_.RequestBreak(255);
    };
    Type({kKeyN});
    EXPECT_EQ(RunIntro(), 255);
    EXPECT_TRUE(checked);
}

TEST_F(MusicStartTest, ABreakAtThePromptLeavesNoFileAndNoMusic) {
    std::atomic<int> exit_code{-1};
    std::thread program([&] { exit_code = RunIntro(); });
    while (!machine_.WaitingForKey()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ProgramsFile(), kModuleBytes);
    machine_.RequestBreak(255);
    program.join();
    EXPECT_EQ(exit_code, 255);
    EXPECT_EQ(ProgramsFile(), std::nullopt);
    EXPECT_TRUE(fs::is_empty(scratch_.path()));
    EXPECT_FALSE(machine_.player().Playing());
}

TEST_F(MusicStartTest, TheMusicPlaysFromThePromptToTheShutDown) {
    struct Watch final : pc::Probe {
        explicit Watch(pc::Machine& m) : machine(m) {}
        void At(pc::ProbePoint point, int n) override {
            if (point != pc::ProbePoint::PassStart) return;
            playing_in_loop = playing_in_loop && machine.player().Playing();
            const int fd = machine.dos().OpenForReading(kModuleFileName);
            file_gone = fd < 0;
            if (fd >= 0) ::close(fd);
            if (n == 3) machine.SendKey(kSpace), machine.SendKey(kSpace | pc::kBreakBit);
        }
        pc::Machine& machine;
        bool playing_in_loop = true;
        bool file_gone = false;
    } watch(machine_);
    machine_.AttachProbe(&watch);
    Type({kYesScanCode});
    EXPECT_EQ(RunIntro(), 0);
    EXPECT_TRUE(watch.playing_in_loop);
    EXPECT_TRUE(watch.file_gone);
    EXPECT_FALSE(machine_.player().Playing()) << "PlayerStop at the shut-down";
    EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

}  // namespace
