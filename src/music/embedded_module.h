#pragma once
// The intro's music, stored whole in the executable: a four-channel ProTracker "M.K." module
// (made by tools/make_module).

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t kEmbeddedModuleSize = 56'673;

extern const std::array<std::uint8_t, kEmbeddedModuleSize> EmbeddedModule;
