#pragma once
// The module player kit: it loads a ProTracker "M.K." module from a file and plays it in the
// background while the program goes on. The program sees four operations (PlayerInit,
// PlayerSetVolumes, PlayerStart, PlayerStop, offered through services.h). Underneath,
// libopenmpt mixes the song at the mixing rate the program asks for, and the device the
// program picked decides how that mix sounds on the host's output:
//  - entry 7, the Sound Blaster: the mix, resampled cleanly to the output's rate;
//  - entries 0 and 15, the PC speaker: the mix without interpolation, six bits deep, held
//    sample by sample and shaped like a small speaker cone.
// The host's sound output pulls samples with Render() on its own thread. Render never blocks:
// it only tries the lock that PlayerStart and PlayerStop take for the moment of swapping the
// playback in or out, and plays silence for a chunk if it is held. Nor does it allocate,
// except inside libopenmpt each time the song starts over, where its loop detection
// rebuilds a small table of the rows it has visited.

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>

namespace pc {

class Dos;

// What PlayerStart reports.
namespace player_status {
constexpr std::int16_t kPlaying = 0;
constexpr std::int16_t kFileError = 1;  // cannot open, or shorter than the module it describes
constexpr std::int16_t kAlreadyPlaying = 2;
constexpr std::int16_t kNoMemory = 4;  // DOS refused the memory for the module
}  // namespace player_status

constexpr int kPlayerDeviceCount = 16;
constexpr int kDevicePcSpeaker = 0;
constexpr int kDeviceSoundBlaster = 7;
constexpr int kDeviceNoSound = 15;  // named "no sound", yet drives the speaker like entry 0

using DeviceAvailability = std::bitset<kPlayerDeviceCount>;

// The entry PlayerStart plays through for `device`: the first available one from `device`
// on, going on from 15 to 0. Entries 0 and 15 are always available, so there is one.
int ResolveDevice(int device, const DeviceAvailability& available);

// The ProTracker module layout the kit reads.
namespace mod_layout {
constexpr std::size_t kSampleHeaders = 20;  // 31 sample headers of 30 bytes follow the title
constexpr std::size_t kSampleHeaderBytes = 30;
constexpr int kSampleSlots = 31;
constexpr std::size_t kSongLength = 950;
constexpr std::size_t kRestartPosition = 951;
constexpr std::size_t kOrderTable = 952;
constexpr int kOrderEntries = 128;
constexpr std::size_t kSignature = 1080;
constexpr std::size_t kPatterns = 1084;
constexpr std::size_t kPatternBytes = 1024;
constexpr int kRows = 64;
constexpr int kChannels = 4;
constexpr std::size_t kCellBytes = 4;
constexpr std::uint8_t kVolumeSlide = 0xA;

// Bytes a module needs to hold everything its header describes: header, patterns up to the
// highest one the order table names, and every sample's data. 0 if `bytes` holds no header.
std::size_t DescribedSize(std::span<const std::uint8_t> bytes);
// Turns every volume slide (effect A) in the stored patterns into "no effect".
void RemoveVolumeSlides(std::span<std::uint8_t> bytes);
}  // namespace mod_layout

class PlayerKit {
public:
    static constexpr std::int16_t kEffectOptionIgnoreVolumeSlide = 1;
    static constexpr std::int16_t kEndModeRepeat = 4;
    static constexpr int kMinMixingRate_hz = 8'000;  // what libopenmpt renders at
    static constexpr int kMaxMixingRate_hz = 48'000;
    static constexpr int kDefaultOutputRate_hz = 48'000;
    // The conventional memory DOS has left above a program of this size, in which the kit
    // takes its block for the module.
    static constexpr std::size_t kDosFreeMemory = 320 * 1024;
    static constexpr std::size_t kMaxFileNameLength = 52;

    PlayerKit();
    ~PlayerKit();  // stops playback
    PlayerKit(const PlayerKit&) = delete;
    PlayerKit& operator=(const PlayerKit&) = delete;

    // Host, before the program runs: the sound output the kit plays through is there, at
    // `rate_hz`. Without it the kit finds no Sound Blaster, and a song it starts counts as
    // playing but is never mixed.
    void ConnectOutput(int rate_hz);
    // Host, before the program runs: the mixer builds its interpolation tables the first
    // time a song loads (some 15 ms); this builds them on a thread of their own while the
    // program starts and asks its question, so the music starts at once. Without a
    // connected output there is nothing to build them for.
    void WarmUp();
    // The DOS the kit opens its module file through (the program's own files first); without
    // one, the host's files by name.
    void ReadFilesThrough(const Dos* dos) { dos_ = dos; }

    // The same tables built on the calling thread, where there are no others (the browser).
    static void BuildMixerTables();
    // DOS's free memory for the kit's blocks; a test lowers it to see the kit refused.
    void SetDosFreeMemory(std::size_t bytes) { dos_free_memory_ = bytes; }

    // The four operations, on the program's thread.
    void Init();
    void SetVolumes(std::uint16_t channel1, std::uint16_t channel2, std::uint16_t channel3,
                    std::uint16_t channel4);
    std::int16_t Start(std::int16_t device, std::uint16_t mixing_rate_hz,
                       std::int16_t effect_option, std::int16_t end_mode,
                       std::string_view dos_file_name);
    void Stop();

    const DeviceAvailability& Available() const { return available_; }
    bool Playing() const { return playing_; }
    // The device list entry playback goes through (meaningful while playing).
    int PlayingDevice() const { return playing_device_; }
    int OutputRate_hz() const { return output_rate_hz_; }

    // The host's audio thread: the next samples of the output, mono, at the output rate.
    // Silence when nothing plays.
    void Render(std::span<float> out);

private:
    class Playback;
    using Volumes = std::array<std::atomic<std::uint8_t>, mod_layout::kChannels>;

    DeviceAvailability available_;
    bool output_connected_ = false;
    int output_rate_hz_ = kDefaultOutputRate_hz;
    std::size_t dos_free_memory_ = kDosFreeMemory;
    const Dos* dos_ = nullptr;
    Volumes volumes_;  // low bytes of PlayerSetVolumes, read by the mixer
    bool playing_ = false;
    int playing_device_ = kDevicePcSpeaker;

    std::thread warm_up_;
    std::mutex playback_mutex_;  // held by Render while it mixes, by Start/Stop to swap
    std::unique_ptr<Playback> playback_;
};

}  // namespace pc
