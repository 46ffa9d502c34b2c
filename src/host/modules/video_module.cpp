/*
 * Loads the video module that belongs to the executable, or fails at once with a how-to message
 * when the build left it out.
 */
#include "host/modules/video_module.h"

namespace host {

const char kVideoModuleNotBuilt[] =
    "this velox was built without it, FFmpeg's development packages being missing; to add it, "
    "run 'bash scripts/install-deps.sh video' and then 'bash scripts/run-intro.sh' in velox's "
    "source folder";

const VideoModule* LoadOwnVideoModule(std::string& error) {
    // When this build-time flag is false, no load is attempted.
    if (!VELOX_VIDEO_MODULE_BUILT) {
        error = kVideoModuleNotBuilt;
        return nullptr;
    }
    return kVideoModule.LoadOwn(error);
}

}  // namespace host
