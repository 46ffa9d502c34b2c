// The video recorder against a PC on the virtual clock and an encoder that only takes notes:
// one picture per retrace, the screen as it stood, and only the rows that changed converted.

#include "host/video_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/video_progress.h"
#include "pc/vga.h"
#include "test_machine.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

class NotingEncoder final : public host::VideoEncoder {
public:
    struct Picture {
        bool repeated;
        std::vector<host::RowRun> changed;
        std::uint32_t first_pixel;
    };

    bool AddPicture(const std::uint32_t* pixels, int,
                    std::span<const host::RowRun> changed) override {
        pictures.push_back({false, {changed.begin(), changed.end()}, pixels[0]});
        return !fail_at || pictures.size() < fail_at;
    }
    bool RepeatPicture() override {
        pictures.push_back({true, {}, 0});
        return !fail_at || pictures.size() < fail_at;
    }
    bool AddSound(std::span<const float> samples) override {
        sound += samples.size();
        return true;
    }
    bool Finish() override {
        finished = true;
        return true;
    }
    const std::string& Error() const override { return error; }
    std::int64_t Pictures() const override { return std::int64_t(pictures.size()); }
    std::uint64_t BytesWritten() const override { return 0; }

    std::vector<Picture> pictures;
    std::size_t sound = 0;
    bool finished = false;
    std::size_t fail_at = 0;  // the picture whose adding fails (counted from 1); 0: none
    std::string error = "intro.mp4: No space left on device";
};

class Recorder : public ::testing::Test {
protected:
    Recorder()
        : progress(false, false, std::nullopt),
          recorder(tm.machine, tm.clock, encoder, kWidth, kHeight, progress,
                   [this](const std::string& what) { failures.push_back(what); }) {}

    // Lets time pass to retrace `frame`'s start, as a program waiting for it would.
    void WaitForRetrace(std::int64_t frame) { tm.clock.Reach(pc::Vga::FrameStart(frame)); }

    TestMachine tm;
    NotingEncoder encoder;
    host::VideoProgress progress;
    std::vector<std::string> failures;
    host::VideoRecorder recorder;
};

TEST_F(Recorder, FilmsEveryRetraceTheClockPassesOnce) {
    tm.clock.Reach(pc::Vga::FrameStart(3) - 1);  // retraces 0, 1 and 2
    EXPECT_EQ(encoder.pictures.size(), 3u);
    WaitForRetrace(3);
    EXPECT_EQ(encoder.pictures.size(), 4u);
    tm.clock.Reach(pc::Vga::FrameStart(3) + 1000);  // no new retrace
    EXPECT_EQ(encoder.pictures.size(), 4u);
    tm.clock.Reach(pc::Vga::FrameStart(7) + 5);  // three at once
    EXPECT_EQ(encoder.pictures.size(), 8u);
    EXPECT_TRUE(recorder.Finish());
    EXPECT_TRUE(encoder.finished);
    EXPECT_EQ(encoder.pictures.size(), 8u);
}

TEST_F(Recorder, ARunThatNeverLetTimePassStillHasTheSwitchOnPicture) {
    EXPECT_TRUE(recorder.Finish());
    ASSERT_EQ(encoder.pictures.size(), 1u);
    EXPECT_FALSE(encoder.pictures[0].repeated);
}

// The text screen at 3 x vertically: a cell row is 48 output rows; the cursor, on cell lines
// 13 and 14 of the top left cell, is output rows 39 to 44. It blinks every eight retraces.
TEST_F(Recorder, ATextScreenIsRepeatedUntilTheCursorBlinks) {
    WaitForRetrace(8);
    ASSERT_EQ(encoder.pictures.size(), 9u);
    ASSERT_FALSE(encoder.pictures[0].repeated);
    EXPECT_EQ(encoder.pictures[0].changed, (std::vector<host::RowRun>{{0, kHeight}}));
    for (int n = 1; n < 8; ++n) EXPECT_TRUE(encoder.pictures[std::size_t(n)].repeated) << n;
    ASSERT_FALSE(encoder.pictures[8].repeated);  // the cursor goes out
    EXPECT_EQ(encoder.pictures[8].changed, (std::vector<host::RowRun>{{39, 6}}));
}

TEST_F(Recorder, GraphicsAreTheFrameBufferThroughTheDacAndOnlyChangedRowsAreNew) {
    tm.machine.vga().SetMode(pc::kMode320x200x256);
    WaitForRetrace(1);  // retraces 0 and 1
    ASSERT_EQ(encoder.pictures.size(), 2u);
    EXPECT_EQ(encoder.pictures[0].changed, (std::vector<host::RowRun>{{0, kHeight}}));
    EXPECT_TRUE(encoder.pictures[1].repeated);

    // One pixel in row 100 (output rows 600..605), through DAC entry 9.
    tm.machine.vga().Memory()[100 * pc::kScreenWidth + 7] = 9;
    WaitForRetrace(2);
    ASSERT_EQ(encoder.pictures.size(), 3u);
    EXPECT_EQ(encoder.pictures[2].changed, (std::vector<host::RowRun>{{600, 6}}));

    // A colour no pixel shows changes nothing; one that the top row shows changes it.
    tm.machine.PortOut(pc::kPortDacWriteIndex, 200);
    for (std::uint8_t c : {63, 63, 63}) tm.machine.PortOut(pc::kPortDacData, c);
    WaitForRetrace(3);
    EXPECT_TRUE(encoder.pictures[3].repeated);
    tm.machine.PortOut(pc::kPortDacWriteIndex, 0);
    for (std::uint8_t c : {63, 0, 0}) tm.machine.PortOut(pc::kPortDacData, c);
    WaitForRetrace(4);
    ASSERT_FALSE(encoder.pictures[4].repeated);
    EXPECT_EQ(encoder.pictures[4].first_pixel, 0xFFFF0000u);  // 63 widened to 255
    EXPECT_EQ(encoder.pictures[4].changed.front().first, 0);
}

TEST_F(Recorder, TheSoundGoesToTheEncoderUntilTheFileIsFinished) {
    const std::vector<float> chunk(480, 0.25f);
    recorder.AddSound(chunk);
    EXPECT_EQ(encoder.sound, 480u);
    EXPECT_TRUE(recorder.Finish());
    recorder.AddSound(chunk);
    EXPECT_EQ(encoder.sound, 480u);
    EXPECT_TRUE(failures.empty());
}

TEST_F(Recorder, AFailedFileIsReportedOnceAndFilmedNoMore) {
    encoder.fail_at = 3;
    WaitForRetrace(10);
    EXPECT_EQ(encoder.pictures.size(), 3u);
    EXPECT_EQ(failures, std::vector<std::string>{encoder.error});
    EXPECT_FALSE(recorder.Finish());
    EXPECT_FALSE(encoder.finished);
    EXPECT_EQ(failures.size(), 1u);
}

TEST(VirtualClock, TellsEveryListenerInTurnUntilItLeaves) {
    pc::VirtualClock clock;
    std::vector<std::string> heard;
    const auto first = clock.AddAdvanceListener([&](pc::Nanoseconds from, pc::Nanoseconds to) {
        heard.push_back("first " + std::to_string(from) + ".." + std::to_string(to));
    });
    clock.AddAdvanceListener([&](pc::Nanoseconds, pc::Nanoseconds to) {
        heard.push_back("second " + std::to_string(to));
    });
    clock.Reach(10);
    clock.Reach(5);  // time does not go back
    clock.RemoveAdvanceListener(first);
    clock.Reach(20);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 0..10", "second 10", "second 20"}));
}

struct ProgressCase {
    const char* name;
    std::int64_t pictures;
    std::uint64_t bytes;
    double elapsed_s;
    int pass;
    std::optional<int> passes;
    const char* line;
    friend void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }
};

class ProgressLine : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLine, SaysFramesVideoTimeSpeedAndHowFarTheLoopIs) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(host::VideoProgress::Line(c.pictures, c.bytes, c.elapsed_s, c.pass, c.passes),
              c.line);
}

// 125,875 / 1,796 frames a second: 4,206 frames are 60.012 s.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLine,
    ::testing::Values(
        ProgressCase{"Unbounded", 701, 12'345'678, 2.5, 690, std::nullopt,
                     "velox: video 701 frames  0:10.00  12.3 MB  4.0x real time"},
        ProgressCase{"HalfWayThroughTheLoop", 701, 12'345'678, 5.0, 700, 1400,
                     "velox: video 701 frames  0:10.00  12.3 MB  2.0x real time  frame loop 50%"},
        ProgressCase{"PastTheLoop", 4206, 76'000'000, 30.0, 1400, 1400,
                     "velox: video 4206 frames  1:00.01  76.0 MB  2.0x real time  frame loop 100%"},
        ProgressCase{"BeforeAnyTimePassed", 1, 0, 0.0, 0, 1400,
                     "velox: video 1 frames  0:00.01  0.0 MB  frame loop 0%"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
