/*
 * Routes the music player's mix to an SDL sound device or to the output files. Open first tries
 * the device; when it opens, the player mixes at the device's rate, and a WAV file, if asked for,
 * records what the device plays. With no open device, a WavSoundDevice pulls the mix itself and
 * hands it to the WAV file, the video recorder, or both, paced by the virtual clock when headless
 * and by real time otherwise.
 */
#include "app/sound_output.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace app {

void SoundOutput::Open(const host::Options& options, const host::SdlDevices* devices,
                       pc::Machine& machine, pc::Clock& clock, host::OutputFailures& failures,
                       host::VideoRecorder* video) {
    if (devices) device_ = devices->open_sound(machine.player());
    const bool device_open = device_ && device_->IsOpen();
    if (device_ && !device_open) {
        std::fprintf(stderr, "velox: no sound device opened (%s); the intro plays silently\n",
                     device_->Unavailable().c_str());
    }
    if (!options.audio_out.empty()) {
        // The file takes the device's rate so that the recording matches what is heard; with no
        // device, it takes the wanted rate.
        const int rate_hz = device_open ? device_->Rate_hz() : host::AudioDevice::kWantedRate_hz;
        wav_ = std::make_unique<host::WavWriter>(
            options.audio_out, rate_hz,
            [&failures](const std::string& what) { failures.Report("--audio-out", what); });
    }
    if (device_open) {
        machine.player().ConnectOutput(device_->Rate_hz());
        if (wav_) {
            recorder_ = std::make_unique<host::WavRecorder>(*wav_);
            device_->Record([recorder = recorder_.get()](std::span<const float> samples) {
                recorder->Take(samples);
            });
        }
        device_->Resume();
    } else if (wav_ || video) {
        const int rate_hz = wav_ ? wav_->Rate_hz() : host::AudioDevice::kWantedRate_hz;
        std::vector<host::WavSoundDevice::Sink> sinks;
        if (wav_) {
            sinks.push_back([wav = wav_.get()](std::span<const float> s) { wav->Append(s); });
        }
        if (video) {
            sinks.push_back([video](std::span<const float> s) { video->AddSound(s); });
        }
        machine.player().ConnectOutput(rate_hz);
        wav_device_ =
            std::make_unique<host::WavSoundDevice>(machine.player(), rate_hz, std::move(sinks));
        if (options.headless) {
            // This cast holds because Run makes a VirtualClock for every headless run.
            wav_device_->FollowVirtualClock(static_cast<pc::VirtualClock&>(clock));
        } else {
            wav_device_->FollowRealTime();
        }
    }
}

void SoundOutput::Close() {
    // The devices are reset first because each feeds a recorder or writer that is reset after it,
    // so no device is left calling into a freed sink.
    wav_device_.reset();
    device_.reset();
    recorder_.reset();
    wav_.reset();
}

}  // namespace app
