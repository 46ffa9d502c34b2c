/*
 * Draws the program's icon on the CPU as RGBA bytes. Each pixel is sampled 4 x 4 times in a unit
 * square, and each sample inside the rounded tile takes its colour from Scene. Scene draws a V
 * letter with a chrome gradient and a dark outline, a sky with stars above the horizon, and a
 * chequered floor fading into glow below, with the letter's shadow on the floor. A pixel's colour
 * is the mean of its covered samples and its alpha is the share covered, so the tile's rounded
 * edge is smoothed.
 */
#include "host/window/velox_icon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {

namespace {

// The drawing is made in a unit square: u runs right, v down, both 0..1.
struct Point {
    double u, v;
};

struct Colour {
    double red, green, blue;  // 0..255
};

// A linear blend from a to b. t is clamped, so Sky and Floor may pass ramps that run past 0..1.
Colour Mix(const Colour& a, const Colour& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
            a.blue + (b.blue - a.blue) * t};
}

constexpr int kSamplesAcross = 4;  // per pixel edge: 16 samples a pixel

// The tile: a rounded square a little inside the icon's edge.
constexpr double kTileMargin = 0.03;
constexpr double kTileCornerRadius = 0.17;

// The scene.
constexpr double kHorizon = 0.6;
constexpr double kFloorScale = 0.25;     // depth = kFloorScale / (v - kHorizon)
constexpr double kFloorWidth = 5.0;      // squares across per unit of depth
constexpr double kFloorDepthRate = 2.0;  // squares per unit of depth
// The fog starts at depth 1.5 and is complete 6 further on, at depth 7.5.
constexpr double kFogStartDepth = 1.5;
constexpr double kFogDepthRange = 6.0;
constexpr Colour kSkyTop = {12, 10, 48};
constexpr Colour kSkyLow = {96, 24, 128};
constexpr Colour kHorizonGlow = {232, 96, 210};
constexpr Colour kFloorBlue = {40, 72, 232};
constexpr Colour kFloorPurple = {128, 36, 204};
constexpr Colour kStar = {255, 255, 235};

struct Sparkle {
    Point centre;
    double radius;
};
constexpr std::array<Sparkle, 3> kSparkles = {{
    {{0.50, 0.25}, 0.075},
    {{0.11, 0.36}, 0.045},
    {{0.89, 0.44}, 0.045},
}};

// The letter: one outline, filled with a two-part "chrome" gradient, outlined in dark ink,
// casting a shadow down and right onto the floor.
constexpr std::array<Point, 7> kLetterV = {{
    {0.14, 0.13},
    {0.38, 0.13},
    {0.50, 0.50},
    {0.62, 0.13},
    {0.86, 0.13},
    {0.61, 0.85},
    {0.39, 0.85},
}};
// The letter's top and bottom span the two chrome ramps: 0.13 to the split at 0.47, then 0.47 to
// 0.85.
constexpr double kLetterTop = 0.13;
constexpr double kLetterBottom = 0.85;
constexpr double kChromeSplit = 0.47;
constexpr Colour kChromeTop = {255, 255, 255};
constexpr Colour kChromeMiddle = {96, 184, 255};
constexpr Colour kChromeLow = {255, 236, 128};
constexpr Colour kChromeBottom = {255, 96, 64};
constexpr double kInkWidth = 0.032;
constexpr Colour kInk = {16, 6, 44};
// A floor point is shaded when the point this far up and to the left of it lies inside the letter.
constexpr Point kShadowOffset = {0.035, 0.03};
constexpr double kShadowDarkness = 0.55;

bool InsideTile(Point p) {
    // Distance outside a rounded box, measured from the box shrunk by the corner radius.
    const double half = 0.5 - kTileMargin - kTileCornerRadius;
    const double du = std::max(std::abs(p.u - 0.5) - half, 0.0);
    const double dv = std::max(std::abs(p.v - 0.5) - half, 0.0);
    return du * du + dv * dv <= kTileCornerRadius * kTileCornerRadius;
}

bool InsideLetter(Point p) {
    bool inside = false;
    // Even-odd test: each edge that a ray running right from p crosses flips `inside`. The v test
    // skips horizontal edges, so the division never meets a zero.
    for (std::size_t i = 0, j = kLetterV.size() - 1; i < kLetterV.size(); j = i++) {
        const Point& a = kLetterV[i];
        const Point& b = kLetterV[j];
        if ((a.v > p.v) != (b.v > p.v) && p.u < (b.u - a.u) * (p.v - a.v) / (b.v - a.v) + a.u) {
            inside = !inside;
        }
    }
    return inside;
}

double DistanceToLetterEdge(Point p) {
    double nearest = 1.0;
    // Starts at 1.0, then takes the distance to the nearest point of each edge segment, t clamped
    // to it. No two consecutive vertices are equal, so no edge has length zero.
    for (std::size_t i = 0, j = kLetterV.size() - 1; i < kLetterV.size(); j = i++) {
        const Point& a = kLetterV[j];
        const Point& b = kLetterV[i];
        const double eu = b.u - a.u, ev = b.v - a.v;
        const double t =
            std::clamp(((p.u - a.u) * eu + (p.v - a.v) * ev) / (eu * eu + ev * ev), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(p.u - (a.u + t * eu), p.v - (a.v + t * ev)));
    }
    return nearest;
}

Colour Sky(Point p) {
    Colour sky = Mix(kSkyTop, kSkyLow, p.v / kHorizon);
    // The glow's ramp is 1 at the horizon and 0 at 0.12 above it, at v 0.48; Mix clamps it above
    // that.
    sky = Mix(sky, kHorizonGlow, 1.0 - (kHorizon - p.v) / 0.12);
    for (const Sparkle& sparkle : kSparkles) {
        // A four-pointed star: an astroid, thin arms along the axes.
        const double du = std::abs(p.u - sparkle.centre.u) / sparkle.radius;
        const double dv = std::abs(p.v - sparkle.centre.v) / sparkle.radius;
        // Astroid test: an arm reaches one radius along each axis. On a diagonal, a point a
        // quarter radius out gives sqrt(0.25) + sqrt(0.25) = 1, already on the edge.
        if (std::sqrt(du) + std::sqrt(dv) < 1.0) sky = kStar;
    }
    return sky;
}

Colour Floor(Point p) {
    // Scene calls this only at or below the horizon. At v 0.85, depth is 0.25 / 0.25 = 1, and
    // depth grows towards the horizon.
    const double depth = kFloorScale / (p.v - kHorizon);
    const double across = (p.u - 0.5) * depth * kFloorWidth;
    // The parity of the two floored indices' sum makes the chequer; flooring rather than
    // truncating keeps the squares left of the centre the same size.
    const int square = int(std::floor(across)) + int(std::floor(depth * kFloorDepthRate));
    const Colour tile = (square & 1) ? kFloorPurple : kFloorBlue;
    // At depth 1 the ramp is negative and clamps to 0, plain tile; at depth 7.5 it reaches 1, pure
    // glow.
    return Mix(tile, kHorizonGlow, (depth - kFogStartDepth) / kFogDepthRange);
}

Colour Letter(Point p) {
    // The two ramps meet at the split with different colours, which gives the chrome's hard band.
    if (p.v < kChromeSplit) {
        return Mix(kChromeTop, kChromeMiddle, (p.v - kLetterTop) / (kChromeSplit - kLetterTop));
    }
    return Mix(kChromeLow, kChromeBottom, (p.v - kChromeSplit) / (kLetterBottom - kChromeSplit));
}

// The colour at one point of the tile.
Colour Scene(Point p) {
    // Order of layers: ink over the letter's edge, then the letter, then an ink ring outside it,
    // then sky, then floor. The ink band is kInkWidth wide, half on each side of the outline.
    if (InsideLetter(p)) {
        return DistanceToLetterEdge(p) < kInkWidth / 2 ? kInk : Letter(p);
    }
    if (DistanceToLetterEdge(p) < kInkWidth / 2) return kInk;
    if (p.v < kHorizon) return Sky(p);
    const Colour floor = Floor(p);
    const Point caster = {p.u - kShadowOffset.u, p.v - kShadowOffset.v};
    // Mixing with black at 0.55 keeps 45% of the floor colour; the sky is never shaded.
    if (InsideLetter(caster)) return Mix(floor, {0, 0, 0}, kShadowDarkness);
    return floor;
}

}  // namespace

std::vector<std::uint8_t> DrawVeloxIcon(int size) {
    // Pixels outside the tile keep this zero fill, fully transparent.
    std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4, 0);
    const int samples = kSamplesAcross * kSamplesAcross;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour sum = {0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < kSamplesAcross; ++sy) {
                for (int sx = 0; sx < kSamplesAcross; ++sx) {
                    // Sample centres sit at 0.125, 0.375, 0.625 and 0.875 of a pixel on each axis.
                    const Point p = {(x + (sx + 0.5) / kSamplesAcross) / size,
                                     (y + (sy + 0.5) / kSamplesAcross) / size};
                    if (!InsideTile(p)) continue;
                    const Colour c = Scene(p);
                    sum = {sum.red + c.red, sum.green + c.green, sum.blue + c.blue};
                    ++covered;
                }
            }
            std::uint8_t* pixel = &rgba[(std::size_t(y) * size + x) * 4];
            if (covered == 0) continue;
            // The colour is not scaled by coverage; coverage goes into alpha alone.
            pixel[0] = std::uint8_t(std::lround(sum.red / covered));
            pixel[1] = std::uint8_t(std::lround(sum.green / covered));
            pixel[2] = std::uint8_t(std::lround(sum.blue / covered));
            // Coverage is rounded to the nearest byte: 8 of 16 samples gives (2040 + 8) / 16 =
            // 128.
            pixel[3] = std::uint8_t((covered * 255 + samples / 2) / samples);
        }
    }
    return rgba;
}

}  // namespace host
