// make_module: composes the intro's music and writes it as a 4-channel ProTracker "M.K." module.
//
//   make_module OUTFILE
//
// Everything is made here: the five instruments are synthesised as 8-bit signed PCM and the
// patterns are written out note by note. The output is deterministic (no clock, no system
// random source), so the stored assets/velox.mod can be rebuilt and compared byte for byte.
//
// The song: A minor, speed 6 at the default 125 BPM (4 rows per beat, 16 rows per bar).
// Order 3, 5, 5, then the player starts again at position 0.
//   pattern 3  A-part:  Am | G | F | G, four-on-the-floor that builds to a snare fill
//   pattern 5  hook:    Am | F | C | G, the main lead melody over octave bass and chord stabs
// Channels: 1 drums (kick, snare, hats), 2 bass, 3 lead, 4 arpeggio chords.
// Patterns 0, 1, 2 and 4 are stored but not in the order: a drum intro, a hook variation, a
// breakdown and a B-part.
//
// The module is mixed at only 10 kHz by the intro, so every instrument is band-limited to stay
// below about 5 kHz at the notes it is played at.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kPatternCount = 6;
constexpr int kSlots = 31;
constexpr int kHeaderBytes = 1084;
constexpr int kPatternBytes = kRows * kChannels * 4;
constexpr std::size_t kModuleBytes = 56673;

// PAL Amiga clock: a sample played at period P runs at kPaulaClock / P samples per second.
constexpr double kPaulaClock = 3546895.0;

constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------------------------
// Notes and periods

// ProTracker periods for finetune 0, octaves 1 to 3 (C-1 .. B-3).
constexpr std::array<int, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};

// "A-2", "C#3" -> period.
int period_of(std::string_view note) {
    static constexpr std::string_view kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                    "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note.size() != 3) throw std::invalid_argument("bad note " + std::string(note));
    const int octave = note[2] - '0';
    for (int semitone = 0; semitone < 12; ++semitone) {
        if (note.substr(0, 2) == kNames[semitone] && octave >= 1 && octave <= 3) {
            return kPeriods[(octave - 1) * 12 + semitone];
        }
    }
    throw std::invalid_argument("bad note " + std::string(note));
}

double rate_hz_at(std::string_view note) {
    return kPaulaClock / period_of(note);
}

// ---------------------------------------------------------------------------------------------
// Instruments

using Pcm = std::vector<double>;

struct Instrument {
    std::string name;  // at most 22 characters
    std::vector<std::int8_t> data;
    int volume = 64;
    int loop_start = 0;   // bytes
    int loop_length = 0;  // bytes; 0 means not looped
};

// Scales to a peak of 124 and rounds to signed 8-bit.
std::vector<std::int8_t> to_pcm8(const Pcm& signal) {
    double peak = 0.0;
    for (double v : signal) peak = std::max(peak, std::abs(v));
    const double gain = peak > 0.0 ? 124.0 / peak : 0.0;
    std::vector<std::int8_t> out(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        out[i] = static_cast<std::int8_t>(std::clamp(std::lround(signal[i] * gain), -128L, 127L));
    }
    return out;
}

// A one-shot sample starts with a silent word (ProTracker convention) and fades out over its
// last samples so it never ends on a click.
void shape_one_shot(Pcm& s, std::size_t attack, std::size_t release) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        double g = 1.0;
        if (i < 2)
            g = 0.0;
        else if (i < attack)
            g = static_cast<double>(i - 2) / static_cast<double>(attack - 2);
        const std::size_t from_end = s.size() - 1 - i;
        if (from_end < release) g *= static_cast<double>(from_end) / static_cast<double>(release);
        s[i] *= g;
    }
}

// Deterministic white noise in [-1, 1).
class Noise {
public:
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state_ = 0x1994u;
};

// A one-pole filter, enough for a click.
struct OnePole {
    double a = 0.0, y = 0.0;
    OnePole(double cutoff_hz, double rate_hz)
        : a(1.0 - std::exp(-2.0 * kPi * cutoff_hz / rate_hz)) {}
    double low(double x) { return y += a * (x - y); }
};

// A second-order Butterworth section (RBJ cookbook), low- or high-pass.
class Biquad {
public:
    enum class Kind { kLow, kHigh };
    Biquad(Kind kind, double cutoff_hz, double rate_hz) {
        const double w = 2.0 * kPi * cutoff_hz / rate_hz;
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        const double edge = kind == Kind::kLow ? (1.0 - c) / 2.0 : (1.0 + c) / 2.0;
        b0_ = edge / a0;
        b1_ = (kind == Kind::kLow ? 2.0 * edge : -2.0 * edge) / a0;
        b2_ = edge / a0;
        a1_ = -2.0 * c / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Bass: 64 samples per cycle, so A-1 sounds as A2. A plucked saw-like tone whose upper
// harmonics close down after the attack, like a filter envelope; at most 16 harmonics, which
// stay under 4.2 kHz up to C-3.
Instrument make_bass() {
    constexpr int kCycle = 64;
    constexpr std::size_t kLength = 10240;
    const double rate_hz = rate_hz_at("A-1");
    Pcm s(kLength);
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = static_cast<double>(i) / rate_hz;
        const double phase = static_cast<double>(i % kCycle) / kCycle;
        const double cutoff = 2.5 + 11.0 * std::exp(-t / 0.09);
        double v = 0.0;
        for (int k = 1; k <= 16; ++k) {
            const double gain = 1.0 / (1.0 + std::pow(k / cutoff, 4.0));
            v += gain * std::sin(2.0 * kPi * k * phase) / k;
        }
        v += 0.35 * std::sin(2.0 * kPi * phase);  // extra weight on the fundamental
        s[i] = v * (0.55 + 0.45 * std::exp(-t / 0.12)) * std::exp(-t / 1.1);
    }
    shape_one_shot(s, 12, 600);
    return {"velox bass - 94", to_pcm8(s), 64, 0, 0};
}

// Lead: 32 samples per cycle, so A-2 sounds as A4. A band-limited pulse with a slow pulse-width
// sweep, layered with a saw detuned by exactly one cycle per loop, so the loop closes on itself.
// A brighter 1024-sample attack comes first, then an 8192-sample loop.
Instrument make_lead() {
    constexpr int kCycle = 32;
    constexpr int kAttack = 1024;
    constexpr int kLoop = 8192;
    constexpr int kHarmonics = 6;  // G-3 (775 Hz) x 6 stays under 4.7 kHz
    Pcm s(kAttack + kLoop);
    for (int i = 0; i < kAttack + kLoop; ++i) {
        const double lfo = std::sin(2.0 * kPi * (i - kAttack) / kLoop);
        const double duty = 0.5 + 0.22 * lfo;
        const double phase = static_cast<double>(i % kCycle) / kCycle;
        // kLoop / kCycle + 1 cycles per loop: a slow, seamless chorus.
        const double chorus_phase = static_cast<double>(i - kAttack) * (kLoop / kCycle + 1) / kLoop;
        const double bright =
            i < kAttack ? std::pow(1.0 - static_cast<double>(i) / kAttack, 2.0) : 0.0;
        double pulse = 0.0, saw = 0.0;
        for (int k = 1; k <= kHarmonics; ++k) {
            const double gain = (k <= 4 ? 1.0 : 0.6 + 0.4 * bright) / k;
            pulse +=
                gain * (std::sin(2.0 * kPi * k * phase) - std::sin(2.0 * kPi * k * (phase + duty)));
            saw += gain * std::sin(2.0 * kPi * k * chorus_phase);
        }
        double amp = 1.0 + 0.25 * bright;
        if (i < 2)
            amp = 0.0;
        else if (i < 40)
            amp *= (i - 2) / 38.0;
        s[i] = amp * (0.65 * pulse + 0.45 * saw);
    }
    return {"lead - bbs rulez!", to_pcm8(s), 48, kAttack, kLoop};
}

// Chord arpeggio: 32 samples per cycle, played at G-1 to C-2 (G3 to C4) with 0xy on top.
// A hollow square-like tone that decays like a soft pluck and rings through a whole bar.
Instrument make_arp() {
    constexpr int kCycle = 32;
    constexpr std::size_t kLength = 16384;
    const double rate_hz = rate_hz_at("A-1");
    Pcm s(kLength);
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = static_cast<double>(i) / rate_hz;
        const double phase = static_cast<double>(i % kCycle) / kCycle;
        const double cutoff = 5.0 + 7.0 * std::exp(-t / 0.25);
        double v = 0.0;
        for (int k = 1; k <= 12; ++k) {
            const double odd = (k % 2 == 1) ? 1.0 : 0.3;
            const double gain = odd / (1.0 + std::pow(k / cutoff, 3.0));
            v += gain * std::sin(2.0 * kPi * k * phase) / k;
        }
        s[i] = v * (0.35 + 0.65 * std::exp(-t / 0.35)) * std::exp(-t / 1.2);
    }
    shape_one_shot(s, 24, 1500);
    return {"chordz for sysops", to_pcm8(s), 34, 0, 0};
}

// Kick: a sine that falls from about 170 Hz to 48 Hz, with a short noisy click. Made for C-2.
Instrument make_kick() {
    constexpr std::size_t kLength = 4096;
    const double rate_hz = rate_hz_at("C-2");
    Noise noise;
    OnePole click_filter(2500.0, rate_hz);
    Pcm s(kLength);
    double phase = 0.0;
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = static_cast<double>(i) / rate_hz;
        const double freq_hz = 48.0 + 125.0 * std::exp(-t / 0.028);
        phase += freq_hz / rate_hz;
        const double body = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.16);
        const double click = click_filter.low(noise.next()) * std::exp(-t / 0.004);
        s[i] = std::tanh(1.6 * (body + 0.8 * click));
    }
    shape_one_shot(s, 8, 800);
    return {"kick - call velox hq", to_pcm8(s), 64, 0, 0};
}

// Snare, made for C-3: a short tonal body and a noise tail band-passed to about 1 to 4.5 kHz
// (fourth-order low-pass, so little is left above 5 kHz). The hats are the same sample started
// at offset 0x800 (command 908), where the body has died away and only quieter noise is left.
Instrument make_snare(std::size_t length) {
    const double rate_hz = rate_hz_at("C-3");
    Noise noise;
    Biquad low1(Biquad::Kind::kLow, 4500.0, rate_hz), low2(Biquad::Kind::kLow, 4500.0, rate_hz);
    Biquad high(Biquad::Kind::kHigh, 1000.0, rate_hz);
    Pcm s(length);
    double phase1 = 0.0, phase2 = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / rate_hz;
        phase1 += (180.0 + 60.0 * std::exp(-t / 0.008)) / rate_hz;
        phase2 += 330.0 / rate_hz;
        const double body = (std::sin(2.0 * kPi * phase1) + 0.5 * std::sin(2.0 * kPi * phase2)) *
                            std::exp(-t / 0.025);
        const double hiss = high(low2(low1(noise.next())));
        const double hiss_env = 0.6 * std::exp(-t / 0.010) + std::exp(-t / 0.085);
        s[i] = std::tanh(1.3 * (0.8 * body + 3.0 * hiss * hiss_env));
    }
    shape_one_shot(s, 4, 1200);
    return {"snare+hat / greetz", to_pcm8(s), 64, 0, 0};
}

// ---------------------------------------------------------------------------------------------
// Patterns

struct Cell {
    int period = 0;
    int sample = 0;  // 1..31, 0 = none
    int effect = 0;
    int param = 0;
    bool has_effect() const { return effect != 0 || param != 0; }
};

using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

enum Channel { kDrums = 0, kBass = 1, kLead = 2, kChords = 3 };
enum Sample { kBassSample = 1, kLeadSample = 2, kArpSample = 3, kKickSample = 4, kSnareSample = 5 };

enum Effect {
    kArpeggio = 0x0,
    kTonePorta = 0x3,
    kVibrato = 0x4,
    kSampleOffset = 0x9,
    kVolumeSlide = 0xA,
    kSetVolume = 0xC,
    kSetSpeed = 0xF,
};

void note(Pattern& p, int row, int channel, std::string_view name, int sample) {
    Cell& c = p.at(row).at(channel);
    c.period = period_of(name);
    c.sample = sample;
}

// Sets an effect unless the cell already has one (the first command written wins).
void effect(Pattern& p, int row, int channel, int command, int param) {
    Cell& c = p.at(row).at(channel);
    if (c.has_effect()) return;
    c.effect = command;
    c.param = param;
}

// Splits "E-3:3 D-3:3 ...:2" into tokens.
std::vector<std::string> tokens(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Writes a melody on the lead channel from `row`. Each token is NOTE:ROWS; "...:ROWS" is a rest,
// which fades the previous note out within its first row; a note written "D-3/:ROWS" glides
// from the previous note with tone portamento instead of being struck again. Long notes get
// vibrato after two rows and fade over their last rows.
int melody(Pattern& p, int row, int channel, std::string_view text) {
    for (const std::string& token : tokens(text)) {
        const auto colon = token.find(':');
        const std::string pitch = token.substr(0, colon);
        const int length = std::stoi(token.substr(colon + 1));
        if (pitch == "...") {
            effect(p, row, channel, kVolumeSlide, 0x0F);
        } else if (pitch.back() == '/') {
            Cell& c = p.at(row).at(channel);
            c.period = period_of(pitch.substr(0, 3));
            c.effect = kTonePorta;
            c.param = 0x30;
            for (int r = 1; r < std::min(length, 3); ++r)
                effect(p, row + r, channel, kTonePorta, 0);
            for (int r = 3; r < length - 1; ++r) effect(p, row + r, channel, kVibrato, 0x44);
            if (length >= 5) effect(p, row + length - 1, channel, kVolumeSlide, 0x03);
        } else {
            note(p, row, channel, pitch, kLeadSample);
            for (int r = 2; r < length - 1; ++r) effect(p, row + r, channel, kVibrato, 0x44);
            if (length >= 5) {
                effect(p, row + length - 1, channel, kVolumeSlide, 0x03);
            } else if (length >= 3) {
                effect(p, row + length - 1, channel, kVolumeSlide, 0x02);
            }
        }
        row += length;
    }
    return row;
}

constexpr int kHatOffset = 0x08;  // x 256 bytes into the snare

// Drums for one bar of 16 rows: K kick, S snare, s ghost snare, h hat, . nothing. A hat is the
// snare's noise tail (offset 908) and is damped by a volume slide on the following row.
void drum_bar(Pattern& p, int bar, std::string_view rows, int fill_volume = 0) {
    for (int i = 0; i < 16; ++i) {
        const int row = bar * 16 + i;
        switch (rows[i]) {
            case 'K':
                note(p, row, kDrums, "C-2", kKickSample);
                break;
            case 'S':
                note(p, row, kDrums, "C-3", kSnareSample);
                // A fill rises towards full volume in the second half of the bar.
                if (fill_volume > 0 && i > 8) {
                    effect(p, row, kDrums, kSetVolume, std::min(64, fill_volume + 6 * (i - 9)));
                }
                break;
            case 's':
                note(p, row, kDrums, "C-3", kSnareSample);
                effect(p, row, kDrums, kSetVolume, 0x18);
                break;
            case 'h':
                note(p, row, kDrums, "C-3", kSnareSample);
                effect(p, row, kDrums, kSampleOffset, kHatOffset);
                if (i + 1 < 16 && rows[i + 1] == '.')
                    effect(p, row + 1, kDrums, kVolumeSlide, 0x0C);
                break;
            case '.':
                break;
            default:
                throw std::invalid_argument("bad drum row");
        }
    }
}

// Bass for one bar: L root in the low octave, H an octave up, . nothing.
void bass_bar(Pattern& p, int bar, std::string_view low, std::string_view high,
              std::string_view rows) {
    for (int i = 0; i < 16; ++i) {
        if (rows[i] == 'L') note(p, bar * 16 + i, kBass, low, kBassSample);
        if (rows[i] == 'H') note(p, bar * 16 + i, kBass, high, kBassSample);
    }
}

// A chord for one bar on the chord channel: struck at `hits` (x marks a row), arpeggiated with
// 0xy on every row so the chord keeps sounding while the sample decays.
struct Chord {
    std::string_view base;
    int arpeggio;  // 0xy: semitones above the base
};
constexpr Chord kAm{"A-1", 0x37}, kF{"A-1", 0x38}, kC{"C-2", 0x47}, kG{"G-1", 0x47},
    kDm{"A-1", 0x58}, kEm{"G-1", 0x49};

void chord_bar(Pattern& p, int bar, Chord chord, std::string_view hits) {
    for (int i = 0; i < 16; ++i) {
        const int row = bar * 16 + i;
        if (hits[i] == 'x') note(p, row, kChords, chord.base, kArpSample);
        effect(p, row, kChords, kArpeggio, chord.arpeggio);
    }
}

constexpr std::string_view kEighthBass = "L.H.L.H.L.H.L.H.";
constexpr std::string_view kStabs = "x..x..x.x..x..x.";
constexpr std::string_view kGroove = "K.h.S.h.K.K.S.h.";

// Pattern 3, the A-part: Am | G | F | G. The drums build from kick and hats to a snare fill;
// the lead answers in short phrases.
Pattern a_part() {
    Pattern p{};
    effect(p, 0, kDrums, kSetSpeed, 6);
    drum_bar(p, 0, "K.h.K.h.K.h.K.hh");
    drum_bar(p, 1, "K.h.K.h.K.h.K.h.");
    drum_bar(p, 2, "K.h.S.h.K.h.S.h.");
    drum_bar(p, 3, "K.h.S.h.K.S.SSSS", 0x20);
    const std::string_view sync = "L..L..H.L.L.H.L.";
    bass_bar(p, 0, "A-1", "A-2", sync);
    bass_bar(p, 1, "G-1", "G-2", sync);
    bass_bar(p, 2, "F-1", "F-2", sync);
    bass_bar(p, 3, "G-1", "G-2", kEighthBass);
    chord_bar(p, 0, kAm, "x.......x.......");
    chord_bar(p, 1, kG, "x.......x.......");
    chord_bar(p, 2, kF, "x.......x.......");
    chord_bar(p, 3, kG, "x.....x.x..x..x.");
    melody(p, 0, kLead,
           "...:2 A-2:2 C-3:2 E-3:4 D-3:2 C-3:2 D-3:2 "
           "B-2:6 G-2:2 B-2:2 D-3:6 "
           "C-3:2 A-2:2 F-2:4 A-2:2 C-3:2 F-3:4 "
           "E-3:3 D-3:3 B-2:2 D-3/:8");
    return p;
}

// Pattern 5, the hook: Am | F | C | G, played twice before the song returns to the A-part.
Pattern hook() {
    Pattern p{};
    drum_bar(p, 0, kGroove);
    drum_bar(p, 1, kGroove);
    drum_bar(p, 2, "K.h.S.h.K.K.S.hs");
    drum_bar(p, 3, "K.h.S.h.K.h.S.SS", 0x28);
    bass_bar(p, 0, "A-1", "A-2", kEighthBass);
    bass_bar(p, 1, "F-1", "F-2", kEighthBass);
    bass_bar(p, 2, "C-2", "C-3", kEighthBass);
    bass_bar(p, 3, "G-1", "G-2", "L.H.L.H.L.H.L.LH");
    chord_bar(p, 0, kAm, kStabs);
    chord_bar(p, 1, kF, kStabs);
    chord_bar(p, 2, kC, kStabs);
    chord_bar(p, 3, kG, kStabs);
    melody(p, 0, kLead,
           "E-3:3 D-3:3 C-3:2 D-3:2 E-3:6 "
           "F-3:3 E-3:3 C-3:2 A-2:8 "
           "G-2:3 C-3:3 E-3:2 G-3:3 F-3:1 E-3:4 "
           "D-3:3 B-2:3 G-2:2 A-2:2 B-2:2 D-3:4");
    return p;
}

// Pattern 0: a drums-and-bass intro over Am, turning to G at its end.
Pattern drum_intro() {
    Pattern p{};
    effect(p, 0, kDrums, kSetSpeed, 6);
    for (int bar = 0; bar < 4; ++bar) {
        drum_bar(p, bar, bar == 3 ? "K.h.S.h.K.S.SSSS" : "K...K...K...K.hh", bar == 3 ? 0x20 : 0);
        bass_bar(p, bar, "A-1", "A-2", bar < 2 ? "L.......L......." : kEighthBass);
    }
    chord_bar(p, 2, kAm, "x...............");
    chord_bar(p, 3, kG, "x.......x.......");
    return p;
}

// Pattern 1: the hook's backing with a plainer, broken-chord melody.
Pattern hook_variation() {
    Pattern p = hook();
    for (auto& row : p) row[kLead] = Cell{};
    melody(p, 0, kLead,
           "A-2:4 C-3:4 E-3:4 C-3:4 "
           "A-2:4 C-3:4 F-3:8 "
           "G-2:4 C-3:4 E-3:4 G-3:4 "
           "D-3:4 B-2:4 G-2:4 ...:4");
    return p;
}

// Pattern 2: a breakdown without drums, chords held over Dm | Am | F | G.
Pattern breakdown() {
    Pattern p{};
    const Chord chords[4] = {kDm, kAm, kF, kG};
    const std::string_view roots[4][2] = {
        {"D-2", "D-3"}, {"A-1", "A-2"}, {"F-1", "F-2"}, {"G-1", "G-2"}};
    for (int bar = 0; bar < 4; ++bar) {
        chord_bar(p, bar, chords[bar], "x.......x.......");
        bass_bar(p, bar, roots[bar][0], roots[bar][1], "L...............");
    }
    melody(p, 0, kLead, "F-3:8 E-3:8 E-3:8 C-3:8 A-2:8 C-3:8 D-3:12 ...:4");
    return p;
}

// Pattern 4: a B-part over Dm | Em | F | G.
Pattern b_part() {
    Pattern p{};
    const Chord chords[4] = {kDm, kEm, kF, kG};
    const std::string_view roots[4][2] = {
        {"D-2", "D-3"}, {"E-1", "E-2"}, {"F-1", "F-2"}, {"G-1", "G-2"}};
    for (int bar = 0; bar < 4; ++bar) {
        drum_bar(p, bar, bar == 3 ? "K.h.S.h.K.S.SSSS" : kGroove, bar == 3 ? 0x20 : 0);
        bass_bar(p, bar, roots[bar][0], roots[bar][1], kEighthBass);
        chord_bar(p, bar, chords[bar], kStabs);
    }
    melody(p, 0, kLead,
           "F-3:3 E-3:3 D-3:2 A-2:8 "
           "G-3:3 F-3:3 E-3:2 B-2:8 "
           "A-2:2 C-3:2 F-3:4 E-3:4 C-3:4 "
           "D-3:6 B-2:2 G-2:8");
    return p;
}

// ---------------------------------------------------------------------------------------------
// File layout

void put_word(std::vector<std::uint8_t>& out, std::size_t at, int value) {
    out.at(at) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    out.at(at + 1) = static_cast<std::uint8_t>(value & 0xFF);
}

std::vector<std::uint8_t> build_module() {
    std::vector<Instrument> instruments;
    instruments.push_back(make_bass());
    instruments.push_back(make_lead());
    instruments.push_back(make_arp());
    instruments.push_back(make_kick());
    // The snare takes what is left of the module's fixed size. Sample lengths are counted in
    // words, so the odd last byte of the file is a padding byte after the last sample.
    std::size_t used = 0;
    for (const Instrument& in : instruments) used += in.data.size();
    const std::size_t sample_bytes =
        (kModuleBytes - kHeaderBytes - kPatternCount * kPatternBytes) & ~std::size_t{1};
    if (used >= sample_bytes) throw std::logic_error("no room left for the snare");
    instruments.push_back(make_snare(sample_bytes - used));

    std::vector<std::uint8_t> out(kHeaderBytes, 0);
    const std::string_view title = "VELOX 94";
    std::copy(title.begin(), title.end(), out.begin());

    for (std::size_t slot = 0; slot < instruments.size(); ++slot) {
        const Instrument& in = instruments[slot];
        if (in.name.size() > 22 || in.data.size() % 2 != 0 || in.data.size() / 2 > 0xFFFF) {
            throw std::logic_error("sample " + in.name + " does not fit a slot");
        }
        const std::size_t at = 20 + slot * 30;
        std::copy(in.name.begin(), in.name.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        put_word(out, at + 22, static_cast<int>(in.data.size() / 2));
        out[at + 24] = 0;  // finetune
        out[at + 25] = static_cast<std::uint8_t>(in.volume);
        put_word(out, at + 26, in.loop_start / 2);
        put_word(out, at + 28, in.loop_length > 0 ? in.loop_length / 2 : 1);
    }
    for (int slot = static_cast<int>(instruments.size()); slot < kSlots; ++slot) {
        put_word(out, 20 + slot * 30 + 28, 1);  // empty slot: no loop
    }

    constexpr std::array<int, 3> kOrder = {3, 5, 5};
    out[950] = kOrder.size();
    out[951] = 0x7F;  // restart byte as ProTracker writes it; the song restarts at position 0
    for (std::size_t i = 0; i < kOrder.size(); ++i)
        out[952 + i] = static_cast<std::uint8_t>(kOrder[i]);
    const std::string_view signature = "M.K.";
    std::copy(signature.begin(), signature.end(), out.begin() + 1080);

    const std::array<Pattern, kPatternCount> patterns = {
        drum_intro(), hook_variation(), breakdown(), a_part(), b_part(), hook()};
    for (const Pattern& p : patterns) {
        for (const auto& row : p) {
            for (const Cell& c : row) {
                out.push_back(static_cast<std::uint8_t>((c.sample & 0xF0) | (c.period >> 8)));
                out.push_back(static_cast<std::uint8_t>(c.period & 0xFF));
                out.push_back(static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | c.effect));
                out.push_back(static_cast<std::uint8_t>(c.param));
            }
        }
    }
    for (const Instrument& in : instruments) {
        for (std::int8_t v : in.data) out.push_back(static_cast<std::uint8_t>(v));
    }
    if (out.size() > kModuleBytes) throw std::logic_error("module too long");
    out.resize(kModuleBytes, 0);  // the padding byte
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_module OUTFILE\n";
        return 2;
    }
    try {
        const std::vector<std::uint8_t> module = build_module();
        std::ofstream file(argv[1], std::ios::binary);
        file.write(reinterpret_cast<const char*>(module.data()),
                   static_cast<std::streamsize>(module.size()));
        if (!file) {
            std::cerr << "make_module: cannot write " << argv[1] << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "make_module: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
