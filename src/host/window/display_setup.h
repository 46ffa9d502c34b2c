#pragma once
// Setting the window up on the display: whether there is a display to open one on, whether
// a graphics processor draws it, where it opens and how large, its icon, and what becomes of
// the process when the display goes away.

#include <SDL.h>

#include <optional>
#include <string>

#include "host/modules/sdl_devices.h"

namespace host {

// The monitor's picture has the shape of 320 x 240 (4:3); the window is a whole multiple.
constexpr int kAspectWidth = 320;
constexpr int kAspectHeight = 240;

// Connects to the display for the window; a one-line reason when there is none to open one
// on. The connection stays open for the window.
std::optional<std::string> ProbeDisplay();
// Connects to the display if ProbeDisplay has not; throws NoWindow when it cannot.
void ConnectDisplay();
// After ConnectDisplay failed to open the window: the next one connects anew.
void DisconnectDisplay();

// Whether hardware rendering is to be had: a DRM render node (or NVIDIA's own device).
// Without one, any OpenGL would be the CPU pretending, at many times the cost of scaling on
// the CPU.
bool GraphicsProcessorPresent();
// Whether `renderer` is the CPU emulating a graphics processor (llvmpipe and its kin).
bool RendererIsSoftware(SDL_Renderer* renderer);

// Where the window opens and how large (see display_setup.cpp).
SDL_Rect WindowPlace(const WindowSettings& settings);

// The window carries the program's icon, the same drawing as the desktop's.
void ShowIcon(SDL_Window* window);

// From now on, a lost display ends the process at once, having put back what it can; a
// request the display refused is let pass.
void TakeOverXlibErrors();

}  // namespace host
