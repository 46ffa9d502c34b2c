/*
 * Writes a mono 16-bit PCM WAV file. The constructor writes a 44-byte header with zero sizes.
 * Append converts the floats in chunks of 1024 and counts the data bytes. Finish seeks back,
 * rewrites the header with the counted size and closes the file. Append and Finish do nothing once
 * the file is closed or was never opened.
 */
#include "host/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace host {

namespace {

// The data chunk's size field is 32 bits; a file stops growing when it is full.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - 36;
constexpr std::size_t kConvertChunk = 1024;

void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, WavWriter::kHeaderBytes> Header(int rate_hz, std::uint32_t data_bytes) {
    constexpr int kBlockAlign = WavWriter::kChannels * WavWriter::kBitsPerSample / 8;
    std::array<std::uint8_t, WavWriter::kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    PutLittleEndian(&h[4], 36 + data_bytes, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLittleEndian(&h[16], 16, 4);  // the size of the format chunk
    PutLittleEndian(&h[20], 1, 2);   // PCM
    PutLittleEndian(&h[22], WavWriter::kChannels, 2);
    PutLittleEndian(&h[24], std::uint32_t(rate_hz), 4);
    // The byte rate is the rate times the block alignment: 48,000 Hz mono 16-bit gives 96,000
    // bytes a second.
    PutLittleEndian(&h[28], std::uint32_t(rate_hz * kBlockAlign), 4);
    PutLittleEndian(&h[32], kBlockAlign, 2);
    PutLittleEndian(&h[34], WavWriter::kBitsPerSample, 2);
    std::memcpy(&h[36], "data", 4);
    PutLittleEndian(&h[40], data_bytes, 4);
    return h;
}

}  // namespace

WavWriter::WavWriter(const std::string& path, int rate_hz) : rate_hz_(rate_hz) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error_ = path + ": " + std::strerror(errno);
        return;
    }
    const auto header = Header(rate_hz_, 0);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        error_ = path + ": " + std::strerror(errno);
    }
}

WavWriter::~WavWriter() {
    Finish();
}

std::int16_t WavWriter::ToPcm(float sample) {
    // Clamping first keeps the product within int16 range: 0.5 becomes 16,383.5, which rounds to
    // 16,384, and -1 gives -32,767.
    const float scaled = std::round(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
    return static_cast<std::int16_t>(scaled);
}

void WavWriter::Append(std::span<const float> samples) {
    if (!file_) return;
    std::array<std::uint8_t, kConvertChunk * 2> bytes;
    while (!samples.empty()) {
        std::size_t count = std::min(samples.size(), kConvertChunk);
        // The count is also capped by the room left below kMaxDataBytes, at two bytes a sample; at
        // the cap the remaining samples are dropped.
        count = std::min<std::uint64_t>(count, (kMaxDataBytes - data_bytes_) / 2);
        if (count == 0) return;
        for (std::size_t i = 0; i < count; ++i) {
            const auto pcm = static_cast<std::uint16_t>(ToPcm(samples[i]));
            PutLittleEndian(&bytes[2 * i], pcm, 2);
        }
        // A short write stops the append, and data_bytes_ then counts only the chunks written
        // before it.
        if (std::fwrite(bytes.data(), 2, count, file_) != count) return;
        data_bytes_ += 2 * count;
        samples = samples.subspan(count);
    }
}

void WavWriter::Finish() {
    if (!file_) return;
    const auto header = Header(rate_hz_, static_cast<std::uint32_t>(data_bytes_));
    // The header is rewritten only if the seek succeeded; the file is closed either way.
    if (std::fseek(file_, 0, SEEK_SET) == 0) {
        std::fwrite(header.data(), 1, header.size(), file_);
    }
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace host
