#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

constexpr int kNameAttempts = 100;
// Of the file's own name, what goes into the temporary one: the rest must fit in NAME_MAX.
constexpr std::size_t kNameKept = 200;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file gets

// ".NAME.PID-N", in the folder of `path`: hidden, and unlike any name a user gives.
std::string TemporaryNameFor(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name =
        (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, kNameKept);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%x", long(::getpid()), serial++,
                  unsigned(now) ^ (attempt * 0x9E3779B9u));
    return folder + "." + name + suffix;
}

bool IsCharacterDevice(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    if (IsCharacterDevice(path_)) {
        in_place_ = true;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            Fail(errno);
            return;
        }
        struct stat status {};
        if (::fstat(fd_, &status) != 0 || !S_ISCHR(status.st_mode)) {
            // Swapped for something else since it was looked at: not touched.
            error_ = path_ + ": not a character device any more";
            Discard();
            return;
        }
        // Opened without waiting; written with it, as a device that takes its time is not a
        // failure.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        return;
    }
    for (unsigned attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        temporary_path_ = TemporaryNameFor(path_, attempt);
        fd_ = ::open(temporary_path_.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kNewFileMode);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_path_.clear();
        Fail(error);
        return;
    }
    listing_ = pc::TemporaryFileListing(temporary_path_);
}

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Fail(int error_number) {
    if (error_.empty()) error_ = path_ + ": " + std::strerror(error_number);
    return false;
}

void OutputFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
    listing_.Release();
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 || Failed()) return false;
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

bool OutputFile::Truncate(std::uint64_t size) {
    if (fd_ < 0 || in_place_) return false;
    return ::ftruncate(fd_, off_t(size)) == 0 || Fail(errno);
}

bool OutputFile::Commit() {
    if (fd_ < 0) return false;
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
