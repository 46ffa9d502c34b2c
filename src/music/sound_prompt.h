#pragma once
// The sound prompt: one key picks the player kit's device.

#include <cstdint>
#include <string_view>

constexpr std::string_view kSoundPrompt = "Sound Blaster (Y/N)\r\n";
// The key in the Y position of the standard layout, whatever letter it carries.
constexpr std::uint8_t kYesScanCode = 0x15;
constexpr std::int16_t kDeviceYes = 3;  // the first sound output the kit finds from entry 3
constexpr std::int16_t kDeviceNo = 0;   // the PC speaker

// Writes the prompt, waits for a key and returns the device code its answer picks. The answer
// is the scan code the keyboard last sent, read from port 60h after the key has been taken.
std::int16_t AskSoundDevice();
