// A struck key: down now, up as soon as the program has read it from port 60h.

#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace {

class NoConsole final : public pc::Console {
public:
    int WriteStandardOutput(std::span<const std::uint8_t>) override { return 0; }
    bool StandardOutputIsDevice() const override { return true; }
    void WriteDirect(std::string_view) override {}
};

constexpr std::uint8_t kKeyY = 0x15;

class KeyStrikeTest : public testing::Test {
protected:
    KeyStrikeTest() : machine_(clock_, console_) {}
    pc::VirtualClock clock_;
    NoConsole console_;
    pc::Machine machine_;
};

TEST_F(KeyStrikeTest, ComesUpAtTheContactAfterTheProgramReadIt) {
    machine_.StrikeKey(kKeyY);
    EXPECT_EQ(pc::BiosWaitKey() >> 8, kKeyY);
    EXPECT_TRUE(machine_.keyboard().StrikePending());
    EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), kKeyY);  // the program sees the key down
    EXPECT_FALSE(machine_.keyboard().StrikePending());
    EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), kKeyY | pc::kBreakBit);
    EXPECT_TRUE(machine_.keyboard().BufferEmpty());
}

TEST_F(KeyStrikeTest, StaysDownUntilReadOrReleased) {
    machine_.StrikeKey(kKeyY);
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
    machine_.StrikeKey(kKeyN);
    EXPECT_EQ(pc::BiosWaitKey() >> 8, kKeyY);
    EXPECT_EQ(pc::BiosWaitKey() >> 8, kKeyN);
    EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), kKeyN);
    EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), kKeyN | pc::kBreakBit);
}

}  // namespace
