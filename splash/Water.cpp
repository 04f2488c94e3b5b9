#include "Water.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

std::int32_t WaterWidth = 500;
std::int32_t WaterHeight = 500;
std::array<std::array<DirectionEntry, GridSize>, GridSize> DirectionTable{};
std::array<double, ProfileLength> RippleProfile{};
std::array<std::array<WaterVertex, GridSize>, GridSize> VertexGrid{};
std::array<DropSlot, DropSlotCount> Drops{};
std::int32_t Diagonal = 0;
double AgeStep = 0;

namespace {

constexpr double GridSteps = GridSize - 1;  // vertex i lies at i / 31 of the width
constexpr double DropCellScale = GridSize;  // but a drop's cell is scaled by 32
constexpr std::int32_t NewDropAge = 28;     // the front starts about one cell out
constexpr double ProfilePi = 3.1428571;     // deliberately not pi: the crests depend on it

// Ages only grow; a splash left open for weeks must not wrap into negative ages, which would
// make the fading factor explode.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A cell outside 0..31 would index the direction table out of bounds in UpdateWater, so a
// position left of or below the water (never passed by the window) lands in the edge cell.
std::int32_t CellOf(std::int32_t pixel, std::int32_t extent) {
    const std::int32_t cell = RoundToInt(static_cast<double>(pixel) / extent * DropCellScale);
    return std::clamp(cell, 0, GridSize - 1);
}

}  // namespace

std::int32_t RoundToInt(double value) {
    if (std::isnan(value)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    const double rounded = std::nearbyint(value);
    if (rounded >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

void MaskFloatingPointExceptions() {
    std::fenv_t environment;
    std::feholdexcept(&environment);  // non-stop mode: every exception masked
    std::fesetround(FE_TONEAREST);
}

void BuildDirectionTable() {
    for (int ax = 0; ax < GridSize; ++ax) {
        for (int ay = 0; ay < GridSize; ++ay) {
            const double a = ax / GridSteps;
            const double b = ay / GridSteps;
            const double c = std::sqrt(a * a + b * b);
            DirectionEntry& entry = DirectionTable[ax][ay];
            entry.DirX = c == 0 ? 0 : a / c;
            entry.DirY = c == 0 ? 0 : b / c;
            entry.Distance = RoundToInt(WaterWidth * c * 2);
        }
    }
}

void BuildRippleProfile() {
    RippleProfile[0] = 0;  // the formula gives a tiny non-zero value here; a front not yet
                           // arrived must not move anything
    for (int k = 1; k < ProfileLength; ++k) {
        const double x = 1 - k / 1023.0;
        const double theta = x * 2 * ProfilePi * 10;
        RippleProfile[k] = std::pow(x, 8) * (0.5 - 0.5 * std::cos(theta)) * 0.22;
    }
}

void BuildVertexGrid() {
    const double diagonalSquared = static_cast<double>(WaterHeight) * WaterHeight +
                                   static_cast<double>(WaterWidth) * WaterWidth;
    Diagonal = RoundToInt(std::sqrt(diagonalSquared));
    for (DropSlot& drop : Drops) {
        drop = DropSlot{0, 0, SaturatingAdd(Diagonal, ProfileLength), 0};
    }
    for (int i = 0; i < GridSize; ++i) {
        for (int j = 0; j < GridSize; ++j) {
            WaterVertex& vertex = VertexGrid[i][j];
            vertex.X = (i / GridSteps) * WaterWidth;
            vertex.Y = (j / GridSteps) * WaterHeight;
            vertex.S0 = i / GridSteps;
            vertex.T0 = j / GridSteps;
        }
    }
}

void UpdateWater() {
    const std::int32_t step = RoundToInt(AgeStep);
    for (DropSlot& drop : Drops) {
        drop.Age = SaturatingAdd(drop.Age, step);
    }
    for (int i = 0; i < GridSize; ++i) {
        for (int j = 0; j < GridSize; ++j) {
            WaterVertex& vertex = VertexGrid[i][j];
            vertex.S = vertex.S0;
            vertex.T = vertex.T0;
            for (const DropSlot& drop : Drops) {
                const int dx = i - drop.CellX;
                const int dy = j - drop.CellY;
                const double sx = dx < 0 ? -1 : 1;
                const double sy = dy < 0 ? -1 : 1;
                const DirectionEntry& entry = DirectionTable[std::abs(dx)][std::abs(dy)];
                const std::int64_t phase = static_cast<std::int64_t>(drop.Age) - entry.Distance;
                const auto k =
                    static_cast<std::size_t>(std::clamp<std::int64_t>(phase, 0, ProfileLength - 1));
                const double fading = std::max(0.0, 1 - drop.Age / 1024.0);
                const double f = fading * fading;
                vertex.S += entry.DirX * sx * RippleProfile[k] * f;
                vertex.T += entry.DirY * sy * RippleProfile[k] * f;
            }
        }
    }
}

std::int32_t DropLifetime(std::int32_t cellX, std::int32_t cellY) {
    const double corners[4][2] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
    double farthest = 0;
    for (const auto& corner : corners) {
        const double dx = cellX - corner[0];
        const double dy = cellY - corner[1];
        farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy));
    }
    return RoundToInt(farthest / 32 * WaterWidth + 512.0 / 3);
}

void AddDrop(std::int32_t x, std::int32_t y) {
    const auto slot = std::find_if(Drops.begin(), Drops.end(),
                                   [](const DropSlot& drop) { return drop.Age >= drop.MaxAge; });
    if (slot == Drops.end()) {
        return;
    }
    slot->CellX = CellOf(x, WaterWidth);
    slot->CellY = CellOf(y, WaterHeight);
    slot->Age = NewDropAge;
    slot->MaxAge = DropLifetime(slot->CellX, slot->CellY);
}
