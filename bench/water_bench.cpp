// Cost of one frame's water simulation in the splash window: the update runs once per frame
// inside the render loop, so it bounds the frame rate on slow machines.
#include <benchmark/benchmark.h>

#include "Water.h"
#include "WaterGeometry.h"

namespace {

void SetUpWater() {
    MaskFloatingPointExceptions();
    BuildRippleProfile();
    ResizeWaterSimulation(436, 256);  // the splash window's client size
}

// Every slot busy with a ripple, the worst case of a frame.
void UpdateWaterAllDropsBusy(benchmark::State& state) {
    SetUpWater();
    AgeStep = 12.3;  // about a 16 ms frame
    std::int32_t frame = 0;
    for (auto _ : state) {
        if (frame++ % 8 == 0) {
            AddDrop((frame * 37) % WaterWidth, (frame * 53) % WaterHeight);
        }
        UpdateWater();
        benchmark::DoNotOptimize(VertexGrid.data());
    }
}
BENCHMARK(UpdateWaterAllDropsBusy)->Unit(benchmark::kMicrosecond);

void UpdateWaterAndBuildStrips(benchmark::State& state) {
    SetUpWater();
    AgeStep = 12.3;
    WaterStrips strips{};
    std::int32_t frame = 0;
    for (auto _ : state) {
        if (frame++ % 8 == 0) {
            AddDrop((frame * 37) % WaterWidth, (frame * 53) % WaterHeight);
        }
        UpdateWater();
        BuildWaterStrips(strips);
        benchmark::DoNotOptimize(strips.data());
    }
}
BENCHMARK(UpdateWaterAndBuildStrips)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
