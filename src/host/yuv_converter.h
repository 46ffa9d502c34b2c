#pragma once
// RGB pictures as the Y'CbCr planes the video encoder takes: BT.709's matrix, limited range
// (Y' 16..235, Cb and Cr 16..240), 8 bits. The 64 levels of a DAC component stay 64 distinct
// levels in that range, and every player reads limited range right, which is not true of
// full range.
//
// 4:2:0 keeps one chroma sample for each 2 x 2 block, sited at the block's centre (H.264's
// chroma location 1). A block of one colour, as nearly all of these pictures' blocks are,
// gets that colour's exact values. A block that an edge runs through cannot: averaging its
// chroma would tint both sides (white next to blue turns pale blue, blue turns grey), the
// bleed that sharp pixel art shows worst. There the chroma and the block's four luma values
// are chosen together, so that the colours a decoder rebuilds (each pixel's luma with the
// block's chroma, clipped to 0..255) come as close to the pixels' own as they can; luma moves
// a few levels to carry what the shared chroma cannot. The same few colour pairs meet at
// every edge, so the answers are kept.
//
// 4:4:4 keeps every pixel's own values.

#include <array>
#include <cstdint>
#include <unordered_map>

namespace host {

struct YuvPlanes {
    std::uint8_t* y;
    std::uint8_t* cb;
    std::uint8_t* cr;
    int y_pitch;
    int chroma_pitch;
};

struct YuvSample {
    std::uint8_t y;
    std::uint8_t cb;
    std::uint8_t cr;
};

// One colour 0x..RRGGBB, rounded to the nearest levels.
YuvSample ToYuv(std::uint32_t rgb);
// What a decoder rebuilds from one sample: 0x00RRGGBB, each component rounded and clipped.
std::uint32_t ToRgb(YuvSample sample);

// A 2 x 2 block in 4:2:0: its four luma values (top left, top right, bottom left, bottom
// right) and the chroma they share.
struct YuvBlock {
    std::array<std::uint8_t, 4> y;
    std::uint8_t cb;
    std::uint8_t cr;
};

class YuvConverter {
public:
    // At most this many blocks' answers are kept; then they start afresh.
    static constexpr std::size_t kKeptBlocks = 1 << 16;

    // The block of pixels `p` (as above), chosen as described at the top.
    YuvBlock Block420(const std::array<std::uint32_t, 4>& p);

    // Rows [first_row, first_row + rows) of `pixels` (0xAARRGGBB, `width` x whatever, rows
    // `pitch` pixels apart) into `planes`. For 4:2:0, `first_row`, `rows` and `width` are even.
    void ConvertRows420(const std::uint32_t* pixels, int pitch, int width, int first_row, int rows,
                        const YuvPlanes& planes);
    static void ConvertRows444(const std::uint32_t* pixels, int pitch, int width, int first_row,
                               int rows, const YuvPlanes& planes);

private:
    struct BlockKey {
        std::array<std::uint32_t, 4> p;
        bool operator==(const BlockKey&) const = default;
    };
    struct BlockKeyHash {
        std::size_t operator()(const BlockKey& key) const;
    };
    std::unordered_map<BlockKey, YuvBlock, BlockKeyHash> kept_;
};

}  // namespace host
