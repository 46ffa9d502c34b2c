#include "pc/dac.h"

namespace pc {

void Dac::SetWriteIndex(std::uint8_t index) {
    write_index_ = index;
    write_phase_ = 0;
}

void Dac::SetReadIndex(std::uint8_t index) {
    read_index_ = index;
    read_phase_ = 0;
}

void Dac::WriteData(std::uint8_t value) {
    components_[3 * write_index_ + write_phase_] = value & kComponentMask;
    if (++write_phase_ == 3) {
        write_phase_ = 0;
        ++write_index_;  // wraps from 255 to 0 like the hardware
    }
}

std::uint8_t Dac::ReadData() {
    const std::uint8_t value = components_[3 * read_index_ + read_phase_];
    if (++read_phase_ == 3) {
        read_phase_ = 0;
        ++read_index_;
    }
    return value;
}

// The palette the BIOS loads with mode 13h: the sixteen text colours, a grey ramp, then
// 24 hues at three saturations and three intensities, and eight black entries.
void Dac::LoadDefaultPalette() {
    static constexpr std::uint8_t kTextColours[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static constexpr std::uint8_t kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                                28, 32, 36, 40, 45, 50, 56, 63};
    // For each intensity and saturation: the five levels a component steps through.
    static constexpr std::uint8_t kLevels[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
    int entry = 0;
    auto put = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        components_[3 * entry] = r;
        components_[3 * entry + 1] = g;
        components_[3 * entry + 2] = b;
        ++entry;
    };
    for (const auto& c : kTextColours) put(c[0], c[1], c[2]);
    for (std::uint8_t grey : kGreys) put(grey, grey, grey);
    for (const auto& intensity : kLevels) {
        for (const auto& l : intensity) {
            // The hue wheel: blue to magenta to red to yellow to green to cyan and back.
            for (int step = 0; step < 24; ++step) {
                const int segment = step / 4;
                const int k = step % 4;
                const std::uint8_t up = l[k];
                const std::uint8_t down = l[4 - k];
                const std::uint8_t lo = l[0];
                const std::uint8_t hi = l[4];
                switch (segment) {
                    case 0:
                        put(up, lo, hi);
                        break;
                    case 1:
                        put(hi, lo, down);
                        break;
                    case 2:
                        put(hi, up, lo);
                        break;
                    case 3:
                        put(down, hi, lo);
                        break;
                    case 4:
                        put(lo, hi, up);
                        break;
                    default:
                        put(lo, down, hi);
                        break;
                }
            }
        }
    }
    while (entry < kEntries) put(0, 0, 0);
}

}  // namespace pc
