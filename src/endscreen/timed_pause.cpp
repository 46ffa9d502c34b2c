#include "endscreen/timed_pause.h"

#include "pc/keyboard.h"
#include "pc/services.h"

void TimedPause() {
    const std::uint32_t start = pc::BiosTickCount();
    for (;;) {
        if (pc::PortIn(pc::kPortKeyboardData) <= kHighestMakeCode) return;
        const std::uint32_t now = pc::BiosTickCount();
        if (now > start + kPauseTicks) return;
        // The BIOS starts counting from 0 again at midnight: the deadline would never come.
        if (now < start) return;
    }
}
