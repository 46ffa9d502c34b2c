/*
 * Picks the container from the extension after the file name's last dot, in any letter case.
 */
#include "host/video/video_container.h"

#include <algorithm>
#include <cctype>

namespace host {

std::optional<VideoContainer> VideoContainerFor(const std::string& path) {
    const auto dot = path.find_last_of("./");
    // No dot, a slash after the last dot or a trailing dot means no extension: "a.d/film" gives
    // nothing.
    if (dot == std::string::npos || path[dot] != '.' || dot + 1 == path.size()) return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == "mp4") return VideoContainer::Mp4;
    if (extension == "mkv") return VideoContainer::Matroska;
    return std::nullopt;
}

}  // namespace host
