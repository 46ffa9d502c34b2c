#include "driver/intro.h"

#include <algorithm>

#include "driver/quit_hook.h"
#include "driver/random.h"
#include "pc/services.h"
#include "screen/layout.h"
#include "screen/palette.h"
#include "screen/title.h"
#include "screen/video.h"

std::int16_t direction;
std::int16_t frameCounter;
FloorFrame* currentFrame;

namespace {

void StartUp() {}

void Prepare() {}

void SetUpGraphics() {
    SetVideoMode(kGraphicsMode);
    InstallQuitHook(QuitKeyHandler);
    quitFlag = 0;
    BlackPalette();
    std::copy(TitlePicture.begin(), TitlePicture.end(), pc::VideoRam().begin());
    frameCounter = 1;
    std::copy(TitlePalette.begin(), TitlePalette.end(), paletteBuffer.begin());
    LoadPalette(paletteBuffer);
}

void RunFrameLoop() {
    pc::Announce(pc::ProbePoint::FrameLoopStart, 0);
    for (int pass = 1;; ++pass) {
        pc::Announce(pc::ProbePoint::PassStart, pass);
        if (frameCounter == kDirectionDrawFrame) direction = RandomBelow(8) + 1;
        StepFloor();
        UpdateFrame(currentFrame);
        pc::Announce(pc::ProbePoint::PassEnd, pass);
        if (quitFlag != 0) break;
    }
}

void ShutDown() {
    RemoveQuitHook();
    FadeOut();
    SetVideoMode(kTextMode);
}

}  // namespace

void StepFloor() {}

void UpdateFrame(FloorFrame*) {
    WaitRetrace();
    ++frameCounter;
    if (frameCounter > kFramesPerDirection) frameCounter = 1;
}

void Intro() {
    StartUp();
    Prepare();
    SetUpGraphics();
    RunFrameLoop();
    ShutDown();
    pc::Halt(0);
}
