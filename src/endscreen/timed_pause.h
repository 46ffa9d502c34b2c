#pragma once
// The end screen's pause between pages: about three seconds, cut short while a key is down.

#include <cstdint>

// The pause ends once the BIOS tick count has passed its start by more than this: after
// 55 ticks, about three seconds at 18.2 ticks a second.
constexpr double kPauseTicks = 54.78;
// Make codes (key presses) of a standard keyboard lie at or below this; break codes (key
// releases) have the top bit set.
constexpr std::uint8_t kHighestMakeCode = 0x6F;

// Polls the keyboard controller's data port and the BIOS tick count. It returns as soon as
// the last byte the keyboard sent is a key press, when the time is up, or when the tick
// count has gone back to 0 at midnight. It takes nothing out of the keyboard buffer.
void TimedPause();
