#pragma once
// A file that an option asks for (--audio-out, --capture, --video-out), written so that a
// failure can never pass for success and nothing the user did not name is touched:
//
// - A regular file is created anew in the folder it goes into, never through a link, never
//   into a file another name points at, and put in place by Commit() once it is whole. Until
//   then whatever had the name keeps it. Where the file system allows it (O_TMPFILE), the
//   file has no name at all until Commit() gives it one, so a process killed in between
//   leaves nothing; elsewhere it has a hidden name no one else uses (O_CREAT | O_EXCL), which
//   a forced end of the process erases (pc::TemporaryFiles). Commit() gives the file a
//   hidden name of its own and renames that over the name asked for.
// - A character device is written in place: it has no folder to write beside it and nothing
//   to be left half-written. Only the devices IsAcceptedOutputDevice() names are written,
//   opened without blocking, so a device that is not ready cannot hold the start; any other
//   device node under the name is an error, never replaced, and a link to one is replaced
//   like any link.
//
// Every write, seek and close is checked; the first failure is kept as one line naming the
// file and the reason, and nothing more is appended after it.

#include <cstdint>
#include <span>
#include <string>

#include "pc/temporary_files.h"

namespace host {

class OutputFile {
public:
    // Check Error() before use.
    explicit OutputFile(std::string path);
    ~OutputFile();  // a file not committed is erased
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends `bytes`; after a failure nothing more is appended.
    bool Write(std::span<const std::uint8_t> bytes);
    // For a regular file only (CanWriteAnywhere()): writes at `offset` from the start, and
    // cuts the file to `size` bytes. Both work after a failed append too, so that what was
    // written can be made whole (a header that matches it, no torn record at its end).
    bool CanWriteAnywhere() const { return !in_place_; }
    bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    bool Truncate(std::uint64_t size);
    // Reads back what was written, for a regular file only: the bytes read (0 at the end),
    // or -1 (no failure is kept: reading back is the caller's business).
    std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;
    // Closes the file and, for a regular file, renames it into place: call it when what the
    // file holds is whole, even if shorter than meant. False if the close or the rename
    // failed (then nothing is renamed and the temporary file is erased).
    bool Commit();

    bool Failed() const { return !error_.empty(); }
    // "PATH: reason" for the first failure, else "".
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }
    // True while the file has no name (O_TMPFILE), until Commit().
    bool Unnamed() const { return unnamed_; }

private:
    bool OpenDevice();
    bool OpenUnnamed();
    bool OpenHidden();
    // Gives the unnamed file a hidden name of its own in its folder.
    bool NameUnnamed();
    bool Fail(int error_number);
    void Discard();

    std::string path_;
    std::string temporary_path_;  // the hidden name, if the file has one
    pc::TemporaryFileListing listing_;
    bool in_place_ = false;
    bool unnamed_ = false;
    int fd_ = -1;
    std::string error_;
};

// Writes `bytes` as the whole of the file at `path`; "" on success, else Error().
std::string WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace host
