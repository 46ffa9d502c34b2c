#pragma once
// Loading the module that writes video files (see video_encoder.h).

#include <filesystem>
#include <string>

#include "host/modules/own_module.h"
#include "host/video/video_encoder.h"

namespace host {

inline constexpr OwnModule<VideoModule> kVideoModule{"velox-video.so", "velox_video_module"};

// Loads the module at `module` (an absolute path); nullptr with `error` set when it cannot.
inline const VideoModule* LoadVideoModule(const std::filesystem::path& module, std::string& error) {
    return kVideoModule.Load(module, error);
}

// The module that belongs to the running executable (see own_module.h).
inline const VideoModule* LoadOwnVideoModule(std::string& error) {
    return kVideoModule.LoadOwn(error);
}

}  // namespace host
