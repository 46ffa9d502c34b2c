#pragma once
// A diagnostic channel, like the POST-code port of a PC's BIOS: the program announces the
// points at which the screen has a defined state, and whoever listens (frame capture,
// scripted key presses) acts there. Announcing changes nothing in the machine.

namespace pc {

enum class ProbePoint {
    FrameLoopStart,  // the screen as the frame loop finds it
    PassStart,       // pass n of the frame loop begins
    PassEnd,         // pass n of the frame loop is complete
    FadePassEnd,     // pass n of the fade to black is complete
    KeyTaken,        // a key wait of the program (int 16h) has taken its key
    KeyWaitBegins,   // key wait n of the program (int 16h) begins
    // The program reads the clock with new text on the screen since it last did: it waits
    // with what it wrote on show (n counts these from 1).
    TextWaitBegins,
};

class Probe {
public:
    virtual ~Probe() = default;
    virtual void At(ProbePoint point, int n) = 0;
};

}  // namespace pc
