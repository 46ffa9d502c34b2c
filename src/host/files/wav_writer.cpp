/*
 * Writes 16-bit mono PCM WAV through an OutputFile. The constructor writes a header with zero
 * sizes, and Append converts floats to little-endian samples a chunk at a time. Finish cuts the
 * file to the whole samples written, rewrites the header with the real sizes and commits it. A
 * failed write or the size limit sets stopped_, after which Append does nothing. ReportFailure and
 * ReportGap both go through ReportOnce, so on_failure is called at most once.
 */
#include "host/files/wav_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/process/quoted_name.h"

namespace host {

namespace {

// The data chunk's size field is 32 bits; a file stops growing when it is full.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - 36;
// Samples converted per write: 1024 samples fill Append's 2048-byte stack buffer.
constexpr std::size_t kConvertChunk = 1024;

void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The RIFF size is 36 + data_bytes because the RIFF chunk counts the 44-byte header less its own 8
// bytes. At 44100 Hz mono 16-bit, the block align is 2 and the byte rate 88200.
std::array<std::uint8_t, WavWriter::kHeaderBytes> Header(int rate_hz, std::uint32_t data_bytes) {
    constexpr int kBlockAlign = WavWriter::kChannels * WavWriter::kBitsPerSample / 8;
    std::array<std::uint8_t, WavWriter::kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    PutLittleEndian(&h[4], 36 + data_bytes, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLittleEndian(&h[16], 16, 4);  // the size of the format chunk
    PutLittleEndian(&h[20], 1, 2);   // PCM
    PutLittleEndian(&h[22], WavWriter::kChannels, 2);
    PutLittleEndian(&h[24], std::uint32_t(rate_hz), 4);
    PutLittleEndian(&h[28], std::uint32_t(rate_hz * kBlockAlign), 4);
    PutLittleEndian(&h[32], kBlockAlign, 2);
    PutLittleEndian(&h[34], WavWriter::kBitsPerSample, 2);
    std::memcpy(&h[36], "data", 4);
    PutLittleEndian(&h[40], data_bytes, 4);
    return h;
}

}  // namespace

WavWriter::WavWriter(const std::string& path, int rate_hz, FailureReport on_failure)
    : file_(std::make_unique<OutputFile>(path)),
      rate_hz_(rate_hz),
      on_failure_(std::move(on_failure)) {
    // The sizes start at 0 and Finish rewrites them. A device never gets the rewrite and keeps
    // these zeros.
    const auto header = Header(rate_hz_, 0);
    if (!file_->Write(header)) ReportFailure(file_->Error());
}

WavWriter::~WavWriter() {
    Finish();
}

void WavWriter::ReportFailure(const std::string& what) {
    // Only the first stop reports, so a failing Commit after a failed Append adds nothing.
    if (stopped_) return;
    stopped_ = true;
    ReportOnce(what);
}

void WavWriter::ReportOnce(const std::string& what) {
    if (reported_) return;
    reported_ = true;
    if (on_failure_) on_failure_(what);
}

// Unlike ReportFailure, this leaves stopped_ unset, so later samples are still appended.
void WavWriter::ReportGap(const std::string& why) {
    ReportOnce(QuotedName(file_->Path()) + ": " + why);
}

std::int16_t WavWriter::ToPcm(float sample) {
    // Clamped to +-1 and scaled by 32767, so 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives
    // round(16383.5) = 16384.
    const float scaled = std::round(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
    return static_cast<std::int16_t>(scaled);
}

void WavWriter::Append(std::span<const float> samples) {
    if (stopped_ || finished_) return;
    std::array<std::uint8_t, kConvertChunk * 2> bytes;
    while (!samples.empty()) {
        std::size_t count = std::min(samples.size(), kConvertChunk);
        // Caps the count at what still fits under the 32-bit size field, at 2 bytes a sample. It
        // reaches 0 once fewer than 2 bytes remain.
        count = std::min<std::uint64_t>(count, (kMaxDataBytes - data_bytes_) / 2);
        if (count == 0) {
            ReportFailure(file_->Path() +
                          ": the WAV format's 4 GiB limit is reached; the music after it is "
                          "not in the file");
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const auto pcm = static_cast<std::uint16_t>(ToPcm(samples[i]));
            PutLittleEndian(&bytes[2 * i], pcm, 2);
        }
        if (!file_->Write(std::span(bytes).first(2 * count))) {
            ReportFailure(file_->Error());
            return;
        }
        // Counted only after a whole successful write, so bytes from a failed write stay out of
        // the count and Finish truncates them away.
        data_bytes_ += 2 * count;
        samples = samples.subspan(count);
    }
}

void WavWriter::Finish() {
    if (finished_) return;
    finished_ = true;
    bool whole = true;
    // A device refuses Truncate and WriteAt, so only a regular file gets its header rewritten.
    if (file_->CanWriteAnywhere()) {
        // After a failed write, what part of it reached the file goes: the data chunk ends
        // with the last sample written whole, and the header says where.
        const auto header = Header(rate_hz_, static_cast<std::uint32_t>(data_bytes_));
        // The cast cannot lose bits, since Append keeps data_bytes_ at or below kMaxDataBytes.
        whole = file_->Truncate(kHeaderBytes + data_bytes_) && file_->WriteAt(0, header);
    }
    // A device takes the stream as it comes; its header keeps the sizes it went out with.
    if (!whole || !file_->Commit()) ReportFailure(file_->Error());
}

}  // namespace host
