#include "host/monitor/camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace host {

namespace {

// sRGB's transfer function both ways, for values 0..1.
double SrgbToLinear(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}
double LinearToSrgb(double linear) {
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// 16 bits of linear light tell every pair of neighbouring 8-bit components apart, the darkest
// too (1/255 is 20 units), so a picture blended with itself comes back unchanged.
struct Tables {
    std::array<std::uint16_t, 256> decode;
    std::array<std::uint8_t, kLinearMax + 1> encode;

    Tables() {
        for (int c = 0; c < 256; ++c) {
            decode[std::size_t(c)] =
                std::uint16_t(std::lround(SrgbToLinear(c / 255.0) * kLinearMax));
        }
        for (int v = 0; v <= kLinearMax; ++v) {
            encode[std::size_t(v)] =
                std::uint8_t(std::lround(LinearToSrgb(double(v) / kLinearMax) * 255.0));
        }
    }
};

const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

// The most shots one pixel's mean takes in a single pass.
constexpr std::size_t kMaxShots = 16;

// One row's pixels, blended where the shots differ.
void BlendRow(const std::uint32_t* const* rows, const std::uint32_t* weights, std::size_t count,
              int width, std::uint32_t* target, const Tables& t) {
    constexpr std::uint32_t kHalf = kCameraWeightTotal / 2;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t first = rows[0][x];
        bool same = true;
        for (std::size_t s = 1; s < count; ++s) same &= rows[s][x] == first;
        if (same) {
            target[x] = first | 0xFF000000u;
            continue;
        }
        // An enlarged picture repeats each of its pixels across a run: the mean of the same
        // shots' pixels is the one just made.
        if (x > 0) {
            bool repeated = true;
            for (std::size_t s = 0; s < count; ++s) repeated &= rows[s][x] == rows[s][x - 1];
            if (repeated) {
                target[x] = target[x - 1];
                continue;
            }
        }
        std::uint32_t red = kHalf, green = kHalf, blue = kHalf;
        for (std::size_t s = 0; s < count; ++s) {
            const std::uint32_t p = rows[s][x];
            const std::uint32_t w = weights[s];
            red += t.decode[(p >> 16) & 0xFF] * w;
            green += t.decode[(p >> 8) & 0xFF] * w;
            blue += t.decode[p & 0xFF] * w;
        }
        target[x] = 0xFF000000u | std::uint32_t(t.encode[red >> 16]) << 16 |
                    std::uint32_t(t.encode[green >> 16]) << 8 | t.encode[blue >> 16];
    }
}

}  // namespace

std::vector<RetraceShare> RetracesDuring(const ExposureTime& exposure) {
    std::vector<RetraceShare> shares;
    if (exposure.end <= exposure.begin || exposure.retrace_length <= 0) return shares;
    const std::int64_t length = exposure.retrace_length;
    // Floor division: an exposure may begin before retrace 0.
    const auto floor_div = [](std::int64_t a, std::int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    };
    for (std::int64_t n = floor_div(exposure.begin, length); n * length < exposure.end; ++n) {
        const std::int64_t from = std::max(exposure.begin, n * length);
        const std::int64_t to = std::min(exposure.end, (n + 1) * length);
        shares.push_back({n, to - from});
    }
    return shares;
}

std::vector<std::uint32_t> CameraWeights(std::span<const Shot> shots) {
    std::vector<std::uint32_t> weights(shots.size(), 0);
    long double total = 0;
    for (const Shot& shot : shots) total += (long double)std::max<std::int64_t>(shot.weight, 0);
    if (shots.empty() || total <= 0) return weights;
    // Largest remainders: each weight rounded down, the parts left over to the shots that
    // lost the most.
    std::vector<long double> remainders(shots.size());
    std::uint32_t given = 0;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const long double exact =
            (long double)std::max<std::int64_t>(shots[i].weight, 0) * kCameraWeightTotal / total;
        weights[i] = std::uint32_t(exact);
        remainders[i] = exact - weights[i];
        given += weights[i];
    }
    std::vector<std::size_t> order(shots.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    for (std::size_t i = 0; given < kCameraWeightTotal; i = (i + 1) % order.size(), ++given) {
        ++weights[order[i]];
    }
    return weights;
}

void Expose(std::span<const Shot> shots, int width, int height, std::uint32_t* target,
            int target_pitch) {
    const Tables& tables = TheTables();
    // Shots that take no time take no part; the rest a pass of at most kMaxShots at a time.
    std::vector<Shot> taken;
    for (const Shot& shot : shots) {
        if (shot.weight > 0) taken.push_back(shot);
    }
    if (taken.empty()) {
        for (int y = 0; y < height; ++y) {
            std::fill_n(target + std::ptrdiff_t(y) * target_pitch, width, 0xFF000000u);
        }
        return;
    }
    if (taken.size() > kMaxShots) {
        // Long exposures (a few frames a second) in parts: each part's mean, then the mean of
        // the parts, each weighted by its part's time.
        std::vector<std::vector<std::uint32_t>> parts;
        std::vector<Shot> part_shots;
        for (std::size_t from = 0; from < taken.size(); from += kMaxShots) {
            const std::size_t to = std::min(taken.size(), from + kMaxShots);
            auto& part = parts.emplace_back(std::size_t(width) * std::size_t(height));
            Expose(std::span(taken).subspan(from, to - from), width, height, part.data(), width);
            std::int64_t time = 0;
            for (std::size_t i = from; i < to; ++i) time += taken[i].weight;
            part_shots.push_back({part.data(), width, time});
        }
        Expose(part_shots, width, height, target, target_pitch);
        return;
    }
    const std::vector<std::uint32_t> weights = CameraWeights(taken);
    std::array<const std::uint32_t*, kMaxShots> rows{};
    const std::size_t count = taken.size();
    const std::size_t row_bytes = std::size_t(width) * sizeof(std::uint32_t);
    bool blended_before = false;  // the row before was blended
    for (int y = 0; y < height; ++y) {
        bool same = true;
        for (std::size_t s = 0; s < count; ++s) {
            rows[s] = taken[s].pixels + std::ptrdiff_t(y) * taken[s].pitch;
            same = same && (s == 0 || std::memcmp(rows[s], rows[0], row_bytes) == 0);
        }
        std::uint32_t* out = target + std::ptrdiff_t(y) * target_pitch;
        if (same) {
            for (int x = 0; x < width; ++x) out[x] = rows[0][x] | 0xFF000000u;
            blended_before = false;
            continue;
        }
        // Likewise each of its rows down a run: a row whose shots all repeat the row above
        // is that row's mean again.
        bool repeated = blended_before;
        for (std::size_t s = 0; repeated && s < count; ++s) {
            repeated = std::memcmp(rows[s], rows[s] - taken[s].pitch, row_bytes) == 0;
        }
        if (repeated) {
            std::memcpy(out, out - target_pitch, row_bytes);
        } else {
            BlendRow(rows.data(), weights.data(), count, width, out, tables);
        }
        blended_before = true;
    }
}

std::uint16_t LinearLight(std::uint8_t component) {
    return TheTables().decode[component];
}

std::uint8_t EncodedComponent(std::uint16_t linear) {
    return TheTables().encode[linear];
}

}  // namespace host
