/*
 * Finds the video module's single entry point, either from a given path or by the module's own
 * file name, and calls it to get the module's table of functions.
 */
#include "host/video_module.h"

#include "host/own_module.h"

namespace host {

namespace {

constexpr char kModuleName[] = "velox-video.so";
constexpr char kEntryPoint[] = "velox_video_module";
using Entry = const VideoModule* (*)();

const VideoModule* Module(void* entry) {
    // A null entry yields nullptr without any call.
    return entry ? reinterpret_cast<Entry>(entry)() : nullptr;
}

}  // namespace

const char kVideoModuleNotBuilt[] =
    "this velox was built without it, FFmpeg's development packages being missing; to add it, "
    "run 'bash scripts/install-deps.sh video' and then 'bash scripts/run-intro.sh' in velox's "
    "source folder";

const VideoModule* LoadVideoModule(const std::filesystem::path& module, std::string& error) {
    return Module(LoadModuleEntry(module, kEntryPoint, error));
}

const VideoModule* LoadOwnVideoModule(std::string& error) {
    // Checked before any lookup, so a build without the module answers with this text instead.
    if (!VELOX_VIDEO_MODULE_BUILT) {
        error = kVideoModuleNotBuilt;
        return nullptr;
    }
    return Module(LoadOwnModuleEntry(kModuleName, kEntryPoint, error));
}

}  // namespace host
