#pragma once
// What the intro asks of the module player kit.

#include <cstdint>
#include <string_view>

constexpr std::uint16_t kFullVolume = 255;  // for each of the four channels
constexpr std::uint16_t kMixingRate_hz = 10'000;
constexpr std::int16_t kPlayEveryEffect = 0;  // the effect option
constexpr std::int16_t kRepeatForEver = 4;    // the end mode: from the first position again

constexpr std::string_view kNoMemoryMessage = "Not Enough Free Memory For Sound\r\n";
