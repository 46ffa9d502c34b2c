#include "host/browser/browser_screen.h"

namespace host {

void BrowserScreen::ModeSet(std::uint8_t mode) {
    if (mode == pc::kModeText80x25) {
        latest_.graphics = false;
    } else {
        // A new graphics screen is black until its first retrace.
        pc::DacComponents black{};
        latest_.TakeGraphics(latest_.pixels, black);
    }
}

void BrowserScreen::Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) {
    latest_.TakeGraphics(pixels, dac);
    ++scanouts_;
}

void BrowserScreen::ShowText(const pc::TextScreen& screen) {
    latest_.text = screen;
}

bool BrowserScreen::Present(std::int64_t frame) {
    latest_.retrace = frame;
    return renderer_.Render(latest_);
}

}  // namespace host
