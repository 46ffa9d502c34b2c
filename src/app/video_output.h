#pragma once
// --video-out: the encoder from the video module and the recorder that films the monitor on
// the virtual clock. A file that fails during the run is reported through `failures`.

#include <memory>
#include <string>

#include "app/options.h"
#include "host/files/output_failures.h"
#include "host/video/video_encoder.h"
#include "host/video/video_progress.h"
#include "host/video/video_recorder.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace app {

class VideoOutput {
public:
    // Returns what stops the file before the run ("PATH: reason", or what cannot be loaded or
    // opened), else "".
    std::string Open(const host::Options& options, host::VideoModuleLoader load_module,
                     pc::Machine& machine, pc::Clock& clock, host::OutputFailures& failures);
    // Where a headless run's mix goes, if a file is being written.
    host::VideoRecorder* Recorder() { return recorder_.get(); }
    // The run has ended: the file finished and put in place.
    void Finish();

private:
    std::unique_ptr<host::VideoEncoder> encoder_;
    std::unique_ptr<host::VideoProgress> progress_;
    std::unique_ptr<host::VideoRecorder> recorder_;
};

}  // namespace app
