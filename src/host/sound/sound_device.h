#pragma once
// The host's sound output: an SDL2 audio device whose callback pulls the player kit's mix.
// If no device opens (no sound card, no audio server), the intro plays silently and the kit
// finds no Sound Blaster; Unavailable() says why.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "host/modules/sdl_devices.h"
#include "pc/player_kit.h"

namespace host {

class SoundDevice final : public AudioDevice {
public:
    // About 43 ms at 48 kHz: background music needs no short latency, and a longer chunk
    // rides out a busy machine.
    static constexpr int kChunkFrames = 2048;
    // How long opening the device may take before the intro goes on without it: a healthy
    // device opens in a fraction of a second, a sound server starting on demand in a few.
    static constexpr std::chrono::milliseconds kOpenWait{5000};
    // How long closing the device may take at the end: a healthy one closes within a chunk.
    static constexpr std::chrono::milliseconds kCloseWait{1500};

    // How well the callback kept up.
    struct Timing {
        std::uint64_t callbacks = 0;
        std::uint64_t late = 0;  // took longer than the chunk lasts: the device ran dry
        std::chrono::nanoseconds longest{0};      // wall time, waits for a core included
        std::chrono::nanoseconds longest_cpu{0};  // the callback's own work
        std::chrono::nanoseconds chunk{0};
    };

    // Opens the device paused; with no device, or none within kOpenWait, it stays closed.
    explicit SoundDevice(pc::PlayerKit& kit);
    // Closes the device, or, when it does not close within kCloseWait, leaves it open for the
    // process's end to take; either way no callback touches the kit afterwards.
    ~SoundDevice() override;
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    bool IsOpen() const override { return device_ != 0; }
    std::string Unavailable() const override { return unavailable_; }
    int Rate_hz() const override { return rate_hz_; }
    void Record(SoundSink sink) override { sink_ = std::move(sink); }
    void Resume() override;
    Timing Measured() const;

private:
    static void Callback(void* self, Uint8* stream, int length);

    pc::PlayerKit& kit_;
    SDL_AudioDeviceID device_ = 0;
    int rate_hz_ = kWantedRate_hz;
    bool audio_initialised_ = false;
    std::string unavailable_;
    SoundSink sink_;

    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::uint64_t> late_{0};
    std::atomic<std::int64_t> longest_ns_{0};
    std::atomic<std::int64_t> longest_cpu_ns_{0};
    std::int64_t chunk_ns_ = 0;
};

}  // namespace host
