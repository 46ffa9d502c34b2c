// Which retrace each picture the VGA hands its display belongs to: on time, and when the
// program reads the status register late and the missed retraces are delivered after.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/vga.h"

namespace {

class RetraceLog final : public pc::Display {
public:
    explicit RetraceLog(const pc::Vga& vga) : vga_(vga) {}
    void ModeSet(std::uint8_t) override {}
    void Scanout(const pc::VideoMemory&, const pc::DacComponents&) override {
        retraces.push_back(vga_.LastScannedFrame());
    }
    std::vector<std::int64_t> retraces;

private:
    const pc::Vga& vga_;
};

// A moment `eighths` eighths of a retrace into retrace `retrace` (the retrace signal itself
// lasts the first two of 449 lines).
pc::Nanoseconds Into(std::int64_t retrace, int eighths) {
    const pc::Nanoseconds start = pc::Vga::FrameStart(retrace);
    return start + (pc::Vga::FrameStart(retrace + 1) - start) * eighths / 8;
}

struct ScanoutCase {
    const char* name;
    std::vector<pc::Nanoseconds> reads;  // when the program reads the status register
    std::vector<std::int64_t> retraces;  // the retraces the display is given, in order
};

void PrintTo(const ScanoutCase& c, std::ostream* os) {
    *os << c.name;
}

class VgaScanout : public testing::TestWithParam<ScanoutCase> {};

TEST_P(VgaScanout, TellsTheRetraceOfEachPicture) {
    pc::VirtualClock clock;
    pc::Vga vga;
    RetraceLog log(vga);
    vga.AttachDisplay(&log);
    EXPECT_EQ(vga.LastScannedFrame(), -1);
    vga.SetMode(pc::kMode320x200x256);
    for (const pc::Nanoseconds moment : GetParam().reads) {
        if (moment > clock.Now()) clock.Reach(moment);
        pc::Nanoseconds now = moment;
        vga.ReadInputStatus1(clock, now);
    }
    EXPECT_EQ(log.retraces, GetParam().retraces);
    EXPECT_EQ(vga.LastScannedFrame(), GetParam().retraces.back());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VgaScanout,
    testing::Values(
        // Polled between retraces, each read waits for the next one.
        ScanoutCase{"OnTime", {Into(2, 4), Into(3, 4), Into(4, 4)}, {3, 4, 5}},
        // Read within the retrace signal: that retrace, once.
        ScanoutCase{"InTheRetrace", {pc::Vga::FrameStart(5), pc::Vga::FrameStart(5) + 1}, {5}},
        // Late by three retraces: the missed ones first, in order, one a read.
        ScanoutCase{
            "Late", {Into(2, 4), Into(6, 4), Into(6, 4), Into(6, 4), Into(6, 4)}, {3, 4, 5, 6, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
