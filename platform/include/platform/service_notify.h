// Telling the service manager how the service is: systemd's notification protocol (a datagram
// of "NAME=value" lines to the socket in $NOTIFY_SOCKET), for a Type=notify unit's readiness and
// its watchdog. Where no manager listens (no $NOTIFY_SOCKET, and always on Windows, whose service
// control manager is told through the host) nothing is sent.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Sends state ("READY=1", "WATCHDOG=1", "STOPPING=1", "STATUS=..."; several separated by "\n").
// Returns the system's error code of a send that failed, 0 when it was sent or nobody listens.
int NotifyServiceManager(const std::string& state);

// How often the manager wants to hear "WATCHDOG=1" at the latest ($WATCHDOG_USEC, when
// $WATCHDOG_PID is unset or this process), in milliseconds; 0 without a watchdog.
std::uint64_t WatchdogIntervalMilliseconds();

}  // namespace platform
