/*
 * Turns host POSIX failures into the DOS run-time error numbers and carries out the program's
 * standard output and its file create, write, close and delete on host descriptors. Every failure
 * goes through Fail, which stores the number as the pending error, and WriteText does nothing at
 * all while one is stored. Text goes to the attached screen first, then into text_buffer_: a
 * device standard output gets it at once, a file or pipe in whole 128-byte chunks, with the rest
 * kept until FlushText. Terminate and RunError flush the buffer and end by throwing ProgramEnd for
 * the starter to catch.
 */
#include "pc/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pc/ansi_console.h"
#include "pc/code_page_437.h"

namespace pc {

// The same errno can mean different DOS errors depending on the operation: ENOENT gives 3 (path
// not found) for Create but 2 (file not found) for Delete.
std::uint16_t DosErrorFromErrno(int error, HostOperation operation) {
    switch (error) {
        case ENOENT:
            // Creating a file fails this way only when a directory on its path is missing.
            return operation == HostOperation::Create ? dos_error::kPathNotFound
                                                      : dos_error::kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return dos_error::kPathNotFound;
        case EMFILE:
        case ENFILE:
            return dos_error::kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ELOOP:
        case ETXTBSY:
        case EBUSY:
            return dos_error::kAccessDenied;
        case EBADF:
            return dos_error::kInvalidHandle;
        case ENOMEM:
            return dos_error::kNotEnoughMemory;
        case EROFS:
            return dos_error::kWriteProtected;
        case ENXIO:
        case ENODEV:
            // Opening a device or a pipe nobody reads, planted under the file's name.
            return operation == HostOperation::Create ? dos_error::kAccessDenied
                                                      : dos_error::kDriveNotReady;
        case EPIPE:
        case ECONNRESET:
        case EIO:
            return dos_error::kDeviceWriteFault;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return dos_error::kDiskWriteError;
        // Any errno not listed: 101 for a Write or Close, 5 (access denied) for Create or Delete.
        default:
            return operation == HostOperation::Write || operation == HostOperation::Close
                       ? dos_error::kDiskWriteError
                       : dos_error::kAccessDenied;
    }
}

// Bytes below 0x80 pass through as their own code points; higher bytes are looked up in
// kCodePage437 and appended as UTF-8, so an all-ASCII name comes out unchanged.
std::string HostFileName(std::string_view dos_name) {
    std::string name;
    for (unsigned char byte : dos_name) {
        AppendUtf8(name, byte < 0x80 ? char32_t(byte) : kCodePage437[byte]);
    }
    return name;
}

Dos::~Dos() = default;

void Dos::WriteText(std::string_view bytes) {
    if (pending_error_ != 0) return;
    // The screen sees the bytes even when standard output is redirected to a file.
    if (screen_) screen_->Write(bytes);
    text_buffer_.append(bytes);
    if (console_->StandardOutputIsDevice()) {
        FlushText();
        return;
    }
    // With 300 bytes buffered this makes two 128-byte writes and keeps 44. A chunk is erased
    // before its error is checked, so a failed chunk is dropped, and the loop stops at the first
    // failure.
    while (pending_error_ == 0 && text_buffer_.size() >= kTextBufferSize) {
        const int error = console_->WriteStandardOutput(
            {reinterpret_cast<const std::uint8_t*>(text_buffer_.data()), kTextBufferSize});
        text_buffer_.erase(0, kTextBufferSize);
        if (error != 0) Fail(DosErrorFromErrno(error, HostOperation::Write));
    }
}

void Dos::FlushText() {
    if (text_buffer_.empty()) return;
    const int error = console_->WriteStandardOutput(
        {reinterpret_cast<const std::uint8_t*>(text_buffer_.data()), text_buffer_.size()});
    // The buffer is emptied whether or not the write succeeded.
    text_buffer_.clear();
    if (error != 0) Fail(DosErrorFromErrno(error, HostOperation::Write));
}

int Dos::CreateFile(std::string_view dos_name) {
    const std::string name = HostFileName(dos_name);
    // O_TRUNC is left out so nothing is emptied before the fstat check. O_NOFOLLOW makes a
    // symbolic link fail (ELOOP, access denied), and O_NONBLOCK turns a FIFO with no reader into
    // ENXIO (access denied on Create) instead of blocking.
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail(DosErrorFromErrno(errno, HostOperation::Create));
        return kNoHandle;
    }
    struct stat status {};
    // Directories, devices and pipes that opened are closed and refused here.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        Fail(dos_error::kAccessDenied);
        return kNoHandle;
    }
    if (::ftruncate(fd, 0) != 0) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(fd);
        Fail(DosErrorFromErrno(error, HostOperation::Write));
        return kNoHandle;
    }
    return fd;
}

// Creates through CreateFile, then records the host name in temporary_files_. Unlist runs first so
// that a name created twice is listed only once.
int Dos::CreateTemporaryFile(std::string_view dos_name) {
    const int handle = CreateFile(dos_name);
    if (handle != kNoHandle) {
        std::string name = HostFileName(dos_name);
        Unlist(name);
        TemporaryFileListing listing(name);
        temporary_files_.push_back({std::move(name), std::move(listing)});
    }
    return handle;
}

void Dos::Unlist(const std::string& host_name) noexcept {
    std::erase_if(temporary_files_,
                  [&](const ListedFile& file) { return file.host_name == host_name; });
}

void Dos::WriteFile(int handle, std::span<const std::uint8_t> bytes) {
    if (handle == kNoHandle) {
        Fail(dos_error::kInvalidHandle);
        return;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(handle, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail(n < 0 ? DosErrorFromErrno(errno, HostOperation::Write)
                       : dos_error::kDiskWriteError);
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

void Dos::CloseFile(int handle) {
    if (handle == kNoHandle) {
        Fail(dos_error::kInvalidHandle);
        return;
    }
    if (::close(handle) != 0) Fail(DosErrorFromErrno(errno, HostOperation::Close));
}

void Dos::DeleteFile(std::string_view dos_name) {
    const std::string name = HostFileName(dos_name);
    // DOS deletes files only; a directory under the name is refused, not removed.
    struct stat status {};
    // lstat does not follow a link, so only a real directory under the name is refused.
    if (::lstat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        Fail(dos_error::kAccessDenied);
        return;
    }
    if (::unlink(name.c_str()) != 0) Fail(DosErrorFromErrno(errno, HostOperation::Delete));
    // The name is taken off the list even when unlink failed.
    Unlist(name);
}

// The unlink result is ignored; no error is stored and nothing escapes the noexcept.
void Dos::DeleteFileOnExit(std::string_view dos_name) noexcept {
    try {
        const std::string name = HostFileName(dos_name);
        ::unlink(name.c_str());
        Unlist(name);
    } catch (...) {
        // Out of memory for the name: nothing more can be done on the way out.
    }
}

std::string Dos::RunErrorReport(std::uint16_t error, std::uint16_t segment, std::uint16_t offset) {
    char line[64];
    // For example, error 203 at segment 1234h, offset ABh gives "Runtime error 203 at 1234:00AB.",
    // well under the 64-byte line.
    std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.", unsigned(error),
                  unsigned(segment), unsigned(offset));
    return line;
}

void Dos::Terminate(int exit_code) {
    // Flushing first keeps buffered output from being lost when the exception unwinds.
    FlushText();
    throw ProgramEnd{exit_code};
}

void Dos::RunError(std::uint16_t error, std::uint16_t segment, std::uint16_t offset) {
    FlushText();
    // The report goes to the screen and the direct console, not standard output, so a redirected
    // output file does not contain it. The exit code is the error number.
    const std::string report = RunErrorReport(error, segment, offset) + "\r\n";
    if (screen_) screen_->Write(report);
    console_->WriteDirect(report);
    throw ProgramEnd{error};
}

}  // namespace pc
