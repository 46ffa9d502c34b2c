// An output file of the options: created anew under a temporary name beside its place,
// renamed into it only when committed, never written through what was planted under the
// name; a device written in place; and every name that must not outlive the process listed
// for a forced end, the program's temporary module file among them.

#include "host/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "current_directory.h"
#include "music/module_file.h"
#include "pc/dos.h"
#include "pc/services.h"
#include "pc/temporary_files.h"
#include "run_velox.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kBytes = {'n', 'e', 'w'};

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What stands under the output's name before it is written, and what must hold after.
struct PlantedCase {
    const char* name;
    std::function<void(const fs::path& dir)> plant;
    std::function<void(const fs::path& dir)> check;
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputFileOver : public testing::TestWithParam<PlantedCase> {};

TEST_P(OutputFileOver, TheNameGetsTheNewFileAndNothingElseIsWritten) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    GetParam().plant(dir);
    {
        host::OutputFile file((dir / "out.png").string());
        ASSERT_EQ(file.Error(), "");
        // Until it is whole, the name keeps what it had.
        ASSERT_TRUE(file.Write(kBytes));
        if (fs::exists(dir / "out.png")) {
            EXPECT_NE(ReadFile(dir / "out.png"), "new");
        }
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_FALSE(fs::is_symlink(dir / "out.png"));
    EXPECT_EQ(ReadFile(dir / "out.png"), "new");
    GetParam().check(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileOver,
    testing::Values(
        PlantedCase{"Nothing", [](const fs::path&) {},
                    [](const fs::path& dir) {
                        EXPECT_EQ(Names(dir), std::vector<std::string>{"out.png"});
                    }},
        PlantedCase{"AnOldFile", [](const fs::path& dir) { Write(dir / "out.png", "old"); },
                    [](const fs::path& dir) {
                        EXPECT_EQ(Names(dir), std::vector<std::string>{"out.png"});
                    }},
        PlantedCase{"ALinkToAnotherFile",
                    [](const fs::path& dir) {
                        Write(dir / "victim", "victim");
                        fs::create_symlink(dir / "victim", dir / "out.png");
                    },
                    [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "victim"), "victim"); }},
        PlantedCase{"ALinkToNowhere",
                    [](const fs::path& dir) {
                        fs::create_symlink(dir / "created-through-the-link", dir / "out.png");
                    },
                    [](const fs::path& dir) {
                        EXPECT_FALSE(fs::exists(dir / "created-through-the-link"));
                    }},
        PlantedCase{"AHardLinkOfAnotherFile",
                    [](const fs::path& dir) {
                        Write(dir / "victim", "victim");
                        fs::create_hard_link(dir / "victim", dir / "out.png");
                    },
                    [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "victim"), "victim"); }}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

TEST(OutputFile, NotCommittedLeavesNothingAndTheOldFileAsItWas) {
    const ScratchDir scratch;
    Write(scratch.path() / "out.wav", "old");
    {
        host::OutputFile file((scratch.path() / "out.wav").string());
        ASSERT_TRUE(file.Write(kBytes));
    }
    EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(ReadFile(scratch.path() / "out.wav"), "old");
}

TEST(OutputFile, DevNullIsWrittenInPlace) {
    host::OutputFile null("/dev/null");
    EXPECT_FALSE(null.CanWriteAnywhere());
    EXPECT_TRUE(null.Write(kBytes));
    EXPECT_TRUE(null.Commit());
    EXPECT_EQ(null.Error(), "");
}

// Any other device is not written: a device node under the name is an error and stays as it
// is; a link to one is a link like any other, replaced by the file.
struct DeviceCase {
    const char* what;
    std::function<std::string(const fs::path& dir)> plant;  // returns the output's path
    bool replaced;                                          // else refused
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.what;
}

class OutputFileOnADevice : public testing::TestWithParam<DeviceCase> {};

TEST_P(OutputFileOnADevice, IsNeverWrittenThrough) {
    const ScratchDir scratch;
    const std::string path = GetParam().plant(scratch.path());
    const auto names_before = Names(scratch.path());
    {
        host::OutputFile file(path);
        const bool written = file.Write(kBytes) && file.Commit();
        EXPECT_EQ(written, GetParam().replaced) << file.Error();
        if (!GetParam().replaced) {
            EXPECT_NE(file.Error().find("of devices, only /dev/null"), std::string::npos)
                << file.Error();
        }
    }
    if (GetParam().replaced) {
        EXPECT_EQ(ReadFile(path), "new");
        EXPECT_FALSE(fs::is_symlink(path));
    } else {
        EXPECT_TRUE(fs::is_character_file(path));
        EXPECT_EQ(Names(scratch.path()), names_before) << "something was made beside it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileOnADevice,
    testing::Values(
        DeviceCase{"dev full", [](const fs::path&) { return std::string("/dev/full"); }, false},
        DeviceCase{"dev zero", [](const fs::path&) { return std::string("/dev/zero"); }, false},
        DeviceCase{"dev zero by another name",
                   [](const fs::path& dir) {
                       const fs::path node = dir / "frame-000001.png";
                       EXPECT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);
                       return node.string();
                   },
                   false},
        DeviceCase{"a link to dev zero",
                   [](const fs::path& dir) {
                       fs::create_symlink("/dev/zero", dir / "frame-000001.png");
                       return (dir / "frame-000001.png").string();
                   },
                   true},
        DeviceCase{"a link to dev random",
                   [](const fs::path& dir) {
                       fs::create_symlink("/dev/random", dir / "music.wav");
                       return (dir / "music.wav").string();
                   },
                   true}),
    [](const testing::TestParamInfo<DeviceCase>& info) { return CaseName(info.param.what); });

TEST(OutputFile, AFileInAMissingFolderFailsNamingIt) {
    const ScratchDir scratch;
    host::OutputFile file((scratch.path() / "missing" / "out.wav").string());
    EXPECT_FALSE(file.Write(kBytes));
    EXPECT_EQ(file.Error(),
              (scratch.path() / "missing" / "out.wav").string() + ": No such file or directory");
}

// Where the file system makes unnamed files (O_TMPFILE: ext4, tmpfs, xfs, btrfs), an output
// has no name at all until it is committed: a process killed meanwhile leaves nothing.
TEST(OutputFile, HasNoNameUntilCommitted) {
    const ScratchDir scratch;
    host::OutputFile file((scratch.path() / "out.wav").string());
    ASSERT_EQ(file.Error(), "");
    if (!file.Unnamed()) GTEST_SKIP() << "this file system makes no unnamed files";
    ASSERT_TRUE(file.Write(kBytes));
    EXPECT_TRUE(Names(scratch.path()).empty());
    std::vector<std::uint8_t> back(3);
    EXPECT_EQ(file.ReadAt(0, back), 3);
    EXPECT_EQ(back, kBytes);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(ReadFile(scratch.path() / "out.wav"), "new");
}

// A forced end of the process runs no destructor: what it erases is what is listed, and an
// unnamed output is not there to erase.
TEST(TemporaryFiles, AForcedEndLeavesNoOutputNotYetInPlaceAndKeepsWhatIsInPlace) {
    const ScratchDir scratch;
    host::OutputFile done((scratch.path() / "done.png").string());
    ASSERT_TRUE(done.Write(kBytes));
    ASSERT_TRUE(done.Commit());
    host::OutputFile unfinished((scratch.path() / "music.wav").string());
    ASSERT_TRUE(unfinished.Write(kBytes));
    EXPECT_EQ(Names(scratch.path()).size(), unfinished.Unnamed() ? 1u : 2u);
    pc::TemporaryFiles::EraseAll();
    EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"done.png"});
}

// The program's temporary module file is its own: on the host it has no name (or only for a
// moment), so nothing the user has under the DOS name is touched and nothing is left.
TEST(TemporaryFiles, TheModuleFileHasNoNameAndTheUsersFileOfItsNameIsUntouched) {
    const ScratchDir scratch;
    const CurrentDirectory in_scratch(scratch.path());
    TestMachine tm;
    const std::string name = pc::HostFileName(kModuleFileName);
    Write(name, "the user's");
    const int handle = pc::FileCreateTemporary(kModuleFileName);
    ASSERT_NE(handle, pc::Dos::kNoHandle);
    pc::FileWrite(handle, kBytes);
    pc::FileClose(handle);
    EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(name), "the user's");
    pc::TemporaryFiles::EraseAll();
    pc::FileErase(kModuleFileName);
    EXPECT_EQ(ReadFile(name), "the user's");
    EXPECT_EQ(pc::IoPending(), 0);
}

TEST(TemporaryFiles, SlotsAreReusedAndANameTooLongIsNotListed) {
    const ScratchDir scratch;
    for (int round = 0; round < 3 * pc::TemporaryFiles::kSlots; ++round) {
        const fs::path path = scratch.path() / ("file-" + std::to_string(round));
        Write(path, "x");
        const pc::TemporaryFileListing listing(path.string());
        if (round % 3 == 0) {
            pc::TemporaryFiles::EraseAll();
            EXPECT_FALSE(fs::exists(path)) << round;
        }
    }
    EXPECT_EQ(pc::TemporaryFiles::Add(std::string(pc::TemporaryFiles::kMaxPathBytes, 'x')),
              pc::TemporaryFiles::kNoTicket);
}

}  // namespace
