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
    last_source_.clear();
    rows_.clear();
    spot_tables_.clear();
    edge_columns_.clear();
    pixel_index_.clear();
    glow_columns_.clear();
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

    // Columns: each source pixel a rectangle, its edges spread by the video amplifier. Most
    // columns show their source pixel alone; those near an edge are listed to weigh their
    // neighbours when those differ.
    std::vector<std::int32_t> sources(static_cast<std::size_t>(width));
    const double sigma = p.edge_sigma_source_pixels;
    for (int x = 0; x < width; ++x) {
        const double at = (x + 0.5) * p.source_width / width;
        const int source = std::min(int(std::floor(at)), p.source_width - 1);
        sources[std::size_t(x)] = source;
        double sum = 0;
        double weights[3];
        for (int j = -1; j <= 1; ++j) {
            const double left = source + j;
            weights[j + 1] =
                NormalIntegral((at - left) / sigma) - NormalIntegral((at - left - 1.0) / sigma);
            sum += weights[j + 1];
        }
        EdgeColumn column{x, source, {0, 0, 0}, false, false};
        for (int j = 0; j < 3; ++j) column.weight[j] = float(weights[j] / sum);
        column.left_counts = column.weight[0] >= kNeighbourWeightFloor;
        column.right_counts = column.weight[2] >= kNeighbourWeightFloor;
        if (column.left_counts || column.right_counts) edge_columns_.push_back(column);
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
    }
    // Even rows of dots, then odd rows, shifted by half a triad.
    mask_phosphors_.assign(std::size_t(2 * width), 0);
    pixel_index_.resize(std::size_t(2 * width));
    for (int kind = 0; kind < 2; ++kind) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(kind * width + x);
            if (p.mask) {
                const int within = (x + kind * p.mask_row_shift_pixels) % p.mask_triad_pixels;
                mask_phosphors_[at] = std::uint8_t(CrtMaskPhosphor(within, p.mask_triad_pixels));
            }
            pixel_index_[at] = 3 * sources[std::size_t(x)] + mask_phosphors_[at];
        }
    }
    glow_light_.assign(std::size_t(p.glow_rows) * std::size_t(p.source_width) * 4, 0.0f);
    edges_.assign(std::size_t(p.source_height) * std::size_t(p.source_width + 1), 0);
    black_edges_.assign(std::size_t(p.source_width + 1), 0);
    black_edges_.front() = black_edges_.back() = 1;
}

void CrtRenderer::ConfigureDoubleScan() {
    const CrtParameters& p = parameters_;
    const auto taps = [](int source_size, int output_size) {
        return SharpScaler::Taps(source_size, std::max(1, output_size / source_size), output_size);
    };
    sharp_rows_ = taps(p.source_height, p.output_height);
    sharp_columns_ = taps(p.source_width, p.output_width);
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
    const std::size_t row_bytes = std::size_t(parameters_.source_width) * 3;
    frame_changed_ = last_source_.empty();
    last_source_.resize(row_bytes * std::size_t(parameters_.source_height));
    for (int y = 0; y < parameters_.source_height; ++y) {
        std::uint8_t* last = &last_source_[std::size_t(y) * row_bytes];
        const std::uint8_t* line = source + std::size_t(y) * source_pitch;
        if (!frame_changed_ && std::memcmp(last, line, row_bytes) == 0) continue;
        frame_changed_ = true;
        std::memcpy(last, line, row_bytes);
    }
    if (parameters_.level == CrtLevel::kFull) PrepareFullFrame();
}

void CrtRenderer::PrepareFullFrame() {
    const CrtParameters& p = parameters_;
    glow_.Compute(source_, source_pitch_);
    // The glow at each source column of each glow row, its share of the light taken and in
    // sRGB's primaries.
    const std::vector<std::uint8_t>& cells = glow_.Cells();
    const float scale = p.glow_share / 255.0f;
    const float* m = p.phosphor_to_srgb.data();
    for (int g = 0; g < p.glow_rows; ++g) {
        const std::uint8_t* row = &cells[std::size_t(g) * std::size_t(p.glow_columns) * 3];
        float* out = &glow_light_[std::size_t(g) * std::size_t(p.source_width) * 4];
        for (int i = 0; i < p.source_width; ++i) {
            const GlowColumn& column = glow_columns_[std::size_t(i)];
            float v[3];
            for (int c = 0; c < 3; ++c) {
                const float a = row[3 * column.cell + c];
                const float b = row[3 * column.next_cell + c];
                v[c] = scale * (a + column.weight * (b - a));
            }
            float* o = out + 4 * i;
            o[0] = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
            o[1] = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
            o[2] = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
            o[3] = 0.0f;
        }
    }
    // Where each source row's pixels differ from their left neighbours (both ends count).
    for (int y = 0; y < p.source_height; ++y) {
        const std::uint8_t* line = source_ + std::size_t(y) * source_pitch_;
        std::uint8_t* edges = &edges_[std::size_t(y) * std::size_t(p.source_width + 1)];
        edges[0] = edges[p.source_width] = 1;
        for (int i = 1; i < p.source_width; ++i) {
            const std::uint8_t* a = line + 3 * i;
            edges[i] = ((a[-3] ^ a[0]) | (a[-2] ^ a[1]) | (a[-1] ^ a[2])) != 0;
        }
    }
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

const std::uint8_t* CrtRenderer::ScanlineEdges(int scanline) const {
    if (scanline < 0 || scanline >= kMonitorScanlines) return black_edges_.data();
    return &edges_[std::size_t(scanline / parameters_.scanlines_per_source_row) *
                   std::size_t(parameters_.source_width + 1)];
}

const std::uint8_t* CrtRenderer::ScanlineRow(int scanline) const {
    if (scanline < 0 || scanline >= kMonitorScanlines) return black_row_.data();
    return source_ + std::size_t(scanline / parameters_.scanlines_per_source_row) * source_pitch_;
}

void CrtRenderer::RenderFullRow(int y, std::uint8_t* out) const {
    const CrtParameters& p = parameters_;
    const OutputRow& row = rows_[std::size_t(y)];
    const int source_width = p.source_width;

    // Down: each source column's light at this row from the three nearest scanlines, turned
    // from the phosphors' primaries to sRGB's, plus the glow. Four floats a column (the fourth
    // unused), and one column of black each side.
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
        const float* glow = &glow_light_[std::size_t(row.glow_row) * std::size_t(source_width) * 4];
        const float* next_glow =
            &glow_light_[std::size_t(row.glow_next_row) * std::size_t(source_width) * 4];
        const float* m = p.phosphor_to_srgb.data();
#if defined(__SSE2__)
        const __m128 red_to = _mm_setr_ps(m[0], m[3], m[6], 0.0f);
        const __m128 green_to = _mm_setr_ps(m[1], m[4], m[7], 0.0f);
        const __m128 blue_to = _mm_setr_ps(m[2], m[5], m[8], 0.0f);
        const __m128 glow_weight = _mm_set1_ps(row.glow_weight);
#endif
        for (int i = 0; i < source_width; ++i) {
            const int k = 3 * i;
            const float r = spot_above[above[k]] + spot_own[own[k]] + spot_below[below[k]];
            const float g =
                spot_above[above[k + 1]] + spot_own[own[k + 1]] + spot_below[below[k + 1]];
            const float b =
                spot_above[above[k + 2]] + spot_own[own[k + 2]] + spot_below[below[k + 2]];
#if defined(__SSE2__)
            const __m128 upper = _mm_loadu_ps(glow + 4 * i);
            const __m128 lower = _mm_loadu_ps(next_glow + 4 * i);
            const __m128 halo =
                _mm_add_ps(upper, _mm_mul_ps(glow_weight, _mm_sub_ps(lower, upper)));
            const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(red_to, _mm_set1_ps(r)),
                                                   _mm_mul_ps(green_to, _mm_set1_ps(g))),
                                        _mm_add_ps(_mm_mul_ps(blue_to, _mm_set1_ps(b)), halo));
            _mm_store_ps(column_light + 4 * i, v);
#else
            float* o = column_light + 4 * i;
            const float* u = glow + 4 * i;
            const float* l = next_glow + 4 * i;
            o[0] = m[0] * r + m[1] * g + m[2] * b + u[0] + row.glow_weight * (l[0] - u[0]);
            o[1] = m[3] * r + m[4] * g + m[5] * b + u[1] + row.glow_weight * (l[1] - u[1]);
            o[2] = m[6] * r + m[7] * g + m[8] * b + u[2] + row.glow_weight * (l[2] - u[2]);
            o[3] = 0.0f;
#endif
        }
        std::fill_n(column_light + 4 * source_width, 4, 0.0f);
    }

    // Each source column's light encoded once: as it is, or under the mask as each of the
    // three phosphors' pixels shows it. Most output columns are a copy of one of these.
    const std::uint8_t* encode = encode_.data();
    const int patterns = p.mask ? 3 : 1;
    std::uint32_t encoded[3 * kMaxSourceWidth];
    const float* gains = p.mask ? mask_gains_ : kNoMask;
    for (int i = 0; i < source_width; ++i) {
        for (int phosphor = 0; phosphor < patterns; ++phosphor) {
            std::uint8_t bytes[4] = {0, 0, 0, 0};
            EncodeLight(column_light + 4 * i, gains + 4 * phosphor, encode, bytes);
            std::memcpy(&encoded[3 * i + phosphor], bytes, 4);
        }
    }

    // Across: every column its source pixel (four bytes written, the fourth overwritten by the
    // next column; the last column three), then the edge columns whose neighbours differ.
    const int kind = p.mask ? (y / p.mask_row_pixels) & 1 : 0;
    const std::int32_t* index = &pixel_index_[std::size_t(kind * p.output_width)];
    const int width = p.output_width;
    for (int x = 0; x < width - 1; ++x) std::memcpy(out + 3 * x, &encoded[index[x]], 4);
    std::memcpy(out + 3 * (width - 1), &encoded[index[width - 1]], 3);

    const std::uint8_t* edges_above = ScanlineEdges(row.scanline - 1);
    const std::uint8_t* edges_own = ScanlineEdges(row.scanline);
    const std::uint8_t* edges_below = ScanlineEdges(row.scanline + 1);
    const std::uint8_t* phosphors = &mask_phosphors_[std::size_t(kind * p.output_width)];
    for (const EdgeColumn& column : edge_columns_) {
        const int left = column.source;
        const int right = column.source + 1;
        const bool weigh =
            (column.left_counts && (edges_above[left] | edges_own[left] | edges_below[left])) ||
            (column.right_counts && (edges_above[right] | edges_own[right] | edges_below[right]));
        if (!weigh) continue;
        alignas(16) float v[4];
        WeighNeighbours(column_light + 4 * column.source, column.weight, v);
        EncodeLight(v, gains + 4 * (p.mask ? phosphors[column.x] : 0), encode, out + 3 * column.x);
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
    // Each source pixel of the row through the row's gain once: a column that takes one
    // source pixel whole copies it (four bytes, the fourth overwritten by the next column).
    std::uint32_t shown[kMaxSourceWidth];
    for (int i = 0; i < p.source_width; ++i) {
        const std::uint8_t bytes[4] = {gain[line[3 * i]], gain[line[3 * i + 1]],
                                       gain[line[3 * i + 2]], 0};
        std::memcpy(&shown[i], bytes, 4);
    }
    const int width = p.output_width;
    for (int x = 0; x < width; ++x, out += 3) {
        const SharpTap& t = sharp_columns_[std::size_t(x)];
        if (t.weight == 0 && x + 1 < width) {
            std::memcpy(out, &shown[t.first], 4);
            continue;
        }
        const std::uint8_t* a = line + 3 * t.first;
        const std::uint8_t* b = line + 3 * t.second;
        for (int c = 0; c < 3; ++c) {
            out[c] = gain[(a[c] * (256 - t.weight) + b[c] * t.weight + 128) >> 8];
        }
    }
}

}  // namespace host
