#pragma once
// The VGA adapter in the two modes the machine uses: 13h (320 x 200, one palette index per
// byte at segment A000h) and 03h (80 x 25 text, character and attribute at B800h). Its timing is
// that of mode 13h on standard VGA: a 25.175 MHz dot clock, 800 dots a line, 449 lines a
// frame, of which the vertical retrace takes two.

#include <array>
#include <cstdint>
#include <span>

#include "pc/clock.h"
#include "pc/dac.h"
#include "pc/text_screen.h"

namespace pc {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kVideoMemorySize = kScreenWidth * kScreenHeight;

constexpr std::uint8_t kModeText80x25 = 0x03;
constexpr std::uint8_t kMode320x200x256 = 0x13;

constexpr std::uint16_t kPortDacReadIndex = 0x3C7;
constexpr std::uint16_t kPortDacWriteIndex = 0x3C8;
constexpr std::uint16_t kPortDacData = 0x3C9;
constexpr std::uint16_t kPortInputStatus1 = 0x3DA;
constexpr std::uint8_t kInputStatusVerticalRetrace = 0x08;
constexpr std::uint8_t kInputStatusDisplayDisabled = 0x01;

constexpr std::int64_t kDotClock_Hz = 25'175'000;
constexpr std::int64_t kDotsPerLine = 800;
constexpr std::int64_t kLinesPerFrame = 449;
constexpr std::int64_t kRetraceLines = 2;
constexpr double kRefreshRate_Hz = double(kDotClock_Hz) / double(kDotsPerLine * kLinesPerFrame);

using VideoMemory = std::array<std::uint8_t, kVideoMemorySize>;
using DacComponents = std::array<std::uint8_t, 3 * Dac::kEntries>;

// What the host offers the adapter: somewhere to show it.
class Display {
public:
    virtual ~Display() = default;
    // The BIOS has just set `mode` (13h: the graphics screen appears; 03h: text again).
    virtual void ModeSet(std::uint8_t mode) = 0;
    // A vertical retrace has begun in mode 13h; this is the picture the frame just shown
    // ended with. Called on the program's thread; the host copies what it needs.
    virtual void Scanout(const VideoMemory& pixels, const DacComponents& dac) = 0;
    // The text screen has changed (characters, attributes or cursor). Called on the program's
    // thread; the host copies what it needs.
    virtual void ShowText(const TextScreen& /*screen*/) {}
};

class Vga {
public:
    Vga();

    VideoMemory& Memory() { return memory_; }
    const VideoMemory& Memory() const { return memory_; }
    Dac& dac() { return dac_; }
    const Dac& dac() const { return dac_; }
    std::uint8_t Mode() const { return mode_; }
    TextScreen& Text() { return text_; }
    const TextScreen& Text() const { return text_; }
    // Whoever wrote to the text screen says so: the display hears of it in text mode.
    void TextChanged();
    // Counts the changes to the text screen.
    std::uint64_t TextVersion() const { return text_version_; }

    void AttachDisplay(Display* display) { display_ = display; }

    // BIOS int 10h, function 00h.
    void SetMode(std::uint8_t mode);

    // Input status register 1 as read at bus time `now`. Outside the retrace the read
    // stalls until the next retrace begins and samples there, so a program polling for
    // the retrace costs no host CPU; `now` moves on to that moment. If the clock is woken
    // first, the read samples where it stands and shows no retrace.
    std::uint8_t ReadInputStatus1(Clock& clock, Nanoseconds& now);

    static Nanoseconds FrameStart(std::int64_t frame);
    static std::int64_t FrameAt(Nanoseconds moment);
    static bool InRetrace(Nanoseconds moment);
    // How many retraces a late host thread may still catch up on.
    static constexpr std::int64_t kLateRetracesKept = 8;
    static constexpr Nanoseconds kRetraceDuration_ns =
        kRetraceLines * kDotsPerLine * kNanosecondsPerSecond / kDotClock_Hz;

    // Frames scanned out so far (retraces seen in mode 13h).
    std::int64_t ScannedFrames() const { return scanned_frames_; }
    // The retrace scanned out last (-1 before the first of the mode): within a Display's
    // Scanout, the retrace whose picture it is given.
    std::int64_t LastScannedFrame() const { return last_scanned_frame_; }

private:
    void ScanOut(std::int64_t frame);

    VideoMemory memory_{};
    Dac dac_;
    TextScreen text_;
    std::uint64_t text_version_ = 0;
    std::uint8_t mode_ = kModeText80x25;
    Display* display_ = nullptr;
    std::int64_t last_scanned_frame_ = -1;
    std::int64_t last_seen_frame_ = -1;  // the last frame whose retrace a read reported
    std::int64_t scanned_frames_ = 0;
};

}  // namespace pc
