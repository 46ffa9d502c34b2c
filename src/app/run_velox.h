#pragma once
// Runs velox with the given options: the emulated PC on this machine's window, sound and
// terminal, and the intro on it. Returns the program's exit code.

#include "app/options.h"
#include "host/modules/sdl_devices.h"
#include "host/modules/video_module.h"
#include "pc/probe.h"

// `load_devices` gives the window and the sound device when the run needs them (it is not
// called for a headless run). `observer`, if given, also listens on the program's diagnostic
// channel (benchmarks use it to time the frame loop). `load_video` gives the video encoder
// when the run writes video.
int RunVelox(const host::Options& options, host::SdlDevicesLoader load_devices,
             pc::Probe* observer = nullptr,
             host::VideoModuleLoader load_video = &host::LoadOwnVideoModule);
