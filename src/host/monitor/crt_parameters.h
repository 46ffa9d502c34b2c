#pragma once
// The numbers that define the CRT model for one source picture and one output size. The CPU
// implementation and the shader both draw from these, so they describe one and the same monitor;
// the constants they come from, and where those were measured, are in crt_parameters.cpp.

#include <array>

#include "host/monitor/crt_level.h"

namespace host {

struct CrtParameters {
    CrtLevel level = CrtLevel::kSharp;
    int source_width = 0;   // 320 (mode 13h) or 720 (text mode)
    int source_height = 0;  // 200 or 400
    int output_width = 0;   // the 4:3 picture area
    int output_height = 0;
    int scanlines_per_source_row = 1;  // 2 in mode 13h, 1 in text mode

    // The electron gun's transfer: light = signal ^ crt_gamma.
    float crt_gamma = 0;

    // Vertical spot: a Gaussian whose standard deviation, in scanlines, grows from `dark` for a
    // faint beam to `bright` at full drive, with the square root of the beam's light.
    float spot_sigma_dark_scanlines = 0;
    float spot_sigma_bright_scanlines = 0;

    // Horizontal: the video amplifier's step response, a Gaussian edge of this standard
    // deviation in source pixels.
    float edge_sigma_source_pixels = 0;

    // Halation: this share of the light is spread over the glass, the rest stays in the spot.
    // The spread is computed on a coarse grid of cells (see crt_glow.h).
    float glow_share = 0;
    int glow_columns = 0;
    int glow_rows = 0;
    float glow_sigma_x_cells = 0;
    float glow_sigma_y_cells = 0;

    // Shadow mask, in output pixels: triads `mask_triad_pixels` wide (red, green, blue thirds),
    // in rows `mask_row_pixels` high, every other row shifted by `mask_row_shift_pixels`. A
    // phosphor's own dot passes its light whole, the other two pass `mask_dim`; `mask_gain`
    // makes up, per channel, the light the mask takes away.
    bool mask = false;
    int mask_triad_pixels = 0;
    int mask_row_pixels = 0;
    int mask_row_shift_pixels = 0;
    float mask_dim = 1;
    std::array<float, 3> mask_gain{1, 1, 1};

    // Linear light from the P22 phosphors' primaries to sRGB's, row by row (out = M * in).
    std::array<float, 9> phosphor_to_srgb{1, 0, 0, 0, 1, 0, 0, 0, 1};

    // The double-scan look: even output rows gain this much light, odd rows this much.
    float double_scan_bright_gain = 1;
    float double_scan_dim_gain = 1;
};

// The phosphor (0 red, 1 green, 2 blue) of pixel column `x` (0 .. triad_pixels - 1) of a
// triad: the one whose third of the triad holds the pixel's centre.
constexpr int CrtMaskPhosphor(int x, int triad_pixels) {
    return (6 * x + 3) / (2 * triad_pixels);
}

// `source_width` a multiple of glow_columns and `source_height` dividing 400 into whole
// scanlines and a multiple of glow_rows (320 x 200 and 720 x 400 are); outputs from 1 x 1 up.
// Throws std::invalid_argument otherwise.
CrtParameters MakeCrtParameters(int source_width, int source_height, int output_width,
                                int output_height);

}  // namespace host
