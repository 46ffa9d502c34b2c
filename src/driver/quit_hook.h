#pragma once
// The keyboard hook that ends the intro: every keyboard interrupt, once the system's own
// handler has dealt with it, adds one to quitFlag.

#include <cstdint>

#include "pc/machine.h"

// Keyboard interrupts counted since the driver last cleared it (wraps from 255 to 0).
extern std::uint8_t quitFlag;
// The interrupt 9 vector that was in force when the hook went in.
extern pc::InterruptHandler savedKeyboardVector;

void InstallQuitHook(pc::InterruptHandler handler);
void RemoveQuitHook();
void QuitKeyHandler();
