/*
 * Scales an image of opaque 32-bit pixels to any size while keeping the pixels sharp. Each axis is
 * first enlarged by the largest whole factor that fits, and that enlargement is sampled linearly
 * at every output pixel, so only output pixels that straddle two source pixels get blended.
 * Configure must run first, to build the per-axis taps; Scale then writes every output row, and
 * ScaleChanged writes only those whose source rows changed. Each row is blended vertically into
 * the scratch row_ when needed, then widened by copying or by Blend, so one SharpScaler must not
 * scale two images at once.
 */
#include "host/sharp_scaler.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

constexpr std::uint32_t kWeightOne = 256;

// Mixes b into a by w/256. Red and blue share one multiply, because their 8-bit fields are 16 bits
// apart and cannot carry into each other; e.g. a channel of 0 against 255 at w 128 gives 127.
// Alpha is always set to 0xFF.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    if (w == 0 || a == b) return a;
    const std::uint32_t v = kWeightOne - w;
    const std::uint32_t red_blue = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
    const std::uint32_t green = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
    return 0xFF000000u | red_blue | green;
}

// Every source pixel `factor` times; the common factors unrolled.
template <int kFactor>
void ExpandBy(const std::uint32_t* line, std::uint32_t* out, int width) {
    for (int x = 0; x < width; ++x, out += kFactor) {
        for (int j = 0; j < kFactor; ++j) out[j] = line[x];
    }
}

#if defined(__SSE2__)
// Four source pixels at a time, shuffled into whole 16-byte stores: the compiler leaves the
// scalar loops above at one 4-byte store a pixel.
template <>
void ExpandBy<2>(const std::uint32_t* line, std::uint32_t* out, int width) {
    // unpacklo gives p0 p0 p1 p1 and unpackhi gives p2 p2 p3 p3.
    for (int x = 0; x < width; x += 4, out += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(p, p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi32(p, p));
    }
}

template <>
void ExpandBy<3>(const std::uint32_t* line, std::uint32_t* out, int width) {
    for (int x = 0; x < width; x += 4, out += 12) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        // The three shuffles give p0 p0 p0 p1, then p1 p1 p2 p2, then p2 p3 p3 p3: twelve pixels
        // in order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                         _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                         _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
    }
}

template <>
void ExpandBy<4>(const std::uint32_t* line, std::uint32_t* out, int width) {
    for (int x = 0; x < width; x += 4, out += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi32(p, _MM_SHUFFLE(0, 0, 0, 0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                         _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                         _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 2, 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12),
                         _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 3)));
    }
}
#endif

// `width` is a multiple of 4 (the vector loops take four pixels at a time).
void ExpandRow(const std::uint32_t* line, std::uint32_t* out, int factor, int width) {
    switch (factor) {
        case 1:
            std::copy_n(line, width, out);
            break;
        case 2:
            ExpandBy<2>(line, out, width);
            break;
        case 3:
            ExpandBy<3>(line, out, width);
            break;
        case 4:
            ExpandBy<4>(line, out, width);
            break;
        default:
            // Factors of 5 and more: fill_n returns the end of what it filled, so `out` moves on
            // by `factor` for each pixel.
            for (int x = 0; x < width; ++x) out = std::fill_n(out, factor, line[x]);
    }
}

// Blend(a[x], b[x], weight) for a whole row of opaque pixels, weight 1..255.
void BlendRow(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
              std::uint32_t* out, int width) {
#if defined(__SSE2__)
    // Each channel widened to 16 bits: a * (256 - w) + b * w stays below 65,536, so the
    // result matches Blend bit for bit.
    const __m128i zero = _mm_setzero_si128();
    const __m128i first_weight = _mm_set1_epi16(std::int16_t(kWeightOne - weight));
    const __m128i second_weight = _mm_set1_epi16(std::int16_t(weight));
    const __m128i opaque = _mm_set1_epi32(std::int32_t(0xFF000000u));
    for (int x = 0; x < width; x += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        // unpacklo_epi8 with zero widens the first two pixels' bytes to 16 bits, and unpackhi the
        // last two. The shift is Blend's >> 8, packus returns the values to bytes, and alpha is
        // then forced opaque. Worked: channels 200 and 100 at weight 64 give (200*192 + 100*64) >>
        // 8 = 175.
        const __m128i low = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), first_weight),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), second_weight)),
            8);
        const __m128i high = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), first_weight),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), second_weight)),
            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
#else
    for (int x = 0; x < width; ++x) out[x] = Blend(a[x], b[x], weight);
#endif
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::Taps(int source_size, int factor, int output_size) {
    // Sample the whole-multiple enlargement (source_size * factor pixels) at each output
    // pixel's centre, linearly between the two nearest enlarged pixels.
    const int enlarged = source_size * factor;
    std::vector<Tap> taps(std::size_t(std::max(output_size, 0)));
    for (int i = 0; i < output_size; ++i) {
        // Worked: 200 rows into 1080 take factor 5, so `enlarged` is 1000. Output row 5 lands at
        // 5.5*1000/1080 - 0.5 ≈ 4.59, between enlarged rows 4 and 5, which belong to source rows 0
        // and 1, so the tap is {0, 1, 152}.
        const double at = (i + 0.5) * enlarged / output_size - 0.5;
        // Output row 0 of the same example lands at about -0.04; the clamp makes it enlarged row
        // 0, and `second` is kept inside the range too.
        const int first = std::clamp(int(std::floor(at)), 0, enlarged - 1);
        const int second = std::min(first + 1, enlarged - 1);
        const double fraction = std::clamp(at - std::floor(at), 0.0, 1.0);
        Tap tap{first / factor, second / factor, std::uint32_t(std::lround(fraction * kWeightOne))};
        // When both sides fall in the same source pixel, or the weight rounds to 0, the tap
        // becomes a plain copy with weight 0, which ScaleRow and Blend skip; row 0 above gets {0,
        // 0, 0}.
        if (tap.first == tap.second || tap.weight == 0) tap = {tap.first, tap.first, 0};
        if (tap.weight == kWeightOne) tap = {tap.second, tap.second, 0};
        taps[std::size_t(i)] = tap;
    }
    return taps;
}

void SharpScaler::Configure(int source_width, int source_height, int width, int height) {
    if (source_width == source_width_ && source_height == source_height_ && width == width_ &&
        height == height_) {
        return;
    }
    source_width_ = source_width;
    source_height_ = source_height;
    width_ = width;
    height_ = height;
    // Each way on its own: the screen's pixels are not square, so the two whole multiples
    // that fit a 4:3 picture differ (320 x 200 at 1600 x 1200 is exactly 5 x 6).
    factor_x_ = std::max(1, width / source_width);
    factor_y_ = std::max(1, height / source_height);
    columns_ = Taps(source_width, factor_x_, width);
    rows_ = Taps(source_height, factor_y_, height);
    // True when no output column blends, so rows can be widened just by copying pixels.
    columns_exact_ = std::all_of(columns_.begin(), columns_.end(),
                                 [](const Tap& tap) { return tap.weight == 0; });
    row_.assign(std::size_t(source_width), 0);
    column_runs_.assign(std::size_t(source_width), 0);
    // Counts how many output columns each source column fills: 5 each for 320 into 1600, uneven
    // counts otherwise. Filling them in column order rebuilds the row.
    for (const Tap& tap : columns_) ++column_runs_[std::size_t(tap.first)];
}

void SharpScaler::Scale(const std::uint32_t* source, std::uint32_t* target,
                        int target_pitch) const {
    ScaleRows(source, target, target_pitch, nullptr);
}

// `changed` holds one flag per source row. The result lists the written output rows as (first,
// count) runs; e.g. rows 10 to 12 come back as {10, 3}.
std::vector<std::pair<int, int>> SharpScaler::ScaleChanged(const std::uint32_t* source,
                                                           std::uint32_t* target, int target_pitch,
                                                           const std::vector<bool>& changed) const {
    return ScaleRows(source, target, target_pitch, &changed);
}

std::vector<std::pair<int, int>> SharpScaler::ScaleRows(const std::uint32_t* source,
                                                        std::uint32_t* target, int target_pitch,
                                                        const std::vector<bool>* changed) const {
    std::vector<std::pair<int, int>> runs;
    bool previous_written = false;
    for (int y = 0; y < height_; ++y) {
        const Tap& r = rows_[std::size_t(y)];
        // An output row is redrawn when either of the source rows it samples changed.
        const bool write =
            !changed || (*changed)[std::size_t(r.first)] || (*changed)[std::size_t(r.second)];
        if (write) {
            ScaleRow(source, target, target_pitch, y, previous_written);
            if (previous_written)
                ++runs.back().second;
            else
                runs.push_back({y, 1});
        }
        previous_written = write;
    }
    return runs;
}

void SharpScaler::ScaleRow(const std::uint32_t* source, std::uint32_t* target, int target_pitch,
                           int y, bool previous_row_written) const {
    const Tap& r = rows_[std::size_t(y)];
    std::uint32_t* out = target + std::size_t(y) * std::size_t(target_pitch);
    // Copying is only right when the row above was written in this same call; otherwise it may
    // still hold an older image.
    if (previous_row_written) {
        const Tap& above = rows_[std::size_t(y - 1)];
        if (above.first == r.first && above.second == r.second && above.weight == r.weight) {
            std::copy_n(out - target_pitch, width_, out);  // the same row again
            return;
        }
    }
    // Source rows are packed, source_width_ pixels apart; target rows are target_pitch pixels
    // apart.
    const std::uint32_t* line = source + r.first * source_width_;
    if (r.weight != 0) {
        BlendRow(line, source + r.second * source_width_, r.weight, row_.data(), source_width_);
        line = row_.data();
    }
    // Whole-multiple, unblended columns go through ExpandRow, which then needs source_width_ to be
    // a multiple of 4. Unblended but uneven columns use the runs counted in Configure. In every
    // other case, each output pixel is blended from its two taps.
    if (columns_exact_ && width_ == source_width_ * factor_x_) {
        ExpandRow(line, out, factor_x_, source_width_);
    } else if (columns_exact_) {
        for (int x = 0; x < source_width_; ++x) {
            out = std::fill_n(out, column_runs_[std::size_t(x)], line[x]);
        }
    } else {
        for (int x = 0; x < width_; ++x) {
            const Tap& c = columns_[std::size_t(x)];
            out[x] = Blend(line[c.first], line[c.second], c.weight);
        }
    }
}

}  // namespace host
