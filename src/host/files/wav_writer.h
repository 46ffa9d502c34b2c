#pragma once
// --audio-out FILE: 16-bit PCM WAV, mono, written as the samples come, as an OutputFile:
// under a temporary name until Finish() (or the destructor) puts the real sizes into the
// header and renames it into place. A write that fails ends the recording there: the file
// keeps the samples written before it, with a header that says so, and the failure is
// reported once through `on_failure`.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "host/files/output_file.h"

namespace host {

class WavWriter {
public:
    static constexpr int kBitsPerSample = 16;
    static constexpr int kChannels = 1;
    static constexpr std::size_t kHeaderBytes = 44;

    // Called at most once, with "PATH: reason", from the thread whose write failed.
    using FailureReport = std::function<void(const std::string& what)>;

    // A file that cannot be created is reported at once; check Error() before use.
    WavWriter(const std::string& path, int rate_hz, FailureReport on_failure = {});
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    const std::string& Error() const { return file_->Error(); }
    int Rate_hz() const { return rate_hz_; }
    std::uint64_t Frames() const { return data_bytes_ / (kBitsPerSample / 8); }

    // Samples at full scale +-1; louder ones are clipped. One thread at a time.
    void Append(std::span<const float> samples);
    // Writes the sizes into the header, closes the file and puts it in place.
    void Finish();
    // Says that samples were lost before they reached the writer (`why`): the file is not
    // what was played, which is reported as a failure, though what comes is still written.
    void ReportGap(const std::string& why);

    static std::int16_t ToPcm(float sample);

private:
    void ReportFailure(const std::string& what);
    void ReportOnce(const std::string& what);

    std::unique_ptr<OutputFile> file_;
    int rate_hz_;
    std::uint64_t data_bytes_ = 0;
    bool finished_ = false;
    bool stopped_ = false;  // a write failed, or the format's size limit was reached
    bool reported_ = false;
    FailureReport on_failure_;
};

}  // namespace host
