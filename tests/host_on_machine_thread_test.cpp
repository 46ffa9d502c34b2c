// A host that shares the machine's thread (the browser page): while the program waits for a
// key, the machine hands the thread to the host through its clock, and the key the host
// delivers there is the one the wait returns.

#include <gtest/gtest.h>

#include <functional>

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "test_machine.h"

namespace {

constexpr std::uint8_t kKeyY = 0x15;

// Virtual time, and a host whose turn comes whenever the machine has nothing to do.
class SharedThreadClock final : public pc::Clock {
public:
    pc::Nanoseconds Now() override { return now_; }
    bool WaitUntil(pc::Nanoseconds deadline) override {
        now_ = std::max(now_, deadline);
        return true;
    }
    void Reach(pc::Nanoseconds moment) override { now_ = std::max(now_, moment); }
    void Wake() override { ++wakes; }
    double SwitchOnTimeOfDay_s() const override { return pc::VirtualClock::kNoon_s; }
    bool LetHostRun(pc::Nanoseconds up_to) override {
        ++turns;
        now_ += up_to;
        if (host_turn) host_turn(turns);
        return true;
    }

    std::function<void(int)> host_turn;
    int turns = 0;
    int wakes = 0;

private:
    pc::Nanoseconds now_ = 0;
};

TEST(HostOnMachineThreadTest, AKeyWaitGivesTheHostItsTurnsUntilAKeyComes) {
    SharedThreadClock clock;
    RecordingConsole console;
    pc::Machine machine(clock, console);
    constexpr int kTurnWithTheKey = 3;
    clock.host_turn = [&](int turn) {
        if (turn == kTurnWithTheKey) machine.StrikeKey(kKeyY);
    };
    EXPECT_EQ(pc::BiosWaitKey() >> 8, kKeyY);
    EXPECT_EQ(clock.turns, kTurnWithTheKey);
    EXPECT_GE(clock.wakes, 1);  // the key woke the clock, as a key on another thread does
    EXPECT_EQ(clock.Now(), kTurnWithTheKey * pc::kInputWait_ns);
}

TEST(HostOnMachineThreadTest, AKeyAlreadyWaitingNeedsNoTurn) {
    SharedThreadClock clock;
    RecordingConsole console;
    pc::Machine machine(clock, console);
    machine.SendKey(kKeyY);
    machine.SendKey(kKeyY | pc::kBreakBit);
    EXPECT_EQ(pc::BiosWaitKey() >> 8, kKeyY);
    EXPECT_EQ(clock.turns, 0);
}

}  // namespace
