#include "music/sound_prompt.h"

#include "pc/keyboard.h"
#include "pc/services.h"

std::int16_t AskSoundDevice() {
    pc::WriteText(kSoundPrompt);
    pc::BiosWaitKey();  // its character and scan code are not used
    const std::uint8_t answer = pc::PortIn(pc::kPortKeyboardData);
    return answer == kYesScanCode ? kDeviceYes : kDeviceNo;
}
