// Sleeping and the monotonic tick count of Windows.
#include "platform/clock.h"

#include <windows.h>

namespace platform {

void SleepMilliseconds(std::uint32_t milliseconds) {
    Sleep(milliseconds);
}

// GetTickCount64 does not wrap after 49.7 days as GetTickCount does; a service runs that long.
std::uint64_t TickCountMilliseconds() {
    return GetTickCount64();
}

}  // namespace platform
