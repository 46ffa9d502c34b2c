#include "pc/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "pc/ansi_console.h"
#include "pc/code_page_437.h"
#include "pc/temporary_files.h"

namespace pc {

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
        default:
            return operation == HostOperation::Write || operation == HostOperation::Close
                       ? dos_error::kDiskWriteError
                       : dos_error::kAccessDenied;
    }
}

std::string HostFileName(std::string_view dos_name) {
    std::string name;
    for (unsigned char byte : dos_name) {
        AppendUtf8(name, byte < 0x80 ? char32_t(byte) : kCodePage437[byte]);
    }
    return name;
}

Dos::~Dos() {
    for (OwnFile& file : own_files_) Forget(file);
}

void Dos::WriteText(std::string_view bytes) {
    if (pending_error_ != 0) return;
    if (screen_) screen_->Write(bytes);
    text_buffer_.append(bytes);
    if (console_->StandardOutputIsDevice()) {
        FlushText();
        return;
    }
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
    text_buffer_.clear();
    if (error != 0) Fail(DosErrorFromErrno(error, HostOperation::Write));
}

int Dos::CreateFile(std::string_view dos_name) {
    const std::string name = HostFileName(dos_name);
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail(DosErrorFromErrno(errno, HostOperation::Create));
        return kNoHandle;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        Fail(dos_error::kAccessDenied);
        return kNoHandle;
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(DosErrorFromErrno(error, HostOperation::Write));
        return kNoHandle;
    }
    return fd;
}

namespace {

constexpr int kHiddenNameAttempts = 100;

// The folder part of a host name ("" for the current folder, else ending in '/').
std::string FolderOf(const std::string& host_name) {
    const std::size_t slash = host_name.rfind('/');
    return slash == std::string::npos ? "" : host_name.substr(0, slash + 1);
}

// Another descriptor of the same open file, not inherited by programs started later.
int Duplicate(int fd) {
    const int copy = ::dup(fd);
    if (copy >= 0) ::fcntl(copy, F_SETFD, FD_CLOEXEC);
    return copy;
}

}  // namespace

// A new regular file in the folder of `host_name` that no name leads to, open for reading and
// writing; -1 with errno set as creating a file there failed. Where the file system cannot
// make unnamed files (O_TMPFILE), it gets a hidden name of this process's own (never through
// a link, never an existing file), listed with the temporary files until it is forgotten.
Dos::OwnFile Dos::CreateOwnFile(const std::string& host_name) {
    const std::string folder = FolderOf(host_name);
    OwnFile file{host_name, -1, "", {}};
    file.fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (file.fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return file;
    static unsigned serial = 0;
    for (int attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld-%u", long(::getpid()), serial++);
        file.hidden_name = folder + "." + host_name.substr(folder.size()) + suffix;
        // Listed before it exists, so that no moment leaves it unlisted.
        file.listing = TemporaryFileListing(file.hidden_name);
        file.fd = ::open(file.hidden_name.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file.fd >= 0 || errno != EEXIST) break;
    }
    if (file.fd < 0) {
        const int error = errno;
        file.hidden_name.clear();
        file.listing.Release();
        errno = error;
    }
    return file;
}

int Dos::CreateTemporaryFile(std::string_view dos_name) {
    const std::string host_name = HostFileName(dos_name);
    ForgetOwnFile(host_name);  // created again: the old one is gone, as DOS truncates it
    if (std::find(temporary_names_.begin(), temporary_names_.end(), host_name) ==
        temporary_names_.end()) {
        temporary_names_.push_back(host_name);
    }
    OwnFile file = CreateOwnFile(host_name);
    if (file.fd < 0) {
        Fail(DosErrorFromErrno(errno, HostOperation::Create));
        return kNoHandle;
    }
    // The program's handle is a handle of its own, which it closes; the file stays.
    const int handle = Duplicate(file.fd);
    if (handle < 0) {
        const int error = errno;
        Forget(file);
        Fail(DosErrorFromErrno(error, HostOperation::Create));
        return kNoHandle;
    }
    try {
        own_files_.push_back(std::move(file));
    } catch (...) {
        Forget(file);
        ::close(handle);
        throw;
    }
    return handle;
}

int Dos::OpenForReading(std::string_view dos_name) const {
    const std::string host_name = HostFileName(dos_name);
    for (const OwnFile& file : own_files_) {
        if (file.host_name == host_name) return Duplicate(file.fd);
    }
    return ::open(host_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

void Dos::Forget(OwnFile& file) noexcept {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (!file.hidden_name.empty()) ::unlink(file.hidden_name.c_str());
    file.listing.Release();
}

bool Dos::ForgetOwnFile(const std::string& host_name) noexcept {
    bool found = false;
    std::erase_if(own_files_, [&](OwnFile& file) {
        if (file.host_name != host_name) return false;
        Forget(file);
        found = true;
        return true;
    });
    return found;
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
    if (ForgetOwnFile(name)) return;
    if (std::find(temporary_names_.begin(), temporary_names_.end(), name) !=
        temporary_names_.end()) {
        // The program's own name, with no file of its own under it (its create failed, or it
        // was erased already): the host's file of that name is not the program's to erase.
        // DOS finds nothing to erase, unless the disk refuses any change first.
        struct statvfs disk {};
        const std::string folder = FolderOf(name);
        const bool read_only = ::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 &&
                               (disk.f_flag & ST_RDONLY) != 0;
        Fail(DosErrorFromErrno(read_only ? EROFS : ENOENT, HostOperation::Delete));
        return;
    }
    // DOS deletes files only; a directory under the name is refused, not removed.
    struct stat status {};
    if (::lstat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        Fail(dos_error::kAccessDenied);
        return;
    }
    if (::unlink(name.c_str()) != 0) Fail(DosErrorFromErrno(errno, HostOperation::Delete));
}

void Dos::DeleteFileOnExit(std::string_view dos_name) noexcept {
    try {
        ForgetOwnFile(HostFileName(dos_name));
    } catch (...) {
        // Out of memory for the name: the file goes with this Dos.
    }
}

std::string Dos::RunErrorReport(std::uint16_t error, std::uint16_t segment, std::uint16_t offset) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.", unsigned(error),
                  unsigned(segment), unsigned(offset));
    return line;
}

void Dos::Terminate(int exit_code) {
    FlushText();
    throw ProgramEnd{exit_code};
}

void Dos::RunError(std::uint16_t error, std::uint16_t segment, std::uint16_t offset) {
    FlushText();
    const std::string report = RunErrorReport(error, segment, offset) + "\r\n";
    if (screen_) screen_->Write(report);
    console_->WriteDirect(report);
    throw ProgramEnd{error};
}

}  // namespace pc
