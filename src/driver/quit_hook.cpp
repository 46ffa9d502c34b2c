#include "driver/quit_hook.h"

#include "pc/services.h"

std::uint8_t quitFlag;
pc::InterruptHandler savedKeyboardVector;

void InstallQuitHook(pc::InterruptHandler handler) {
    savedKeyboardVector = pc::DosGetVector(pc::kKeyboardInterrupt);
    pc::DosSetVector(pc::kKeyboardInterrupt, handler);
}

void RemoveQuitHook() {
    pc::DosSetVector(pc::kKeyboardInterrupt, savedKeyboardVector);
}

void QuitKeyHandler() {
    // The system's handler reads the key, acknowledges the controller and fills the BIOS
    // buffer; the hook only counts.
    savedKeyboardVector();
    ++quitFlag;
}
