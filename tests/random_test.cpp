/*
 * Pins RandomBelow's generator: a global randomState advanced on every call, and a fixed sequence
 * of answers from state 0. The states 1, 134775814 and 3698175007 fit state = state * 134775813 +
 * 1 modulo 2^32. The last test shows the range never changes how the state advances.
 */
#include "driver/random.h"

#include <gtest/gtest.h>

TEST(RandomBelow, StartsFromStateZeroAndAdvancesBeforeItAnswers) {
    randomState = 0;
    std::vector<std::uint32_t> states;
    for (int i = 0; i < 3; ++i) {
        RandomBelow(320);
        states.push_back(randomState);
    }
    EXPECT_EQ(states, (std::vector<std::uint32_t>{1, 134'775'814, 3'698'175'007}));
}

TEST(RandomBelow, TheStarDrawsThenTheWalkDirectionsComeOutAsTheyAlwaysDo) {
    randomState = 0;
    std::vector<int> star_draws;
    for (int star = 1; star <= 12; ++star) {
        star_draws.push_back(RandomBelow(320));
        star_draws.push_back(RandomBelow(65));
    }
    EXPECT_EQ(star_draws, (std::vector<int>{0,  2,  275, 13, 87,  43, 101, 10, 119, 27, 26,  30,
                                            22, 54, 19,  19, 293, 23, 247, 21, 223, 54, 229, 19}));
    std::vector<int> directions;
    for (int draw = 0; draw < 12; ++draw) directions.push_back(RandomBelow(8) + 1);
    EXPECT_EQ(directions, (std::vector<int>{2, 3, 4, 2, 7, 3, 4, 2, 7, 3, 7, 8}));
}

TEST(RandomBelow, RangesOfZeroAndOneGiveZeroAndEveryCallAdvancesTheSameWay) {
    randomState = 0;
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(randomState, 1u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(RandomBelow(1), 0);
    const std::uint32_t after_small_ranges = randomState;
    randomState = 0;
    // 1001 calls at ranges 0 and 1 and 1001 calls at 65535 must land on the same state.
    for (int i = 0; i < 1001; ++i) RandomBelow(65535);
    EXPECT_EQ(randomState, after_small_ranges);
}
