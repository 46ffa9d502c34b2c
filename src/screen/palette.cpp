/*
 * Loads, blanks and fades the DAC through its index and data ports. FadeOut reads the DAC into
 * fadeBuffer each pass. It lowers every non-zero component by one and writes the result back at a
 * retrace. After 64 passes even a component of 63 reaches 0.
 */
#include "screen/palette.h"

#include "pc/probe.h"
#include "pc/services.h"
#include "pc/vga.h"
#include "screen/video.h"

PaletteTable fadeBuffer;

void LoadPalette(const PaletteTable& palette) {
    for (int i = 0; i <= 255; ++i) {
        pc::PortOut(pc::kPortDacWriteIndex, static_cast<std::uint8_t>(i));
        pc::PortOut(pc::kPortDacData, palette[3 * i]);
        pc::PortOut(pc::kPortDacData, palette[3 * i + 1]);
        pc::PortOut(pc::kPortDacData, palette[3 * i + 2]);
    }
}

void BlackPalette() {
    pc::PortOut(pc::kPortDacWriteIndex, 0);
    // Writes 768 zero bytes; the DAC moves to the next entry after every third.
    for (int i = 1; i <= kPaletteTableSize; ++i) pc::PortOut(pc::kPortDacData, 0);
}

void FadeOut() {
    for (int pass = 1; pass <= kFadePasses; ++pass) {
        pc::PortOut(pc::kPortDacReadIndex, 0);
        // Setting the read index to 0 first makes these 768 reads cover entries 0..255 in order.
        for (auto& component : fadeBuffer) component = pc::PortIn(pc::kPortDacData);
        for (auto& component : fadeBuffer) {
            if (component != 0) --component;
        }
        // Waiting here puts each palette write into the retrace.
        WaitRetrace();
        pc::PortOut(pc::kPortDacWriteIndex, 0);
        for (std::uint8_t component : fadeBuffer) pc::PortOut(pc::kPortDacData, component);
        pc::Announce(pc::ProbePoint::FadePassEnd, pass);
    }
}
