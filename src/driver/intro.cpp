/*
 * Drives the intro as one straight sequence. It starts the music, builds the floor frames and the
 * scroll bitmap, switches to graphics with the keyboard hook in place, and runs one frame per pass
 * until a keyboard interrupt has been counted. It then fades out, shows the end screen and halts.
 * The globals here are the state that the frame loop, StepFloor and UpdateFrame share.
 */
#include "driver/intro.h"

#include <algorithm>

#include "driver/quit_hook.h"
#include "driver/random.h"
#include "effects/floor_grid.h"
#include "effects/floor_renderer.h"
#include "effects/scroll_text.h"
#include "effects/scroller.h"
#include "effects/stars.h"
#include "endscreen/show_end_screen.h"
#include "music/module_file.h"
#include "music/player_settings.h"
#include "music/sound_prompt.h"
#include "pc/services.h"
#include "screen/layout.h"
#include "screen/palette.h"
#include "screen/title.h"
#include "screen/video.h"

std::int16_t direction;
std::int16_t frameCounter;
FloorFrame* currentFrame;

namespace {

void StartUp() {
    ModuleFile moduleFile;
    moduleFile.Write();
    pc::PlayerInit();
    pc::PlayerSetVolumes(kFullVolume, kFullVolume, kFullVolume, kFullVolume);
    const std::int16_t device = AskSoundDevice();
    pc::PlayerStart(direction, device, kMixingRate_hz, kPlayEveryEffect, kRepeatForEver,
                    kModuleFileName);
    moduleFile.Erase();
    // PlayerStart reports its status through direction; only the no-memory status stops the intro
    // here, and it still ends with exit code 0.
    if (direction == pc::player_status::kNoMemory) {
        pc::WriteText(kNoMemoryMessage);
        pc::Halt(0);
    }
    // scrollText is filled from index 1, so entry i takes storedScrollText[i - 1].
    for (direction = 1; direction <= kStoredScrollTextLength; ++direction) {
        scrollText[direction] = storedScrollText[direction - 1];
    }
    direction = kStoredScrollTextLength;  // where the copy loop leaves its index
}

void Prepare() {
    BuildFloorFrames();
    BuildScrollBitmap();
}

void SetUpGraphics() {
    SetVideoMode(kGraphicsMode);
    InstallQuitHook(QuitKeyHandler);
    quitFlag = 0;
    BlackPalette();
    // The title goes into video memory while the palette is black, so nothing shows until the
    // title palette is loaded below.
    std::copy(TitlePicture.begin(), TitlePicture.end(), pc::VideoRam().begin());
    DrawFloor();
    scrollColumn = 0;
    frameCounter = 1;
    currentFrame = gridOrigin;
    std::copy(TitlePalette.begin(), TitlePalette.end(), paletteBuffer.begin());
    LoadPalette(paletteBuffer);
    PlaceStars(stars);  // searches the finished picture for black pixels
}

void RunFrameLoop() {
    pc::Announce(pc::ProbePoint::FrameLoopStart, 0);
    for (int pass = 1;; ++pass) {
        pc::Announce(pc::ProbePoint::PassStart, pass);
        // frameCounter starts at 1, so the first direction is drawn on pass 8 and a new one every
        // 20 passes after that. Until then direction keeps the value StartUp left, and StepFloor
        // moves only for 1..8.
        if (frameCounter == kDirectionDrawFrame) direction = RandomBelow(8) + 1;
        StepFloor();
        UpdateFrame(currentFrame);
        MoveStars(stars);
        pc::Announce(pc::ProbePoint::PassEnd, pass);
        // The hook only counts, so a key ends the loop only after the current pass has finished
        // its upload, scroll and star move.
        if (quitFlag != 0) break;
    }
}

void ShutDown() {
    // The system's keyboard vector is back in place before the fade and the end screen run.
    RemoveQuitHook();
    FadeOut();
    SetVideoMode(kTextMode);
    ShowEndScreen();  // with the music still playing
    pc::PlayerStop();
}

}  // namespace

// Moves currentFrame one node through the wrap-around grid; a diagonal takes two links, north or
// south first.
void StepFloor() {
    switch (direction) {
        case 1:
            currentFrame = currentFrame->north;
            break;
        case 2:
            currentFrame = currentFrame->north->east;
            break;
        case 3:
            currentFrame = currentFrame->east;
            break;
        case 4:
            currentFrame = currentFrame->south->east;
            break;
        case 5:
            currentFrame = currentFrame->south;
            break;
        case 6:
            currentFrame = currentFrame->south->west;
            break;
        case 7:
            currentFrame = currentFrame->west;
            break;
        case 8:
            currentFrame = currentFrame->north->west;
            break;
        default:
            break;  // no walk yet: the floor stands still
    }
}

void UpdateFrame(FloorFrame* frame) {
    UploadFloorFrame(frame);
    ScrollStep();  // straight after the upload, while the retrace lasts
    ++frameCounter;
    if (frameCounter > kFramesPerDirection) frameCounter = 1;
}

void Intro() {
    StartUp();
    Prepare();
    SetUpGraphics();
    RunFrameLoop();
    ShutDown();
    // Halt(0) is the orderly end, so Intro never returns to its caller.
    pc::Halt(0);
}
