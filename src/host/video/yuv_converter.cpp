#include "host/video/yuv_converter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace host {

namespace {

// BT.709: Y' = 0.2126 R' + 0.7152 G' + 0.0722 B', Cb = (B' - Y') / 1.8556,
// Cr = (R' - Y') / 1.5748; scaled from 0..255 to 219 levels of luma and 224 of chroma.
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
constexpr double kKg = 1.0 - kKr - kKb;
constexpr double kLumaScale = 219.0 / 255.0;
constexpr double kChromaScale = 224.0 / 255.0;
constexpr int kLumaOffset = 16;
constexpr int kChromaOffset = 128;

// 24 fraction bits: the coefficients' own rounding stays below a thousandth of a level.
constexpr int kFractionBits = 24;
using Fixed = std::int64_t;
constexpr Fixed ToFixed(double coefficient) {
    return Fixed(coefficient * double(Fixed(1) << kFractionBits) + (coefficient < 0 ? -0.5 : 0.5));
}
constexpr Fixed kYr = ToFixed(kKr * kLumaScale);
constexpr Fixed kYg = ToFixed(kKg * kLumaScale);
constexpr Fixed kYb = ToFixed(kKb * kLumaScale);
constexpr Fixed kCbR = ToFixed(-kKr / (2 * (1 - kKb)) * kChromaScale);
constexpr Fixed kCbG = ToFixed(-kKg / (2 * (1 - kKb)) * kChromaScale);
constexpr Fixed kCbB = ToFixed(0.5 * kChromaScale);
constexpr Fixed kCrR = ToFixed(0.5 * kChromaScale);
constexpr Fixed kCrG = ToFixed(-kKg / (2 * (1 - kKr)) * kChromaScale);
constexpr Fixed kCrB = ToFixed(-kKb / (2 * (1 - kKr)) * kChromaScale);

// The offsets and the rounding half, in fixed point, for sums of 2^shift pixels.
constexpr Fixed LumaBias() {
    return (Fixed(kLumaOffset) << kFractionBits) + (Fixed(1) << (kFractionBits - 1));
}
constexpr Fixed ChromaBias(int shift) {
    return (Fixed(kChromaOffset) << (kFractionBits + shift)) +
           (Fixed(1) << (kFractionBits + shift - 1));
}

inline int Red(std::uint32_t p) {
    return int((p >> 16) & 0xFF);
}
inline int Green(std::uint32_t p) {
    return int((p >> 8) & 0xFF);
}
inline int Blue(std::uint32_t p) {
    return int(p & 0xFF);
}

inline std::uint8_t Luma(std::uint32_t p) {
    return std::uint8_t((kYr * Red(p) + kYg * Green(p) + kYb * Blue(p) + LumaBias()) >>
                        kFractionBits);
}

// Chroma of the sums of 2^shift pixels' components.
template <int kShift>
inline std::uint8_t Cb(int r, int g, int b) {
    return std::uint8_t((kCbR * r + kCbG * g + kCbB * b + ChromaBias(kShift)) >>
                        (kFractionBits + kShift));
}
template <int kShift>
inline std::uint8_t Cr(int r, int g, int b) {
    return std::uint8_t((kCrR * r + kCrG * g + kCrB * b + ChromaBias(kShift)) >>
                        (kFractionBits + kShift));
}

// A colour's chroma, unrounded, for choosing a block's samples.
struct ExactChroma {
    double cb;
    double cr;
};
ExactChroma Exact(std::uint32_t p) {
    const double luma = kKr * Red(p) + kKg * Green(p) + kKb * Blue(p);
    return {kChromaOffset + kChromaScale * (Blue(p) - luma) / (2 * (1 - kKb)),
            kChromaOffset + kChromaScale * (Red(p) - luma) / (2 * (1 - kKr))};
}

// The unclipped colour a decoder rebuilds from luma `y` and chroma (cb, cr).
struct Rgb {
    double r;
    double g;
    double b;
};
Rgb Rebuild(double y, double cb, double cr) {
    const double luma = (y - kLumaOffset) / kLumaScale;
    const double pb = (cb - kChromaOffset) / kChromaScale;
    const double pr = (cr - kChromaOffset) / kChromaScale;
    const double r = luma + 2 * (1 - kKr) * pr;
    const double b = luma + 2 * (1 - kKb) * pb;
    return {r, (luma - kKr * r - kKb * b) / kKg, b};
}

std::uint8_t Component(double v) {
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

int SquaredError(std::uint32_t rebuilt, std::uint32_t p) {
    const int r = Red(rebuilt) - Red(p), g = Green(rebuilt) - Green(p), b = Blue(rebuilt) - Blue(p);
    return r * r + g * g + b * b;
}

// How far from the unclipped best luma the search looks: far enough for the clipped
// components of a bright pixel beside a saturated one.
constexpr int kLumaSearch = 12;
// Where the shared chroma may lie, between the block's mean and each pixel's own.
constexpr double kChromaSteps[] = {0.25, 0.5};

}  // namespace

YuvSample ToYuv(std::uint32_t rgb) {
    return {Luma(rgb), Cb<0>(Red(rgb), Green(rgb), Blue(rgb)),
            Cr<0>(Red(rgb), Green(rgb), Blue(rgb))};
}

std::uint32_t ToRgb(YuvSample sample) {
    const Rgb c = Rebuild(sample.y, sample.cb, sample.cr);
    return std::uint32_t(Component(c.r)) << 16 | std::uint32_t(Component(c.g)) << 8 |
           Component(c.b);
}

YuvBlock YuvConverter::Block420(const std::array<std::uint32_t, 4>& p) {
    if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3]) {
        const YuvSample s = ToYuv(p[0]);
        return {{s.y, s.y, s.y, s.y}, s.cb, s.cr};
    }
    // Where the shared chroma may lie: the block's average, as a plain conversion takes it,
    // and on the way from there to each pixel's own.
    int red = 0, green = 0, blue = 0;
    for (std::uint32_t c : p) red += Red(c), green += Green(c), blue += Blue(c);
    const YuvSample average{0, Cb<2>(red, green, blue), Cr<2>(red, green, blue)};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> chromas = {{average.cb, average.cr}};
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::find(p.begin(), p.begin() + std::ptrdiff_t(i), p[i]) !=
            p.begin() + std::ptrdiff_t(i)) {
            continue;  // a colour already seen
        }
        const ExactChroma own = Exact(p[i]);
        for (double step : kChromaSteps) {
            const auto towards = [step](double from, double to) {
                return std::uint8_t(std::clamp(std::lround(from + step * (to - from)), 16L, 240L));
            };
            chromas.push_back({towards(average.cb, own.cb), towards(average.cr, own.cr)});
        }
    }
    YuvBlock best{};
    int best_error = -1;
    for (const auto& [cb, cr] : chromas) {
        // With this chroma, the grey a pixel lacks is what its luma can still give.
        const Rgb tint = Rebuild(kLumaOffset, cb, cr);
        YuvBlock block{{}, cb, cr};
        int error = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // The pixel's own luma first, so that no block comes out worse than the plain
            // conversion's.
            block.y[i] = Luma(p[i]);
            int pixel_error = SquaredError(ToRgb({block.y[i], cb, cr}), p[i]);
            const double grey =
                (Red(p[i]) - tint.r + Green(p[i]) - tint.g + Blue(p[i]) - tint.b) / 3;
            const long centre = std::lround(kLumaOffset + kLumaScale * grey);
            for (long y = std::max(16L, centre - kLumaSearch);
                 y <= std::min(235L, centre + kLumaSearch); ++y) {
                const int e = SquaredError(ToRgb({std::uint8_t(y), cb, cr}), p[i]);
                if (e < pixel_error) {
                    pixel_error = e;
                    block.y[i] = std::uint8_t(y);
                }
            }
            error += pixel_error;
        }
        if (best_error < 0 || error < best_error) {
            best_error = error;
            best = block;
        }
    }
    return best;
}

std::size_t YuvConverter::BlockKeyHash::operator()(const BlockKey& key) const {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (std::uint32_t v : key.p) h = (h ^ v) * 0x100000001B3u;
    return std::size_t(h ^ (h >> 29));
}

void YuvConverter::ConvertRows420(const std::uint32_t* pixels, int pitch, int width, int first_row,
                                  int rows, const YuvPlanes& planes) {
    for (int y = first_row; y < first_row + rows; y += 2) {
        const std::uint32_t* top = pixels + std::size_t(y) * std::size_t(pitch);
        const std::uint32_t* bottom = top + pitch;
        std::uint8_t* luma_top = planes.y + std::size_t(y) * std::size_t(planes.y_pitch);
        std::uint8_t* luma_bottom = luma_top + planes.y_pitch;
        const std::size_t chroma_row = std::size_t(y / 2) * std::size_t(planes.chroma_pitch);
        std::uint8_t* cb = planes.cb + chroma_row;
        std::uint8_t* cr = planes.cr + chroma_row;
        // Enlarged pictures repeat their rows (the graphics screen's six times): a pair of rows
        // like the pair above is a copy of it.
        if (y >= first_row + 2 && std::equal(top, top + width, top - 2 * std::ptrdiff_t(pitch)) &&
            std::equal(bottom, bottom + width, bottom - 2 * std::ptrdiff_t(pitch))) {
            std::copy_n(luma_top - 2 * planes.y_pitch, width, luma_top);
            std::copy_n(luma_bottom - 2 * planes.y_pitch, width, luma_bottom);
            std::copy_n(cb - planes.chroma_pitch, width / 2, cb);
            std::copy_n(cr - planes.chroma_pitch, width / 2, cr);
            continue;
        }
        // A block of four alike, as most are, costs one conversion, and none when it is the
        // colour of the block before.
        std::uint32_t last = ~top[0];
        YuvSample last_yuv{};
        for (int x = 0; x < width; x += 2) {
            const std::uint32_t a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
            if (a == b && a == c && a == d) {
                if (a != last) {
                    last = a;
                    last_yuv = ToYuv(a);
                }
                luma_top[x] = luma_top[x + 1] = luma_bottom[x] = luma_bottom[x + 1] = last_yuv.y;
                cb[x / 2] = last_yuv.cb;
                cr[x / 2] = last_yuv.cr;
                continue;
            }
            const BlockKey key{{a & 0xFFFFFF, b & 0xFFFFFF, c & 0xFFFFFF, d & 0xFFFFFF}};
            auto found = kept_.find(key);
            if (found == kept_.end()) {
                if (kept_.size() >= kKeptBlocks) kept_.clear();
                found = kept_.emplace(key, Block420(key.p)).first;
            }
            const YuvBlock& block = found->second;
            luma_top[x] = block.y[0];
            luma_top[x + 1] = block.y[1];
            luma_bottom[x] = block.y[2];
            luma_bottom[x + 1] = block.y[3];
            cb[x / 2] = block.cb;
            cr[x / 2] = block.cr;
        }
    }
}

void YuvConverter::ConvertRows420Averaged(const std::uint32_t* pixels, int pitch, int width,
                                          int first_row, int rows, const YuvPlanes& planes) {
    for (int y = first_row; y < first_row + rows; y += 2) {
        const std::uint32_t* top = pixels + std::size_t(y) * std::size_t(pitch);
        const std::uint32_t* bottom = top + pitch;
        std::uint8_t* luma_top = planes.y + std::size_t(y) * std::size_t(planes.y_pitch);
        std::uint8_t* luma_bottom = luma_top + planes.y_pitch;
        const std::size_t chroma_row = std::size_t(y / 2) * std::size_t(planes.chroma_pitch);
        std::uint8_t* cb = planes.cb + chroma_row;
        std::uint8_t* cr = planes.cr + chroma_row;
        for (int x = 0; x < width; x += 2) {
            const std::uint32_t p[4] = {top[x], top[x + 1], bottom[x], bottom[x + 1]};
            luma_top[x] = Luma(p[0]);
            luma_top[x + 1] = Luma(p[1]);
            luma_bottom[x] = Luma(p[2]);
            luma_bottom[x + 1] = Luma(p[3]);
            int red = 0, green = 0, blue = 0;
            for (std::uint32_t c : p) red += Red(c), green += Green(c), blue += Blue(c);
            cb[x / 2] = Cb<2>(red, green, blue);
            cr[x / 2] = Cr<2>(red, green, blue);
        }
    }
}

void YuvConverter::ConvertRows444(const std::uint32_t* pixels, int pitch, int width, int first_row,
                                  int rows, const YuvPlanes& planes) {
    for (int y = first_row; y < first_row + rows; ++y) {
        const std::uint32_t* row = pixels + std::size_t(y) * std::size_t(pitch);
        std::uint8_t* luma = planes.y + std::size_t(y) * std::size_t(planes.y_pitch);
        std::uint8_t* cb = planes.cb + std::size_t(y) * std::size_t(planes.chroma_pitch);
        std::uint8_t* cr = planes.cr + std::size_t(y) * std::size_t(planes.chroma_pitch);
        std::uint32_t last = ~row[0];
        YuvSample last_yuv{};
        for (int x = 0; x < width; ++x) {
            if (row[x] != last) {
                last = row[x];
                last_yuv = ToYuv(last);
            }
            luma[x] = last_yuv.y;
            cb[x] = last_yuv.cb;
            cr[x] = last_yuv.cr;
        }
    }
}

}  // namespace host
