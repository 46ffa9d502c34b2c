#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/files/output_device.h"
#include "host/process/forced_exit.h"
#include "host/process/quoted_name.h"

namespace host {

namespace {

constexpr int kNameAttempts = 100;
// Of the file's own name, what goes into the temporary one: the rest must fit in NAME_MAX.
constexpr std::size_t kNameKept = 200;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file gets

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// ".NAME.PID-N", in the folder of `path`: hidden, and unlike any name a user gives.
std::string TemporaryNameFor(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = path.rfind('/');
    const std::string name =
        (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, kNameKept);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%x", long(::getpid()), serial++,
                  unsigned(now) ^ (attempt * 0x9E3779B9u));
    return FolderOf(path) + "." + name + suffix;
}

// A device node under the name itself, or a link to a device an output may write: written in
// place. A link to any other device is a link like any other, replaced by the file.
bool WrittenInPlace(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    if (S_ISCHR(status.st_mode)) return true;
    return S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) == 0 &&
           IsAcceptedOutputDevice(status);
}

// O_TMPFILE is refused this way by a file system (or a kernel) that cannot make unnamed
// files; any other error is the folder's own, and a named file would meet it as well.
bool UnnamedNotSupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    if (WrittenInPlace(path_)) {
        OpenDevice();
        return;
    }
    if (!OpenUnnamed()) OpenHidden();
}

bool OutputFile::OpenDevice() {
    in_place_ = true;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return Fail(errno);
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !IsAcceptedOutputDevice(status)) {
        // Swapped for something else since it was looked at, or a device that is no file:
        // not written.
        error_ = QuotedName(path_) + ": " + kAcceptedOutputDevices;
        Discard();
        return false;
    }
    // Opened without waiting; written with it, as a device that takes its time is not a
    // failure.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

bool OutputFile::OpenUnnamed() {
    const std::string folder = FolderOf(path_);
    fd_ =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
    if (fd_ >= 0) {
        unnamed_ = true;
        return true;
    }
    if (UnnamedNotSupported(errno)) return false;
    Fail(errno);
    return true;  // settled: the folder takes no file at all
}

bool OutputFile::OpenHidden() {
    for (unsigned attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        temporary_path_ = TemporaryNameFor(path_, attempt);
        fd_ = ::open(temporary_path_.c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kNewFileMode);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_path_.clear();
        return Fail(error);
    }
    listing_ = pc::TemporaryFileListing(temporary_path_);
    return true;
}

bool OutputFile::NameUnnamed() {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary_path_ = TemporaryNameFor(path_, attempt);
        // Listed before it exists, so that no moment leaves it unlisted.
        listing_ = pc::TemporaryFileListing(temporary_path_);
        // AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH; /proc names the same file for anyone.
        int linked = ::linkat(fd_, "", AT_FDCWD, temporary_path_.c_str(), AT_EMPTY_PATH);
        if (linked != 0 && errno != EEXIST) {
            linked = ::linkat(AT_FDCWD, self, AT_FDCWD, temporary_path_.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (linked == 0) {
            unnamed_ = false;
            return true;
        }
        const int error = errno;
        listing_.Release();
        if (error != EEXIST) {
            temporary_path_.clear();
            return Fail(error);
        }
    }
    temporary_path_.clear();
    return Fail(EEXIST);
}

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Fail(int error_number) {
    if (error_.empty()) error_ = QuotedName(path_) + ": " + std::strerror(error_number);
    return false;
}

void OutputFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
    unnamed_ = false;
    listing_.Release();
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 || Failed()) return false;
    // A device may never take it (a terminal held with Ctrl-S), and keeps nothing to lose.
    std::optional<ForcedExit::MayBlock> may_block;
    if (in_place_) may_block.emplace();
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(errno);
        if (n == 0) return Fail(EIO);
        bytes = bytes.subspan(std::size_t(n));
    }
    return true;
}

bool OutputFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 || in_place_) return false;  // failed at its creation, or a device
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(errno);
        if (n == 0) return Fail(EIO);
        bytes = bytes.subspan(std::size_t(n));
        offset += std::uint64_t(n);
    }
    return true;
}

std::int64_t OutputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    if (fd_ < 0 || in_place_) return -1;
    for (;;) {
        const ssize_t n = ::pread(fd_, bytes.data(), bytes.size(), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool OutputFile::Truncate(std::uint64_t size) {
    if (fd_ < 0 || in_place_) return false;
    return ::ftruncate(fd_, off_t(size)) == 0 || Fail(errno);
}

bool OutputFile::Commit() {
    if (fd_ < 0) return false;
    if (unnamed_ && !NameUnnamed()) {
        Discard();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    // A failed close can be a write the file system could not keep (NFS, quotas).
    if (::close(fd) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    if (!in_place_) {
        if (::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
            Fail(errno);
            Discard();
            return false;
        }
        temporary_path_.clear();
        listing_.Release();
    }
    return true;
}

std::string WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    OutputFile file(path);
    if (file.Write(bytes)) file.Commit();
    return file.Error();
}

}  // namespace host
