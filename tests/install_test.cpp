// `cmake --install` puts the program, its window and sound module, its manual page, its
// desktop menu entry and its icons where a user and a desktop expect them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "app/options.h"
#include "host/window/velox_icon.h"
#include "rgba_png_reader.h"
#include "run_velox.h"

namespace {

// `cmake --install` of the build into `prefix`; true when it succeeded.
bool InstallInto(const std::filesystem::path& prefix) {
    const std::string command =
        "cmake --install '" VELOX_BUILD_DIR "' --prefix '" + prefix.string() + "' > /dev/null";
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

nlohmann::json ReadJson(const std::filesystem::path& path) {
    return nlohmann::json::parse(ReadFile(path));
}

// A build tree configured afresh from the sources, described by CMake's file API: the targets,
// what each depends on, and what the install puts in place.
class FreshBuildTree {
public:
    FreshBuildTree() {
        const auto query = tree_.path() / ".cmake/api/v1/query";
        std::filesystem::create_directories(query);
        std::ofstream(query / "codemodel-v2");
        const std::string command = "cmake -S '" VELOX_SOURCE_DIR "' -B '" + tree_.path().string() +
                                    "' -DVELOX_TESTS=OFF -DVELOX_BENCHMARKS=OFF > /dev/null";
        configured_ = std::system(command.c_str()) == 0;
        if (!configured_) return;
        reply_ = tree_.path() / ".cmake/api/v1/reply";
        for (const auto& entry : std::filesystem::directory_iterator(reply_)) {
            if (entry.path().filename().string().rfind("codemodel-v2-", 0) == 0) {
                codemodel_ = ReadJson(entry.path())["configurations"][0];
            }
        }
    }
    bool configured() const { return configured_ && !codemodel_.is_null(); }
    const std::filesystem::path& path() const { return tree_.path(); }

    // The ids of `name` and of every target that building it builds first.
    std::set<std::string> Built(const std::string& name) const {
        std::vector<std::string> pending;
        for (const auto& target : codemodel_["targets"]) {
            if (target["name"] == name) pending.push_back(target["id"]);
        }
        std::set<std::string> built;
        while (!pending.empty()) {
            const std::string id = pending.back();
            pending.pop_back();
            if (!built.insert(id).second) continue;
            for (const auto& dependency :
                 Target(id).value("dependencies", nlohmann::json::array())) {
                pending.push_back(dependency["id"]);
            }
        }
        return built;
    }

    nlohmann::json Target(const std::string& id) const {
        for (const auto& target : codemodel_["targets"]) {
            if (target["id"] == id) return ReadJson(reply_ / target["jsonFile"].get<std::string>());
        }
        return {};
    }

    std::vector<nlohmann::json> Installers() const {
        std::vector<nlohmann::json> installers;
        for (const auto& directory : codemodel_["directories"]) {
            const auto described = ReadJson(reply_ / directory["jsonFile"].get<std::string>());
            for (const auto& installer : described.value("installers", nlohmann::json::array())) {
                installers.push_back(installer);
            }
        }
        return installers;
    }

private:
    ScratchDir tree_;
    bool configured_ = false;
    std::filesystem::path reply_;
    nlohmann::json codemodel_;
};

// The target that scripts/run-intro.sh builds before it runs the program.
std::string RunScriptTarget() {
    const std::string script = ReadFile(VELOX_SOURCE_DIR "/scripts/run-intro.sh");
    std::smatch match;
    return std::regex_search(script, match, std::regex(R"(--target\s+([A-Za-z0-9_.+-]+))"))
               ? match[1].str()
               : "";
}

}  // namespace

// A user who followed the README's run command and then installs finds everything the install
// takes from the build tree already built: every installed target and every generated file
// (the manual page) comes with the target the run script builds.
TEST(Install, WhatTheRunScriptBuildsIsAllTheInstallNeeds) {
    const std::string root = RunScriptTarget();
    ASSERT_EQ(root, "velox");
    FreshBuildTree tree;
    ASSERT_TRUE(tree.configured());
    const std::set<std::string> built = tree.Built(root);
    ASSERT_FALSE(built.empty());
    const auto installers = tree.Installers();
    ASSERT_FALSE(installers.empty());
    for (const auto& installer : installers) {
        const std::string type = installer["type"];
        if (type == "target") {
            EXPECT_TRUE(built.count(installer["targetId"])) << installer["targetId"];
        } else if (type == "file") {
            for (const std::string path : installer["paths"]) {
                // Files of the source tree are there from the start.
                if (path.rfind(tree.path().string(), 0) != 0) continue;
                bool made = false;
                for (const std::string& id : built) {
                    for (const auto& source :
                         tree.Target(id).value("sources", nlohmann::json::array())) {
                        made = made || source["path"] == path || source["path"] == path + ".rule";
                    }
                }
                EXPECT_TRUE(made) << path << " is made by no target that " << root << " builds";
            }
        } else {
            ADD_FAILURE() << "an installer of type " << type << " that this test cannot follow";
        }
    }
}

TEST(Install, PutsVeloxInBinAndItsManualPageInSectionSix) {
    ScratchDir prefix;
    ASSERT_TRUE(InstallInto(prefix.path()));
    const auto binary = prefix.path() / "bin/velox";
    ASSERT_TRUE(std::filesystem::exists(binary));
    const std::string man = ReadFile(prefix.path() / "share/man/man6/velox.6");
    for (const char* option : {"headless", "quit\\-after", "capture", "audio\\-out", "scale",
                               "fullscreen", "video\\-out", "video\\-size", "monitor"}) {
        EXPECT_NE(man.find(option), std::string::npos) << option;
    }
    // Every key from the same table as --help, every exit code, and both modules.
    for (const auto& key : host::KeyHelps()) {
        std::string in_roff;  // as troff is given it
        for (const char c : key.keys) in_roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.find(".B " + in_roff + "\n"), std::string::npos) << key.keys;
    }
    const auto exit_status = man.find(".SH EXIT STATUS");
    const auto files = man.find(".SH FILES");
    ASSERT_NE(exit_status, std::string::npos);
    ASSERT_NE(files, std::string::npos);
    const std::string codes = man.substr(exit_status, files - exit_status);
    for (const char* code : {".B 0\n", ".B 1\n", ".B 2\n", ".B 2\\(en8", ".B 71\n", ".B 74\n",
                             ".B 255\n", ".B 128 + N\n"}) {
        EXPECT_NE(codes.find(code), std::string::npos) << code;
    }
    for (const char* module : {"velox\\-sdl.so", "velox\\-video.so"}) {
        EXPECT_NE(man.find(module, files), std::string::npos) << module;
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
    ASSERT_EQ(
        std::system(("echo n | '" + binary.string() + "' --headless --quit-after 1 > '" + out + "'")
                        .c_str()),
        0);
    EXPECT_NE(ReadFile(out).find("Sound Blaster (Y/N)"), std::string::npos);
}

// A desktop menu lists velox with its icon and starts it without a terminal, so that it shows
// in its window; the entry passes the desktop's own validator.
TEST(Install, ADesktopMenuEntryStartsVeloxInItsWindowWithItsIcon) {
    if (std::system("command -v desktop-file-validate > /dev/null") != 0) {
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is missing";
    }
    ScratchDir prefix;
    ASSERT_TRUE(InstallInto(prefix.path()));
    const auto entry = prefix.path() / "share/applications/velox.desktop";
    ASSERT_TRUE(std::filesystem::exists(entry));
    const std::string report = (prefix.path() / "validate.txt").string();
    EXPECT_EQ(
        std::system(
            ("desktop-file-validate '" + entry.string() + "' > '" + report + "' 2>&1").c_str()),
        0)
        << ReadFile(report);
    EXPECT_EQ(ReadFile(report), "") << "the validator has remarks";

    const std::string text = ReadFile(entry);
    for (const char* line : {"\nType=Application\n", "\nExec=velox\n", "\nIcon=velox\n",
                             "\nTerminal=false\n", "\nCategories=", "\nComment="}) {
        EXPECT_NE(text.find(line), std::string::npos) << "no " << line;
    }
    // What Exec and Icon name is installed.
    EXPECT_TRUE(std::filesystem::exists(prefix.path() / "bin/velox"));
    EXPECT_TRUE(
        std::filesystem::exists(prefix.path() / "share/icons/hicolor/48x48/apps/velox.png"));
}

// The icon theme gets the window's icon drawing at each size a desktop asks for.
TEST(Install, PutsTheIconInTheThemeAtEachSize) {
    ScratchDir prefix;
    ASSERT_TRUE(InstallInto(prefix.path()));
    for (int size : {48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const auto path = prefix.path() / "share/icons/hicolor" / name / "apps/velox.png";
        const RgbaPng icon = ReadRgbaPng(path.string());
        ASSERT_TRUE(icon.ok) << path;
        EXPECT_EQ(icon.width, size) << name;
        EXPECT_EQ(icon.height, size) << name;
        EXPECT_EQ(icon.colour_type, PNG_COLOR_TYPE_RGBA) << name;
        EXPECT_TRUE(icon.pixels == host::DrawVeloxIcon(size)) << name << " is not the drawing";
    }
}

// The video module goes beside the window module, and the installed program finds it there.
TEST(Install, TheProgramFindsItsVideoModule) {
    ScratchDir prefix;
    ASSERT_TRUE(InstallInto(prefix.path()));
    std::vector<std::filesystem::path> modules;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.path())) {
        if (entry.path().filename() == "velox-video.so") modules.push_back(entry.path());
    }
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].parent_path().filename(), "velox");
    const std::string command = "cd '" + prefix.path().string() + "' && echo n | bin/velox " +
                                "--headless --quit-after 3 --video-out small.mp4 " +
                                "--video-size 320x240 > /dev/null 2> err.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(prefix.path() / "err.txt");
    EXPECT_GT(std::filesystem::file_size(prefix.path() / "small.mp4"), 0u);
}
