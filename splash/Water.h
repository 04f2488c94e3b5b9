// Water ripple simulation of the splash window: precomputed tables, twelve drop slots and the
// per-frame texture coordinates of a 32 x 32 vertex grid. No graphics state, no allocation after
// start-up: everything is a fixed-size global, one copy per process.
//
// How the window uses it:
//   - at start-up, once: MaskFloatingPointExceptions() (after the GL context exists, since some
//     drivers change the FPU control word), then BuildRippleProfile();
//   - ResizeWater(width, height): after its GL calls, ResizeWaterSimulation(width, height)
//     (sets WaterWidth/WaterHeight, BuildDirectionTable, BuildVertexGrid);
//   - RenderLoop, each frame: UpdateWater(), then draw the strips of WaterGeometry.h, then
//     RecordFrameTime(t0, t1) which sets FrameTime and AgeStep;
//   - Timer1Timer: y = Random(WaterHeight) first, then x = Random(WaterWidth); AddDrop(x, y);
//   - FormMouseDown: AddDrop(X, windowHeight - Y).
#pragma once

#include <array>
#include <cstdint>

constexpr int GridSize = 32;         // vertices per row and per column
constexpr int DropSlotCount = 12;    // drops that can ripple at the same time
constexpr int ProfileLength = 1024;  // phases of the ripple profile, and the fading age

struct DirectionEntry {
    double DirX = 0;
    double DirY = 0;
    std::int32_t Distance = 0;  // age units the front needs to reach a cell at this offset
};

struct WaterVertex {
    double X = 0, Y = 0;    // position in pixels
    double S = 0, T = 0;    // texture coordinates of this frame (may leave 0..1)
    double S0 = 0, T0 = 0;  // texture coordinates at rest
};

struct DropSlot {
    std::int32_t CellX = 0, CellY = 0;
    std::int32_t Age = 0;
    std::int32_t MaxAge = 0;  // the slot is free again once Age >= MaxAge
};

// Size of the water area in pixels; 500 x 500 until the window sets its client size.
extern std::int32_t WaterWidth;
extern std::int32_t WaterHeight;
// [ax][ay]: absolute cell offset from a drop's cell.
extern std::array<std::array<DirectionEntry, GridSize>, GridSize> DirectionTable;
extern std::array<double, ProfileLength> RippleProfile;
// [i][j]: i along x from the left, j along y from the bottom.
extern std::array<std::array<WaterVertex, GridSize>, GridSize> VertexGrid;
extern std::array<DropSlot, DropSlotCount> Drops;
extern std::int32_t Diagonal;  // rounded diagonal of the water area in pixels
extern double AgeStep;         // age units added to every slot at the next UpdateWater

// Real-to-integer conversion of the splash program: nearest integer, halves to the even
// neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2). NaN and values beyond the 32-bit range give the
// nearest representable end (NaN gives INT32_MIN, as the x87 "integer indefinite" does).
std::int32_t RoundToInt(double value);

// Masks all floating-point exceptions (a division by zero gives an infinity) and selects
// round-to-nearest, which RoundToInt relies on. Call once on the thread that simulates.
void MaskFloatingPointExceptions();

void BuildDirectionTable();  // reads WaterWidth
void BuildRippleProfile();   // reads nothing
void BuildVertexGrid();      // reads WaterWidth, WaterHeight; frees and silences every slot
void UpdateWater();          // advances every age by RoundToInt(AgeStep), recomputes S and T
std::int32_t DropLifetime(std::int32_t cellX, std::int32_t cellY);  // MaxAge of a new drop
// x from the left edge, y upwards from the bottom edge, in pixels. Takes the lowest free slot;
// ignored when all slots are busy.
void AddDrop(std::int32_t x, std::int32_t y);
