// Sleeping and a monotonic millisecond clock.
#pragma once

#include <cstdint>

namespace platform {

void SleepMilliseconds(std::uint32_t milliseconds);
// Milliseconds since an arbitrary start, monotonic (GetTickCount64 / CLOCK_MONOTONIC).
std::uint64_t TickCountMilliseconds();

}  // namespace platform
