// The end screen as it reaches standard output: the bytes of every step, the timed pauses
// and the stop on a failed output.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "case_name.h"
#include "end_screen_shape.h"
#include "endscreen/set_ansi_colour.h"
#include "endscreen/show_end_screen.h"
#include "endscreen/timed_pause.h"
#include "pc/services.h"
#include "run_velox.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTicksPerSecond = 1'193'182.0 / 65'536.0;
constexpr pc::Nanoseconds kMillisecond = 1'000'000;
// How soon after the count moves the pause's loop reads it: within a keyboard port read.
constexpr pc::Nanoseconds kReadLatency = 2 * pc::kPortAccess_ns;
constexpr std::uint8_t kEnterRelease = 0x9C;
constexpr std::uint8_t kAPress = 0x1E;
constexpr std::uint8_t kARelease = 0x9E;
constexpr char kReportAtCheck[] = " at 1000:0D6E.\r\n";
// The temporary module file's name, in code page 437.
constexpr std::string_view kModuleFile = "\xEA\xE7\xE1\xE0\xF0.\xE1\xF8\xF7";

int ColourSequences() {
    int colours = 0;
    for (const ExpectedRun& run : EndScreenShape()) colours += run.kind == EndStepKind::Colour;
    return colours;
}

// The BIOS tick count at virtual time `t` of a machine switched on `switch_on_s` after
// midnight, before the count's daily reset.
std::int64_t TicksAt(double switch_on_s, pc::Nanoseconds t) {
    return static_cast<std::int64_t>(
        std::floor((switch_on_s + double(t) * 1e-9) * kTicksPerSecond));
}

double Seconds(pc::Nanoseconds t) {
    return double(t) * 1e-9;
}

// Records where in the output each BIOS mode set happened.
class ModeSets final : public pc::Display {
public:
    explicit ModeSets(const std::string& output) : output_(output) {}
    void ModeSet(std::uint8_t mode) override { sets.push_back({mode, output_.size()}); }
    void Scanout(const pc::VideoMemory&, const pc::DacComponents&) override {}

    struct Set {
        std::uint8_t mode;
        std::size_t at_output;
    };
    std::vector<Set> sets;

private:
    const std::string& output_;
};

// A text-mode PC after the intro: the Enter that started the program has long been released,
// so the keyboard's data port holds a break code.
class EndScreen : public ::testing::Test {
protected:
    explicit EndScreen(double switch_on_s = pc::VirtualClock::kNoon_s)
        : tm(pc::Heap::kDefaultSize, switch_on_s), modes(tm.console.output) {
        tm.machine.vga().AttachDisplay(&modes);
        tm.Type({kEnterRelease});
        // Virtual time passes only while the program polls the ports and the tick count;
        // book it against how much output there is at that moment.
        tm.clock.AddAdvanceListener([this](pc::Nanoseconds from, pc::Nanoseconds to) {
            time_at_output[tm.console.output.size()] += to - from;
            if (on_advance) on_advance(to);
        });
    }

    // Runs ShowEndScreen; returns the exit code if it ended the program.
    std::optional<int> Show() {
        try {
            ShowEndScreen();
        } catch (const pc::ProgramEnd& end) {
            return end.exit_code;
        }
        return std::nullopt;
    }

    TestMachine tm;
    ModeSets modes;
    std::map<std::size_t, pc::Nanoseconds> time_at_output;
    std::function<void(pc::Nanoseconds)> on_advance;
};

TEST_F(EndScreen, WritesEveryStepAsItsBytesAndPausesOnlyBetweenPages) {
    ASSERT_EQ(Show(), std::nullopt);
    const std::string& out = tm.console.output;

    std::size_t at = 0;
    int lines = 0, colours = 0;
    std::set<std::size_t> pauses;
    std::vector<std::size_t> clears;
    for (const ExpectedRun& run : EndScreenShape()) {
        for (int k = 0; k < run.count; ++k) {
            switch (run.kind) {
                case EndStepKind::Colour:
                    ASSERT_EQ(out.substr(at, run.sequence.size()), run.sequence)
                        << "colour after line " << lines;
                    at += run.sequence.size();
                    ++colours;
                    break;
                case EndStepKind::Line: {
                    ++lines;
                    const std::size_t end = out.find("\r\n", at);
                    ASSERT_NE(end, std::string::npos) << "line " << lines << " has no CR LF";
                    const std::string text = out.substr(at, end - at);
                    EXPECT_EQ(text.size(), std::size_t(run.length)) << "line " << lines;
                    EXPECT_LE(text.size(), 78u) << "line " << lines;
                    EXPECT_EQ(text.find_first_of("\r\n\x1b"), std::string::npos)
                        << "line " << lines;
                    at = end + 2;
                    break;
                }
                case EndStepKind::Pause:
                    pauses.insert(at);
                    break;
                case EndStepKind::Clear:
                    clears.push_back(at);
                    break;
            }
        }
    }
    EXPECT_EQ(at, out.size()) << "bytes after the final colour";
    EXPECT_EQ(lines, kEndScreenLines);
    // Written to a device, every line with its line end and every colour sequence is one
    // output statement of its own.
    EXPECT_EQ(tm.console.writes, lines + colours);

    // The pauses stand after lines 23, 47, 71 and 97, and nowhere else does time pass.
    ASSERT_EQ(pauses.size(), std::size(kLinesBeforePauses));
    for (const auto& [output_size, spent] : time_at_output) {
        if (pauses.count(output_size) != 0) {
            EXPECT_GT(Seconds(spent), 54 / kTicksPerSecond) << "pause at byte " << output_size;
            EXPECT_LE(Seconds(spent), 55 / kTicksPerSecond + 0.002) << "at byte " << output_size;
        } else {
            EXPECT_LT(spent, kMillisecond) << "time spent at byte " << output_size;
        }
    }
    for (std::size_t pause : pauses) EXPECT_EQ(time_at_output.count(pause), 1u) << pause;

    // The one clear comes after the fourth pause, before the last page.
    ASSERT_EQ(clears.size(), 1u);
    ASSERT_EQ(modes.sets.size(), 1u);
    EXPECT_EQ(modes.sets[0].mode, pc::kModeText80x25);
    EXPECT_EQ(modes.sets[0].at_output, clears[0]);
    EXPECT_EQ(clears[0], *pauses.rbegin());
}

TEST_F(EndScreen, AHeldKeyRunsTheWholeScriptWithoutStoppingAndStaysInTheBuffer) {
    tm.Type({kAPress});  // pressed and held: the break code never comes
    ASSERT_EQ(Show(), std::nullopt);
    EXPECT_LT(tm.clock.Now(), 10 * kMillisecond);
    EXPECT_EQ(tm.console.writes, kEndScreenLines + ColourSequences());
    EXPECT_EQ(tm.machine.keyboard().BufferCount(), 1);
}

TEST(EndScreenFailure, AFailedWriteToADeviceStopsTheProgramAtTheFirstColourSequence) {
    struct Case {
        int host_error;
        int exit_code;
        const char* report;
    };
    const Case cases[] = {
        {ENOSPC, 101, "Runtime error 101"},
        {EBADF, 6, "Runtime error 006"},
        {EPIPE, 160, "Runtime error 160"},
        {EIO, 160, "Runtime error 160"},
    };
    for (const Case& c : cases) {
        TestMachine machine;
        machine.console.fail_with = c.host_error;
        machine.Type({kEnterRelease});
        std::optional<int> exit_code;
        try {
            ShowEndScreen();
        } catch (const pc::ProgramEnd& end) {
            exit_code = end.exit_code;
        }
        EXPECT_EQ(exit_code, c.exit_code) << c.report;
        EXPECT_EQ(machine.console.direct, std::string(c.report) + kReportAtCheck);
        EXPECT_EQ(machine.console.output, "");
        EXPECT_EQ(machine.clock.Now(), 0) << c.report << ": it went on to a pause";
    }
}

TEST_F(EndScreen, ABufferedOutputFailsWhenItsFirst128BytesGoOut) {
    tm.console.is_device = false;
    tm.console.fail_with = ENOSPC;
    EXPECT_EQ(Show(), 101);
    EXPECT_EQ(tm.console.direct, std::string("Runtime error 101") + kReportAtCheck);
    EXPECT_EQ(tm.console.output, "");
    EXPECT_EQ(tm.clock.Now(), 0);
}

// A standard output device whose writes fail from the n-th on; it notes when each write came.
class FailingDevice final : public pc::Console {
public:
    FailingDevice(pc::Clock& clock, int fail_from) : clock_(clock), fail_from_(fail_from) {}
    int WriteStandardOutput(std::span<const std::uint8_t> bytes) override {
        if (++writes_ >= fail_from_) return ENOSPC;
        output.append(bytes.begin(), bytes.end());
        write_times.push_back(clock_.Now());
        write_ends.push_back(output.size());
        return 0;
    }
    bool StandardOutputIsDevice() const override { return true; }
    void WriteDirect(std::string_view text) override { direct.append(text); }

    std::string output, direct;
    std::vector<pc::Nanoseconds> write_times;
    std::vector<std::size_t> write_ends;

private:
    pc::Clock& clock_;
    int fail_from_;
    int writes_ = 0;
};

struct FailingRun {
    explicit FailingRun(int fail_from) : console(clock, fail_from), machine(clock, console) {
        machine.SendKey(kEnterRelease);
        try {
            ShowEndScreen();
        } catch (const pc::ProgramEnd& end) {
            exit_code = end.exit_code;
        }
    }
    pc::VirtualClock clock;
    FailingDevice console;
    pc::Machine machine;
    std::optional<int> exit_code;
};

TEST(EndScreenFailure, EveryLineAndEveryColourIsCheckedAtOnce) {
    FailingRun whole(std::numeric_limits<int>::max());
    ASSERT_EQ(whole.exit_code, std::nullopt);
    const std::size_t statements = whole.console.write_times.size();
    ASSERT_EQ(statements, std::size_t(kEndScreenLines + ColourSequences()));

    for (std::size_t n = 1; n <= statements; ++n) {
        SCOPED_TRACE("output statement " + std::to_string(n) + " fails");
        FailingRun run(static_cast<int>(n));
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_EQ(run.console.direct, std::string("Runtime error 101") + kReportAtCheck);
        // All before it was written, nothing after it, and the program stopped there: no
        // pause came between the failure and the report.
        const std::size_t written = n == 1 ? 0 : whole.console.write_ends[n - 2];
        EXPECT_EQ(run.console.output, whole.console.output.substr(0, written));
        EXPECT_EQ(run.clock.Now(), whole.console.write_times[n - 1]);
    }
}

// A directory in which the start-up cannot create the temporary module file.
struct UnwritableDirectory {
    const char* what;
    void (*make)(const fs::path& dir);
    int exit_code;
    const char* report;
};

TEST(EndScreenFailure, AnErrorLeftPendingByTheStartUpIsReportedAtTheFirstCheck) {
    const UnwritableDirectory cases[] = {
        {"the current directory was removed", [](const fs::path& dir) { fs::remove(dir); }, 3,
         "Runtime error 003"},
        {"a directory stands under the file's name",
         [](const fs::path& dir) { fs::create_directory(dir / pc::HostFileName(kModuleFile)); }, 5,
         "Runtime error 005"},
    };
    const fs::path saved = fs::current_path();
    for (const UnwritableDirectory& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const fs::path dir = scratch.path() / "cwd";
        fs::create_directory(dir);
        fs::current_path(dir);
        c.make(dir);

        TestMachine machine;
        EXPECT_EQ(pc::FileCreate(kModuleFile), pc::Dos::kNoHandle);
        pc::WriteText("Sound Blaster (Y/N)\r\n");  // skipped: the error is pending
        std::optional<int> exit_code;
        try {
            ShowEndScreen();
        } catch (const pc::ProgramEnd& end) {
            exit_code = end.exit_code;
        }
        fs::current_path(saved);
        EXPECT_EQ(exit_code, c.exit_code);
        EXPECT_EQ(machine.console.direct, std::string(c.report) + kReportAtCheck);
        EXPECT_EQ(machine.console.output, "");
        EXPECT_EQ(machine.console.writes, 0);
    }
}

TEST(SetAnsiColour, WritesBothNumbersInPlainDecimalAsOneStatement) {
    struct Case {
        std::uint8_t a, b;
        std::string_view bytes;
    };
    const Case cases[] = {
        {34, 1, "\x1b[34;1m"}, {2, 0, "\x1b[2;0m"},     {0, 0, "\x1b[0;0m"},
        {7, 10, "\x1b[7;10m"}, {100, 9, "\x1b[100;9m"}, {255, 255, "\x1b[255;255m"},
    };
    for (const Case& c : cases) {
        TestMachine tm;
        SetAnsiColour(c.a, c.b);
        EXPECT_EQ(tm.console.output, c.bytes);
        EXPECT_EQ(tm.console.writes, 1);
    }
}

// What the keyboard sends before a pause begins, and when during it.
struct KeyCase {
    const char* what;
    std::vector<std::uint8_t> before;
    double press_after_s;  // < 0: nothing during the pause
    bool full_length;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }
};

class TimedPauseKeys : public EndScreen, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TimedPauseKeys, EndsOnlyWhileTheLastKeyboardByteIsAPress) {
    const KeyCase& c = GetParam();
    for (std::uint8_t byte : c.before) tm.Type({byte});
    if (c.press_after_s >= 0) {
        on_advance = [this, &c](pc::Nanoseconds now) {
            if (Seconds(now) >= c.press_after_s && !tm.machine.keyboard().HasPending() &&
                tm.machine.keyboard().DataPort() != kAPress) {
                tm.machine.SendKey(kAPress);
            }
        };
    }
    const int keys_before = tm.machine.keyboard().BufferCount();
    TimedPause();
    const double spent_s = Seconds(tm.clock.Now());
    if (c.full_length) {
        EXPECT_GT(spent_s, 54 / kTicksPerSecond);
        EXPECT_LE(spent_s, 55 / kTicksPerSecond + 0.002);
    } else if (c.press_after_s >= 0) {
        // Virtual time moves from tick to tick while the pause waits; the key, sent as it
        // moves, is seen at once.
        EXPECT_GE(spent_s, c.press_after_s);
        EXPECT_LE(spent_s, c.press_after_s + 1 / kTicksPerSecond);
    } else {
        EXPECT_LT(spent_s, 0.003);
    }
    // The pause only looks at the port; the keys stay in the BIOS buffer.
    EXPECT_EQ(tm.machine.keyboard().BufferCount(), keys_before + (c.press_after_s >= 0));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimedPauseKeys,
    ::testing::Values(KeyCase{"no key since the Enter was released", {}, -1, true},
                      KeyCase{"a key pressed and released before", {kAPress, kARelease}, -1, true},
                      KeyCase{"a key held down", {kAPress}, -1, false},
                      KeyCase{"the grey cursor key held down", {0xE0, 0x48}, -1, false},
                      KeyCase{"only the prefix of a grey key", {0xE0}, -1, true},
                      KeyCase{"the highest make code held down", {0x6F}, -1, false},
                      KeyCase{"a code beyond the standard keyboard's", {0x70}, -1, true},
                      KeyCase{"a key pressed after a second", {}, 1.0, false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return CaseName(info.param.what); });

// The moment of day the machine was switched on, for the tick count's phase and midnight.
struct ClockCase {
    const char* what;
    double switch_on_s;
    friend void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.what; }
};

class TimedPauseClock : public EndScreen, public ::testing::WithParamInterface<ClockCase> {
protected:
    TimedPauseClock() : EndScreen(GetParam().switch_on_s) {
        // Should the pause miss its end, a key pressed after ten seconds ends it, so that
        // the test fails instead of waiting for ever.
        on_advance = [this](pc::Nanoseconds now) {
            if (now > 10 * pc::kNanosecondsPerSecond &&
                tm.machine.keyboard().DataPort() != kAPress &&
                !tm.machine.keyboard().HasPending()) {
                tm.machine.SendKey(kAPress);
            }
        };
    }
};

TEST_P(TimedPauseClock, LastsFiftyFiveTicksOrEndsAtMidnight) {
    const double switch_on_s = GetParam().switch_on_s;
    const pc::Nanoseconds before = tm.clock.Now();
    TimedPause();
    const pc::Nanoseconds after = tm.clock.Now();
    // The first read of the tick count comes a poll after the start.
    const std::int64_t start = TicksAt(switch_on_s, before + pc::kPollIdle_ns);
    const std::int64_t end = TicksAt(switch_on_s, after);
    const std::int64_t ticks_per_day = 0x1800B0;
    if (start + 55 < ticks_per_day) {
        EXPECT_EQ(end - start, 55);
        EXPECT_LE(TicksAt(switch_on_s, after - kReadLatency) - start, 54) << "ended late";
        EXPECT_GT(Seconds(after - before), 54 / kTicksPerSecond);
        EXPECT_LE(Seconds(after - before), 55 / kTicksPerSecond + 0.002);
    } else {
        // The count went back to 0 during the pause: it ended with the first read after that.
        EXPECT_GE(end, ticks_per_day);
        EXPECT_LT(TicksAt(switch_on_s, after - kReadLatency), ticks_per_day) << "ended late";
        EXPECT_LT(Seconds(after - before), 55 / kTicksPerSecond);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimedPauseClock,
    ::testing::Values(ClockCase{"noon", pc::VirtualClock::kNoon_s},
                      ClockCase{"just after a tick", 786'521 / kTicksPerSecond + 1e-6},
                      ClockCase{"just before a tick", 786'522 / kTicksPerSecond - 0.0005},
                      ClockCase{"one second before the reset", 0x1800B0 / kTicksPerSecond - 1.0},
                      ClockCase{"a tick before the reset", 0x1800AF / kTicksPerSecond}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return CaseName(info.param.what); });

}  // namespace
