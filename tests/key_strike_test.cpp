// A struck key: down now, up as soon as the program has read it from port 60h.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace {

// Discards every write and reports standard output as a device, so the machine's text output never
// reaches the test's own output.
class NoConsole final : public pc::Console {
public:
    int WriteStandardOutput(std::span<const std::uint8_t>) override { return 0; }
    bool StandardOutputIsDevice() const override { return true; }
    void WriteDirect(std::string_view) override {}
};

constexpr std::uint8_t kKeyY = 0x15;

class KeyStrikeTest : public testing::Test {
protected:
    // The clock and console are declared before machine_, so both are constructed before the
    // Machine that takes them and are destroyed after it.
    KeyStrikeTest() : machine_(clock_, console_) {}
    pc::VirtualClock clock_;
    NoConsole console_;
    pc::Machine machine_;
};

TEST_F(KeyStrikeTest, ComesUpAtTheContactAfterTheProgramReadIt) {
    machine_.StrikeKey(kKeyY);
    // The BIOS wait takes the key from the buffer and returns the scan code in the high byte, yet
    // the strike stays pending until port 60h is read.
    EXPECT_EQ(pc::BiosWaitKey() >> 8, kKeyY);
    EXPECT_TRUE(machine_.keyboard().StrikePending());
    // The first read returns the make code and ends the strike, so the second read already returns
    // the break code (scan code with kBreakBit set).
    EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), kKeyY);  // the program sees the key down
    EXPECT_FALSE(machine_.keyboard().StrikePending());
    EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), kKeyY | pc::kBreakBit);
    EXPECT_TRUE(machine_.keyboard().BufferEmpty());
}

TEST_F(KeyStrikeTest, StaysDownUntilReadOrReleased) {
    machine_.StrikeKey(kKeyY);
    // Contacts alone never release the key: with no read of the port, the make code stays on it.
    machine_.Contact();
    machine_.Contact();
    EXPECT_EQ(machine_.keyboard().DataPort(), kKeyY);  // the BIOS handler's look is no read
    machine_.ReleaseStruckKey();
    machine_.Contact();
    EXPECT_EQ(machine_.keyboard().DataPort(), kKeyY | pc::kBreakBit);
    machine_.ReleaseStruckKey();  // nothing struck any more: nothing sent
    EXPECT_FALSE(machine_.keyboard().HasPending());
}

TEST_F(KeyStrikeTest, ASecondStrikeReleasesTheFirstKeyBeforeItGoesDown) {
    constexpr std::uint8_t kKeyN = 0x31;
    machine_.StrikeKey(kKeyY);
    // The second strike is queued behind the first: the BIOS returns both in order, but the port
    // shows only the second key, which means the first key had already gone up.
    machine_.StrikeKey(kKeyN);
    EXPECT_EQ(pc::BiosWaitKey() >> 8, kKeyY);
    EXPECT_EQ(pc::BiosWaitKey() >> 8, kKeyN);
    EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), kKeyN);
    EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), kKeyN | pc::kBreakBit);
}

// A host answering the program's key waits sleeps until one begins, and answers each once.
TEST_F(KeyStrikeTest, AKeyWaitIsAnnouncedOnceToWhoeverAnswersIt) {
    using std::chrono::milliseconds;
    // Shared with the watcher thread below, which must see it set once the watch is called off.
    std::atomic<bool> cancelled{false};
    // Passing 0 as the last wait seen accepts any wait; the result is 0 when none begins before
    // the timeout.
    EXPECT_EQ(machine_.AwaitKeyWait(0, milliseconds(1), cancelled), 0u)
        << "the program waits for nothing yet";
    // The program blocks twice in BiosWaitKey; each wait should be announced once, with an id
    // larger than the previous one.
    auto program = std::async(std::launch::async, [] {
        const auto first = pc::BiosWaitKey();
        return std::pair{first, pc::BiosWaitKey()};
    });
    const std::uint64_t first_wait = machine_.AwaitKeyWait(0, milliseconds(10'000), cancelled);
    ASSERT_NE(first_wait, 0u);
    machine_.StrikeKey(kKeyY);
    // Passing first_wait accepts only a later wait, so the wait answered by the first strike
    // cannot be returned twice.
    const std::uint64_t second_wait =
        machine_.AwaitKeyWait(first_wait, milliseconds(10'000), cancelled);
    ASSERT_GT(second_wait, first_wait) << "the wait already answered is not announced again";
    machine_.StrikeKey(0x31);
    const auto [first, second] = program.get();
    EXPECT_EQ(first >> 8, kKeyY);
    EXPECT_EQ(second >> 8, 0x31);
    EXPECT_EQ(machine_.AwaitKeyWait(second_wait, milliseconds(1), cancelled), 0u) << "no wait left";

    // Whoever waits is let go at once when the watch is called off.
    auto watcher = std::async(std::launch::async, [&] {
        // Measures how long AwaitKeyWait blocks, which here is until it is cancelled, because no
        // program waits any more.
        const auto begun = std::chrono::steady_clock::now();
        machine_.AwaitKeyWait(second_wait, milliseconds(60'000), cancelled);
        return std::chrono::steady_clock::now() - begun;
    });
    // Gives the watcher time to start its wait before cancelling; the check below still holds if
    // it has not begun.
    std::this_thread::sleep_for(milliseconds(20));
    // The flag is set before the watch is called off, so a woken watcher finds it already true.
    cancelled.store(true);
    machine_.CancelKeyWaitWatch();
    // The bound lies well under the 60-second timeout, so passing shows the watcher was released
    // by the cancel, not by the timeout.
    EXPECT_LT(watcher.get(), std::chrono::seconds(30));
}

}  // namespace
