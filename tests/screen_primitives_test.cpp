/*
 * Checks the palette, retrace and video-mode primitives on a test machine. It reads the port
 * writes they make from a bus log the fixture attaches, and the DAC contents the machine's VGA
 * holds afterwards. Fade passes are seen through a probe that copies the DAC at the end of each
 * pass. Retrace timing is seen through the machine's bus time and the frame arithmetic of pc::Vga.
 * The last test moves the test clock forward past several frames and counts how many of the missed
 * retraces are still delivered.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "pc/services.h"
#include "screen/palette.h"
#include "screen/video.h"
#include "test_machine.h"

namespace {

class ScreenPrimitives : public ::testing::Test {
protected:
    // Attached in the constructor body, after both members exist, so every port access the test
    // body then makes is logged.
    ScreenPrimitives() { tm.machine.AttachBusLog(&log); }
    // Keeps only the writes, in bus order, so that tests can pick them out by position.
    std::vector<pc::PortAccess> Writes() const {
        std::vector<pc::PortAccess> writes;
        std::copy_if(log.begin(), log.end(), std::back_inserter(writes),
                     [](const pc::PortAccess& a) { return a.write; });
        return writes;
    }
    const pc::DacComponents& Dac() { return tm.machine.vga().dac().Components(); }

    TestMachine tm;
    std::vector<pc::PortAccess> log;
};

// Records the DAC after each fade pass.
class FadeRecorder final : public pc::Probe {
public:
    explicit FadeRecorder(pc::Machine& m) : machine(m) {}
    // Copies the whole DAC at each FadePassEnd point and ignores every other probe point, so
    // passes holds one snapshot per pass, in order.
    void At(pc::ProbePoint point, int) override {
        if (point == pc::ProbePoint::FadePassEnd)
            passes.push_back(machine.vga().dac().Components());
    }
    pc::Machine& machine;
    std::vector<pc::DacComponents> passes;
};

}  // namespace

TEST_F(ScreenPrimitives, LoadPaletteWritesTheIndexBeforeEveryOneOfTheEntries) {
    PaletteTable palette;
    // i % 64 keeps every component in 0..63.
    for (int i = 0; i < kPaletteTableSize; ++i) palette[i] = static_cast<std::uint8_t>(i % 64);
    LoadPalette(palette);
    const auto writes = Writes();
    // 256 entries, each written as one index write followed by three data writes.
    ASSERT_EQ(writes.size(), 256u * 4);
    for (int i = 0; i < 256; ++i) {
        // bus_time is copied from the recorded access itself, so the comparison checks direction,
        // port and value but not timing.
        EXPECT_EQ(writes[4 * i], (pc::PortAccess{true, pc::kPortDacWriteIndex, std::uint8_t(i),
                                                 writes[4 * i].bus_time}));
        for (int c = 0; c < 3; ++c) EXPECT_EQ(writes[4 * i + 1 + c].port, pc::kPortDacData);
    }
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), Dac().begin()));  // entry 255 too
}

TEST_F(ScreenPrimitives, BlackPaletteWritesTheIndexOnceAndRidesTheAutoIncrement) {
    BlackPalette();
    const auto writes = Writes();
    // One index write to entry 0, then 256 entries of three components, carried through by the
    // DAC's auto-increment.
    ASSERT_EQ(writes.size(), 1u + 768);
    EXPECT_EQ(writes[0].port, pc::kPortDacWriteIndex);
    EXPECT_EQ(writes[0].value, 0);
    EXPECT_TRUE(std::all_of(writes.begin() + 1, writes.end(), [](const pc::PortAccess& a) {
        return a.port == pc::kPortDacData && a.value == 0;
    }));
    EXPECT_TRUE(std::all_of(Dac().begin(), Dac().end(), [](std::uint8_t c) { return c == 0; }));
}

TEST_F(ScreenPrimitives, FadeOutTakesOneStepAPassFromWhatTheDacHolds) {
    PaletteTable palette{};
    palette.fill(63);
    palette[3] = 10;  // entry 1 red
    palette[4] = 0;
    LoadPalette(palette);
    FadeRecorder recorder(tm.machine);
    tm.machine.AttachProbe(&recorder);
    FadeOut();
    // One snapshot for each of the 64 passes.
    ASSERT_EQ(recorder.passes.size(), 64u);
    for (int pass = 1; pass <= 64; ++pass) {
        const auto& dac = recorder.passes[pass - 1];
        EXPECT_EQ(dac[3], std::max(10 - pass, 0)) << "pass " << pass;
        EXPECT_EQ(dac[4], 0);
        // Each pass lowers each component by one and stops at zero. Entry 0 red starts at 63,
        // reads 1 after pass 62 and 0 from pass 63 on. Entry 1 red starts at 10 and is 0 from pass
        // 10 on.
        EXPECT_EQ(dac[0], std::max(63 - pass, 0)) << "pass " << pass;
    }
    EXPECT_EQ(recorder.passes[61][0], 1);  // all-63 reads (1, 1, 1) after pass 62
    EXPECT_EQ(recorder.passes[62][0], 0);  // and black after pass 63
}

TEST_F(ScreenPrimitives, FadeOutWaitsForSixtyFourRetracesEvenOnABlackPalette) {
    BlackPalette();
    const std::int64_t first = pc::Vga::FrameAt(tm.machine.BusTime());
    FadeOut();
    // A DAC that is already black gets no early exit: the frame count still rises by exactly 64.
    EXPECT_EQ(pc::Vga::FrameAt(tm.machine.BusTime()) - first, 64);
    EXPECT_TRUE(std::all_of(Dac().begin(), Dac().end(), [](std::uint8_t c) { return c == 0; }));
}

TEST_F(ScreenPrimitives, WaitRetraceTestsTheLevelNotTheEdge) {
    WaitRetrace();  // now at the start of a retrace
    const pc::Nanoseconds in_retrace = tm.machine.BusTime();
    ASSERT_TRUE(pc::Vga::InRetrace(in_retrace));
    WaitRetrace();  // still in the same retrace: returns at once
    EXPECT_EQ(pc::Vga::FrameAt(tm.machine.BusTime()), pc::Vga::FrameAt(in_retrace));
    // Once the retrace is over the next wait lasts until the following frame's retrace.
    tm.clock.Reach(in_retrace + pc::Vga::kRetraceDuration_ns);
    WaitRetrace();
    EXPECT_EQ(pc::Vga::FrameAt(tm.machine.BusTime()), pc::Vga::FrameAt(in_retrace) + 1);
    EXPECT_TRUE(pc::Vga::InRetrace(tm.machine.BusTime()));
}

TEST_F(ScreenPrimitives, RetraceComesAtTheModeThirteenRate) {
    EXPECT_NEAR(pc::kRefreshRate_Hz, 70.086, 0.001);
    EXPECT_EQ(pc::Vga::FrameStart(1), 14'268'124);    // 800 x 449 dots at 25.175 MHz, rounded up
    EXPECT_EQ(pc::Vga::kRetraceDuration_ns, 63'555);  // two lines
    // FrameAt must invert FrameStart at every boundary, even a hundred million frames in, so
    // rounding never drifts: the last nanosecond before FrameStart(n) still belongs to frame n -
    // 1.
    for (std::int64_t n : {1, 2, 70, 70'086, 1'000'000, 100'000'000}) {
        EXPECT_EQ(pc::Vga::FrameAt(pc::Vga::FrameStart(n)), n);
        EXPECT_EQ(pc::Vga::FrameAt(pc::Vga::FrameStart(n) - 1), n - 1);
    }
}

TEST_F(ScreenPrimitives, ModeThirteenClearsVideoMemory) {
    std::fill(pc::VideoRam().begin(), pc::VideoRam().end(), 7);
    SetVideoMode(kGraphicsMode);
    EXPECT_TRUE(std::all_of(pc::VideoRam().begin(), pc::VideoRam().end(),
                            [](std::uint8_t v) { return v == 0; }));
    EXPECT_EQ(tm.machine.vga().Mode(), kGraphicsMode);
}

TEST_F(ScreenPrimitives, RetracesTheHostMadeUsMissAreDeliveredLateNotLost) {
    auto waits_at_once = [&] {
        // Time is measured from whichever is later, the test clock or the bus time, so time the
        // clock was pushed ahead does not count as waiting. Less than half a frame means the
        // retrace was handed over at once.
        const pc::Nanoseconds before = std::max(tm.clock.Now(), tm.machine.BusTime());
        WaitRetrace();
        return tm.machine.BusTime() - before < pc::Vga::FrameStart(1) / 2;
    };
    WaitRetrace();
    const std::int64_t seen = pc::Vga::FrameAt(tm.machine.BusTime());
    // The thread comes back a frame and a half late: the retrace it slept through still counts.
    tm.clock.Reach(pc::Vga::FrameStart(seen + 2) + 2'000'000);
    EXPECT_TRUE(waits_at_once());   // frame seen + 1, late
    EXPECT_TRUE(waits_at_once());   // frame seen + 2, late
    EXPECT_FALSE(waits_at_once());  // caught up: wait for frame seen + 3
    // After a long stall only the last few retraces are made up for.
    tm.clock.Reach(pc::Vga::FrameStart(seen + 40) + 2'000'000);
    int at_once = 0;
    while (waits_at_once()) ++at_once;
    // The count of retraces made up for is compared with kLateRetracesKept itself.
    EXPECT_EQ(at_once, pc::Vga::kLateRetracesKept);
}
