#include "platform/service_notify.h"

namespace platform {

// The service control manager hears of the service through its status reports (the host); it
// keeps no watchdog.
int NotifyServiceManager(const std::string& /*state*/) {
    return 0;
}

std::uint64_t WatchdogIntervalMilliseconds() {
    return 0;
}

}  // namespace platform
