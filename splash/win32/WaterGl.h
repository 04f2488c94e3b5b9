// The OpenGL side of the water animation: fixed GL state and texture upload, the projection
// for a window size, and the frame loop that runs inside a message handler until
// WaterRunning is cleared.
#pragma once

#include <cstdint>

namespace splash {

// With the rendering context current: GL state, the background texture from "brevon.bmp"
// (exit code 1 without a message when the file is missing) and the view.
void InitWaterGL(std::int32_t width, std::int32_t height);
// Viewport, projection and the simulation's size; without OpenGL only the simulation.
void ResizeWater(std::int32_t width, std::int32_t height);
void StartWater();
void RenderLoop();

}  // namespace splash
