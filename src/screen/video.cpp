/*
 * Sets the video mode through the BIOS, and waits for retrace by polling input status register 1.
 */
#include "screen/video.h"

#include "pc/services.h"
#include "pc/vga.h"

void SetVideoMode(std::uint8_t mode) {
    pc::BiosSetVideoMode(mode);
}

void WaitRetrace() {
    while ((pc::PortIn(pc::kPortInputStatus1) & pc::kInputStatusVerticalRetrace) == 0) {
    }
}
