#pragma once
// --audio-out FILE: 16-bit PCM WAV, mono, written as the samples come. The RIFF and data
// sizes are left at zero until Finish() (or the destructor) puts the real ones in.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace host {

class WavWriter {
public:
    static constexpr int kBitsPerSample = 16;
    static constexpr int kChannels = 1;
    static constexpr std::size_t kHeaderBytes = 44;

    // Check Error() before use.
    WavWriter(const std::string& path, int rate_hz);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    const std::string& Error() const { return error_; }
    int Rate_hz() const { return rate_hz_; }
    std::uint64_t Frames() const { return data_bytes_ / (kBitsPerSample / 8); }

    // Samples at full scale +-1; louder ones are clipped.
    void Append(std::span<const float> samples);
    // Writes the sizes into the header and closes the file.
    void Finish();

    static std::int16_t ToPcm(float sample);

private:
    std::FILE* file_ = nullptr;
    int rate_hz_;
    std::uint64_t data_bytes_ = 0;
    std::string error_;
};

}  // namespace host
