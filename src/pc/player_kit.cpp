#include "pc/player_kit.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/sound_card_output.h"
#include "pc/speaker_output.h"

namespace pc {

int ResolveDevice(int device, const DeviceAvailability& available) {
    if (device < 0 || device >= kPlayerDeviceCount) device = kDevicePcSpeaker;
    for (int step = 0; step < kPlayerDeviceCount; ++step) {
        const int index = (device + step) % kPlayerDeviceCount;
        if (available[static_cast<std::size_t>(index)]) return index;
    }
    return kDevicePcSpeaker;  // unreachable while entries 0 and 15 are marked
}

namespace mod_layout {

namespace {
std::size_t BigEndianWord(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::size_t(bytes[at]) << 8 | bytes[at + 1];
}
std::size_t StoredPatterns(std::span<const std::uint8_t> bytes) {
    const auto order = bytes.subspan(kOrderTable, kOrderEntries);
    return std::size_t(*std::max_element(order.begin(), order.end())) + 1;
}
}  // namespace

std::size_t DescribedSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kPatterns) return 0;
    const std::string_view signature(reinterpret_cast<const char*>(bytes.data() + kSignature), 4);
    if (signature != "M.K.") return 0;
    std::size_t size = kPatterns + StoredPatterns(bytes) * kPatternBytes;
    for (int slot = 0; slot < kSampleSlots; ++slot) {
        const std::size_t header = kSampleHeaders + std::size_t(slot) * kSampleHeaderBytes;
        size += 2 * BigEndianWord(bytes, header + 22);  // length in words
    }
    return size;
}

void RemoveVolumeSlides(std::span<std::uint8_t> bytes) {
    const std::size_t patterns = StoredPatterns(bytes);
    for (std::size_t pattern = 0; pattern < patterns; ++pattern) {
        for (int row = 0; row < kRows; ++row) {
            for (int channel = 0; channel < kChannels; ++channel) {
                const std::size_t cell = kPatterns + pattern * kPatternBytes +
                                         std::size_t(row * kChannels + channel) * kCellBytes;
                if (cell + kCellBytes > bytes.size()) return;
                if ((bytes[cell + 2] & 0x0F) != kVolumeSlide) continue;
                bytes[cell + 2] &= 0xF0;  // the high nibble belongs to the sample number
                bytes[cell + 3] = 0;      // effect 0 with parameter 0: nothing
            }
        }
    }
}

}  // namespace mod_layout

// One song being played: the loaded module, mixed at the mixing rate, and the output
// character of the device it plays through.
class PlayerKit::Playback final : public MixSource {
public:
    Playback(const std::vector<std::uint8_t>& bytes, bool speaker, int mixing_rate_hz,
             int output_rate_hz, bool repeat)
        : module_(
              bytes.data(), bytes.size(), log_,
              // The song is only ever played from its start, never sought in, so the
              // player can skip timing every sub-song at load (tens of milliseconds).
              {{"play.at_end", repeat ? "continue" : "stop"}, {"load.skip_subsongs_init", "1"}}),
          mixing_rate_hz_(mixing_rate_hz) {
        module_.set_repeat_count(repeat ? -1 : 0);
        // The speaker gets the kit's samples as they are; the card's mixer interpolates.
        module_.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH,
                                 speaker ? kNoInterpolation : kDefaultInterpolation);
        interactive_ = static_cast<openmpt::ext::interactive*>(
            module_.get_interface(openmpt::ext::interactive_id));
        if (speaker) {
            speaker_ = std::make_unique<SpeakerOutput>(*this, mixing_rate_hz, output_rate_hz);
        } else {
            card_ = std::make_unique<SoundCardOutput>(*this, mixing_rate_hz, output_rate_hz);
        }
    }

    void Render(std::span<float> out, const Volumes& volumes) {
        volumes_ = &volumes;
        if (speaker_) {
            speaker_->Render(out);
        } else {
            card_->Render(out);
        }
    }

    void Mix(std::span<float> block) override {
        ApplyVolumes();
        const std::size_t mixed = module_.read(mixing_rate_hz_, block.size(), block.data());
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(mixed), block.end(), 0.0f);
    }

private:
    static constexpr int kNoInterpolation = 1;
    static constexpr int kDefaultInterpolation = 0;
    static constexpr double kFullVolume = 255.0;

    // Set again before every block: the player may reset a channel's volume (at the loop).
    void ApplyVolumes() {
        if (!interactive_ || !volumes_) return;
        for (int channel = 0; channel < mod_layout::kChannels; ++channel) {
            const auto volume = (*volumes_)[std::size_t(channel)].load(std::memory_order_relaxed);
            interactive_->set_channel_volume(channel, volume / kFullVolume);
        }
    }

    std::ostream log_{nullptr};  // libopenmpt's remarks about the file go nowhere
    openmpt::module_ext module_;
    openmpt::ext::interactive* interactive_ = nullptr;
    int mixing_rate_hz_;
    const Volumes* volumes_ = nullptr;
    std::unique_ptr<SoundCardOutput> card_;
    std::unique_ptr<SpeakerOutput> speaker_;
};

PlayerKit::PlayerKit() {
    for (auto& volume : volumes_) volume.store(0xFF);
}

PlayerKit::~PlayerKit() {
    Stop();
    if (warm_up_.joinable()) warm_up_.join();
}

void PlayerKit::WarmUp() {
    if (warm_up_.joinable() || !output_connected_) return;  // without an output nothing mixes
    warm_up_ = std::thread([] {
        // The smallest song the player takes: a header naming one empty pattern.
        std::vector<std::uint8_t> song(mod_layout::kPatterns + mod_layout::kPatternBytes, 0);
        song[mod_layout::kSongLength] = 1;
        std::copy_n("M.K.", 4, song.begin() + mod_layout::kSignature);
        try {
            openmpt::module warm(song.data(), song.size());
        } catch (const std::exception&) {
            // Only time is lost: the first real song builds the tables itself.
        }
#ifdef __GLIBC__
        // The song's memory came from this thread's own pool (glibc's per-thread arena),
        // which nothing else uses.
        ::malloc_trim(0);
#endif
    });
}

void PlayerKit::ConnectOutput(int rate_hz) {
    output_connected_ = true;
    output_rate_hz_ = rate_hz;
}

void PlayerKit::Init() {
    available_.reset();
    available_.set(kDevicePcSpeaker);
    available_.set(kDeviceNoSound);
    // The host's sound output stands in for a Sound Blaster. The machine has no printer
    // port (the BIOS table holds zeros), so no parallel-port DAC, stereo-on-one adapter or
    // Disney Sound Source, and nothing defines the user DACs or a quad adapter.
    if (output_connected_) available_.set(kDeviceSoundBlaster);
}

void PlayerKit::SetVolumes(std::uint16_t channel1, std::uint16_t channel2, std::uint16_t channel3,
                           std::uint16_t channel4) {
    const std::array<std::uint16_t, mod_layout::kChannels> given{channel1, channel2, channel3,
                                                                 channel4};
    for (std::size_t channel = 0; channel < given.size(); ++channel) {
        volumes_[channel].store(static_cast<std::uint8_t>(given[channel] & 0xFF));
    }
}

namespace {

// A host file descriptor, closed on every way out.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

enum class ReadResult { Read, CannotOpen, NoMemory };

// Reads the whole file into `bytes`, in a block as large as the file. Only a regular file is
// read: a symbolic link under the name is not followed and a device or pipe is refused.
ReadResult ReadModuleFile(const std::string& host_name, std::size_t free_memory,
                          std::vector<std::uint8_t>& bytes) {
    const OpenFile file(::open(host_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.fd() < 0) return ReadResult::CannotOpen;
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return ReadResult::CannotOpen;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size > free_memory) return ReadResult::NoMemory;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return ReadResult::NoMemory;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(file.fd(), bytes.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // what could not be read is missing: the length check decides
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return ReadResult::Read;
}

}  // namespace

std::int16_t PlayerKit::Start(std::int16_t device, std::uint16_t mixing_rate_hz,
                              std::int16_t effect_option, std::int16_t end_mode,
                              std::string_view dos_file_name) {
    if (playing_) return player_status::kAlreadyPlaying;
    const int output_device = ResolveDevice(device, available_);

    std::vector<std::uint8_t> bytes;
    const std::string host_name = HostFileName(dos_file_name.substr(0, kMaxFileNameLength));
    switch (ReadModuleFile(host_name, dos_free_memory_, bytes)) {
        case ReadResult::CannotOpen:
            return player_status::kFileError;
        case ReadResult::NoMemory:
            return player_status::kNoMemory;
        case ReadResult::Read:
            break;
    }
    const std::size_t described = mod_layout::DescribedSize(bytes);
    if (described == 0 || bytes.size() < described) return player_status::kFileError;

    if (effect_option == kEffectOptionIgnoreVolumeSlide) mod_layout::RemoveVolumeSlides(bytes);
    const bool repeat = end_mode == kEndModeRepeat;
    // Repeating for ever means from the first position, whatever the module names.
    if (repeat) bytes[mod_layout::kRestartPosition] = 0;

    if (!output_connected_) {
        // Nothing will ever pull the mix, so the mixer is not built: it would take some
        // 1.7 MB and the time to load the song for nobody. The song is still checked as
        // the player checks its header, so the status is what a mixing kit would give.
        const auto probe = openmpt::probe_file_header(openmpt::probe_file_header_flags_default2,
                                                      bytes.data(), bytes.size());
        if (probe != openmpt::probe_file_header_result_success) return player_status::kFileError;
        playing_ = true;
        playing_device_ = output_device;
        return player_status::kPlaying;
    }

    const int rate_hz = std::clamp<int>(mixing_rate_hz, kMinMixingRate_hz, kMaxMixingRate_hz);
    const bool speaker = output_device != kDeviceSoundBlaster;
    // The player's tables are built once; never from two threads at a time.
    if (warm_up_.joinable()) warm_up_.join();
    std::unique_ptr<Playback> playback;
    try {
        playback = std::make_unique<Playback>(bytes, speaker, rate_hz, output_rate_hz_, repeat);
    } catch (const std::bad_alloc&) {
        return player_status::kNoMemory;
    } catch (const std::exception&) {
        return player_status::kFileError;  // libopenmpt found no module it could play
    }
    {
        const std::lock_guard lock(playback_mutex_);
        playback_ = std::move(playback);
    }
    playing_ = true;
    playing_device_ = output_device;
    return player_status::kPlaying;
}

void PlayerKit::Stop() {
    if (!playing_) return;
    std::unique_ptr<Playback> finished;
    {
        const std::lock_guard lock(playback_mutex_);
        finished = std::move(playback_);
    }
    playing_ = false;
}  // the module's memory goes back outside the lock

void PlayerKit::Render(std::span<float> out) {
    const std::unique_lock lock(playback_mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !playback_) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    playback_->Render(out, volumes_);
}

}  // namespace pc
