// The BIOS tick count: a program that polls it is put to sleep until the count moves, and a
// key cuts that sleep short.

#include <gtest/gtest.h>

#include <chrono>

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "test_machine.h"

namespace {

constexpr double kTicksPerSecond = double(pc::kTimerInput_Hz) / double(pc::kTimerDivisor);

double TimeOfDay_s(TestMachine& tm) {
    return pc::VirtualClock::kNoon_s + double(tm.clock.Now()) * 1e-9;
}

TEST(BiosTickCount, ReadsThatOnlyPollSleepUntilTheNextTick) {
    TestMachine tm;
    const std::uint32_t first = tm.machine.BiosTickCount();
    EXPECT_EQ(tm.clock.Now(), pc::kPollIdle_ns) << "a read after other work idles briefly";

    // Reads with nothing but port reads between them land on tick after tick: one
    // wake-up a tick, however often the program asks.
    for (std::uint32_t tick = 1; tick <= 3; ++tick) {
        tm.machine.PortIn(pc::kPortKeyboardData);
        EXPECT_EQ(tm.machine.BiosTickCount(), first + tick);
        const double tick_s = double(first + tick) / kTicksPerSecond;
        EXPECT_GE(TimeOfDay_s(tm), tick_s);
        EXPECT_LT(TimeOfDay_s(tm), tick_s + 1e-6);
    }

    // Work in between (any service the program calls) ends the poll: the next read
    // only idles briefly and may give the same count again.
    const pc::Nanoseconds before = tm.clock.Now();
    tm.machine.Contact();
    EXPECT_EQ(tm.machine.BiosTickCount(), first + 3);
    EXPECT_EQ(tm.clock.Now() - before, pc::kPollIdle_ns);
}

TEST(BiosTickCount, AKeyEndsTheSleepAtOnce) {
    pc::RealClock clock;
    RecordingConsole console;
    pc::Machine machine(clock, console);
    machine.BiosTickCount();
    const std::uint32_t just_moved = machine.BiosTickCount();  // slept until a tick began

    // A key arrives while the count stands: the read after it does not wait the ~55 ms for
    // the next tick, it gives the same count back.
    machine.SendKey(0x1E);
    EXPECT_EQ(machine.BiosTickCount(), just_moved);
}

}  // namespace
