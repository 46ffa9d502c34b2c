#pragma once
// The monitor filmed by a camera: what the film takes in over an exposure [t0, t1) is the
// light of every picture shown during it, each for the time it was on, added up as light is
// (in linear light, not in the sRGB values the pixels hold) and divided by the exposure's
// length. A host whose frames come at another rate than the retraces (a 60 fps video, a
// 60 Hz or 144 Hz display) shows that mean, so that a moving edge stands where the eye saw it
// rather than jumping by whole retraces. It works on pictures at any size and in any look:
// it blends what the monitor shows, as a camera in front of the glass would.

#include <cstdint>
#include <span>
#include <vector>

namespace host {

// Time in whole units of an exposure's own choosing, with each retrace `retrace_length` units
// long: retrace n is on from n x retrace_length up to (n + 1) x retrace_length. The units
// are chosen so that the exposure's times are whole numbers too (a video at R frames a second
// against the retraces' 125,875 / 1,796: 1,796 x R units a retrace, 125,875 a frame), so the
// weights are exact.
struct ExposureTime {
    std::int64_t begin = 0;  // inclusive
    std::int64_t end = 0;    // exclusive
    std::int64_t retrace_length = 1;
};

// One retrace shown during an exposure, and for how many units of it.
struct RetraceShare {
    std::int64_t retrace = 0;
    std::int64_t weight = 0;

    bool operator==(const RetraceShare&) const = default;
};

// The retraces the exposure takes in, in order, with their shares (which add up to its
// length). Empty for an empty exposure.
std::vector<RetraceShare> RetracesDuring(const ExposureTime& exposure);

// One picture on the monitor during an exposure, and for how long (in any unit shared by the
// exposure's shots).
struct Shot {
    const std::uint32_t* pixels = nullptr;  // 0xAARRGGBB; the three colour bytes are alike
    int pitch = 0;                          // pixels from one row to the next
    std::int64_t weight = 0;
};

// The shots' weights as whole parts of kCameraWeightTotal that add up to it exactly, each as
// near its share as whole parts allow.
constexpr std::uint32_t kCameraWeightTotal = 1u << 16;
std::vector<std::uint32_t> CameraWeights(std::span<const Shot> shots);

// The light a camera sees over an exposure: each pixel of `target` (width x height, rows
// `target_pitch` apart) the weighted mean of the shots' pixels in linear light, sRGB-encoded
// again. Rows and pixels that are the same in every shot are copied as they are. `target` may
// not be one of the shots. Alpha comes out opaque.
void Expose(std::span<const Shot> shots, int width, int height, std::uint32_t* target,
            int target_pitch);

// The sRGB tables the camera works with, for tests: a component's linear light in
// 0..kLinearMax, and the component nearest a linear light.
constexpr int kLinearMax = 65'535;
std::uint16_t LinearLight(std::uint8_t component);
std::uint8_t EncodedComponent(std::uint16_t linear);

}  // namespace host
