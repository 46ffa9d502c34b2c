/*
 * Judges a mono float signal for the sound tests: its RMS level, how far it departs from a pure
 * sine, and how much of its power lies above a frequency. FitSine fits a sine of known frequency
 * plus a constant by least squares and returns the amplitude and the leftover RMS, which SineFit
 * turns into decibels. PowerShareAbove averages the spectra of Hann-windowed, half-overlapping
 * segments, each found with an in-place radix-2 FFT. No function keeps state between calls.
 */
#pragma once
// Measures of a mono signal that the sound tests share.

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

inline double Rms(std::span<const float> samples) {
    // An empty span reads as silence rather than dividing by zero.
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (float s : samples) sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

inline double Decibels(double power_ratio) {
    return 10.0 * std::log10(power_ratio);
}

// The sine of `frequency_hz` that best fits `samples` (least squares, with an offset), and
// what is left once it is taken away: the distortion and noise.
struct SineFit {
    double amplitude = 0.0;
    double residual_rms = 0.0;
    double DistortionDb() const {
        // A sine of amplitude A has power A * A / 2. For example, amplitude 1 with residual RMS
        // 0.01 gives 0.0001 / 0.5 = 0.0002, about -37 dB.
        return Decibels(residual_rms * residual_rms / (amplitude * amplitude / 2));
    }
};

inline SineFit FitSine(std::span<const float> samples, double frequency_hz, double rate_hz) {
    // Normal equations for a*sin + b*cos + c.
    double ss = 0, sc = 0, s1 = 0, cc = 0, c1 = 0, n = 0, ys = 0, yc = 0, y1 = 0;
    // Radians advanced per sample.
    const double w = 2 * std::numbers::pi * frequency_hz / rate_hz;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double s = std::sin(w * double(i)), c = std::cos(w * double(i)), y = samples[i];
        ss += s * s, sc += s * c, s1 += s, cc += c * c, c1 += c, n += 1;
        ys += y * s, yc += y * c, y1 += y;
    }
    // Solve the 3 x 3 system by Cramer's rule.
    const auto det = [](double a, double b, double c, double d, double e, double f, double g,
                        double h, double k) {
        // Expands the 3 x 3 determinant with rows (a b c), (d e f) and (g h k) along its first
        // row.
        return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    };
    const double d = det(ss, sc, s1, sc, cc, c1, s1, c1, n);
    // Each unknown is the determinant with its own column of the matrix replaced by (ys, yc, y1),
    // divided by d.
    const double a = det(ys, sc, s1, yc, cc, c1, y1, c1, n) / d;
    const double b = det(ss, ys, s1, sc, yc, c1, s1, y1, n) / d;
    const double offset = det(ss, sc, ys, sc, cc, yc, s1, c1, y1) / d;
    double residual = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double fit = a * std::sin(w * double(i)) + b * std::cos(w * double(i)) + offset;
        residual += (samples[i] - fit) * (samples[i] - fit);
    }
    // a * sin + b * cos is a single sine of amplitude hypot(a, b), whatever its phase.
    return {std::hypot(a, b), std::sqrt(residual / double(samples.size()))};
}

// The share of the signal's power above `cutoff_hz`, from the averaged spectra of
// Hann-windowed segments.
inline double PowerShareAbove(std::span<const float> samples, double cutoff_hz, double rate_hz) {
    constexpr std::size_t kSegment = 4096;
    std::vector<double> power(kSegment / 2 + 1, 0.0);
    std::vector<std::complex<double>> x(kSegment);
    // Segments of 4096 samples start every 2048 samples. A signal shorter than one segment adds
    // nothing, total stays 0 and the result is 0.
    for (std::size_t start = 0; start + kSegment <= samples.size(); start += kSegment / 2) {
        for (std::size_t i = 0; i < kSegment; ++i) {
            const double window =
                0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(kSegment));
            x[i] = samples[start + i] * window;
        }
        // Iterative radix-2 FFT.
        for (std::size_t i = 1, j = 0; i < kSegment; ++i) {
            std::size_t bit = kSegment >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(x[i], x[j]);
        }
        // Butterflies over blocks of 2, 4 and so on up to 4096, with w stepping through the roots
        // of unity for each block length.
        for (std::size_t length = 2; length <= kSegment; length <<= 1) {
            const std::complex<double> step =
                std::polar(1.0, -2 * std::numbers::pi / double(length));
            for (std::size_t i = 0; i < kSegment; i += length) {
                std::complex<double> w = 1;
                for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
                    const auto u = x[i + k], v = x[i + k + length / 2] * w;
                    x[i + k] = u + v;
                    x[i + k + length / 2] = u - v;
                }
            }
        }
        // Only bins 0 to 2048 are kept, since for real input the others mirror them.
        for (std::size_t k = 0; k < power.size(); ++k) power[k] += std::norm(x[k]);
    }
    double above = 0, total = 0;
    for (std::size_t k = 1; k < power.size(); ++k) {  // the offset does not count
        total += power[k];
        // Bin k lies at k * rate / 4096 Hz. At 48000 Hz that is 11.71875 Hz per bin, so a cutoff
        // of 1000 Hz counts bins 86 and up.
        if (double(k) * rate_hz / double(kSegment) > cutoff_hz) above += power[k];
    }
    return total > 0 ? above / total : 0.0;
}
