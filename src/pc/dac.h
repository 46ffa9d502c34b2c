#pragma once
// The VGA's digital-to-analogue converter: 256 colour registers of three 6-bit components,
// reached through a write index (3C8h), a read index (3C7h) and one data port (3C9h).
// Data goes red, green, blue; after blue the index moves on to the next register by itself.

#include <array>
#include <cstdint>

namespace pc {

class Dac {
public:
    static constexpr int kEntries = 256;
    static constexpr std::uint8_t kComponentMask = 0x3F;  // only 6 bits are stored

    void SetWriteIndex(std::uint8_t index);
    void SetReadIndex(std::uint8_t index);
    void WriteData(std::uint8_t value);
    std::uint8_t ReadData();

    // The 768 stored components, entry i at 3i (red), 3i + 1 (green), 3i + 2 (blue).
    const std::array<std::uint8_t, 3 * kEntries>& Components() const { return components_; }
    std::uint8_t WriteIndex() const { return write_index_; }
    void LoadDefaultPalette();

private:
    std::array<std::uint8_t, 3 * kEntries> components_{};
    std::uint8_t write_index_ = 0;
    std::uint8_t write_phase_ = 0;
    std::uint8_t read_index_ = 0;
    std::uint8_t read_phase_ = 0;
};

}  // namespace pc
