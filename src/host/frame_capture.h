#pragma once
// --capture DIR: the screen written as a PNG at each point the program announces: the
// graphics screen in the frame loop and the fade, the text screen while the prompt waits, as
// each pause of the farewell begins and at the end.

#include <string>

#include "pc/machine.h"
#include "pc/probe.h"

namespace host {

class FrameCapture final : public pc::Probe {
public:
    // Creates `directory` if it is missing. Check Error() before use.
    FrameCapture(std::string directory, pc::Machine& machine);
    void At(pc::ProbePoint point, int n) override;
    // The program has ended: the text screen as it stands, if text mode is on show.
    void Finish();
    const std::string& Error() const { return error_; }

    static std::string FileName(pc::ProbePoint point, int n);

private:
    void Write(const std::string& name);

    std::string directory_;
    pc::Machine& machine_;
    std::string error_;
};

}  // namespace host
