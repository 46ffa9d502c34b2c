// The stored module against the tool that composes it, and against two independent players.

#include "music/embedded_module.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_velox.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// std::system returns a wait status. The exit code is taken from it, and a shell that did not exit
// normally gives -1.
int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OnPath(const std::string& tool) {
    return RunShell("command -v " + tool + " >/dev/null") == 0;
}

TEST(EmbeddedModuleTest, IsWhatTheComposingToolMakes) {
    const ScratchDir scratch;
    const fs::path made = scratch.path() / "velox.mod";
    // MAKE_MODULE is run as a shell command with the output path in single quotes, and its file
    // must equal EmbeddedModule byte for byte. The size is asserted first, so the loop never
    // indexes past either.
    ASSERT_EQ(RunShell(std::string(MAKE_MODULE) + " '" + made.string() + "'"), 0);
    const std::vector<std::uint8_t> bytes = ReadAll(made);
    ASSERT_EQ(bytes.size(), EmbeddedModule.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i], EmbeddedModule[i]) << "first difference at offset " << i;
    }
}

TEST(EmbeddedModuleTest, PassesTheModuleCheck) {
    for (const char* tool : {"openmpt123", "xmp"}) {
        // The test is skipped unless both openmpt123 and xmp are found on PATH.
        if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const ScratchDir scratch;
    const fs::path written = scratch.path() / "embedded.mod";
    {
        std::ofstream out(written, std::ios::binary);
        out.write(reinterpret_cast<const char*>(EmbeddedModule.data()), EmbeddedModule.size());
    }
    const std::string script = std::string(VELOX_SOURCE_DIR) + "/tools/check_module.sh";
    EXPECT_EQ(RunShell("bash '" + script + "' '" + written.string() + "' >/dev/null"), 0);
}

}  // namespace
