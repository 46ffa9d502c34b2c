// `cmake --install` puts the program and its manual page where a user expects them.

#include <gtest/gtest.h>

#include "run_velox.h"

TEST(Install, PutsVeloxInBinAndItsManualPageInSectionSix) {
    ScratchDir prefix;
    const std::string command = "cmake --install '" VELOX_BUILD_DIR "' --prefix '" +
                                prefix.path().string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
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
