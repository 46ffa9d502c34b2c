#include "driver/quit_hook.h"

#include <gtest/gtest.h>

#include "pc/services.h"
#include "test_machine.h"

namespace {

std::vector<int> flag_seen_by_previous_handler;
pc::InterruptHandler system_handler;

// Stands in for the handler that was on interrupt 9 before the hook: records what the hook
// has counted when it is called, and passes on to the system's handler.
void PreviousHandler() {
    flag_seen_by_previous_handler.push_back(quitFlag);
    system_handler();
}

class QuitHook : public ::testing::Test {
protected:
    QuitHook() {
        flag_seen_by_previous_handler.clear();
        system_handler = tm.machine.GetVector(pc::kKeyboardInterrupt);
    }
    TestMachine tm;
};

}  // namespace

TEST_F(QuitHook, APressAndItsReleaseCountTwoAfterTheChainedHandlerRan) {
    tm.machine.SetVector(pc::kKeyboardInterrupt, PreviousHandler);
    InstallQuitHook(QuitKeyHandler);
    quitFlag = 0;
    tm.Type({0x1E, 0x9E});  // A pressed, A released
    EXPECT_EQ(quitFlag, 2);
    // The previous handler ran first for each interrupt, before the count went up.
    EXPECT_EQ(flag_seen_by_previous_handler, (std::vector<int>{0, 1}));
    // The key reached the BIOS buffer as it would without the hook, and stays there.
    ASSERT_EQ(tm.machine.keyboard().BufferCount(), 1);
    EXPECT_EQ(tm.machine.keyboard().BufferTake(), 0x1E61);
    RemoveQuitHook();
}

TEST_F(QuitHook, RemovingPutsBackExactlyTheVectorFoundAndCountingStops) {
    tm.machine.SetVector(pc::kKeyboardInterrupt, PreviousHandler);
    InstallQuitHook(QuitKeyHandler);
    EXPECT_EQ(tm.machine.GetVector(pc::kKeyboardInterrupt), &QuitKeyHandler);
    RemoveQuitHook();
    EXPECT_EQ(tm.machine.GetVector(pc::kKeyboardInterrupt), &PreviousHandler);
    quitFlag = 0;
    tm.Type({0x1E});
    EXPECT_EQ(quitFlag, 0);
}

TEST_F(QuitHook, EveryByteOfAnExtendedKeyCountsAndTheCounterWrapsAt256) {
    InstallQuitHook(QuitKeyHandler);
    quitFlag = 0;
    tm.Type({0xE0, 0x48, 0xE0, 0xC8});  // cursor up: pressed and released
    EXPECT_EQ(quitFlag, 4);
    quitFlag = 0;
    for (int i = 0; i < 128; ++i) tm.Type({0x39, 0xB9});
    EXPECT_EQ(quitFlag, 0);  // 256 interrupts between two tests read as none
    RemoveQuitHook();
}

TEST_F(QuitHook, KeysSentBeforeTheHookAreNotCounted) {
    tm.machine.SendKey(0x1E);
    tm.machine.Contact();
    InstallQuitHook(QuitKeyHandler);
    quitFlag = 0;
    tm.machine.Contact();
    EXPECT_EQ(quitFlag, 0);
    RemoveQuitHook();
}
