/*
 * Exercises the palette DAC's port behaviour and the host's widening of its six-bit components to
 * eight bits. Components() is a flat array of three bytes per entry, so entry n's red, green and
 * blue sit at 3n, 3n+1 and 3n+2.
 */
#include "pc/dac.h"

#include <gtest/gtest.h>

#include "host/dac_colour.h"

TEST(Dac, WritesAdvanceThroughRedGreenBlueThenTheNextEntry) {
    pc::Dac dac;
    // Entry 254 starts at component 762 (254 × 3). Nine writes fill entries 254 and 255, then wrap
    // around and fill entry 0.
    dac.SetWriteIndex(254);
    for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) dac.WriteData(v);
    const auto& c = dac.Components();
    EXPECT_EQ((std::vector<int>{c[762], c[763], c[764], c[765], c[766], c[767]}),
              (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // After entry 255 the index wraps to entry 0.
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2]}), (std::vector<int>{7, 8, 9}));
}

TEST(Dac, AnIndexWriteRestartsAtRedAndValuesKeepSixBits) {
    pc::Dac dac;
    dac.SetWriteIndex(10);
    dac.WriteData(0xFF);
    dac.SetWriteIndex(10);  // mid-entry: the next value is red again
    // Only the low six bits are kept, so 0x41 & 0x3F gives 0x01, which is checked at component 30
    // (entry 10, red).
    dac.WriteData(0x41);
    dac.WriteData(0x02);
    dac.WriteData(0x03);
    EXPECT_EQ(dac.Components()[30], 0x01);
    EXPECT_EQ(dac.Components()[31], 0x02);
    dac.SetReadIndex(10);
    EXPECT_EQ(dac.ReadData(), 0x01);
    EXPECT_EQ(dac.ReadData(), 0x02);
    EXPECT_EQ(dac.ReadData(), 0x03);
    EXPECT_EQ(dac.ReadData(), dac.Components()[33]);  // reads advance to entry 11
}

TEST(Dac, DefaultPaletteStartsWithTheTextColoursAndHoldsSixBitValues) {
    pc::Dac dac;
    dac.LoadDefaultPalette();
    const auto& c = dac.Components();
    EXPECT_EQ((std::vector<int>{c[3], c[4], c[5]}), (std::vector<int>{0, 0, 42}));  // blue
    // Entry 15 starts at component 45.
    EXPECT_EQ((std::vector<int>{c[45], c[46], c[47]}), (std::vector<int>{63, 63, 63}));
    for (std::uint8_t v : c) EXPECT_LE(v, 63);
}

TEST(DacColour, EveryValueLiesWithinOneStepOfTheExactScaleAndRises) {
    for (int c = 0; c < 64; ++c) {
        const int expanded = host::ExpandDacComponent(static_cast<std::uint8_t>(c));
        // (c*255+31)/63 is c scaled to 0..255 with rounding; for c = 32 it gives 8191/63 = 130.
        EXPECT_LE(std::abs(expanded - (c * 255 + 31) / 63), 1) << c;
    }
    for (int c = 1; c < 64; ++c) {
        EXPECT_GT(host::ExpandDacComponent(std::uint8_t(c)),
                  host::ExpandDacComponent(std::uint8_t(c - 1)));
    }
    EXPECT_EQ(host::ExpandDacComponent(0), 0);
    EXPECT_EQ(host::ExpandDacComponent(63), 255);
}
