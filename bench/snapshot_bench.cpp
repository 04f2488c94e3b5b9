// Micro-benchmarks of the parts of a check that grow with the number of files: sorting the
// listing in the snapshot order and encoding / decoding the snapshot file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "SnapshotFile.h"
#include "platform/collate.h"

namespace {

std::vector<std::string> Paths(std::int64_t count) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        // Reverse order and mixed case, so the sort has work to do.
        const std::int64_t n = count - i;
        paths.push_back("/var/quarantine/Ordner" + std::to_string(n % 97) + "/" +
                        (n % 2 ? "Datei" : "datei") + std::to_string(n) + ".bin");
    }
    return paths;
}

void SortSnapshotOrder(benchmark::State& state) {
    const auto paths = Paths(state.range(0));
    for (auto _ : state) {
        auto copy = paths;
        platform::SortTextIgnoreCase(copy);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SortSnapshotOrder)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void EncodeAndDecodeSnapshot(benchmark::State& state) {
    platform::PathList paths;
    for (const std::string& path : Paths(state.range(0)))
        paths.Append(path);
    for (auto _ : state) {
        auto decoded = DecodeSnapshot(EncodeSnapshot(paths));
        benchmark::DoNotOptimize(decoded.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(EncodeAndDecodeSnapshot)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
