#pragma once
// Where the music goes: the SDL audio device when one opens (with --audio-out recording what
// it plays), else the files as the device (the WAV file, the video's sound track, or both from
// one mix), paced by the virtual clock when headless and by the real one in a window. With
// none of them, the intro plays silently and the kit finds no Sound Blaster. A file that fails
// stays the device: the mix goes on, unwritten.

#include <memory>

#include "app/options.h"
#include "host/files/output_failures.h"
#include "host/files/wav_recorder.h"
#include "host/files/wav_sound_device.h"
#include "host/files/wav_writer.h"
#include "host/modules/sdl_devices.h"
#include "host/video/video_recorder.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace app {

class SoundOutput {
public:
    // `devices`: the window and sound module, if the run has it; `video`, if given, takes the
    // mix of a headless run.
    void Open(const host::Options& options, const host::SdlDevices* devices, pc::Machine& machine,
              pc::Clock& clock, host::OutputFailures& failures, host::VideoRecorder* video);
    // The players stop before the file they write is finished and put in place.
    void Close();
    ~SoundOutput() { Close(); }

private:
    std::unique_ptr<host::WavWriter> wav_;
    std::unique_ptr<host::WavRecorder> recorder_;
    std::unique_ptr<host::AudioDevice> device_;
    std::unique_ptr<host::WavSoundDevice> wav_device_;
};

}  // namespace app
