#pragma once
// --capture DIR: the screen written as a PNG at each point the program announces.

#include <string>

#include "pc/machine.h"
#include "pc/probe.h"

namespace host {

class FrameCapture final : public pc::Probe {
public:
    // Creates `directory` if it is missing. Check Error() before use.
    FrameCapture(std::string directory, pc::Machine& machine);
    void At(pc::ProbePoint point, int n) override;
    const std::string& Error() const { return error_; }

    static std::string FileName(pc::ProbePoint point, int n);

private:
    std::string directory_;
    pc::Machine& machine_;
    std::string error_;
};

}  // namespace host
