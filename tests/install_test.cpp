// `cmake --install` puts the program, its window and sound module and its manual page where a
// user expects them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "run_velox.h"

namespace {

// `cmake --install` of the build into `prefix`; true when it succeeded.
bool InstallInto(const std::filesystem::path& prefix) {
    const std::string command = "cmake --install '" VELOX_BUILD_DIR "' --prefix '" +
                                prefix.string() + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

// Runs the installed velox answering Y, with no display, and returns its exit code and
// standard error.
std::pair<int, std::string> RunWithoutDisplay(const std::filesystem::path& binary,
                                              const std::filesystem::path& dir) {
    const std::string err = (dir / "err.txt").string();
    const std::string command = "echo y | env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= '" +
                                binary.string() + "' > /dev/null 2> '" + err + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(err)};
}

}  // namespace

TEST(Install, PutsVeloxInBinAndItsManualPageInSectionSix) {
    ScratchDir prefix;
    ASSERT_TRUE(InstallInto(prefix.path()));
    const auto binary = prefix.path() / "bin/velox";
    ASSERT_TRUE(std::filesystem::exists(binary));
    const std::string man = ReadFile(prefix.path() / "share/man/man6/velox.6");
    for (const char* option : {"headless", "quit\\-after", "capture", "audio\\-out", "scale", "fullscreen"}) {
        EXPECT_NE(man.find(option), std::string::npos) << option;
    }
    const std::string help = (prefix.path() / "help.txt").string();
    ASSERT_EQ(std::system(("'" + binary.string() + "' --help > '" + help + "'").c_str()), 0);
    EXPECT_NE(ReadFile(help).find("--quit-after N"), std::string::npos);
}

// The window and sound module goes to the library directory, and the installed program finds
// it there from its own place; without it, only headless runs are possible, and it says so.
TEST(Install, TheProgramFindsItsWindowAndSoundModuleOrSaysItIsMissing) {
    ScratchDir prefix;
    ASSERT_TRUE(InstallInto(prefix.path()));
    const auto binary = prefix.path() / "bin/velox";

    // With the module in place the run gets as far as looking for a display.
    auto [exit_code, err] = RunWithoutDisplay(binary, prefix.path());
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(err.find("no display to open a window on"), std::string::npos) << err;

    std::vector<std::filesystem::path> modules;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.path())) {
        if (entry.path().filename() == "velox-sdl.so") modules.push_back(entry.path());
    }
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].parent_path().filename(), "velox");
    std::filesystem::remove(modules[0]);

    std::tie(exit_code, err) = RunWithoutDisplay(binary, prefix.path());
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(err.find("cannot load the window and sound module"), std::string::npos) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    const std::string out = (prefix.path() / "out.txt").string();
    ASSERT_EQ(std::system(("echo n | '" + binary.string() + "' --headless --quit-after 1 > '" + out + "'").c_str()), 0);
    EXPECT_NE(ReadFile(out).find("Sound Blaster (Y/N)"), std::string::npos);
}
