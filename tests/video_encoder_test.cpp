// The video module's encoder: what is left on disk when opening, writing or finishing fails,
// and when it does not.

#include "host/video/video_encoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "open_files.h"
#include "run_velox.h"

namespace {

std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<host::VideoEncoder> Open(const std::filesystem::path& path, int width, int height,
                                         std::string& error) {
    return velox_video_module()->open(
        {path.string(), host::VideoContainer::Mp4, width, height, 48'000, {}}, error);
}

// A small picture of one colour, and the sound to go with it.
bool AddSeconds(host::VideoEncoder& encoder, int width, int height, int pictures) {
    const std::vector<std::uint32_t> pixels(std::size_t(width) * height, 0xFF2040A0u);
    const std::vector<host::RowRun> all = {{0, height}};
    const std::vector<float> sound(685, 0.1f);  // about one retrace's worth at 48 kHz
    for (int n = 0; n < pictures; ++n) {
        const bool ok =
            n == 0 ? encoder.AddPicture(pixels.data(), width, all) : encoder.RepeatPicture();
        if (!ok || !encoder.AddSound(sound)) return false;
    }
    return true;
}

TEST(VideoEncoder, AnEncoderThatCannotOpenCreatesNoFile) {
    ScratchDir dir;
    std::string error;
    // libx264 takes no odd sizes in 4:2:0.
    EXPECT_EQ(Open(dir.path() / "intro.mp4", 321, 240, error), nullptr);
    EXPECT_NE(error.find("H.264"), std::string::npos) << error;
    EXPECT_NE(error.find("321x240"), std::string::npos) << error;
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(VideoEncoder, APathThatCannotBeWrittenSaysWhy) {
    ScratchDir dir;
    std::string error;
    EXPECT_EQ(Open(dir.path() / "missing" / "intro.mp4", 320, 240, error), nullptr);
    EXPECT_NE(error.find("missing/intro.mp4: No such file or directory"), std::string::npos)
        << error;
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(VideoEncoder, AFinishedFileTakesItsNameAndNothingElseRemains) {
    ScratchDir dir;
    std::ofstream(dir.path() / "intro.mp4") << "an older video";
    std::string error;
    auto encoder = Open(dir.path() / "intro.mp4", 320, 240, error);
    ASSERT_NE(encoder, nullptr) << error;
    ASSERT_TRUE(AddSeconds(*encoder, 320, 240, 70));
    // Until it is finished, the older file keeps the name; the new one has no name (where
    // the file system makes unnamed files), or a hidden one beside it.
    EXPECT_EQ(ReadFile(dir.path() / "intro.mp4"), "an older video");
    EXPECT_EQ(Names(dir.path()).size(), HoldsANamelessFileIn(::getpid(), dir.path()) ? 1u : 2u);
    ASSERT_TRUE(encoder->Finish()) << encoder->Error();
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"intro.mp4"});
    EXPECT_EQ(encoder->Pictures(), 70);
    EXPECT_EQ(encoder->BytesWritten(), std::filesystem::file_size(dir.path() / "intro.mp4"));
    EXPECT_FALSE(encoder->AddPicture(nullptr, 0, {}));  // nothing after the end
}

TEST(VideoEncoder, AnUnfinishedFileIsRemovedAndTheOlderOneKept) {
    ScratchDir dir;
    std::ofstream(dir.path() / "intro.mp4") << "an older video";
    std::string error;
    auto encoder = Open(dir.path() / "intro.mp4", 320, 240, error);
    ASSERT_NE(encoder, nullptr) << error;
    ASSERT_TRUE(AddSeconds(*encoder, 320, 240, 10));
    encoder.reset();
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"intro.mp4"});
    EXPECT_EQ(ReadFile(dir.path() / "intro.mp4"), "an older video");
}

}  // namespace
