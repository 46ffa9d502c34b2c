// Whether the audio callback keeps up in real time: the SDL audio device (whichever driver
// SDL_AUDIODRIVER names) plays the song through the player kit for a minute, and the
// counters report how many callbacks ran, how many took longer than the chunk they filled
// lasts (each such one would be an underrun on a real device) and the longest one.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/sound/sound_device.h"
#include "music/embedded_module.h"
#include "pc/player_kit.h"

namespace {

void SoundDeviceRealTime(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velox-bench-XXXXXX").string();
    const std::filesystem::path directory = ::mkdtemp(pattern.data());
    const std::filesystem::path song = directory / "SONG.MOD";
    std::ofstream(song, std::ios::binary)
        .write(reinterpret_cast<const char*>(EmbeddedModule.data()), EmbeddedModule.size());

    pc::PlayerKit kit;
    host::SoundDevice device(kit);
    if (!device.IsOpen()) {
        std::filesystem::remove_all(directory);
        state.SkipWithError("no audio device opened");
        return;
    }
    kit.ConnectOutput(device.Rate_hz());
    kit.Init();
    kit.Start(std::int16_t(state.range(1)), 10'000, 0, 4, song.string());
    device.Resume();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
    const host::SoundDevice::Timing timing = device.Measured();
    kit.Stop();
    std::filesystem::remove_all(directory);

    state.counters["callbacks"] = double(timing.callbacks);
    state.counters["late"] = double(timing.late);
    state.counters["longest_ms"] =
        std::chrono::duration<double, std::milli>(timing.longest).count();
    state.counters["longest_cpu_ms"] =
        std::chrono::duration<double, std::milli>(timing.longest_cpu).count();
    state.counters["chunk_ms"] = std::chrono::duration<double, std::milli>(timing.chunk).count();
}
BENCHMARK(SoundDeviceRealTime)
    ->Args({60, pc::kDeviceSoundBlaster})
    ->Args({60, pc::kDevicePcSpeaker})
    ->ArgNames({"seconds", "device"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
