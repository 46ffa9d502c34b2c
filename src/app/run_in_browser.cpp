// The intro, standing on an emulated PC, standing in a browser page: the WebAssembly
// program's entry point and the calls the page makes into it (velox_*). The page's side
// (canvas, keys, Web Audio) is web/velox-page.js.
//
// The program runs on the page's one thread. Its waits (the retrace, the BIOS tick count, a
// key) go through the browser clock, which hands the thread back to the page until the
// moment comes; the page's handlers call in here meanwhile.

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/run_program.h"
#include "host/browser/browser_clock.h"
#include "host/browser/browser_crt_view.h"
#include "host/browser/browser_keys.h"
#include "host/browser/browser_screen.h"
#include "host/monitor/monitor_renderer.h"
#include "music/player_settings.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/player_kit.h"
#include "pc/vga.h"

namespace {

// DOS standard output: the text screen shows it; the page has no terminal besides.
class PageConsole final : public pc::Console {
public:
    int WriteStandardOutput(std::span<const std::uint8_t>) override { return 0; }
    bool StandardOutputIsDevice() const override { return true; }
    void WriteDirect(std::string_view) override {}
};

// The diagnostic channel, passed on to the page (which a test reads).
class PageProbe final : public pc::Probe {
public:
    explicit PageProbe(pc::Clock& clock) : clock_(clock) {}
    void At(pc::ProbePoint point, int n) override {
        const double machine_ms = double(clock_.Now()) / 1e6;
        EM_ASM(
            {
                if (Module.veloxProbe) Module.veloxProbe($0, $1, $2);
            },
            int(point), n, machine_ms);
    }

private:
    pc::Clock& clock_;
};

// Everything the page talks to, alive for the page's whole life.
struct Page {
    explicit Page(int audio_rate_hz)
        : machine(clock, console), screen(machine.vga()), keys(machine), probe(clock) {
        if (audio_rate_hz > 0) machine.player().ConnectOutput(audio_rate_hz);
        machine.vga().AttachDisplay(&screen);
        machine.AttachProbe(&probe);
    }

    host::BrowserClock clock;
    PageConsole console;
    pc::Machine machine;
    host::BrowserScreen screen;
    host::BrowserKeys keys;
    PageProbe probe;
    std::vector<float> audio;
    host::MonitorPicture screen_now;
    std::vector<std::uint32_t> pixels_now;
    std::unique_ptr<host::BrowserCrtView> crt;  // once the page has asked for the CRT look
};

// The page's WebGL canvas, which shows the CRT look (web/index.html).
constexpr const char* kCrtCanvas = "#screen-crt";

Page* page = nullptr;

}  // namespace

extern "C" {

// The page shows the latest picture at its animation frame: true when it changed.
EMSCRIPTEN_KEEPALIVE int velox_present() {
    return page->screen.Present(pc::Vga::FrameAt(page->clock.Now())) ? 1 : 0;
}
// Blending: the camera's picture over the display's refresh interval between the page's times
// begin_ms and end_ms (the animation frames' timestamps) of a display refreshing at
// `refresh_hz` (0 when the page cannot tell), or the latest picture where it does not blend
// (browser_screen.h): true when it changed.
EMSCRIPTEN_KEEPALIVE int velox_present_over(double begin_ms, double end_ms, double refresh_hz) {
    return page->screen.PresentOver(page->clock.At(begin_ms), page->clock.At(end_ms), refresh_hz)
               ? 1
               : 0;
}
// The machine's time, in nanoseconds, at the page's time `page_ms`.
EMSCRIPTEN_KEEPALIVE double velox_machine_ns_at(double page_ms) {
    return double(page->clock.At(page_ms));
}
// What the last velox_present_over blended: how many retraces (0 when it showed the latest
// picture), and each one's number and the picture on the monitor then.
EMSCRIPTEN_KEEPALIVE int velox_blended_count() {
    return int(page->screen.Blended().size());
}
EMSCRIPTEN_KEEPALIVE double velox_blended_retrace(int index) {
    return double(page->screen.Blended()[std::size_t(index)].retrace);
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* velox_blended_pixels(int index) {
    return page->screen.Blended()[std::size_t(index)].pixels;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* velox_pixels() {
    return page->screen.Pixels();
}
EMSCRIPTEN_KEEPALIVE int velox_width() {
    return page->screen.Width();
}
EMSCRIPTEN_KEEPALIVE int velox_height() {
    return page->screen.Height();
}
EMSCRIPTEN_KEEPALIVE int velox_scanouts() {
    return int(page->screen.Scanouts());
}

// The CRT look: 1 when the page's WebGL canvas can show it (asked once a run; the WebGL
// context and the shader's program are made the first time).
EMSCRIPTEN_KEEPALIVE int velox_crt_open() {
    if (!page->crt) page->crt = host::BrowserCrtView::Open(kCrtCanvas);
    return page->crt ? 1 : 0;
}

// Draws the picture velox_pixels() shows through the CRT model into the WebGL canvas, whose
// drawing buffer is width x height. Returns the level drawn (crt_level.h): 0 (sharp: nothing
// drawn, the page shows its sharp canvas), 1 (the double-scan look) or 2 (the full model).
EMSCRIPTEN_KEEPALIVE int velox_crt_draw(int width, int height) {
    if (!page->crt) return 0;
    const host::CrtLevel level = page->crt->Draw(page->screen.Pixels(), page->screen.Width(),
                                                 page->screen.Height(), width, height);
    switch (level) {
        case host::CrtLevel::kSharp:
            return 0;
        case host::CrtLevel::kDoubleScan:
            return 1;
        case host::CrtLevel::kFull:
            return 2;
    }
    return 0;
}

// The graphics screen as the program has drawn it so far (not what was last scanned out):
// what the native frame capture writes at a probe point.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* velox_graphics_now() {
    const pc::Vga& vga = page->machine.vga();
    page->screen_now.TakeGraphics(vga.Memory(), vga.dac().Components());
    host::MonitorRenderer::ToPixels(page->screen_now, host::PixelOrder::Rgba, page->pixels_now);
    return reinterpret_cast<const std::uint8_t*>(page->pixels_now.data());
}

// The text screen as the program has written it so far, shown at retrace `frame` (which sets
// the cursor's and the blinking characters' phase).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* velox_text_now(int frame) {
    page->screen_now.TakeText(page->machine.vga().Text(), frame);
    host::MonitorRenderer::ToPixels(page->screen_now, host::PixelOrder::Rgba, page->pixels_now);
    return reinterpret_cast<const std::uint8_t*>(page->pixels_now.data());
}

EMSCRIPTEN_KEEPALIVE void velox_key(int position, int make_code, int extended, int released) {
    page->keys.Key(position, static_cast<std::uint8_t>(make_code), extended != 0, released != 0);
}

EMSCRIPTEN_KEEPALIVE void velox_set_hidden(int hidden) {
    page->clock.SetHidden(hidden != 0);
}

// The player's mixer builds its tables with the first song it loads, some 100 ms here: the
// page has that done while the question waits (natively a thread does it), so that the
// title screen comes as promptly after the answer.
EMSCRIPTEN_KEEPALIVE void velox_warm_up_player() {
    pc::PlayerKit::BuildMixerTables();
}

// The next `frames` samples of the music at the audio rate, mono.
EMSCRIPTEN_KEEPALIVE const float* velox_render_audio(int frames) {
    page->audio.resize(static_cast<std::size_t>(frames));
    page->machine.player().Render(page->audio);
    return page->audio.data();
}

}  // extern "C"

int main() {
    // The page's audio context runs at the card's mixing rate, so its samples go out as
    // mixed and the browser brings them to the hardware's rate; 0 when the page has no sound.
    const int audio_rate_hz = EM_ASM_INT(
        { return Module.veloxOpenAudio ? Module.veloxOpenAudio($0) | 0 : 0; }, kMixingRate_hz);
    page = new Page(audio_rate_hz);  // lives as long as the page: its calls come at any time
    const int exit_code = RunProgram(page->machine);
    EM_ASM(
        {
            if (Module.veloxEnded) Module.veloxEnded($0);
        },
        exit_code);
    return exit_code;
}
