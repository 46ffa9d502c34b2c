// The module player kit's call contract: device list and resolution, start statuses, the
// effect option, endless repetition, volumes and stopping.

#include "pc/player_kit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "current_directory.h"
#include "music/embedded_module.h"
#include "run_velox.h"
#include "signal_measures.h"

namespace {

namespace fs = std::filesystem;
using pc::PlayerKit;
namespace status = pc::player_status;

// Host output rate in samples per second. Render and Between turn seconds into sample counts with
// it, so 1.0 s is kRate_hz samples.
constexpr int kRate_hz = PlayerKit::kDefaultOutputRate_hz;
// Rate handed to Start for mixing. It is kept apart from the host output rate that ConnectOutput
// sets.
constexpr std::uint16_t kMixingRate_hz = 10'000;
// Effect option 0: the volume slide test shows slides taking effect under it, unlike under
// kEffectOptionIgnoreVolumeSlide.
constexpr std::int16_t kAllEffects = 0;
// End mode 0: the repeat table shows the song staying silent after its last position instead of
// starting over.
constexpr std::int16_t kPlayOnce = 0;
constexpr double kSilent = 1e-4;  // RMS below this is silence
// An RMS above this counts as sound. It sits a hundred times above kSilent, so no level can pass
// both checks.
constexpr double kAudible = 0.01;

// ------------------------------------------------------------------------------------------
// Device resolution

pc::DeviceAvailability Devices(std::initializer_list<int> entries) {
    // Marks each listed entry and leaves all others clear. A number listed twice is simply marked
    // once.
    pc::DeviceAvailability available;
    for (int entry : entries) available.set(std::size_t(entry));
    return available;
}

// One row of the resolution table: the code asked for, the entries marked available, and the entry
// ResolveDevice must return. PrintTo makes failures show the description instead of raw bytes.
struct ResolutionCase {
    const char* what;
    pc::DeviceAvailability available;
    int device;
    int expected;
    friend void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.what; }
};

class DeviceResolutionTest : public testing::TestWithParam<ResolutionCase> {};

TEST_P(DeviceResolutionTest, TakesTheFirstAvailableEntryFromTheCode) {
    const ResolutionCase& c = GetParam();
    EXPECT_EQ(pc::ResolveDevice(c.device, c.available), c.expected) << c.what;
}

// The rows trace a walk upward from the requested code to the first available entry, wrapping from
// 15 back to 0. Code 3 with {0, 7, 15} passes 3 to 6 and stops at 7. Code 5 with {2} passes 5 to
// 15, wraps, and stops at 2. A code that is itself available, like 7, comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceResolutionTest,
    testing::Values(
        ResolutionCase{"speaker only: N plays the speaker", Devices({0, 15}), 0, 0},
        ResolutionCase{"speaker only: Y falls through to entry 15", Devices({0, 15}), 3, 15},
        ResolutionCase{"Sound Blaster: Y reaches it", Devices({0, 7, 15}), 3, 7},
        ResolutionCase{"Sound Blaster: N still plays the speaker", Devices({0, 7, 15}), 0, 0},
        ResolutionCase{"an available entry is taken as it is", Devices({0, 7, 15}), 7, 7},
        ResolutionCase{"past the Sound Blaster: entry 15", Devices({0, 7, 15}), 8, 15},
        ResolutionCase{"printer port 3 comes before the Sound Blaster", Devices({0, 3, 7, 15}), 3,
                       3},
        ResolutionCase{"two-port DACs come before the Sound Blaster",
                       Devices({0, 1, 2, 4, 5, 7, 11, 12, 15}), 3, 4},
        ResolutionCase{"Disney Sound Source after a missing Sound Blaster", Devices({0, 1, 11, 15}),
                       3, 11},
        ResolutionCase{"wraps from 15 to 0", Devices({0}), 9, 0},
        ResolutionCase{"wraps past 0 to the next", Devices({2}), 5, 2},
        ResolutionCase{"entry 15 itself", Devices({0, 7, 15}), 15, 15}),
    [](const testing::TestParamInfo<ResolutionCase>& info) { return CaseName(info.param.what); });

// Init reads whether an output was connected, so ConnectOutput must come first for entry 7 to be
// marked. Entries 0 and 15 are marked either way.
TEST(PlayerInitTest, MarksTheSpeakerEntriesAndTheSoundBlasterWhenTheHostHasAnOutput) {
    PlayerKit without_output;
    without_output.Init();
    EXPECT_EQ(without_output.Available(), Devices({0, 15}));

    PlayerKit with_output;
    with_output.ConnectOutput(kRate_hz);
    with_output.Init();
    EXPECT_EQ(with_output.Available(), Devices({0, 7, 15}));
}

// ------------------------------------------------------------------------------------------
// A module made in the test: sample 17 is a looped square wave (its number needs both
// nibbles of a cell), patterns are filled cell by cell.

class TinyModule {
public:
    // Period written for every note. Sample number 17 is 0x11, so it puts a 1 in the high nibble
    // of both a cell's first byte and its third. The sample is 16 words, that is 32 bytes.
    static constexpr std::uint16_t kMiddleC = 428;
    static constexpr int kSample = 17;
    static constexpr std::size_t kSampleWords = 16;

    // Lays out a four-channel module: a 1084-byte header, then one 1024-byte block per pattern (64
    // rows of 4 cells of 4 bytes), then the sample's 32 bytes. The order list must hold pattern
    // numbers below patterns. Sample 17's 30-byte header starts at 20 + 16 * 30 = 500. Only the
    // low bytes of its big-endian length and loop length are written; the high bytes stay 0.
    TinyModule(int patterns, std::vector<std::uint8_t> order)
        : bytes_(1084 + std::size_t(patterns) * 1024, 0), patterns_(patterns) {
        std::copy_n("TINY", 4, bytes_.begin());
        const std::size_t header = 20 + (kSample - 1) * 30;
        bytes_[header + 23] = kSampleWords;  // length in words, big-endian
        bytes_[header + 25] = 64;            // volume
        bytes_[header + 29] = kSampleWords;  // loop the whole sample
        // Byte 950 is the song length in positions and byte 951 the restart position, 0x7F until
        // Restart replaces it. The order table follows at 952.
        bytes_[950] = std::uint8_t(order.size());
        bytes_[951] = 0x7F;
        std::copy(order.begin(), order.end(), bytes_.begin() + 952);
        // DescribedSize checks this tag and reports 0 for any other.
        std::copy_n("M.K.", 4, bytes_.begin() + 1080);
        // Appended after the patterns: 16 bytes of 0x60 then 16 of 0xA0, the high and low halves
        // of the square wave. The header's loop length loops them whole.
        for (std::size_t i = 0; i < 2 * kSampleWords; ++i) {
            bytes_.push_back(i < kSampleWords ? 0x60 : 0xA0);
        }
    }

    // Note sets sample 17 at kMiddleC with an optional effect. Effect leaves sample and period at
    // 0, so only the effect acts on whatever the channel already plays. Both return the module for
    // chaining.
    TinyModule& Note(int pattern, int row, int channel, std::uint8_t effect = 0,
                     std::uint8_t parameter = 0) {
        return Cell(pattern, row, channel, kSample, kMiddleC, effect, parameter);
    }
    TinyModule& Effect(int pattern, int row, int channel, std::uint8_t effect,
                       std::uint8_t parameter) {
        return Cell(pattern, row, channel, 0, 0, effect, parameter);
    }
    // Overwrites the restart byte. The repeat table shows end mode repeat starting over from
    // position 0 whatever this holds.
    TinyModule& Restart(std::uint8_t position) {
        bytes_[951] = position;
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    // Packs one cell at 1084 + pattern * 1024 + (row * 4 + channel) * 4. Its four bytes are: the
    // sample's high nibble with the period's top 4 bits, the period's low byte, the sample's low
    // nibble with the effect, then the parameter. For sample 17, period 428 (0x1AC) and effect
    // 0xA, the bytes are 0x11, 0xAC, 0x1A and the parameter. A pattern number outside the module
    // records a test failure.
    TinyModule& Cell(int pattern, int row, int channel, int sample, std::uint16_t period,
                     std::uint8_t effect, std::uint8_t parameter) {
        EXPECT_LT(pattern, patterns_);
        const std::size_t at =
            1084 + std::size_t(pattern) * 1024 + std::size_t(row * 4 + channel) * 4;
        bytes_[at] = std::uint8_t((sample & 0xF0) | (period >> 8));
        bytes_[at + 1] = std::uint8_t(period & 0xFF);
        bytes_[at + 2] = std::uint8_t((sample & 0x0F) << 4 | effect);
        bytes_[at + 3] = parameter;
        return *this;
    }

    std::vector<std::uint8_t> bytes_;
    int patterns_;
};

// ------------------------------------------------------------------------------------------
// A kit with a host output, in a directory of its own.

class PlayerKitTest : public testing::Test {
protected:
    // scratch_ is declared before in_scratch_, so the directory exists before the current
    // directory moves into it. It is removed only after the current directory moves back. kit_,
    // declared last, is destroyed first. ConnectOutput precedes Init so the Sound Blaster entry is
    // available.
    PlayerKitTest() : in_scratch_(scratch_.path()) {
        kit_.ConnectOutput(kRate_hz);
        kit_.Init();
    }

    // Truncates, so a test can replace a file it wrote before.
    void WriteFile(const std::string& name, std::span<const std::uint8_t> bytes) {
        std::ofstream out(scratch_.path() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteSong(std::span<const std::uint8_t> bytes) { WriteFile(kSong, bytes); }

    // Defaults to the Sound Blaster, every effect and endless repetition. The song name is
    // relative, so it is looked up in the scratch directory the fixture made current.
    std::int16_t Start(int device = pc::kDeviceSoundBlaster, std::int16_t effects = kAllEffects,
                       std::int16_t end_mode = PlayerKit::kEndModeRepeat) {
        return kit_.Start(std::int16_t(device), kMixingRate_hz, effects, end_mode, kSong);
    }

    // Pulls seconds * kRate_hz samples from the kit in pieces of at most kChunk, the last one
    // shorter. For example, 2500 samples would come as 1024, 1024 and 452.
    std::vector<float> Render(double seconds) {
        std::vector<float> samples(std::size_t(seconds * kRate_hz));
        for (std::size_t at = 0; at < samples.size(); at += kChunk) {
            kit_.Render(std::span(samples).subspan(at, std::min(kChunk, samples.size() - at)));
        }
        return samples;
    }

    // Slice of whole samples from from_s to to_s, both truncated to sample positions. to_s must
    // lie within what was rendered, since subspan does not clip.
    static std::span<const float> Between(const std::vector<float>& samples, double from_s,
                                          double to_s) {
        return std::span(samples).subspan(std::size_t(from_s * kRate_hz),
                                          std::size_t((to_s - from_s) * kRate_hz));
    }

    static constexpr const char* kSong = "SONG.MOD";
    static constexpr std::size_t kChunk = 1024;

    ScratchDir scratch_;
    CurrentDirectory in_scratch_;
    PlayerKit kit_;
};

// ------------------------------------------------------------------------------------------
// Start statuses

TEST_F(PlayerKitTest, StartsTheEmbeddedModuleAndPlaysIt) {
    WriteSong(EmbeddedModule);
    EXPECT_EQ(Start(), status::kPlaying);
    EXPECT_TRUE(kit_.Playing());
    // Entry 7 is available in this fixture, so the requested device is kept as it is.
    EXPECT_EQ(kit_.PlayingDevice(), pc::kDeviceSoundBlaster);
    EXPECT_GT(Rms(Render(1.0)), kAudible);
}

// make builds the bad file at the song's path; the missing case builds nothing.
struct BadFileCase {
    const char* what;
    std::function<void(const fs::path& song)> make;
    friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.what; }
};

class PlayerStartFileTest : public PlayerKitTest,
                            public testing::WithParamInterface<BadFileCase> {};

// Checks the start status, the idle state and a silent render. A kit with no output then refuses
// the same file with the same status, so the verdict does not depend on having an output.
TEST_P(PlayerStartFileTest, ReportsStatusOneAndStaysIdle) {
    GetParam().make(scratch_.path() / kSong);
    EXPECT_EQ(Start(), status::kFileError) << GetParam().what;
    EXPECT_FALSE(kit_.Playing());
    EXPECT_LT(Rms(Render(0.1)), kSilent);

    // A kit with no output to mix for judges the file the same way.
    PlayerKit without_output;
    without_output.Init();
    EXPECT_EQ(without_output.Start(pc::kDeviceSoundBlaster, kMixingRate_hz, kAllEffects,
                                   PlayerKit::kEndModeRepeat, kSong),
              status::kFileError);
    EXPECT_FALSE(without_output.Playing());
}

void WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The cases cover the size boundary: one byte below what the header describes is refused, while
// the exact size plays in a later test. They also cover files too short for a header, and paths
// that are not regular files. Even a link to a valid module is refused, and a named pipe must be
// refused without blocking on open.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerStartFileTest,
    testing::Values(
        BadFileCase{"missing", [](const fs::path&) {}},
        BadFileCase{"one byte shorter than its header describes",
                    [](const fs::path& song) {
                        const std::size_t described = pc::mod_layout::DescribedSize(EmbeddedModule);
                        WriteBytes(song, std::span(EmbeddedModule).first(described - 1));
                    }},
        BadFileCase{
            "only the header",
            [](const fs::path& song) { WriteBytes(song, std::span(EmbeddedModule).first(1084)); }},
        BadFileCase{
            "shorter than a header",
            [](const fs::path& song) { WriteBytes(song, std::span(EmbeddedModule).first(600)); }},
        BadFileCase{"empty", [](const fs::path& song) { WriteBytes(song, {}); }},
        BadFileCase{"a symbolic link to a good module",
                    [](const fs::path& song) {
                        // The target is a valid module, so only the link itself can make the start
                        // fail.
                        const fs::path target = song.parent_path() / "target.mod";
                        WriteBytes(target, EmbeddedModule);
                        fs::create_symlink(target, song);
                    }},
        BadFileCase{"a directory", [](const fs::path& song) { fs::create_directory(song); }},
        BadFileCase{"a named pipe (opening must not wait for a writer)",
                    [](const fs::path& song) { ::mkfifo(song.c_str(), 0600); }}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return CaseName(info.param.what); });

TEST_F(PlayerKitTest, WithoutAnOutputASongStartsAndStopsButIsNeverMixed) {
    WriteSong(EmbeddedModule);
    PlayerKit without_output;
    without_output.WarmUp();  // nothing to warm up for: returns at once
    without_output.Init();
    EXPECT_EQ(without_output.Start(pc::kDeviceSoundBlaster, kMixingRate_hz, kAllEffects,
                                   PlayerKit::kEndModeRepeat, kSong),
              status::kPlaying);
    EXPECT_TRUE(without_output.Playing());
    EXPECT_EQ(without_output.PlayingDevice(), pc::kDeviceNoSound);  // no Sound Blaster here
    // The second Start asks for another device, showing kAlreadyPlaying comes back whatever is
    // requested.
    EXPECT_EQ(without_output.Start(pc::kDevicePcSpeaker, kMixingRate_hz, kAllEffects,
                                   PlayerKit::kEndModeRepeat, kSong),
              status::kAlreadyPlaying);

    // Filled with 1.0 so the silence check proves Render wrote quiet samples instead of leaving
    // the buffer as it was.
    std::vector<float> out(kChunk, 1.0f);
    without_output.Render(out);
    EXPECT_LT(Rms(out), kSilent);
    without_output.Stop();
    EXPECT_FALSE(without_output.Playing());
}

TEST_F(PlayerKitTest, PlaysAModuleCutToExactlyWhatItsHeaderDescribes) {
    WriteSong(std::span(EmbeddedModule).first(pc::mod_layout::DescribedSize(EmbeddedModule)));
    EXPECT_EQ(Start(), status::kPlaying);
}

TEST_F(PlayerKitTest, ReportsStatusTwoWhilePlayingAndChangesNothing) {
    WriteSong(EmbeddedModule);
    // Started on the speaker, so the second request, for the Sound Blaster, would show a change of
    // device if it took effect.
    ASSERT_EQ(Start(pc::kDevicePcSpeaker), status::kPlaying);
    fs::remove(scratch_.path() / kSong);  // the second start must not even look at the file
    EXPECT_EQ(Start(pc::kDeviceSoundBlaster), status::kAlreadyPlaying);
    EXPECT_TRUE(kit_.Playing());
    EXPECT_EQ(kit_.PlayingDevice(), pc::kDevicePcSpeaker);
    EXPECT_GT(Rms(Render(1.0)), kAudible);
}

TEST_F(PlayerKitTest, ReportsStatusFourWhenDosRefusesTheMemory) {
    WriteSong(EmbeddedModule);
    // One byte less than the module file is refused with kNoMemory, and the exact file size is
    // accepted, so the need is the module's full size. The failed start leaves the kit idle, which
    // the second Start relies on.
    kit_.SetDosFreeMemory(EmbeddedModule.size() - 1);
    EXPECT_EQ(Start(), status::kNoMemory);
    EXPECT_FALSE(kit_.Playing());

    kit_.SetDosFreeMemory(EmbeddedModule.size());  // just enough
    EXPECT_EQ(Start(), status::kPlaying);
}

TEST_F(PlayerKitTest, PlaysThroughTheEntryTheCodeResolvesTo) {
    WriteSong(EmbeddedModule);
    // Code 3 is not available in either kit. With an output it resolves up to the Sound Blaster;
    // without one the kit reports no sound device.
    ASSERT_EQ(Start(3), status::kPlaying);
    EXPECT_EQ(kit_.PlayingDevice(), pc::kDeviceSoundBlaster);

    PlayerKit no_output;
    no_output.Init();
    ASSERT_EQ(no_output.Start(3, kMixingRate_hz, kAllEffects, PlayerKit::kEndModeRepeat, kSong),
              status::kPlaying);
    EXPECT_EQ(no_output.PlayingDevice(), pc::kDeviceNoSound);
}

// ------------------------------------------------------------------------------------------
// Stopping

TEST_F(PlayerKitTest, StopWhenIdleDoesNothing) {
    kit_.Stop();
    EXPECT_FALSE(kit_.Playing());
    EXPECT_LT(Rms(Render(0.1)), kSilent);
    WriteSong(EmbeddedModule);
    EXPECT_EQ(Start(), status::kPlaying);  // the kit is as it was
}

TEST_F(PlayerKitTest, StopSilencesAndAllowsANewStart) {
    WriteSong(EmbeddedModule);
    ASSERT_EQ(Start(), status::kPlaying);
    // Asserted first, so the later silence can only come from Stop.
    ASSERT_GT(Rms(Render(0.5)), kAudible);
    kit_.Stop();
    EXPECT_FALSE(kit_.Playing());
    EXPECT_LT(Rms(Render(0.5)), kSilent);
    // Stop frees the kit for a new Start, which would otherwise return kAlreadyPlaying.
    EXPECT_EQ(Start(), status::kPlaying);
}

TEST(PlayerKitLifetimeTest, DestroyingThePlayingKitStopsIt) {
    // Nothing to observe after destruction but that it is clean: run under the sanitizers.
    const ScratchDir scratch;
    const CurrentDirectory in_scratch(scratch.path());
    WriteBytes(scratch.path() / "SONG.MOD", EmbeddedModule);
    // No output is connected, yet the kit is playing when reset destroys it, so destruction alone
    // must end playback.
    auto kit = std::make_unique<PlayerKit>();
    kit->Init();
    ASSERT_EQ(kit->Start(0, kMixingRate_hz, kAllEffects, PlayerKit::kEndModeRepeat, "SONG.MOD"),
              status::kPlaying);
    kit.reset();
}

// ------------------------------------------------------------------------------------------
// The effect option

TEST_F(PlayerKitTest, EffectOptionOneIgnoresTheVolumeSlide) {
    // One note whose volume slides down by 15 a tick: gone within its first row.
    constexpr std::uint8_t kVolumeSlide = 0xA;
    const TinyModule song =
        TinyModule(1, {0}).Note(0, 0, 0, kVolumeSlide, 0x0F).Effect(0, 1, 0, kVolumeSlide, 0x0F);
    WriteSong(song.bytes());

    // The same song is played twice with a Stop between. A Start while playing returns
    // kAlreadyPlaying and would keep the first option.
    ASSERT_EQ(Start(pc::kDeviceSoundBlaster, kAllEffects), status::kPlaying);
    const std::vector<float> sliding = Render(1.0);
    kit_.Stop();
    ASSERT_EQ(Start(pc::kDeviceSoundBlaster, PlayerKit::kEffectOptionIgnoreVolumeSlide),
              status::kPlaying);
    const std::vector<float> steady = Render(1.0);

    EXPECT_GT(Rms(Between(sliding, 0.0, 0.05)), kAudible);  // the note starts in both
    EXPECT_LT(Rms(Between(sliding, 0.3, 1.0)), kSilent);
    // Ten times kAudible shows the note held its level instead of fading partway.
    EXPECT_GT(Rms(Between(steady, 0.3, 1.0)), 10 * kAudible);
}

TEST(ModuleLayoutTest, RemovesOnlyVolumeSlidesAndKeepsTheSampleNumbers) {
    // Two cells carry volume slides (effect 0xA) and one a set-volume (0xC). Only the slides lose
    // their effect nibble and parameter.
    std::vector<std::uint8_t> song = TinyModule(2, {0, 1})
                                         .Note(0, 0, 0, 0xA, 0x0F)
                                         .Note(0, 0, 1, 0xC, 0x20)
                                         .Effect(1, 63, 3, 0xA, 0xF0)
                                         .bytes();
    // Copied before the change, so the expected bytes start from the unchanged module.
    std::vector<std::uint8_t> expected = song;
    const auto cell = [](int pattern, int row, int channel) {
        return 1084 + std::size_t(pattern) * 1024 + std::size_t(row * 4 + channel) * 4;
    };
    expected[cell(0, 0, 0) + 2] = 0x10;  // sample 17's low nibble stays, effect 0
    expected[cell(0, 0, 0) + 3] = 0;
    // This slide was written by Effect with no sample, so its whole third byte becomes 0.
    expected[cell(1, 63, 3) + 2] = 0;
    expected[cell(1, 63, 3) + 3] = 0;
    pc::mod_layout::RemoveVolumeSlides(song);
    EXPECT_EQ(song, expected);
}

TEST(ModuleLayoutTest, DescribesHeaderPatternsAndSamples) {
    // The stored module holds all it describes (and a spare byte at the end).
    EXPECT_LE(pc::mod_layout::DescribedSize(EmbeddedModule), EmbeddedModule.size());
    EXPECT_GE(pc::mod_layout::DescribedSize(EmbeddedModule), EmbeddedModule.size() - 1);
    // The order {1, 0} names patterns 0 and 1, so two pattern blocks count: 1084 + 2 * 1024 + 32 =
    // 3164.
    const std::vector<std::uint8_t> two_patterns = TinyModule(2, {1, 0}).bytes();
    EXPECT_EQ(pc::mod_layout::DescribedSize(two_patterns),
              1084 + 2 * 1024 + 2 * TinyModule::kSampleWords);
    std::vector<std::uint8_t> not_mk = two_patterns;
    // Byte 1083 is the last of the M.K. tag. Any other tag yields 0, as does a file too short to
    // hold the header.
    not_mk[1083] = 'X';
    EXPECT_EQ(pc::mod_layout::DescribedSize(not_mk), 0u);
    EXPECT_EQ(pc::mod_layout::DescribedSize(std::span(two_patterns).first(1000)), 0u);
}

// ------------------------------------------------------------------------------------------
// Endless repetition

// Two positions of 16 one-tick rows (0.32 s each): a note, then the note silenced.
TinyModule NoteThenSilence() {
    // Each pattern breaks at row 15, so a position lasts 16 rows, and speed 1 makes each row one
    // tick. Position 0 starts the looping note. Position 1 sets channel 0's volume to 0, so its
    // silence comes from the volume, not from the note ending.
    constexpr std::uint8_t kSetVolume = 0xC, kSetSpeed = 0xF, kPatternBreak = 0xD;
    TinyModule song(2, {0, 1});
    for (int pattern : {0, 1}) song.Effect(pattern, 15, 1, kPatternBreak, 0);
    song.Note(0, 0, 0).Effect(0, 0, 1, kSetSpeed, 1);
    song.Effect(1, 0, 0, kSetVolume, 0).Effect(1, 0, 1, kSetSpeed, 1);
    return song;
}

// restart_position goes into the module's restart byte. plays_again says whether the first
// position must sound again.
struct RepeatCase {
    const char* what;
    std::int16_t end_mode;
    std::uint8_t restart_position;
    bool plays_again;
    friend void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.what; }
};

class PlayerRepeatTest : public PlayerKitTest, public testing::WithParamInterface<RepeatCase> {};

// Positions span 0.00 to 0.32 s, 0.32 to 0.64 s and so on, and each window lies inside one
// position. With repetition the song runs positions 0, 1, 0, 1, 0 over 1.6 s, so the windows from
// 0.69 s and 1.33 s fall in position 0.
TEST_P(PlayerRepeatTest, RepeatsFromTheFirstPositionOnlyUnderEndModeFour) {
    const RepeatCase& c = GetParam();
    WriteSong(NoteThenSilence().Restart(c.restart_position).bytes());
    ASSERT_EQ(Start(pc::kDeviceSoundBlaster, kAllEffects, c.end_mode), status::kPlaying);
    const std::vector<float> samples = Render(1.6);
    EXPECT_GT(Rms(Between(samples, 0.05, 0.30)), kAudible) << c.what;
    EXPECT_LT(Rms(Between(samples, 0.40, 0.60)), kSilent) << c.what;
    // The third and fifth stretches of 0.32 s are the first position again.
    for (double from_s : {0.69, 1.33}) {
        const double rms = Rms(Between(samples, from_s, from_s + 0.2));
        if (c.plays_again) {
            EXPECT_GT(rms, kAudible) << c.what << " at " << from_s << " s";
        } else {
            EXPECT_LT(rms, kSilent) << c.what << " at " << from_s << " s";
        }
    }
}

// The second row sets the restart byte to the silent position, yet sound still returns, so
// repetition starts from position 0 regardless.
INSTANTIATE_TEST_SUITE_P(Table, PlayerRepeatTest,
                         testing::Values(RepeatCase{"repeat, no restart position",
                                                    PlayerKit::kEndModeRepeat, 0x7F, true},
                                         RepeatCase{"repeat, restart at the silent position",
                                                    PlayerKit::kEndModeRepeat, 1, true},
                                         RepeatCase{"play once", kPlayOnce, 0x7F, false}),
                         [](const testing::TestParamInfo<RepeatCase>& info) {
                             return CaseName(info.param.what);
                         });

TEST_F(PlayerKitTest, RepeatsTheEmbeddedModuleWithoutAGap) {
    constexpr double kSongLength_s = 23.04;  // 3 positions of 64 rows at speed 6, 125 BPM
    WriteSong(EmbeddedModule);
    ASSERT_EQ(Start(), status::kPlaying);
    // Five seconds past the end, so the loop point and a stretch of the second time round are both
    // rendered.
    const std::vector<float> samples = Render(kSongLength_s + 5.0);
    constexpr double kWindow_s = 0.05;
    double quietest = 1.0;
    // Slides a 0.05 s window from 0.1 s to the end. The quietest window must still be audible, so
    // any gap at the loop fails.
    for (double from_s = 0.1; from_s + kWindow_s <= kSongLength_s + 5.0; from_s += kWindow_s) {
        quietest = std::min(quietest, Rms(Between(samples, from_s, from_s + kWindow_s)));
    }
    EXPECT_GT(quietest, kAudible) << "a silent stretch, at the loop or elsewhere";
    // The song's second time round is its first.
    const double first = Rms(Between(samples, 0.5, 3.0));
    // The same 2.5 s stretch one song length later must be within 5% of the first time round.
    const double again = Rms(Between(samples, kSongLength_s + 0.5, kSongLength_s + 3.0));
    EXPECT_NEAR(again, first, 0.05 * first);
}

// ------------------------------------------------------------------------------------------
// Volumes

struct VolumeCase {
    const char* what;
    std::array<std::uint16_t, 4> volumes;
    bool audible;
    friend void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.what; }
};

class PlayerVolumeTest : public PlayerKitTest, public testing::WithParamInterface<VolumeCase> {};

TEST_P(PlayerVolumeTest, UsesTheLowByteOfEachChannelsVolume) {
    const VolumeCase& c = GetParam();
    const auto [v1, v2, v3, v4] = c.volumes;
    // Set before Start, so the whole song plays at these volumes.
    kit_.SetVolumes(v1, v2, v3, v4);
    WriteSong(EmbeddedModule);
    ASSERT_EQ(Start(), status::kPlaying);
    const double rms = Rms(Render(2.0));
    if (c.audible) {
        EXPECT_GT(rms, kAudible) << c.what;
    } else {
        EXPECT_LT(rms, kSilent) << c.what;
    }
}

// The rows show only the low byte counting: 256 mutes like 0 and 511 plays like 255. One channel
// at 255 is enough to be heard.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerVolumeTest,
    testing::Values(VolumeCase{"full", {255, 255, 255, 255}, true},
                    VolumeCase{"silent", {0, 0, 0, 0}, false},
                    VolumeCase{"256 has a low byte of 0", {256, 256, 256, 256}, false},
                    VolumeCase{"511 has a low byte of 255", {511, 511, 511, 511}, true},
                    VolumeCase{"one channel", {0, 255, 0, 0}, true}),
    [](const testing::TestParamInfo<VolumeCase>& info) { return CaseName(info.param.what); });

TEST_F(PlayerKitTest, HalfVolumeHalvesTheLevel) {
    WriteSong(EmbeddedModule);
    ASSERT_EQ(Start(), status::kPlaying);
    const double full = Rms(Render(3.0));
    kit_.Stop();
    // Stop comes before the second Start, which would otherwise return kAlreadyPlaying. 128 of 255
    // should give a level ratio of about 0.502, within 0.05.
    kit_.SetVolumes(128, 128, 128, 128);
    ASSERT_EQ(Start(), status::kPlaying);
    const double half = Rms(Render(3.0));
    EXPECT_NEAR(half / full, 128.0 / 255.0, 0.05);
}

}  // namespace
