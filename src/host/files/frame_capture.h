#pragma once
// --capture DIR: the screen written as a PNG at each point the program announces: the
// graphics screen in the frame loop and the fade, the text screen while the prompt waits, as
// each pause of the farewell begins and at the end. Each file is an OutputFile: it appears
// under its name only when whole, and replaces whatever had the name (a planted link
// included) without writing through it. The first file that cannot be written is reported
// once through `on_failure` and ends the capture; the run goes on without it.

#include <functional>
#include <string>
#include <string_view>

#include "pc/machine.h"
#include "pc/probe.h"

namespace host {

class FrameCapture final : public pc::Probe {
public:
    // Called at most once, with "PATH: reason".
    using FailureReport = std::function<void(const std::string& what)>;

    // Creates `directory` if it is missing; a failure there is reported at once. The
    // directory's parent must exist (see output_paths.h).
    FrameCapture(std::string directory, pc::Machine& machine, FailureReport on_failure = {});
    void At(pc::ProbePoint point, int n) override;
    // The program has ended: the text screen as it stands, if text mode is on show.
    void Finish();
    const std::string& Error() const { return error_; }

    static std::string FileName(pc::ProbePoint point, int n);
    // True for every name the capture may write into its directory.
    static bool WritesName(std::string_view name);

private:
    void Write(const std::string& name);
    void Stop(std::string problem);

    std::string directory_;
    pc::Machine& machine_;
    FailureReport on_failure_;
    std::string error_;
};

}  // namespace host
