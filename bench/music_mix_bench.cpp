// What the music costs and how clean its conversion is.
//
//   MixOneSecond/<output>: the CPU time to mix one second of the song at 10,000 Hz and turn
//   it into one second at 48,000 Hz, pulled in 1,024-sample chunks as the audio callback
//   pulls it; the share of one core that playback takes is that time over one second.
//   ResampledSineDistortion: a 1 kHz sine at 10,000 Hz through the sound card's conversion
//   in the same chunks; the counter distortion_dB is what is left beside the sine.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "music/embedded_module.h"
#include "pc/mix_source.h"
#include "pc/player_kit.h"
#include "pc/sound_card_output.h"

namespace {

constexpr int kDeviceRate_hz = 48'000;
constexpr std::uint16_t kMixingRate_hz = 10'000;
constexpr std::size_t kChunk = 1024;

// The song in a file of its own, for the kit to load.
class SongFile {
public:
    SongFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velox-bench-XXXXXX").string();
        directory_ = ::mkdtemp(pattern.data());
        path_ = directory_ / "SONG.MOD";
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(EmbeddedModule.data()), EmbeddedModule.size());
    }
    ~SongFile() { std::filesystem::remove_all(directory_); }
    std::string name() const { return path_.string(); }

private:
    std::filesystem::path directory_;
    std::filesystem::path path_;
};

void MixOneSecond(benchmark::State& state) {
    const SongFile song;
    pc::PlayerKit kit;
    kit.ConnectOutput(kDeviceRate_hz);
    kit.Init();
    if (kit.Start(std::int16_t(state.range(0)), kMixingRate_hz, 0, 4, song.name()) != 0) {
        state.SkipWithError("the kit did not start");
        return;
    }
    std::vector<float> chunk(kChunk);
    for (auto _ : state) {
        for (std::size_t done = 0; done < kDeviceRate_hz; done += kChunk) {
            kit.Render(std::span(chunk).first(std::min(kChunk, kDeviceRate_hz - done)));
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetItemsProcessed(state.iterations() * kDeviceRate_hz);
}
BENCHMARK(MixOneSecond)
    ->Arg(pc::kDeviceSoundBlaster)
    ->Arg(pc::kDevicePcSpeaker)
    ->ArgName("device")
    ->Unit(benchmark::kMillisecond);

class Sine final : public pc::MixSource {
public:
    void Mix(std::span<float> block) override {
        for (float& s : block) {
            s = float(0.5 *
                      std::sin(2 * std::numbers::pi * 1000.0 * double(n_++) / kMixingRate_hz));
        }
    }

private:
    long long n_ = 0;
};

// The residual beside the best-fitting 1 kHz sine, in dB below the sine.
double DistortionDb(std::span<const float> x) {
    const double w = 2 * std::numbers::pi * 1000.0 / kDeviceRate_hz;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double s = std::sin(w * double(i)), c = std::cos(w * double(i));
        ss += s * s, cc += c * c, sc += s * c, ys += x[i] * s, yc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double residual = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double e = x[i] - a * std::sin(w * double(i)) - b * std::cos(w * double(i));
        residual += e * e;
    }
    return 10 * std::log10(residual / double(x.size()) / ((a * a + b * b) / 2));
}

void ResampledSineDistortion(benchmark::State& state) {
    double distortion_db = 0;
    for (auto _ : state) {
        Sine sine;
        pc::SoundCardOutput card(sine, kMixingRate_hz, kDeviceRate_hz);
        std::vector<float> out(2 * kDeviceRate_hz);
        for (std::size_t done = 0; done < out.size(); done += kChunk) {
            card.Render(std::span(out).subspan(done, std::min(kChunk, out.size() - done)));
        }
        distortion_db = DistortionDb(std::span(out).subspan(kDeviceRate_hz / 10));
    }
    state.counters["distortion_dB"] = distortion_db;
}
BENCHMARK(ResampledSineDistortion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
