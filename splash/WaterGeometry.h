// The pure computation behind the OpenGL water rendering and its frame loop, so that the GL code
// in the window only translates. Nothing here calls OpenGL.
//
// How the window uses it:
//   InitWaterGL: glOrtho / gluLookAt arguments from WaterProjection(width, height) and
//     WaterEyePosition; everything else of the fixed GL state is the window's.
//   ResizeWater(width, height): glViewport(0, 0, width, height); projection from
//     WaterProjection; then ResizeWaterSimulation(width, height). Without GL entry points
//     (libraries missing) it calls only ResizeWaterSimulation.
//   StartWater: WaterRunning = true; RenderLoop().
//   RenderLoop, each frame:
//       t0 = tick count (32 bits); UpdateWater();
//       BuildWaterStrips(strips);
//       for each strip: glBegin(GL_QUAD_STRIP); for each vertex v:
//           glMultiTexCoord2fARB(GL_TEXTURE1_ARB, v.S, v.T); glVertex2f(v.X, v.Y); glEnd();
//       glFinish(); SwapBuffers; RecordFrameTime(t0, tick count now);
//       pump messages; repeat while WaterRunning.
//   FormKeyPress "+" / "-": Timer1 interval = DropIntervalAfterKey(key, interval).
#pragma once

#include <array>
#include <cstdint>

#include "Water.h"

// Keeps the animation loop going; cleared by Esc, minimise and close.
extern bool WaterRunning;
// Milliseconds measured for the last frame.
extern std::uint32_t FrameTime;

// FrameTime := endTick - startTick as an unsigned 32-bit difference (a wrap of the tick counter
// in between still gives the small true difference); AgeStep := FrameTime / 1.3.
void RecordFrameTime(std::uint32_t startTick, std::uint32_t endTick);

// The size-dependent simulation part of ResizeWater: WaterWidth, WaterHeight, then
// BuildDirectionTable and BuildVertexGrid (every ripple vanishes).
void ResizeWaterSimulation(std::int32_t width, std::int32_t height);

// One vertex as handed to OpenGL, in single precision.
struct StripVertex {
    float S = 0, T = 0;  // texture coordinates for unit 1
    float X = 0, Y = 0;  // position
};
constexpr int WaterStripCount = GridSize - 1;   // 31 quad strips, bottom to top
constexpr int WaterStripLength = GridSize * 2;  // 64 vertices per strip
using WaterStrip = std::array<StripVertex, WaterStripLength>;
using WaterStrips = std::array<WaterStrip, WaterStripCount>;

// Strip j holds, for each column i left to right, vertex (i, j) then vertex (i, j + 1): the
// lower vertex first, so every quad is wound clockwise on screen (the front face with GL_CW).
// Reads VertexGrid; fills a caller-owned buffer, nothing is allocated per frame.
void BuildWaterStrips(WaterStrips& strips);

struct OrthoBox {
    double Left, Right, Bottom, Top, Near, Far;
};
// glOrtho(0, width + 1, 0, height, -200, 200): the right edge is one unit beyond the grid.
OrthoBox WaterProjection(std::int32_t width, std::int32_t height);

// gluLookAt(eye, centre, up): the eye on the positive z axis looking at the origin, y up. The
// grid at z = 0 then lies exactly on the far plane of WaterProjection.
struct LookAt {
    double EyeX, EyeY, EyeZ, CentreX, CentreY, CentreZ, UpX, UpY, UpZ;
};
extern const LookAt WaterEyePosition;

// Drop timer interval after a key press: "+" lowers it by 50 ms while it is above 50, "-"
// raises it by 50 ms while it is below 1000; any other key leaves it.
std::int32_t DropIntervalAfterKey(char key, std::int32_t intervalMilliseconds);
