// The music's part of the start-up and shut-down: the temporary module file, the sound
// prompt, and the player calls as the intro makes them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

// The module file's host name as UTF-8, the form HostFileName gives for kModuleFileName.
constexpr const char* kModuleFileUtf8 = "Ωτßα≡.ß°≈";
constexpr std::uint8_t kKeyN = 0x31;
constexpr std::uint8_t kKeyZ = 0x2C;
constexpr std::uint8_t kLeftShift = 0x2A;
constexpr std::uint8_t kSpace = 0x39;

// symlink_status is used so that a symbolic link, even one to a regular file, gives nullopt rather
// than its target's bytes.
std::optional<std::vector<std::uint8_t>> Contents(const fs::path& file) {
    if (!fs::is_regular_file(fs::symlink_status(file))) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
}

// The bytes the written module file must hold exactly.
const std::vector<std::uint8_t> kModuleBytes(EmbeddedModule.begin(), EmbeddedModule.end());

// Standard output as a terminal would take it, with a hook for the moment of each write.
class CapturedConsole final : public pc::Console {
public:
    int WriteStandardOutput(std::span<const std::uint8_t> bytes) override {
        // Appends before calling the hook, so the hook already sees this write in output.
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
    // Records each mode set in order; a picture is never needed, so Scanout does nothing.
    void ModeSet(std::uint8_t mode) override { modes.push_back(mode); }
    void Scanout(const pc::VideoMemory&, const pc::DacComponents&) override {}
    std::vector<std::uint8_t> modes;
};

// A PC in a directory of its own.
class MusicStartTest : public testing::Test {
protected:
    // Declaration order matters: scratch_ exists before in_scratch_ takes its path, and the
    // machine is destroyed before the current directory goes back and before modes_, which the VGA
    // holds a pointer to.
    MusicStartTest() : in_scratch_(scratch_.path()), machine_(clock_, console_) {
        machine_.vga().AttachDisplay(&modes_);
    }

    fs::path ModuleFilePath() const { return scratch_.path() / kModuleFileUtf8; }
    void Type(std::initializer_list<std::uint8_t> bytes) {
        // Each byte goes to the keyboard in the given order, before the intro runs.
        for (std::uint8_t byte : bytes) machine_.SendKey(byte);
    }
    // Runs the intro to its end and returns the exit code.
    int RunIntro() {
        // The intro ends by throwing pc::ProgramEnd, which carries the exit code.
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
    // The program's name converts to the host name under which the tests look for the file.
    EXPECT_EQ(pc::HostFileName(kModuleFileName), kModuleFileUtf8);
}

struct ExistingFileCase {
    const char* what;
    // nullopt means no file is there beforehand; otherwise a file of that many 'x' bytes already
    // exists.
    std::optional<std::size_t> existing_bytes;
    friend void PrintTo(const ExistingFileCase& c, std::ostream* os) { *os << c.what; }
};

class ModuleFileTest : public MusicStartTest,
                       public testing::WithParamInterface<ExistingFileCase> {};

TEST_P(ModuleFileTest, HoldsTheWholeModuleUntilErased) {
    // A longer existing file checks that Write replaces the file whole rather than overwriting its
    // start.
    if (GetParam().existing_bytes) {
        std::ofstream(ModuleFilePath(), std::ios::binary)
            << std::string(*GetParam().existing_bytes, 'x');
    }
    ModuleFile file;
    file.Write();
    EXPECT_EQ(Contents(ModuleFilePath()), kModuleBytes);
    // No DOS error is left pending after the write or after the erase.
    EXPECT_EQ(pc::IoPending(), 0);
    file.Erase();
    // symlink_status also counts a dangling link, so nothing at all may remain under the name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(ModuleFilePath())));
    EXPECT_EQ(pc::IoPending(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ModuleFileTest,
                         testing::Values(ExistingFileCase{"no file of that name", std::nullopt},
                                         ExistingFileCase{"a longer file", 100'000},
                                         ExistingFileCase{"a shorter file", 10},
                                         ExistingFileCase{"an empty file", 0}),
                         [](const testing::TestParamInfo<ExistingFileCase>& info) {
                             return CaseName(info.param.what);
                         });

TEST_F(MusicStartTest, ASymbolicLinkUnderTheNameIsNotFollowed) {
    const fs::path target = scratch_.path() / "precious.txt";
    std::ofstream(target) << "keep me";
    fs::create_symlink(target, ModuleFilePath());

    // Creating under a link name gives no handle and leaves access denied pending.
    EXPECT_EQ(pc::FileCreate(kModuleFileName), pc::Dos::kNoHandle);
    EXPECT_EQ(pc::IoPending(), pc::dos_error::kAccessDenied);
    ModuleFile file;
    file.Write();
    EXPECT_NE(pc::IoPending(), 0);  // left pending, as every file failure is
    EXPECT_EQ(Contents(target), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));

    // The kit will not read through it either.
    std::int16_t status = -1;
    pc::PlayerInit();
    pc::PlayerStart(status, kDeviceYes, kMixingRate_hz, kPlayEveryEffect, kRepeatForEver,
                    kModuleFileName);
    EXPECT_EQ(status, pc::player_status::kFileError);

    // The target's bytes survive both the write and the erase.
    file.Erase();  // removes the link, not what it points at
    EXPECT_FALSE(fs::exists(fs::symlink_status(ModuleFilePath())));
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(MusicStartTest, ADanglingSymbolicLinkCreatesNothingAtItsTarget) {
    const fs::path target = scratch_.path() / "planted.mod";
    fs::create_symlink(target, ModuleFilePath());
    // A dangling link is refused in the same way, and Write creates nothing at the place it points
    // to.
    EXPECT_EQ(pc::FileCreate(kModuleFileName), pc::Dos::kNoHandle);
    EXPECT_EQ(pc::IoPending(), pc::dos_error::kAccessDenied);
    ModuleFile file;
    file.Write();
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    file.Erase();
}

TEST_F(MusicStartTest, TheFileIsErasedWhenTheProgramEndsBeforeTheErase) {
    try {
        ModuleFile file;
        file.Write();
        ASSERT_TRUE(fs::exists(ModuleFilePath()));
        // Halt leaves the block by throwing ProgramEnd before any Erase, and the file must still
        // be gone once the block has been left.
        pc::Halt(255);
    } catch (const pc::ProgramEnd&) {
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(ModuleFilePath())));
}

TEST_F(MusicStartTest, AnErasedFileIsNotErasedAgainOnTheWayOut) {
    {
        ModuleFile file;
        file.Write();
        file.Erase();
        // A new file under the same name after Erase must survive the end of file's scope.
        std::ofstream(ModuleFilePath()) << "someone else's";  // made after the erase
    }
    EXPECT_TRUE(fs::exists(ModuleFilePath()));
}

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
    // The bytes are queued before the prompt; the prompt text is written once, whatever the
    // answer.
    for (std::uint8_t byte : GetParam().keyboard_bytes) machine_.SendKey(byte);
    EXPECT_EQ(AskSoundDevice(), GetParam().device) << GetParam().what;
    EXPECT_EQ(console_.output, "Sound Blaster (Y/N)\r\n");
}

// Only the key's scan code counts: Shift does not change the answer, a key released before the
// prompt is not held, and other keys answer no.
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
    // With no free memory, the intro ends with exit code 0 after the memory message, leaves the
    // directory empty and sets no video mode.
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
    // Runs at the first write, the prompt; checked keeps later writes from checking again.
    console_.on_write = [&] {
        if (checked) return;
        checked = true;
        EXPECT_EQ(Contents(ModuleFilePath()), kModuleBytes);
        EXPECT_TRUE(machine_.player().Available()[pc::kDevicePcSpeaker]) << "PlayerInit ran";
        EXPECT_FALSE(machine_.player().Playing());
        // Stop the intro at its first output: the rest is not this test's business.
        machine_.RequestBreak(255);
    };
    // An answer is queued so the prompt never blocks before the hook stops the intro.
    Type({kKeyN});
    EXPECT_EQ(RunIntro(), 255);
    EXPECT_TRUE(checked);
}

TEST_F(MusicStartTest, ABreakAtThePromptLeavesNoFileAndNoMusic) {
    std::atomic<int> exit_code{-1};
    // The intro runs on its own thread with no key queued, so it blocks at the prompt; this thread
    // polls until the machine waits for a key, then breaks in.
    std::thread program([&] { exit_code = RunIntro(); });
    while (!machine_.WaitingForKey()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Contents(ModuleFilePath()), kModuleBytes);
    machine_.RequestBreak(255);
    program.join();
    EXPECT_EQ(exit_code, 255);
    EXPECT_FALSE(fs::exists(fs::symlink_status(ModuleFilePath())));
    EXPECT_FALSE(machine_.player().Playing());
}

TEST_F(MusicStartTest, TheMusicPlaysFromThePromptToTheShutDown) {
    struct Watch final : pc::Probe {
        explicit Watch(pc::Machine& m) : machine(m) {}
        // At the start of each pass, records whether the music was playing at every pass so far
        // and whether the file was gone.
        void At(pc::ProbePoint point, int n) override {
            if (point != pc::ProbePoint::PassStart) return;
            playing_in_loop = playing_in_loop && machine.player().Playing();
            // The relative name resolves in the scratch directory, which in_scratch_ has made the
            // current directory.
            file_gone = !fs::exists(fs::symlink_status(kModuleFileUtf8));
            // At pass 3, a space press and release is sent, which ends the loop and lets the intro
            // shut down.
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
    // The shut-down leaves nothing in the directory, the module file included.
    EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

}  // namespace
