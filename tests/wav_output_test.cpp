// --audio-out: the WAV file, and the WAV file as the sound device of a headless run.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "current_directory.h"
#include "host/sample_ring.h"
#include "host/wav_recorder.h"
#include "host/wav_sound_device.h"
#include "host/wav_writer.h"
#include "music/embedded_module.h"
#include "pc/clock.h"
#include "pc/player_kit.h"
#include "run_velox.h"
#include "signal_measures.h"

namespace {

// Mirrors the canonical 44-byte WAV header field by field; ReadWav fills each member from its
// fixed byte offset, and a file shorter than 44 bytes leaves all but file_size at zero.
struct WavFile {
    std::uint32_t riff_size = 0, format_size = 0, rate_hz = 0, byte_rate = 0, data_size = 0;
    std::uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
    std::string tags;  // "RIFF", "WAVE", "fmt ", "data" as found
    std::vector<std::int16_t> samples;
    std::size_t file_size = 0;
};

// Reads the whole file into memory, then decodes the header by offset rather than by walking
// chunks, so any extra chunk before "data" would show up as wrong tags and sizes.
WavFile ReadWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    WavFile wav;
    wav.file_size = bytes.size();
    // Too short for a header: only the size is reported, and every other check fails visibly.
    if (bytes.size() < 44) return wav;
    // memcpy avoids unaligned access; values are taken in the host's byte order.
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    const auto u16 = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, &bytes[at], 2);
        return v;
    };
    // Joins bytes 0..3, 8..15 and 36..39, so a well-formed header reads "RIFF" + "WAVEfmt " +
    // "data" = "RIFFWAVEfmt data".
    wav.tags = std::string(&bytes[0], 4) + std::string(&bytes[8], 8) + std::string(&bytes[36], 4);
    wav.riff_size = u32(4);
    wav.format_size = u32(16);
    wav.format = u16(20);
    wav.channels = u16(22);
    wav.rate_hz = u32(24);
    wav.byte_rate = u32(28);
    wav.block_align = u16(32);
    wav.bits = u16(34);
    wav.data_size = u32(40);
    // Everything after the header counts as 16-bit samples; an odd trailing byte is dropped by the
    // division.
    wav.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(wav.samples.data(), &bytes[44], wav.samples.size() * 2);
    return wav;
}

TEST(WavWriterTest, WritesAMonoPcmFileWithItsSizesFilledIn) {
    const ScratchDir scratch;
    const auto path = scratch.path() / "out.wav";
    {
        host::WavWriter wav(path.string(), 44'100);
        ASSERT_EQ(wav.Error(), "");
        const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f};
        wav.Append(samples);
        wav.Append(std::span(samples).first(2));
    }
    const WavFile wav = ReadWav(path);
    EXPECT_EQ(wav.tags, "RIFFWAVEfmt data");
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.format_size, 16u);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.rate_hz, 44'100u);
    EXPECT_EQ(wav.byte_rate, 88'200u);
    EXPECT_EQ(wav.block_align, 2);
    // Seven samples plus the first two again: 9 samples of 2 bytes.
    EXPECT_EQ(wav.data_size, 9u * 2);
    EXPECT_EQ(wav.riff_size, wav.file_size - 8);
    // Samples scale by 32767 and clamp: 0.5 gives 16383.5, rounded to 16384; 2.0 and -2.0 clamp to
    // 32767 and -32767.
    EXPECT_EQ(wav.samples, (std::vector<std::int16_t>{0, 16384, -16384, 32767, -32767, 32767,
                                                      -32767, 0, 16384}));
}

TEST(WavWriterTest, ReportsAFileItCannotCreate) {
    const ScratchDir scratch;
    host::WavWriter wav((scratch.path() / "missing-directory" / "out.wav").string(), 48'000);
    EXPECT_NE(wav.Error(), "");
    // Appending after a failed open must neither crash nor create the file.
    wav.Append(std::vector<float>(10, 0.5f));  // harmless
}

TEST(WavWriterTest, AFailedWriteIsReportedOnceAndEndsTheRecording) {
    std::vector<std::string> reports;
    {
        // /dev/full opens, but every write to it fails with "No space left on device", so only the
        // write path fails.
        host::WavWriter wav("/dev/full", 48'000,
                            [&](const std::string& what) { reports.push_back(what); });
        wav.Append(std::vector<float>(4096, 0.5f));
        wav.Append(std::vector<float>(4096, 0.5f));
        EXPECT_EQ(wav.Frames(), 0u);
    }
    // Two failing appends yield a single report, and Frames stayed 0 because nothing reached the
    // file.
    EXPECT_EQ(reports, std::vector<std::string>{"/dev/full: No space left on device"});
}

TEST(WavRecorderTest, MusicLostForASlowDiskIsReportedWhenTheRecordingEnds) {
    const ScratchDir scratch;
    std::vector<std::string> reports;
    constexpr int kRate_hz = 8'000;
    {
        host::WavWriter wav((scratch.path() / "out.wav").string(), kRate_hz,
                            [&](const std::string& what) { reports.push_back(what); });
        host::WavRecorder recorder(wav);
        // More than the ring holds, faster than any drain: a second is lost.
        const std::vector<float> chunk(std::size_t(kRate_hz) *
                                       (host::WavRecorder::kRingSeconds + 1));
        recorder.Take(chunk);
        EXPECT_EQ(recorder.Dropped(), std::uint64_t(kRate_hz));
    }
    // The loss is reported only once the recorder and writer have gone out of scope: 8000 samples
    // at 8000 Hz is 1000 ms.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("1000 ms of it are missing"), std::string::npos) << reports[0];
}

TEST(SampleRingTest, PassesSamplesInOrderAndDropsWhatDoesNotFit) {
    host::SampleRing ring(5);
    const std::vector<float> in = {1, 2, 3, 4, 5, 6, 7};
    // Capacity 5: of seven samples only the first five fit.
    EXPECT_EQ(ring.Push(in), 5u);
    std::vector<float> out(3);
    EXPECT_EQ(ring.Pop(out), 3u);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3}));
    // Popping three freed the front slots, so 6 and 7 land there, wrapping past the end.
    EXPECT_EQ(ring.Push(std::span(in).subspan(5)), 2u);  // wraps round
    out.assign(10, 0);
    EXPECT_EQ(ring.Pop(out), 4u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{4, 5, 6, 7}));
    EXPECT_EQ(ring.Pop(out), 0u);
}

TEST(WavSoundDeviceTest, WritesAsMuchMusicAsVirtualTimePasses) {
    const ScratchDir scratch;
    const CurrentDirectory in_scratch(scratch.path());
    {
        std::ofstream song("SONG.MOD", std::ios::binary);
        song.write(reinterpret_cast<const char*>(EmbeddedModule.data()), EmbeddedModule.size());
    }
    pc::VirtualClock clock;
    pc::PlayerKit kit;
    constexpr int kRate_hz = 48'000;
    {
        host::WavWriter wav("music.wav", kRate_hz);
        host::WavSoundDevice device(kit, wav);
        device.FollowVirtualClock(clock);
        kit.ConnectOutput(kRate_hz);
        kit.Init();
        // Time passes before Start, so the file's first half second must be silence.
        clock.Reach(pc::kNanosecondsPerSecond / 2);  // half a second before the music starts
        ASSERT_EQ(kit.Start(pc::kDeviceSoundBlaster, 10'000, 0, 4, "SONG.MOD"), 0);
        // In the uneven steps of a frame loop: 1,000 frames of mode 13h.
        for (int frame = 1; frame <= 1000; ++frame) {
            // Truncating frame * 1e9 / 70.086 to whole nanoseconds makes the steps differ by a
            // nanosecond or so, as a real frame loop's would.
            clock.Reach(pc::kNanosecondsPerSecond / 2 + std::int64_t(frame * 1e9 / 70.086));
        }
    }
    const WavFile wav = ReadWav("music.wav");
    const double seconds = double(wav.samples.size()) / kRate_hz;
    // 0.5 + 1000 / 70.086 is about 14.77 s; the file must match it within one sample.
    EXPECT_NEAR(seconds, 0.5 + 1000 / 70.086, 1.0 / kRate_hz);
    std::vector<float> music;
    for (std::int16_t s : wav.samples) music.push_back(s / 32768.0f);
    // The first 24000 samples are the half second before Start.
    EXPECT_LT(Rms(std::span(music).first(kRate_hz / 2)), 1e-4);  // silence before the start
    EXPECT_GT(Rms(std::span(music).subspan(kRate_hz / 2)), 0.05);
}

}  // namespace
