#pragma once
// The kinds of video file --video-out writes, told by the file name's extension.

#include <optional>
#include <string>

namespace host {

enum class VideoContainer { Mp4, Matroska };

// `.mp4` or `.mkv`, in any case; nothing for any other name.
std::optional<VideoContainer> VideoContainerFor(const std::string& path);

}  // namespace host
