#include "host/monitor/crt_parameters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace host {

namespace {

// --- Light. ITU-R BT.1886 (2011) fixed a CRT's transfer at gamma 2.4, after measurements of
// studio CRTs; Poynton (Digital Video and HD, 2nd ed. 2012, ch. 27) gives 2.35 to 2.55 for
// CRTs measured with their black level set right. The output is sRGB (IEC 61966-2-1).
constexpr float kCrtGamma = 2.4f;

// --- Phosphors. P22 is a family; SMPTE RP 145 ("SMPTE C", 1987) standardised the
// chromaticities of the P22-type phosphors of the monitors of the time. White is D65, so the
// palette's greys stay grey (many monitors were shipped at 9300 K, a tint left out here). The
// output primaries are sRGB's (ITU-R BT.709), themselves chosen to match such CRTs: the
// matrix is close to the identity, mostly a little less saturated green and red.
struct Chromaticity {
    double x;
    double y;
};
constexpr Chromaticity kP22Red{0.630, 0.340};
constexpr Chromaticity kP22Green{0.310, 0.595};
constexpr Chromaticity kP22Blue{0.155, 0.070};
constexpr Chromaticity kSrgbRed{0.640, 0.330};
constexpr Chromaticity kSrgbGreen{0.300, 0.600};
constexpr Chromaticity kSrgbBlue{0.150, 0.060};
constexpr Chromaticity kD65{0.3127, 0.3290};

// --- Geometry of a 14-inch VGA colour monitor. Its tube shows about 13.2 inches (335 mm)
// diagonally, 268 x 201 mm; a VGA picture was set up with a black border inside that, about
// 240 x 180 mm. The 400 scanlines are then 0.45 mm apart and a mode-13h pixel 0.75 mm wide.
constexpr double kPictureWidth_mm = 240.0;
constexpr double kPictureHeight_mm = 180.0;

// --- Shadow mask. 0.28 mm is the dot pitch on the data sheets of the common 14-inch
// VGA monitors (0.39 mm on the cheapest). The pitch is the distance between neighbouring dots
// of one colour in the delta arrangement, which lie in alternate rows: across the screen one
// colour repeats every pitch * sqrt(3) / 2 = 0.24 mm (the "horizontal pitch" some sheets
// give), about three triads to a mode-13h pixel, and the dot rows are pitch / 2 apart.
constexpr double kDotPitch_mm = 0.28;
const double kTriadPitchAcross_mm = kDotPitch_mm * std::sqrt(3.0) / 2.0;
constexpr double kDotRowPitch_mm = kDotPitch_mm / 2.0;
// A triad needs a pixel for each of its three phosphors, else the mask would beat against the
// output's pixels as moiré; it is then left out.
constexpr int kMaskMinPixelsPerTriad = 3;
// The light the other two phosphors' dots pass at a pixel given to one of them. A real mask
// shows near-black between dots, but a triad drawn in 3 or 4 pixels has no room for the dots'
// round shape and their glow into the black matrix; half-way keeps the triads visible without
// the colour fringes of single-channel pixels. A rendering choice, not a measurement.
constexpr float kMaskDimTransmission = 0.6f;

// --- Beam spot. A CRT's spot is close to Gaussian across a scanline, and it grows with the
// beam current (space charge and the gun's focus): on the colour tubes of the time from
// about 0.35 mm wide at half maximum for a faint beam to over 0.5 mm at full drive. At
// 0.45 mm between scanlines that leaves a visible gap between dark lines and nearly none on
// white, as a 31 kHz monitor shows. Standard deviations in scanlines (FWHM = 2.355 sigma):
// 0.32 -> 0.34 mm, 0.50 -> 0.53 mm.
constexpr float kSpotSigmaDark_scanlines = 0.32f;
constexpr float kSpotSigmaBright_scanlines = 0.50f;

// --- Video bandwidth. 14-inch VGA monitors give 30 MHz (some 25 or 35) for their video
// amplifiers. A single-pole amplifier's 10-90 % rise time is 0.35 / bandwidth (11.7 ns), and
// a Gaussian edge with that rise time has a standard deviation of rise / 2.563. The dot
// clocks are the VGA's: 25.175 MHz for the 640-dot timing (a mode-13h pixel is 2 dots) and
// 28.322 MHz for the 720-dot text timing.
constexpr double kVideoBandwidth_Hz = 30.0e6;
constexpr double kSinglePoleRiseTimeBandwidthProduct = 0.35;
constexpr double kGaussianRiseTimePerSigma = 2.563;
constexpr double kGraphicsDotClock_Hz = 25.175e6;
constexpr int kGraphicsDotsAcross = 640;
constexpr double kTextDotClock_Hz = 28.322e6;
constexpr int kTextDotsAcross = 720;

// --- Halation. Light from a phosphor dot that meets the faceplate's outer surface beyond the
// critical angle (41 degrees for glass of index 1.52) is reflected back onto the phosphor, so
// a bright area lights a halo around it at about 2 * thickness * tan(41 deg), some 17 mm on a
// 10 mm faceplate. A Gaussian of 10 mm standard deviation stands for that ring. Its share of
// the light sets what a checkerboard of white and black can show: with a share s, the black
// squares get about s / 2 of the white's light, so 1.5 % gives some 130:1, within the 100:1
// to 200:1 measured for the "ANSI" (checkerboard) contrast of CRT monitors.
constexpr float kGlowShare = 0.015f;
constexpr double kGlowSigma_mm = 10.0;
// The halo is smooth, so a coarse grid carries it: 80 x 50 cells, 4 x 4 mode-13h pixels or
// 9 x 8 text-mode pixels each.
constexpr int kGlowColumns = 80;
constexpr int kGlowRows = 50;

// --- The double-scan look: a light one, which leaves the average light as it is except
// where the bright rows clip.
constexpr float kDoubleScanDimGain = 0.75f;
constexpr float kDoubleScanBrightGain = 2.0f - kDoubleScanDimGain;

using Matrix3 = std::array<double, 9>;

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 m{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
        }
    }
    return m;
}

Matrix3 Invert(const Matrix3& m) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    Matrix3 inv{
        (m[4] * m[8] - m[5] * m[7]),  -(m[1] * m[8] - m[2] * m[7]), (m[1] * m[5] - m[2] * m[4]),
        -(m[3] * m[8] - m[5] * m[6]), (m[0] * m[8] - m[2] * m[6]),  -(m[0] * m[5] - m[2] * m[3]),
        (m[3] * m[7] - m[4] * m[6]),  -(m[0] * m[7] - m[1] * m[6]), (m[0] * m[4] - m[1] * m[3])};
    for (double& v : inv) v /= det;
    return inv;
}

// Linear RGB to CIE XYZ for three primaries and a white point (white maps to Y = 1).
Matrix3 RgbToXyz(Chromaticity r, Chromaticity g, Chromaticity b, Chromaticity white) {
    const Matrix3 primaries{r.x / r.y,
                            g.x / g.y,
                            b.x / b.y,
                            1.0,
                            1.0,
                            1.0,
                            (1 - r.x - r.y) / r.y,
                            (1 - g.x - g.y) / g.y,
                            (1 - b.x - b.y) / b.y};
    const Matrix3 inv = Invert(primaries);
    const double wx = white.x / white.y;
    const double wz = (1 - white.x - white.y) / white.y;
    double s[3];
    for (int i = 0; i < 3; ++i) s[i] = inv[i * 3] * wx + inv[i * 3 + 1] + inv[i * 3 + 2] * wz;
    Matrix3 m = primaries;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) m[row * 3 + c] *= s[c];
    }
    return m;
}

}  // namespace

CrtParameters MakeCrtParameters(int source_width, int source_height, int output_width,
                                int output_height) {
    if (source_width <= 0 || source_height <= 0 || output_width <= 0 || output_height <= 0 ||
        source_width % kGlowColumns != 0 || source_height % kGlowRows != 0 ||
        kMonitorScanlines % source_height != 0) {
        throw std::invalid_argument("CRT model: unsupported source or output size");
    }
    CrtParameters p;
    p.level = ChooseCrtLevel(output_height);
    p.source_width = source_width;
    p.source_height = source_height;
    p.output_width = output_width;
    p.output_height = output_height;
    p.scanlines_per_source_row = kMonitorScanlines / source_height;
    p.crt_gamma = kCrtGamma;
    p.spot_sigma_dark_scanlines = kSpotSigmaDark_scanlines;
    p.spot_sigma_bright_scanlines = kSpotSigmaBright_scanlines;

    const bool text_timing = source_width == kTextDotsAcross;
    const double dot_clock_Hz = text_timing ? kTextDotClock_Hz : kGraphicsDotClock_Hz;
    const int dots_across = text_timing ? kTextDotsAcross : kGraphicsDotsAcross;
    const double edge_sigma_s =
        kSinglePoleRiseTimeBandwidthProduct / kVideoBandwidth_Hz / kGaussianRiseTimePerSigma;
    p.edge_sigma_source_pixels =
        float(edge_sigma_s * dot_clock_Hz * double(source_width) / double(dots_across));

    p.glow_share = kGlowShare;
    p.glow_columns = kGlowColumns;
    p.glow_rows = kGlowRows;
    p.glow_sigma_x_cells = float(kGlowSigma_mm / (kPictureWidth_mm / kGlowColumns));
    p.glow_sigma_y_cells = float(kGlowSigma_mm / (kPictureHeight_mm / kGlowRows));

    const double pixels_per_mm = double(output_width) / kPictureWidth_mm;
    const int triad_pixels = int(std::lround(kTriadPitchAcross_mm * pixels_per_mm));
    p.mask = p.level == CrtLevel::kFull && triad_pixels >= kMaskMinPixelsPerTriad;
    if (p.mask) {
        p.mask_triad_pixels = triad_pixels;
        p.mask_row_pixels = std::max(1, int(std::lround(kDotRowPitch_mm * pixels_per_mm)));
        p.mask_row_shift_pixels = triad_pixels / 2;
        p.mask_dim = kMaskDimTransmission;
        // Each pixel column of a triad belongs to the phosphor whose third holds its centre.
        int columns[3] = {0, 0, 0};
        for (int x = 0; x < triad_pixels; ++x) ++columns[CrtMaskPhosphor(x, triad_pixels)];
        for (int c = 0; c < 3; ++c) {
            const float mean = (float(columns[c]) + float(triad_pixels - columns[c]) * p.mask_dim) /
                               float(triad_pixels);
            p.mask_gain[std::size_t(c)] = 1.0f / mean;
        }
    }

    const Matrix3 to_srgb = Multiply(Invert(RgbToXyz(kSrgbRed, kSrgbGreen, kSrgbBlue, kD65)),
                                     RgbToXyz(kP22Red, kP22Green, kP22Blue, kD65));
    for (int i = 0; i < 9; ++i) p.phosphor_to_srgb[std::size_t(i)] = float(to_srgb[std::size_t(i)]);

    p.double_scan_bright_gain = kDoubleScanBrightGain;
    p.double_scan_dim_gain = kDoubleScanDimGain;
    return p;
}

}  // namespace host
