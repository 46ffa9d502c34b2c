// The two output characters of the player kit, fed with test tones instead of a song: the
// clean sound card path and the PC speaker.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "case_name.h"
#include "pc/mix_source.h"
#include "pc/sound_card_output.h"
#include "pc/speaker_output.h"
#include "signal_measures.h"

namespace {

constexpr int kMixingRate_hz = 10'000;
constexpr int kDeviceRate_hz = 48'000;

// A sine (or a constant) at the mixing rate.
class Tone final : public pc::MixSource {
public:
    Tone(double frequency_hz, double amplitude)
        : frequency_hz_(frequency_hz), amplitude_(amplitude) {}
    void Mix(std::span<float> block) override {
        for (float& sample : block) {
            // The phase is computed from the running sample index rather than accumulated, so a
            // tone split over many Mix calls gives exactly the same samples as one long call. For
            // example, at 1000 Hz, index 10 gives 2π·1000·10/10000 = 2π, which is one cycle every
            // ten samples.
            sample = float(amplitude_ * (frequency_hz_ == 0
                                             ? 1.0
                                             : std::sin(2 * std::numbers::pi * frequency_hz_ *
                                                        double(index_) / kMixingRate_hz)));
            ++index_;
        }
    }

private:
    double frequency_hz_;
    double amplitude_;
    // Counts samples over the tone's whole life. Two Tone objects built alike therefore produce
    // identical streams from their first sample.
    long long index_ = 0;
};

// Renders `seconds` in chunks whose sizes cycle through `chunk_sizes`, as an audio callback
// would ask for them.
template <typename Output>
std::vector<float> RenderInChunks(Output& output, double seconds,
                                  std::vector<std::size_t> chunk_sizes) {
    // The length is truncated from seconds times the device rate: 2.0 s gives 96000 samples and
    // 0.1 s gives 4800.
    std::vector<float> samples(std::size_t(seconds * kDeviceRate_hz));
    std::size_t at = 0;
    // The chunk list is cycled by index, and the last chunk is clipped to what remains. For
    // example, 4800 samples in chunks of 2048 render as 2048, 2048 and then 704.
    for (std::size_t i = 0; at < samples.size(); ++i) {
        const std::size_t count =
            std::min(chunk_sizes[i % chunk_sizes.size()], samples.size() - at);
        output.Render(std::span(samples).subspan(at, count));
        at += count;
    }
    return samples;
}

std::span<const float> AfterSettling(const std::vector<float>& samples) {
    // Skips the first 4800 samples, a tenth of a second at 48 kHz, so filter start-up does not
    // skew the fit or the spectrum.
    return std::span(samples).subspan(kDeviceRate_hz / 10);  // filters and resampler settled
}

// ------------------------------------------------------------------------------------------
// The sound card

TEST(SoundCardOutputTest, ResamplesASineCleanlyInCallbackSizedChunks) {
    // The size lists include a single sample, sizes that do not divide 48000, and a large block,
    // to catch any state that is lost between Render calls.
    for (const auto& chunks :
         std::vector<std::vector<std::size_t>>{{1024}, {441}, {1, 7, 512, 1023, 64}, {4096}}) {
        Tone tone(1000, 0.5);
        pc::SoundCardOutput card(tone, kMixingRate_hz, kDeviceRate_hz);
        const std::vector<float> samples = RenderInChunks(card, 2.0, chunks);
        const SineFit fit = FitSine(AfterSettling(samples), 1000, kDeviceRate_hz);
        EXPECT_NEAR(fit.amplitude, 0.5, 0.005) << "first chunk size " << chunks[0];
        EXPECT_LT(fit.DistortionDb(), -80.0) << "first chunk size " << chunks[0];
    }
}

TEST(SoundCardOutputTest, PassesTheMixingRatesBandAtFullLevel) {
    // The rates run up to 4500 Hz, just under the 5000 Hz edge of the band the mixing rate can
    // carry.
    for (const double frequency_hz : {50.0, 1000.0, 3000.0, 4500.0}) {
        Tone tone(frequency_hz, 0.5);
        pc::SoundCardOutput card(tone, kMixingRate_hz, kDeviceRate_hz);
        const std::vector<float> samples = RenderInChunks(card, 1.0, {1024});
        const SineFit fit = FitSine(AfterSettling(samples), frequency_hz, kDeviceRate_hz);
        EXPECT_NEAR(fit.amplitude, 0.5, 0.005) << frequency_hz << " Hz";
        EXPECT_LT(fit.DistortionDb(), -80.0) << frequency_hz << " Hz";
    }
}

TEST(SoundCardOutputTest, StartsTheMusicAtOnce) {
    Tone tone(1000, 0.5);
    pc::SoundCardOutput card(tone, kMixingRate_hz, kDeviceRate_hz);
    const std::vector<float> samples = RenderInChunks(card, 0.1, {2048});
    const auto onset = std::find_if(samples.begin(), samples.end(),
                                    [](float sample) { return std::fabs(sample) > 0.1f; });
    // kDeviceRate_hz / 1000 is 48 samples, which is one millisecond at 48 kHz.
    EXPECT_LT(onset - samples.begin(), kDeviceRate_hz / 1000);  // within a millisecond
}

// A device opened at the mixing rate itself (the browser's audio context) gets the card's
// samples exactly as mixed, from the first one, in chunks of any size.
TEST(SoundCardOutputTest, PassesTheMixThroughUnchangedAtTheMixingRate) {
    Tone reference(440, 0.5), tone(440, 0.5);
    // With both rates equal, the card is compared against a second fresh Tone. Both start at index
    // 0, so the test can demand exact equality rather than a tolerance.
    pc::SoundCardOutput card(tone, kMixingRate_hz, kMixingRate_hz);
    std::vector<float> expected(kMixingRate_hz / 2);
    reference.Mix(expected);
    std::vector<float> samples(expected.size());
    std::size_t at = 0;
    // These chunks total 2136 samples. The call after the loop renders the remaining 2864 of the
    // 5000.
    for (const std::size_t count : {1, 128, 7, 2000}) {
        card.Render(std::span(samples).subspan(at, count));
        at += count;
    }
    card.Render(std::span(samples).subspan(at));
    EXPECT_EQ(samples, expected);
}

TEST(SoundCardOutputTest, GivesTheSameSamplesWhateverTheChunkSizes) {
    Tone tone_a(440, 0.5), tone_b(440, 0.5);
    pc::SoundCardOutput whole(tone_a, kMixingRate_hz, kDeviceRate_hz);
    pc::SoundCardOutput pieces(tone_b, kMixingRate_hz, kDeviceRate_hz);
    const std::vector<float> a = RenderInChunks(whole, 1.0, {48'000});
    // This pattern repeats every 1270 samples, so chunk boundaries fall at shifting phases against
    // the 4.8 ratio.
    const std::vector<float> b = RenderInChunks(pieces, 1.0, {3, 250, 17, 1000});
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << "sample " << i;
}

TEST(SoundCardOutputTest, AddsNothingAboveTheMixingRatesBand) {
    Tone tone(1000, 0.5);
    pc::SoundCardOutput card(tone, kMixingRate_hz, kDeviceRate_hz);
    const std::vector<float> samples = RenderInChunks(card, 2.0, {1024});
    // The share of power above 5500 Hz must stay below 1e-7, about −70 dB relative to the whole
    // signal.
    EXPECT_LT(PowerShareAbove(AfterSettling(samples), 5500, kDeviceRate_hz), 1e-7);
}

// ------------------------------------------------------------------------------------------
// The PC speaker

TEST(SpeakerOutputTest, QuantisesToSixtyFourEvenLevels) {
    // Levels span −1 up to 1 − step. The highest level stops one step short of +1, so zero is an
    // exact level.
    const float step = 2.0f / pc::SpeakerOutput::kLevels;
    // x runs from −1.1 to 1.1 in steps of 0.001, so inputs outside the range are checked for
    // clamping as well.
    for (int i = -1100; i <= 1100; ++i) {
        const float x = float(i) / 1000.0f;
        const float q = pc::SpeakerOutput::Quantise(x);
        const float level = q / step;
        ASSERT_FLOAT_EQ(level, std::round(level)) << x;
        ASSERT_GE(q, -1.0f) << x;
        ASSERT_LE(q, 1.0f - step) << x;
        // The half-step error bound is checked only inside the representable range. Beyond it, the
        // clamp makes the error larger.
        if (x >= -1.0f && x <= 1.0f - step) {
            ASSERT_LE(std::fabs(q - x), step / 2 + 1e-6f) << x;
        }
    }
    EXPECT_EQ(pc::SpeakerOutput::Quantise(0.0f), 0.0f);
}

struct ConeCase {
    const char* what;
    double frequency_hz;
    double min_gain_db;
    double max_gain_db;
    friend void PrintTo(const ConeCase& c, std::ostream* os) { *os << c.what; }
};

class SpeakerConeTest : public testing::TestWithParam<ConeCase> {};

TEST_P(SpeakerConeTest, PassesTheMiddleAndCutsBassAndTreble) {
    const ConeCase& c = GetParam();
    constexpr double kAmplitude = 0.9;
    Tone tone(c.frequency_hz, kAmplitude);
    pc::SpeakerOutput speaker(tone, kMixingRate_hz, kDeviceRate_hz);
    const std::vector<float> samples = RenderInChunks(speaker, 2.0, {1024});
    // For example, a fitted amplitude of 0.45 against 0.9 gives 20·log10(0.5), about −6.0 dB.
    const double gain_db =
        20 * std::log10(FitSine(AfterSettling(samples), c.frequency_hz, kDeviceRate_hz).amplitude /
                        kAmplitude);
    EXPECT_GE(gain_db, c.min_gain_db) << c.what;
    EXPECT_LE(gain_db, c.max_gain_db) << c.what;
}

// Each row sets the gain window for one frequency. Bass and the frequency near the top of the band
// are cut, and the middle passes within about a decibel.
INSTANTIATE_TEST_SUITE_P(Table, SpeakerConeTest,
                         testing::Values(ConeCase{"deep bass", 40, -30, -15},
                                         ConeCase{"the high-pass corner", 120, -4.5, -1.5},
                                         ConeCase{"the middle", 1000, -1.5, 0.5},
                                         ConeCase{"the low-pass corner", 4300, -6.5, -2.5}),
                         [](const testing::TestParamInfo<ConeCase>& info) {
                             // Test names are built from each case's description, so a failing row
                             // is identified by its description.
                             return CaseName(info.param.what);
                         });

TEST(SpeakerOutputTest, LetsNoSteadyOffsetThrough) {
    Tone offset(0, 0.5);
    pc::SpeakerOutput speaker(offset, kMixingRate_hz, kDeviceRate_hz);
    const std::vector<float> samples = RenderInChunks(speaker, 1.0, {1024});
    // Only the last tenth of the second is measured. By then the constant 0.5 input must have
    // decayed to an RMS below 0.001.
    EXPECT_LT(Rms(std::span(samples).last(kDeviceRate_hz / 10)), 1e-3);
}

TEST(SpeakerOutputTest, HoldsEachSampleSoItsStepsReachAboveTheMixingBand) {
    Tone speaker_tone(1000, 0.5), card_tone(1000, 0.5);
    pc::SpeakerOutput speaker(speaker_tone, kMixingRate_hz, kDeviceRate_hz);
    pc::SoundCardOutput card(card_tone, kMixingRate_hz, kDeviceRate_hz);
    // The same tone goes through both outputs. The speaker's held steps should put measurable
    // power above the band, where the card puts almost none.
    const double speaker_share =
        PowerShareAbove(AfterSettling(RenderInChunks(speaker, 2.0, {1024})), 5500, kDeviceRate_hz);
    const double card_share =
        PowerShareAbove(AfterSettling(RenderInChunks(card, 2.0, {1024})), 5500, kDeviceRate_hz);
    EXPECT_GT(speaker_share, 1e-4);
    // A factor of 1000 is a 30 dB margin between the speaker's high-frequency power and the
    // card's.
    EXPECT_GT(speaker_share, 1000 * card_share);
}

TEST(SpeakerOutputTest, PlaysOneSecondOfTheMixInOneSecond) {
    // Each mix sample is held for 4.8 device samples on average.
    class Counter final : public pc::MixSource {
    public:
        void Mix(std::span<float> block) override {
            // The counter records every mix sample requested and outputs silence, so only the pull
            // rate is observed.
            for (float& sample : block) sample = 0, ++count;
        }
        long long count = 0;
    } counter;
    pc::SpeakerOutput speaker(counter, kMixingRate_hz, kDeviceRate_hz);
    // One second of device output is 48000 samples, which at 4.8 device samples per mix sample
    // needs 10000 mix samples.
    std::vector<float> out(kDeviceRate_hz);
    speaker.Render(out);
    // Pulled a block at a time: at most one block beyond what was held.
    EXPECT_GE(counter.count, kMixingRate_hz);
    // The speaker pulls the mix in whole blocks, so it may have fetched up to one block of
    // kBlockFrames beyond what it has played.
    EXPECT_LE(counter.count, kMixingRate_hz + long(pc::SpeakerOutput::kBlockFrames));
}

}  // namespace
