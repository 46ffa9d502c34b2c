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

// What --video-out says when velox was built without its video module: how to add it.
extern const char kVideoModuleNotBuilt[];

// The module that belongs to the running executable (see own_module.h); when velox was built
// without it, nullptr with kVideoModuleNotBuilt as the error.
const VideoModule* LoadOwnVideoModule(std::string& error);

}  // namespace host
