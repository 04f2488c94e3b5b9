/*
 * Connects the window's frame loop to the water simulation without calling OpenGL. RecordFrameTime
 * turns a frame's tick span into the age step that the next UpdateWater applies.
 * ResizeWaterSimulation rebuilds the size-dependent tables. BuildWaterStrips copies VertexGrid
 * into single-precision quad strips for drawing.
 */
#include "WaterGeometry.h"

bool WaterRunning = false;
std::uint32_t FrameTime = 0;

// One age unit stands for 1.3 ms of measured frame time.
constexpr double MillisecondsPerAgeUnit = 1.3;

const LookAt WaterEyePosition{0, 0, 200, 0, 0, 0, 0, 1, 0};

void RecordFrameTime(std::uint32_t startTick, std::uint32_t endTick) {
    FrameTime = endTick - startTick;  // unsigned: a counter wrap still gives the true difference
    // A 13 ms frame gives AgeStep 10. UpdateWater rounds the value, so a 1 ms frame (0.77) still
    // advances every age by 1, while a 0 ms frame adds nothing.
    AgeStep = FrameTime / MillisecondsPerAgeUnit;
}

void ResizeWaterSimulation(std::int32_t width, std::int32_t height) {
    WaterWidth = width;
    WaterHeight = height;
    BuildDirectionTable();
    BuildVertexGrid();
}

void BuildWaterStrips(WaterStrips& strips) {
    for (int j = 0; j < WaterStripCount; ++j) {
        WaterStrip& strip = strips[j];
        for (int i = 0; i < GridSize; ++i) {
            for (int row = 0; row < 2; ++row) {
                // The row index j + row reaches at most 31, because j stops at WaterStripCount - 1
                // = 30.
                const WaterVertex& vertex = VertexGrid[i][j + row];
                strip[2 * i + row] =
                    StripVertex{static_cast<float>(vertex.S), static_cast<float>(vertex.T),
                                static_cast<float>(vertex.X), static_cast<float>(vertex.Y)};
            }
        }
    }
}

OrthoBox WaterProjection(std::int32_t width, std::int32_t height) {
    return OrthoBox{0, static_cast<double>(width) + 1, 0, static_cast<double>(height), -200, 200};
}

std::int32_t DropIntervalAfterKey(char key, std::int32_t intervalMilliseconds) {
    constexpr std::int32_t step = 50, fastest = 50, slowest = 1000;
    if (key == '+' && intervalMilliseconds > fastest) {
        return intervalMilliseconds - step;
    }
    if (key == '-' && intervalMilliseconds < slowest) {
        return intervalMilliseconds + step;
    }
    return intervalMilliseconds;
}
