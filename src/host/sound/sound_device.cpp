#include "host/sound/sound_device.h"

#include <time.h>

#include <functional>
#include <future>
#include <memory>
#include <span>

#include "host/sound/alsa_quiet.h"

namespace host {

namespace {

// Runs `work` on a thread of its own and waits up to `limit` for it; true if it finished in
// time, else the thread is left to go on (or wait) by itself. An SDL thread, because SDL frees
// the per-thread state its calls create only when one of its own threads ends.
bool RunWithin(const char* name, std::function<void()> work, std::chrono::milliseconds limit) {
    struct Job {
        std::function<void()> work;
        std::promise<void> done;
    };
    auto* job = new Job{std::move(work), {}};
    std::future<void> done = job->done.get_future();
    const auto run = [](void* data) -> int {
        const std::unique_ptr<Job> job(static_cast<Job*>(data));
        job->work();
        job->done.set_value();
        return 0;
    };
    SDL_Thread* thread = SDL_CreateThread(run, name, job);
    if (!thread) {
        run(job);  // no thread to spare: the work waits as long as it takes
        return true;
    }
    if (done.wait_for(limit) != std::future_status::ready) {
        SDL_DetachThread(thread);
        return false;
    }
    SDL_WaitThread(thread, nullptr);
    return true;
}

}  // namespace

SoundDevice::SoundDevice(pc::PlayerKit& kit) : kit_(kit) {
    QuietAlsaLib();
    // The audio thread gets a real-time priority where the system grants one (it asks
    // rtkit when it may not set one itself), so a busy machine does not starve the mix.
    SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
    SDL_AudioSpec wanted{};
    wanted.freq = kWantedRate_hz;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kChunkFrames;
    wanted.callback = &SoundDevice::Callback;
    wanted.userdata = this;

    // A sound server that accepts the connection and then never answers keeps SDL waiting for
    // ever, first in starting its audio driver, then in opening the device: the intro would
    // never start. So the opening happens aside, and after kOpenWait the intro goes on without
    // sound. A device that opens later stays paused, its callback never runs, and it is left
    // to the process's end, as are SDL's audio driver and the thread still in it.
    struct Opened {
        bool initialised = false;
        SDL_AudioDeviceID device = 0;
        SDL_AudioSpec obtained{};
        std::string error;  // SDL keeps its error per thread
    };
    const auto opened = std::make_shared<Opened>();
    const bool in_time = RunWithin(
        "velox-sound-open",
        [wanted, opened] {
            opened->initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            if (!opened->initialised) {
                opened->error = SDL_GetError();
                return;
            }
            // The kit resamples to whatever rate the device runs at; SDL only spreads the mono
            // samples over the device's channels and format.
            opened->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &opened->obtained,
                                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
            if (opened->device == 0) opened->error = SDL_GetError();
        },
        kOpenWait);
    if (!in_time) {
        unavailable_ = "the sound server did not answer within " +
                       std::to_string(kOpenWait.count() / 1000) + " s";
        return;
    }
    audio_initialised_ = opened->initialised;
    device_ = opened->device;
    if (device_ == 0) {
        unavailable_ = opened->error.empty() ? "none found" : opened->error;
        return;
    }
    rate_hz_ = opened->obtained.freq;
    chunk_ns_ = std::int64_t(opened->obtained.samples) * 1'000'000'000 / opened->obtained.freq;
}

SoundDevice::~SoundDevice() {
    // No callback runs once this returns (SDL pauses under the lock the callback runs in), so
    // the kit may go whatever becomes of the device.
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
    if (!audio_initialised_) return;
    // Closing waits for SDL's audio thread, and that thread waits on the device: on a sound
    // server that has stopped answering, for ever. The program's work is done by now, so it
    // waits a while and then leaves the device behind rather than hang at its end.
    RunWithin(
        "velox-sound-close",
        [device = device_] {
            if (device != 0) SDL_CloseAudioDevice(device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        },
        kCloseWait);
}

void SoundDevice::Resume() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

namespace {
std::int64_t ThreadCpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void KeepLongest(std::atomic<std::int64_t>& longest, std::int64_t value) {
    if (value > longest.load(std::memory_order_relaxed)) {
        longest.store(value, std::memory_order_relaxed);
    }
}
}  // namespace

void SoundDevice::Callback(void* self, Uint8* stream, int length) {
    auto& device = *static_cast<SoundDevice*>(self);
    const auto begin = std::chrono::steady_clock::now();
    const std::int64_t begin_cpu_ns = ThreadCpu_ns();
    const std::span<float> samples(reinterpret_cast<float*>(stream),
                                   std::size_t(length) / sizeof(float));
    device.kit_.Render(samples);
    if (device.sink_) device.sink_(samples);

    const std::int64_t took_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - begin)
                                     .count();
    device.callbacks_.fetch_add(1, std::memory_order_relaxed);
    if (took_ns > device.chunk_ns_) device.late_.fetch_add(1, std::memory_order_relaxed);
    KeepLongest(device.longest_ns_, took_ns);
    KeepLongest(device.longest_cpu_ns_, ThreadCpu_ns() - begin_cpu_ns);
}

SoundDevice::Timing SoundDevice::Measured() const {
    return {callbacks_.load(), late_.load(), std::chrono::nanoseconds(longest_ns_.load()),
            std::chrono::nanoseconds(longest_cpu_ns_.load()), std::chrono::nanoseconds(chunk_ns_)};
}

}  // namespace host
