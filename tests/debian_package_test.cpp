// The Debian package as a user gets it: CPack makes velox_<version>_amd64.deb from the build,
// `apt install ./velox_*.deb` puts the command, both modules, the manual page, the desktop
// entry and the icons in place with the dependencies its libraries need, the installed command
// runs, and removing the package leaves the machine as it was.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "end_screen_bytes.h"
#include "run_velox.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPackage[] = "velox_1.0_amd64.deb";

// What `command` prints on standard output, and its exit code.
std::pair<std::string, int> Shell(const std::string& command) {
    std::string out;
    int exit_code = -1;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        const int status = ::pclose(pipe);
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return {out, exit_code};
}

// The packages installed on the machine, each with its version.
std::set<std::string> InstalledPackages() {
    std::istringstream lines(
        Shell("dpkg-query -W -f='${db:Status-Status} ${Package}:${Architecture} ${Version}\\n'")
            .first);
    std::set<std::string> installed;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("installed ", 0) == 0) installed.insert(line.substr(10));
    }
    return installed;
}

// A control field of the package, as dpkg-deb reads it.
std::string Field(const fs::path& deb, const std::string& name) {
    std::string value = Shell("dpkg-deb -f '" + deb.string() + "' " + name).first;
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

// Removes the package, and every package its installation brought in, whatever ends the test.
class InstalledForTheTest {
public:
    explicit InstalledForTheTest(std::set<std::string> before) : before_(std::move(before)) {}
    ~InstalledForTheTest() { Remove(); }
    InstalledForTheTest(const InstalledForTheTest&) = delete;
    InstalledForTheTest& operator=(const InstalledForTheTest&) = delete;

    void Remove() {
        std::string brought;
        for (const std::string& package : InstalledPackages()) {
            if (!before_.count(package)) brought += " " + package.substr(0, package.find(' '));
        }
        if (brought.empty()) return;
        std::system(
            ("DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq" + brought + " > /dev/null 2>&1")
                .c_str());
    }

private:
    std::set<std::string> before_;
};

TEST(DebianPackage, BuildsInstallsRunsAndRemovesCleanly) {
    // Installing a package changes the machine: only as root, with apt, and never over a velox
    // package that is there already.
    if (::geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
    if (std::system("command -v apt >/dev/null 2>&1 && command -v dpkg-deb >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no apt on this machine";
    }
    if (std::system("dpkg-query -W -f='${db:Status-Status}' velox 2>/dev/null | grep -q "
                    "'^installed'") == 0) {
        GTEST_SKIP() << "a velox package is installed already; it is left alone";
    }
    ScratchDir dir;
    const auto [cpack_out, cpack_exit] =
        Shell("cd '" VELOX_BUILD_DIR "' && cpack -G DEB -B '" + dir.path().string() + "' 2>&1");
    ASSERT_EQ(cpack_exit, 0) << cpack_out;
    const fs::path deb = dir.path() / kPackage;
    ASSERT_TRUE(fs::exists(deb)) << cpack_out;

    // Its contents: the command, both modules beside each other, the manual page, the menu
    // entry and the icons, under /usr.
    const std::string contents = Shell("dpkg-deb -c '" + deb.string() + "'").first;
    for (const char* path :
         {"./usr/bin/velox", "./usr/lib/velox/velox-sdl.so", "./usr/lib/velox/velox-video.so",
          "./usr/share/man/man6/velox.6", "./usr/share/applications/velox.desktop",
          "./usr/share/icons/hicolor/48x48/apps/velox.png",
          "./usr/share/icons/hicolor/64x64/apps/velox.png",
          "./usr/share/icons/hicolor/128x128/apps/velox.png",
          "./usr/share/icons/hicolor/256x256/apps/velox.png"}) {
        EXPECT_NE(contents.find(std::string(path) + "\n"), std::string::npos) << path;
    }
    // Its control fields, the dependencies worked out from what the program and the modules
    // link: SDL2 for the window module, FFmpeg's libraries for the video module.
    EXPECT_EQ(Field(deb, "Package"), "velox");
    EXPECT_EQ(Field(deb, "Version"), "1.0");
    EXPECT_EQ(Field(deb, "Architecture"), "amd64");
    EXPECT_EQ(Field(deb, "Section"), "games");
    EXPECT_NE(Field(deb, "Maintainer"), "");
    EXPECT_NE(Field(deb, "Description"), "");
    const std::string depends = Field(deb, "Depends");
    for (const char* library :
         {"libc6 ", "libstdc++6 ", "libsdl2-2.0-0 ", "libopenmpt0 ", "libsoxr0 ", "libpng16-16 ",
          "libavcodec", "libavformat", "libavutil"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    }

    // Installed as the README says, it runs from the PATH, the prompt answered on standard
    // input, and finds its video module where the package put it.
    const std::set<std::string> before = InstalledPackages();
    InstalledForTheTest installed(before);
    const auto [apt_out, apt_exit] = Shell("cd '" + dir.path().string() +
                                           "' && DEBIAN_FRONTEND=noninteractive apt install -y "
                                           "./velox_*.deb 2>&1");
    ASSERT_EQ(apt_exit, 0) << apt_out;
    EXPECT_EQ(Shell("command -v velox").first, "/usr/bin/velox\n");
    const auto [run_out, run_exit] =
        Shell("cd '" + dir.path().string() + "' && echo n | velox --headless --quit-after 10");
    EXPECT_EQ(run_exit, 0);
    EXPECT_EQ(run_out, kPrompt + EndScreenBytes());
    const auto [video_out, video_exit] =
        Shell("cd '" + dir.path().string() +
              "' && echo n | velox --headless --quit-after 10 --video-out run.mkv 2>&1");
    EXPECT_EQ(video_exit, 0) << video_out;
    EXPECT_TRUE(fs::exists(dir.path() / "run.mkv"));

    // Removed, it leaves the packages of the machine as they were, and nothing of its own.
    installed.Remove();
    EXPECT_EQ(InstalledPackages(), before);
    EXPECT_FALSE(fs::exists("/usr/bin/velox"));
    EXPECT_FALSE(fs::exists("/usr/lib/velox"));
}

}  // namespace
