#include "host/video_module.h"

#include "host/own_module.h"

namespace host {

namespace {

constexpr char kModuleName[] = "velox-video.so";
constexpr char kEntryPoint[] = "velox_video_module";
using Entry = const VideoModule* (*)();

const VideoModule* Module(void* entry) {
    return entry ? reinterpret_cast<Entry>(entry)() : nullptr;
}

}  // namespace

const VideoModule* LoadVideoModule(const std::filesystem::path& module, std::string& error) {
    return Module(LoadModuleEntry(module, kEntryPoint, error));
}

const VideoModule* LoadOwnVideoModule(std::string& error) {
    return Module(LoadOwnModuleEntry(kModuleName, kEntryPoint, error));
}

}  // namespace host
