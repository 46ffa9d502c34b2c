#include "host/monitor/crt_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

// Linear light is encoded through a table of this many steps: near black, where sRGB is
// steepest, a step is a fifth of an 8-bit code.
constexpr int kEncodeSteps = 16383;

// The normal distribution's integral, as the shader computes it too: the logistic function
// with this scale is within 0.01 of it everywhere.
constexpr double kLogisticNormalScale = 1.702;

// A column whose neighbours' weights are all below this shows its own source pixel alone:
// the difference is under a quarter of an 8-bit code.
constexpr float kNeighbourWeightFloor = 1.0f / 1024.0f;

constexpr double kPi = 3.14159265358979323846;

// The gains of a pixel where no mask is drawn: light as it is (four floats, as a column's
// light).
alignas(16) constexpr float kNoMask[4] = {1, 1, 1, 1};

// sRGB8 of `light` (4 floats, 16-byte aligned) times `gain` (the same), through `encode`.
inline void EncodeLight(const float* light, const float* gain, const std::uint8_t* encode,
                        std::uint8_t* out) {
#if defined(__SSE2__)
    const __m128 v =
        _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_load_ps(light), _mm_load_ps(gain)), _mm_setzero_ps()),
                   _mm_set1_ps(1.0f));
    alignas(16) std::int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index),
                    _mm_cvtps_epi32(_mm_mul_ps(v, _mm_set1_ps(float(kEncodeSteps)))));
    out[0] = encode[index[0]];
    out[1] = encode[index[1]];
    out[2] = encode[index[2]];
#else
    for (int c = 0; c < 3; ++c) {
        const float v = std::clamp(light[c] * gain[c], 0.0f, 1.0f);
        out[c] = encode[int(v * float(kEncodeSteps) + 0.5f)];
    }
#endif
}

// Writes the RGB8 pixel `pixel` `count` times from `out` on; returns the end.
inline std::uint8_t* RepeatPixel(const std::uint8_t* pixel, int count, std::uint8_t* out) {
    // Four bytes at a time, the fourth overwritten by the next pixel; the last pixel alone, so
    // that nothing is written past it.
    std::uint32_t four;
    std::memcpy(&four, pixel, 3);
    for (; count > 1; --count, out += 3) std::memcpy(out, &four, 4);
    if (count == 1) {
        std::memcpy(out, pixel, 3);
        out += 3;
    }
    return out;
}

// `out` = weight[0] * the column left of `light` + weight[1] * it + weight[2] * the right one.
inline void WeighNeighbours(const float* light, const float* weight, float* out) {
#if defined(__SSE2__)
    const __m128 sum =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(light - 4), _mm_set1_ps(weight[0])),
                              _mm_mul_ps(_mm_load_ps(light), _mm_set1_ps(weight[1]))),
                   _mm_mul_ps(_mm_load_ps(light + 4), _mm_set1_ps(weight[2])));
    _mm_store_ps(out, sum);
#else
    for (int c = 0; c < 4; ++c) {
        out[c] = weight[0] * light[c - 4] + weight[1] * light[c] + weight[2] * light[c + 4];
    }
#endif
}

double NormalIntegral(double t) {
    return 1.0 / (1.0 + std::exp(-kLogisticNormalScale * t));
}

double SrgbEncode(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

std::uint8_t ToByte(double v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

std::vector<CrtRenderer::SharpTap> SharpTaps(int source_size, int output_size) {
    constexpr int kWeightOne = 256;
    const int factor = std::max(1, output_size / source_size);
    const int enlarged = source_size * factor;
    std::vector<CrtRenderer::SharpTap> taps(std::size_t(std::max(output_size, 0)));
    for (int i = 0; i < output_size; ++i) {
        const double at = (i + 0.5) * enlarged / output_size - 0.5;
        const int first = std::clamp(int(std::floor(at)), 0, enlarged - 1);
        const int second = std::min(first + 1, enlarged - 1);
        const double fraction = std::clamp(at - std::floor(at), 0.0, 1.0);
        CrtRenderer::SharpTap tap{first / factor, second / factor,
                                  int(std::lround(fraction * kWeightOne))};
        if (tap.first == tap.second || tap.weight == 0) tap = {tap.first, tap.first, 0};
        if (tap.weight == kWeightOne) tap = {tap.second, tap.second, 0};
        taps[std::size_t(i)] = tap;
    }
    return taps;
}

void CrtRenderer::Configure(int source_width, int source_height, int output_width,
                            int output_height) {
    if (configured_ && source_width == parameters_.source_width &&
        source_height == parameters_.source_height && output_width == parameters_.output_width &&
        output_height == parameters_.output_height) {
        return;
    }
    if (source_width > kMaxSourceWidth) {
        throw std::invalid_argument("CRT model: source wider than the CPU implementation takes");
    }
    parameters_ = MakeCrtParameters(source_width, source_height, output_width, output_height);
    configured_ = true;
    source_ = nullptr;
    for (int q = 0; q < 256; ++q)
        linear_[q] = float(std::pow(q / 255.0, double(parameters_.crt_gamma)));
    encode_.resize(kEncodeSteps + 1);
    for (int i = 0; i <= kEncodeSteps; ++i)
        encode_[std::size_t(i)] = ToByte(SrgbEncode(double(i) / kEncodeSteps));
    black_row_.assign(std::size_t(source_width) * 3, 0);
    rows_.clear();
    spot_tables_.clear();
    columns_.clear();
    glow_columns_.clear();
    spans_.clear();
    mask_phosphors_.clear();
    sharp_rows_.clear();
    sharp_columns_.clear();
    if (parameters_.level == CrtLevel::kFull) ConfigureFull();
    if (parameters_.level == CrtLevel::kDoubleScan) ConfigureDoubleScan();
}

void CrtRenderer::ConfigureFull() {
    const CrtParameters& p = parameters_;
    const int height = p.output_height;
    const int width = p.output_width;

    // Rows: the centre of output row y lies (2y + 1) * 400 / (2 height) scanlines down. Rows
    // at the same place within their scanline share one table of the beam's profile, so a
    // height that divides evenly needs a handful (3 at 1200 rows, 6 at 2400).
    const long long denominator = 2LL * height;
    std::vector<int> table_of_phase(std::size_t(denominator), -1);
    rows_.resize(std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const long long numerator = (2LL * y + 1) * kMonitorScanlines;
        const int scanline = int(numerator / denominator);
        const long long phase = numerator % denominator;
        int& table = table_of_phase[std::size_t(phase)];
        if (table < 0) {
            table = int(spot_tables_.size() / (3 * 256));
            // Distances from the row's centre to the centres of the scanlines above, its own
            // and below, in scanlines.
            const double within = double(phase) / double(denominator);
            for (int j = -1; j <= 1; ++j) {
                const double distance = within - 0.5 - j;
                for (int q = 0; q < 256; ++q) {
                    const double light = linear_[q];
                    const double sigma =
                        p.spot_sigma_dark_scanlines +
                        (p.spot_sigma_bright_scanlines - p.spot_sigma_dark_scanlines) *
                            std::sqrt(light);
                    const double profile = std::exp(-0.5 * distance * distance / (sigma * sigma)) /
                                           (sigma * std::sqrt(2.0 * kPi));
                    spot_tables_.push_back(float((1.0 - p.glow_share) * light * profile));
                }
            }
        }
        OutputRow row{scanline, table, 0, 0, 0};
        const int cell_height = p.source_height / p.glow_rows;
        const double glow_y = ((y + 0.5) * p.source_height / height) / cell_height - 0.5;
        const int glow_row = int(std::floor(glow_y));
        row.glow_row = std::clamp(glow_row, 0, p.glow_rows - 1);
        row.glow_next_row = std::clamp(glow_row + 1, 0, p.glow_rows - 1);
        row.glow_weight = float(glow_y - glow_row);
        rows_[std::size_t(y)] = row;
    }

    // Columns: each source pixel a rectangle, its edges spread by the video amplifier.
    columns_.resize(std::size_t(width));
    const double sigma = p.edge_sigma_source_pixels;
    for (int x = 0; x < width; ++x) {
        const double at = (x + 0.5) * p.source_width / width;
        const int source = std::min(int(std::floor(at)), p.source_width - 1);
        OutputColumn column{{0, 0, 0}};
        double sum = 0;
        double weights[3];
        for (int j = -1; j <= 1; ++j) {
            const double left = source + j;
            weights[j + 1] =
                NormalIntegral((at - left) / sigma) - NormalIntegral((at - left - 1.0) / sigma);
            sum += weights[j + 1];
        }
        for (int j = 0; j < 3; ++j) column.weight[j] = float(weights[j] / sum);
        columns_[std::size_t(x)] = column;
        const bool pure =
            column.weight[0] < kNeighbourWeightFloor && column.weight[2] < kNeighbourWeightFloor;
        if (!pure) {
            spans_.push_back({source, 1, x});
        } else if (!spans_.empty() && spans_.back().edge < 0 && spans_.back().source == source) {
            ++spans_.back().count;
        } else {
            spans_.push_back({source, 1, -1});
        }
    }

    glow_.Configure(p);
    const int cell_width = p.source_width / p.glow_columns;
    glow_columns_.resize(std::size_t(p.source_width));
    for (int i = 0; i < p.source_width; ++i) {
        const double glow_x = (i + 0.5) / cell_width - 0.5;
        const int cell = int(std::floor(glow_x));
        glow_columns_[std::size_t(i)] = {std::clamp(cell, 0, p.glow_columns - 1),
                                         std::clamp(cell + 1, 0, p.glow_columns - 1),
                                         float(glow_x - cell)};
    }

    if (p.mask) {
        for (int phosphor = 0; phosphor < 3; ++phosphor) {
            for (int c = 0; c < 3; ++c) {
                mask_gains_[phosphor * 4 + c] =
                    (c == phosphor ? 1.0f : p.mask_dim) * p.mask_gain[std::size_t(c)];
            }
        }
        // Even rows of dots, then odd rows, shifted by half a triad.
        mask_phosphors_.resize(std::size_t(2 * width));
        for (int kind = 0; kind < 2; ++kind) {
            for (int x = 0; x < width; ++x) {
                const int within = (x + kind * p.mask_row_shift_pixels) % p.mask_triad_pixels;
                mask_phosphors_[std::size_t(kind * width + x)] =
                    std::uint8_t(CrtMaskPhosphor(within, p.mask_triad_pixels));
            }
        }
    }
}

void CrtRenderer::ConfigureDoubleScan() {
    const CrtParameters& p = parameters_;
    sharp_rows_ = SharpTaps(p.source_height, p.output_height);
    sharp_columns_ = SharpTaps(p.source_width, p.output_width);
    for (int q = 0; q < 256; ++q) {
        bright_row_[q] =
            ToByte(SrgbEncode(std::min(1.0, double(p.double_scan_bright_gain * linear_[q]))));
        dim_row_[q] =
            ToByte(SrgbEncode(std::min(1.0, double(p.double_scan_dim_gain * linear_[q]))));
    }
}

void CrtRenderer::BeginFrame(const std::uint8_t* source, std::size_t source_pitch) {
    if (!configured_ || parameters_.level == CrtLevel::kSharp) {
        throw std::logic_error("CRT model: this output size shows the sharp picture");
    }
    source_ = source;
    source_pitch_ = source_pitch;
    if (parameters_.level == CrtLevel::kFull) glow_.Compute(source, source_pitch);
}

void CrtRenderer::RenderRows(std::uint8_t* target, std::size_t target_pitch, int first_row,
                             int row_count) const {
    if (!source_) throw std::logic_error("CRT model: rows asked for before a frame");
    const int last = std::min(first_row + row_count, parameters_.output_height);
    for (int y = std::max(first_row, 0); y < last; ++y) {
        std::uint8_t* out = target + std::size_t(y) * target_pitch;
        if (parameters_.level == CrtLevel::kFull)
            RenderFullRow(y, out);
        else
            RenderDoubleScanRow(y, out);
    }
}

void CrtRenderer::Render(const std::uint8_t* source, std::size_t source_pitch, std::uint8_t* target,
                         std::size_t target_pitch) {
    BeginFrame(source, source_pitch);
    RenderRows(target, target_pitch, 0, parameters_.output_height);
}

const std::uint8_t* CrtRenderer::ScanlineRow(int scanline) const {
    if (scanline < 0 || scanline >= kMonitorScanlines) return black_row_.data();
    return source_ + std::size_t(scanline / parameters_.scanlines_per_source_row) * source_pitch_;
}

void CrtRenderer::RenderFullRow(int y, std::uint8_t* out) const {
    const CrtParameters& p = parameters_;
    const OutputRow& row = rows_[std::size_t(y)];
    const int source_width = p.source_width;

    // The glow along this row, per cell, its share of the light already taken.
    float glow[3 * 256];
    {
        const std::vector<std::uint8_t>& cells = glow_.Cells();
        const std::uint8_t* upper =
            &cells[std::size_t(row.glow_row) * std::size_t(p.glow_columns) * 3];
        const std::uint8_t* lower =
            &cells[std::size_t(row.glow_next_row) * std::size_t(p.glow_columns) * 3];
        const float scale = p.glow_share / 255.0f;
        for (int k = 0; k < p.glow_columns * 3; ++k) {
            glow[k] =
                scale * (float(upper[k]) + row.glow_weight * (float(lower[k]) - float(upper[k])));
        }
    }

    // Down: each source column's light at this row from the three nearest scanlines, then the
    // glow, then from the phosphors' primaries to sRGB's. Four floats a column (the fourth
    // unused) for the vector unit, and one column of black each side.
    alignas(16) float light[4 * (kMaxSourceWidth + 2)];
    std::fill_n(light, 4, 0.0f);
    float* column_light = light + 4;
    {
        const std::uint8_t* above = ScanlineRow(row.scanline - 1);
        const std::uint8_t* own = ScanlineRow(row.scanline);
        const std::uint8_t* below = ScanlineRow(row.scanline + 1);
        const float* spot_above = &spot_tables_[std::size_t(row.spot_table) * 3 * 256];
        const float* spot_own = spot_above + 256;
        const float* spot_below = spot_own + 256;
        const float* m = p.phosphor_to_srgb.data();
        for (int i = 0; i < source_width; ++i) {
            const GlowColumn& g = glow_columns_[std::size_t(i)];
            float v[3];
            for (int c = 0; c < 3; ++c) {
                const int k = 3 * i + c;
                const float halo = glow[3 * g.cell + c] +
                                   g.weight * (glow[3 * g.next_cell + c] - glow[3 * g.cell + c]);
                v[c] = spot_above[above[k]] + spot_own[own[k]] + spot_below[below[k]] + halo;
            }
            float* o = column_light + 4 * i;
            o[0] = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
            o[1] = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
            o[2] = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
            o[3] = 0.0f;
        }
        std::fill_n(column_light + 4 * source_width, 4, 0.0f);
    }

    // Each source column's light encoded once: as it is, or under the mask as each of the
    // three phosphors' pixels shows it. Most output columns are one of these.
    const std::uint8_t* encode = encode_.data();
    const int patterns = p.mask ? 3 : 1;
    std::uint8_t encoded[3 * 3 * kMaxSourceWidth];
    const float* gains = p.mask ? mask_gains_ : kNoMask;
    for (int i = 0; i < source_width; ++i) {
        for (int phosphor = 0; phosphor < patterns; ++phosphor) {
            EncodeLight(column_light + 4 * i, gains + 4 * phosphor, encode,
                        encoded + 9 * i + 3 * phosphor);
        }
    }
    // Whether a column's source pixels differ from its left neighbour's in any of the three
    // scanlines: an edge column between equal neighbours needs no weighing (their glow differs
    // too, but by far less than a code over a pixel).
    bool differs[kMaxSourceWidth + 1];
    {
        const std::uint8_t* rows[3] = {ScanlineRow(row.scanline - 1), ScanlineRow(row.scanline),
                                       ScanlineRow(row.scanline + 1)};
        differs[0] = differs[source_width] = true;
        for (int i = 1; i < source_width; ++i) {
            int d = 0;
            for (const std::uint8_t* r : rows) {
                const std::uint8_t* a = r + 3 * i;
                d |= (a[-3] ^ a[0]) | (a[-2] ^ a[1]) | (a[-1] ^ a[2]);
            }
            differs[i] = d != 0;
        }
    }

    // Across: runs of columns that show their source pixel alone, and edge columns that weigh
    // it with its neighbours.
    const std::uint8_t* phosphors =
        p.mask ? &mask_phosphors_[std::size_t(((y / p.mask_row_pixels) & 1) * p.output_width)]
               : nullptr;
    int x = 0;
    for (const ColumnSpan& span : spans_) {
        const std::uint8_t* e = encoded + 9 * span.source;
        if (span.edge >= 0) {
            const OutputColumn& column = columns_[std::size_t(span.edge)];
            const bool weigh =
                (column.weight[0] >= kNeighbourWeightFloor && differs[span.source]) ||
                (column.weight[2] >= kNeighbourWeightFloor && differs[span.source + 1]);
            if (weigh) {
                alignas(16) float v[4];
                WeighNeighbours(column_light + 4 * span.source, column.weight, v);
                EncodeLight(v, gains + 4 * (phosphors ? phosphors[x] : 0), encode, out);
                out += 3;
                ++x;
                continue;
            }
        }
        if (phosphors) {
            for (int n = 0; n < span.count; ++n, ++x, out += 3) {
                std::memcpy(out, e + 3 * phosphors[x], 3);
            }
        } else {
            out = RepeatPixel(e, span.count, out);
            x += span.count;
        }
    }
}

void CrtRenderer::RenderDoubleScanRow(int y, std::uint8_t* out) const {
    const CrtParameters& p = parameters_;
    const SharpTap& r = sharp_rows_[std::size_t(y)];
    const std::uint8_t* first = source_ + std::size_t(r.first) * source_pitch_;
    const std::uint8_t* second = source_ + std::size_t(r.second) * source_pitch_;
    std::uint8_t line[3 * kMaxSourceWidth];
    const int n = 3 * p.source_width;
    for (int k = 0; k < n; ++k) {
        line[k] = std::uint8_t((first[k] * (256 - r.weight) + second[k] * r.weight + 128) >> 8);
    }
    const std::uint8_t* gain = (y & 1) ? dim_row_ : bright_row_;
    for (const SharpTap& t : sharp_columns_) {
        const std::uint8_t* a = line + 3 * t.first;
        const std::uint8_t* b = line + 3 * t.second;
        for (int c = 0; c < 3; ++c) {
            out[c] = gain[(a[c] * (256 - t.weight) + b[c] * t.weight + 128) >> 8];
        }
        out += 3;
    }
}

}  // namespace host
