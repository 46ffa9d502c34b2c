// A machine with no sound device: the libraries' own complaints stay off the terminal, velox
// says in one line that the intro plays silently, and the run goes on to its normal end.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "run_velox.h"
#include "velox_in_window.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;

TEST(NoSoundDevice, SaysSoInOneLineAndTheLibrariesSayNothing) {
    XvfbDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb is not installed";
    ScratchDir dir;
    // ALSA with a configuration that has no device at all: alsa-lib reports each step of
    // looking for the default one on standard error unless told otherwise.
    std::ofstream(dir.path() / "asound.conf") << "";
    VeloxInWindow velox(dir.path(), display.name(),
                        "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=asound.conf",
                        "--quit-after 20 --console terminal");
    ASSERT_TRUE(velox.WaitForExit(60s)) << velox.Stacks();
    ExpectNormalEnd(velox);
    const std::string err = velox.Err();
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_EQ(err.rfind("velox: no sound device opened (", 0), 0u) << err;
    EXPECT_NE(err.find("); the intro plays silently\n"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
