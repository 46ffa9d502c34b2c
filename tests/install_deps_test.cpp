// scripts/install-deps.sh: the run command's group holds what building and running needs and
// nothing of the tests' tools, never a sound or display server; the script says in one line
// what it installs and asks sudo for it when not run as root.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_velox.h"

namespace {

namespace fs = std::filesystem;

constexpr char kScript[] = VELOX_SOURCE_DIR "/scripts/install-deps.sh";

std::string ShellOutput(const std::string& command, int* exit_code = nullptr) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        const int status = ::pclose(pipe);
        if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return out;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<std::string> Group(const std::string& group) {
    return Words(ShellOutput("bash '" + std::string(kScript) + "' --list " + group));
}

// What only the tests use, and the servers a desktop has its own of.
const std::set<std::string> kNotForRunning = {
    "libgtest-dev", "libgmock-dev",      "libbenchmark-dev", "xvfb",
    "evilwm",       "xdotool",           "imagemagick",      "sox",
    "tmux",         "pulseaudio",        "ffmpeg",           "openmpt123",
    "xmp",          "nlohmann-json3-dev"};
const std::set<std::string> kServers = {
    "pulseaudio", "pipewire", "pipewire-pulse",    "wireplumber", "jackd",
    "jackd2",     "xvfb",     "xserver-xorg-core", "xwayland",    "weston"};

TEST(InstallDeps, TheBuildGroupHoldsNothingOfTheTestsTools) {
    const std::vector<std::string> build = Group("build");
    ASSERT_FALSE(build.empty());
    for (const std::string& package : build) EXPECT_FALSE(kNotForRunning.count(package)) << package;
    // Every group is part of the whole, and the tests' tools are in it.
    const std::vector<std::string> all = Group("");
    for (const char* group : {"build", "video", "package", "tests"}) {
        for (const std::string& package : Group(group)) {
            EXPECT_NE(std::find(all.begin(), all.end(), package), all.end()) << package;
        }
    }
    for (const char* tool : {"xvfb", "libgtest-dev", "tmux", "pulseaudio"}) {
        EXPECT_NE(std::find(all.begin(), all.end(), tool), all.end()) << tool;
    }
}

// What apt would bring in with the run command's packages (no recommends, as the script
// installs), followed through every dependency: no sound server, no display server.
TEST(InstallDeps, TheBuildAndVideoGroupsBringNoServer) {
    if (std::system("command -v apt-cache >/dev/null 2>&1") != 0) GTEST_SKIP() << "no apt-cache";
    std::string packages;
    for (const std::string& package : Group("build video")) packages += " " + package;
    const std::vector<std::string> closure = Words(
        ShellOutput("apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts "
                    "--no-breaks --no-replaces --no-enhances" +
                    packages + " 2>/dev/null | grep -v '^ '"));
    ASSERT_GT(closure.size(), 50u) << "apt-cache knows too little to judge";
    for (const std::string& package : closure) EXPECT_FALSE(kServers.count(package)) << package;
}

// The script run with stand-ins for dpkg-query (nothing installed), apt-get and sudo, which
// write down how they were called.
struct InstallCase {
    const char* name;
    bool as_root;
    bool sudo_there;
    bool apt_fails;
    const char* groups;
    int exit_code;
    const char* says;      // the start of what it prints on standard output or error
    int lines;             // how many lines it prints
    const char* commands;  // what ran, one line each
    friend void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }
};

class InstallDepsRun : public testing::TestWithParam<InstallCase> {};

TEST_P(InstallDepsRun, SaysWhatItInstallsAndAsksSudoWhenNotRoot) {
    const InstallCase& test = GetParam();
    if (!test.as_root && (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)) {
        GTEST_SKIP() << "running as another user needs root and setpriv";
    }
    ScratchDir dir;
    const fs::path bin = dir.path() / "bin";
    const fs::path log = dir.path() / "log";
    fs::create_directory(bin);
    const auto stub = [&](const std::string& name, const std::string& body) {
        std::ofstream(bin / name) << "#!/bin/bash\n" << body << "\n";
        fs::permissions(bin / name, fs::perms::owner_all | fs::perms::group_exec |
                                        fs::perms::group_read | fs::perms::others_exec |
                                        fs::perms::others_read);
    };
    stub("dpkg-query", "exit 1");
    // apt-get talks as it works, which the script keeps to itself unless it fails.
    stub("apt-get", "echo \"apt-get $*\" >> '" + log.string() + "'; echo Setting up velox-stub" +
                        (test.apt_fails ? "; echo 'E: no room'; exit 100" : ""));
    if (test.sudo_there) stub("sudo", "echo sudo >> '" + log.string() + "'; exec \"$@\"");
    for (const char* tool : {"grep", "env", "mktemp", "cat", "rm"}) {
        fs::create_symlink(
            ShellOutput(std::string("command -v ") + tool)
                .substr(0, ShellOutput(std::string("command -v ") + tool).find('\n')),
            bin / tool);
    }
    std::ofstream(log).flush();
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(log.c_str(), 0666);

    const std::string user =
        test.as_root ? "" : "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    int exit_code = -1;
    const std::string said = ShellOutput(user + "env PATH='" + bin.string() + "' /bin/bash '" +
                                             kScript + "' " + test.groups + " 2>&1",
                                         &exit_code);
    EXPECT_EQ(exit_code, test.exit_code) << said;
    EXPECT_EQ(said.rfind(test.says, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), test.lines) << said;
    EXPECT_EQ(ReadFile(log), test.commands);
}

const std::string kBuild =
    "build-essential cmake pkg-config libsdl2-dev libopenmpt-dev libpng-dev "
    "zlib1g-dev libsoxr-dev libcli11-dev libgles-dev libegl-dev";
const std::string kInstall = "apt-get install -y -qq --no-install-recommends ";
const std::string kAsRoot = "apt-get update -qq\n" + kInstall + kBuild + "\n";
const std::string kWithSudo = "sudo\napt-get update -qq\nsudo\n" + kInstall + kBuild + "\n";
const std::string kSays = "velox: installing from Debian's packages (build): " + kBuild + "\n";

INSTANTIATE_TEST_SUITE_P(
    InstallDeps, InstallDepsRun,
    testing::Values(
        InstallCase{"AsRoot", true, true, false, "build", 0, kSays.c_str(), 1, kAsRoot.c_str()},
        // The line, then apt's own words and the script's.
        InstallCase{"AptFails", true, true, true, "build", 1, kSays.c_str(), 4,
                    "apt-get update -qq\n"},
        InstallCase{"AsAUserWithSudo", false, true, false, "build", 0, kSays.c_str(), 1,
                    kWithSudo.c_str()},
        // The line, then why nothing is installed.
        InstallCase{"AsAUserWithoutSudo", false, false, false, "build", 1, kSays.c_str(), 2, ""},
        InstallCase{"DryRun", true, true, false, "--dry-run build", 0, kSays.c_str(), 1, ""},
        InstallCase{"UnknownGroup", true, true, false, "sound", 2, "usage: ", 1, ""}),
    [](const testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.name); });

}  // namespace
