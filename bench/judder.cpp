// How evenly the scroller seems to move on a display or in a video at another rate than the
// monitor's 70.086 Hz, shown as "latest" (each refresh shows the last retrace begun) or as
// "blend" (each refresh shows the camera's picture of the retraces during the refresh
// interval that is ending, monitor/camera.h).
//
// The scroller moves its band one pixel left at every retrace. Here one character of it (four
// pixels wide, eight rows, as the band shows the scroll text) travels across a band wide
// enough for the whole simulated time, and each refreshed picture's perceived position is
// the light-weighted centroid of the band (linear light, the camera's own table). A line
// fitted to those positions over the refresh times is uniform motion; the report is how far
// the positions stray from it, root mean square and maximum, in the 320-pixel screen's
// pixels (the 1600-pixel video's pixels are five times as many).
//
//   velox_judder [seconds]

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/monitor/camera.h"

namespace {

constexpr int kBandRows = 8;
constexpr int kGlyphWidth = 4;
constexpr std::int64_t kRetraceNumerator = 125'875;  // retraces a second: 125,875 / 1,796
constexpr std::int64_t kRetraceDenominator = 1'796;

struct Band {
    int width = 0;
    std::vector<std::uint32_t> pixels;
};

// Retrace n's band: the character's left edge at `start` - n.
Band RetraceBand(int width, int start, std::int64_t n) {
    Band band{width, std::vector<std::uint32_t>(std::size_t(width) * kBandRows, 0xFF000000u)};
    const int left = start - int(n);
    // An "A"-like glyph in the scroll text's white: rows of set columns.
    static const char* const kGlyph[kBandRows] = {".XX.", "X..X", "X..X", "XXXX",
                                                  "X..X", "X..X", "X..X", "...."};
    for (int y = 0; y < kBandRows; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
            if (kGlyph[y][x] == 'X' && left + x >= 0 && left + x < width) {
                band.pixels[std::size_t(y) * std::size_t(width) + std::size_t(left + x)] =
                    0xFFFFFFFFu;
            }
        }
    }
    return band;
}

double Centroid(const std::vector<std::uint32_t>& pixels, int width) {
    double sum = 0, weighted = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const double light = host::LinearLight(std::uint8_t(pixels[i] >> 8));  // grey: green
        sum += light;
        weighted += light * double(i % std::size_t(width));
    }
    return sum > 0 ? weighted / sum : 0;
}

struct Deviation {
    double rms = 0;
    double max = 0;
};

// Residuals of `positions` at `times` from their least-squares line.
Deviation FromUniformMotion(const std::vector<double>& times,
                            const std::vector<double>& positions) {
    const double n = double(times.size());
    double st = 0, sp = 0, stt = 0, stp = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        st += times[i], sp += positions[i], stt += times[i] * times[i],
            stp += times[i] * positions[i];
    }
    const double slope = (n * stp - st * sp) / (n * stt - st * st);
    const double offset = (sp - slope * st) / n;
    Deviation d;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double r = positions[i] - (offset + slope * times[i]);
        d.rms += r * r;
        d.max = std::max(d.max, std::abs(r));
    }
    d.rms = std::sqrt(d.rms / n);
    return d;
}

// A display refreshing `refresh_hz` times a second (a 60 fps video is one at 60) for
// `seconds`: refresh j at j / refresh_hz s ends the interval that began at refresh j - 1.
// Time in units of 1 / (125,875 x refresh_hz) s: a retrace is 1,796 x refresh_hz of them.
void Simulate(const char* what, int refresh_hz, int seconds) {
    const std::int64_t retrace_length = kRetraceDenominator * refresh_hz;
    const std::int64_t refresh_length = kRetraceNumerator;
    const std::int64_t retraces =
        std::int64_t(seconds) * kRetraceNumerator / kRetraceDenominator + 2;
    const int width = int(retraces) + 2 * kGlyphWidth + 8;
    const int start = width - kGlyphWidth - 4;
    std::vector<double> times, latest, blend;
    std::vector<std::uint32_t> picture(std::size_t(width) * kBandRows);
    for (std::int64_t j = 1; j <= std::int64_t(seconds) * refresh_hz; ++j) {
        const double t = double(j) / refresh_hz;
        times.push_back(t);
        // Latest: the last retrace begun by the refresh.
        const std::int64_t n = j * refresh_length / retrace_length;
        latest.push_back(Centroid(RetraceBand(width, start, n).pixels, width));
        // Blend: the camera over the refresh interval that is ending.
        const auto shares =
            host::RetracesDuring({(j - 1) * refresh_length, j * refresh_length, retrace_length});
        std::vector<Band> bands;
        bands.reserve(shares.size());
        std::vector<host::Shot> shots;
        for (const auto& share : shares) {
            bands.push_back(RetraceBand(width, start, share.retrace));
            shots.push_back({bands.back().pixels.data(), width, share.weight});
        }
        host::Expose(shots, width, kBandRows, picture.data(), width);
        blend.push_back(Centroid(picture, width));
    }
    const Deviation l = FromUniformMotion(times, latest);
    const Deviation b = FromUniformMotion(times, blend);
    std::printf("| %s | %.3f / %.3f | %.3f / %.3f | %.1f x |\n", what, l.rms, l.max, b.rms, b.max,
                b.rms > 0 ? l.rms / b.rms : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    std::printf(
        "| display | latest: RMS / max (px) | blend: RMS / max (px) | RMS latest / blend |\n");
    std::printf("|---|---|---|---|\n");
    Simulate("60 Hz display", 60, seconds);
    Simulate("144 Hz display", 144, seconds);
    Simulate("60 fps video", 60, seconds);
    return 0;
}
