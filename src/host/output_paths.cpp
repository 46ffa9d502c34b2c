#include "host/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/frame_capture.h"

namespace host {

namespace {

namespace fs = std::filesystem;

std::string Line(const std::string& option, const std::string& path, const std::string& why) {
    return "velox: " + option + ": " + path + ": " + why + "\n";
}

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// The folder a new entry named `path` goes into.
std::string FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// Why new files cannot be created in `folder` (by this user: root passes any permission,
// but not a read-only file system), as "FOLDER: reason"; nothing when they can.
std::optional<std::string> FolderProblem(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return folder + ": " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return folder + ": not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return folder + ": " + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> CheckCaptureFolder(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
        if (auto problem = FolderProblem(folder)) return "velox: --capture: " + *problem + "\n";
        return std::nullopt;
    }
    if (errno != ENOENT) return Line("--capture", folder, std::strerror(errno));
    // Created at the start of the run: its parent must take it.
    if (auto problem = FolderProblem(FolderOf(folder))) {
        return Line("--capture", folder, "cannot be created (" + *problem + ")");
    }
    return std::nullopt;
}

// What every output file goes through first: a name that is not a folder's, then a new file
// its folder can take, or a regular file its folder lets be replaced (written beside it and
// renamed over it). True when that settles it, with the answer in `verdict`; otherwise
// `status` holds the entry's own status (links not followed) for the caller's rules.
bool SettledAsFile(const char* option, const std::string& path, struct stat& status,
                   std::optional<std::string>& verdict) {
    verdict = std::nullopt;
    if (path.back() == '/') {
        verdict = Line(option, path, "names a folder, not a file");
        return true;
    }
    const bool exists = ::lstat(path.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) {
        verdict = Line(option, path, std::strerror(errno));
        return true;
    }
    if (exists && !S_ISREG(status.st_mode)) return false;
    if (auto problem = FolderProblem(FolderOf(path))) {
        verdict = Line(
            option, path,
            std::string(exists ? "cannot be replaced (" : "cannot be created (") + *problem + ")");
    }
    return true;
}

std::optional<std::string> CheckAudioFile(const std::string& path) {
    constexpr char kOption[] = "--audio-out";
    struct stat status {};
    std::optional<std::string> verdict;
    if (SettledAsFile(kOption, path, status, verdict)) return verdict;
    struct stat target {};
    if (S_ISLNK(status.st_mode)) {
        if (::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode)) {
            return Line(kOption, path,
                        "a symbolic link; name the file itself (a link is never written "
                        "through)");
        }
        status = target;  // a device or pipe by another name, as /dev/stdout
    }
    if (S_ISCHR(status.st_mode)) {
        if (::access(path.c_str(), W_OK) != 0) return Line(kOption, path, std::strerror(errno));
        return std::nullopt;
    }
    return Line(kOption, path,
                KindOf(status.st_mode) +
                    "; a WAV file goes to a regular file or a character "
                    "device");
}

// A video is written, then finished where it began (an index, sizes): it takes a regular file
// or a new name, never a device or a pipe, and never a link.
std::optional<std::string> CheckVideoFile(const std::string& path) {
    constexpr char kOption[] = "--video-out";
    struct stat status {};
    std::optional<std::string> verdict;
    if (SettledAsFile(kOption, path, status, verdict)) return verdict;
    if (S_ISLNK(status.st_mode)) {
        return Line(kOption, path,
                    "a symbolic link; name the file itself (a link is never written through)");
    }
    return Line(kOption, path, KindOf(status.st_mode) + "; a video goes to a regular file");
}

// `path` with every link of its existing part followed, without a trailing separator.
fs::path Resolved(const std::string& path) {
    std::error_code failed;
    fs::path resolved = fs::absolute(path, failed);
    if (failed) resolved = path;
    const fs::path canonical = fs::weakly_canonical(resolved, failed);
    resolved = (failed ? resolved : canonical).lexically_normal();
    return resolved.has_filename() ? resolved : resolved.parent_path();
}

// --audio-out must not name a file that --capture writes (or the capture folder itself).
std::optional<std::string> CheckCollision(const Options& options) {
    const fs::path audio = Resolved(options.audio_out);
    const fs::path capture = Resolved(options.capture_dir);
    const bool is_capture_folder = audio == capture;
    const bool in_capture_folder =
        audio.parent_path() == capture &&
        FrameCapture::WritesName(fs::path(options.audio_out).filename().string());
    if (!is_capture_folder && !in_capture_folder) return std::nullopt;
    return "velox: --audio-out " + options.audio_out + " names " +
           (is_capture_folder ? "the folder" : "a file") + " that --capture " +
           options.capture_dir + " writes\n";
}

}  // namespace

// --video-out must name neither the WAV file nor the capture folder.
std::optional<std::string> CheckVideoCollision(const Options& options) {
    const fs::path video = Resolved(options.video_out);
    if (!options.audio_out.empty() && video == Resolved(options.audio_out)) {
        return "velox: --video-out " + options.video_out + " names the file that --audio-out " +
               options.audio_out + " writes\n";
    }
    if (!options.capture_dir.empty() && video == Resolved(options.capture_dir)) {
        return "velox: --video-out " + options.video_out + " names the folder that --capture " +
               options.capture_dir + " writes into\n";
    }
    return std::nullopt;
}

std::optional<std::string> CheckOutputPaths(const Options& options) {
    if (!options.capture_dir.empty() && !options.audio_out.empty()) {
        if (auto problem = CheckCollision(options)) return problem;
    }
    if (!options.video_out.empty()) {
        if (auto problem = CheckVideoCollision(options)) return problem;
        if (auto problem = CheckVideoFile(options.video_out)) return problem;
    }
    if (!options.capture_dir.empty()) {
        if (auto problem = CheckCaptureFolder(options.capture_dir)) return problem;
    }
    if (!options.audio_out.empty()) return CheckAudioFile(options.audio_out);
    return std::nullopt;
}

}  // namespace host
