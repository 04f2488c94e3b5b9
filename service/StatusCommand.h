// "--status" (Linux) and "/status" (Windows): what the running service last did, from its status
// file, and whether it runs at all. The exit status is for monitoring scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "StatusFile.h"

enum class ServiceRun { NotRunning, Running, Paused };

// The exit statuses of the command.
constexpr int StatusGood = 0;        // the last check was good and recent
constexpr int StatusFailed = 1;      // the last check failed
constexpr int StatusStale = 3;       // the last check is older than twice QCheck plus 30 s
constexpr int StatusNotRunning = 4;  // no service runs for this installation

struct StatusReport {
    std::string text;  // German, one line per item
    int exitStatus = StatusNotRunning;
};

StatusReport BuildStatusReport(const std::optional<ServiceStatusRecord>& status, ServiceRun run,
                               std::int64_t now);

// A moment as the status shows it: local time, ISO 8601 date, UTC offset
// ("2026-12-17 20:15:03 +01:00").
std::string LocalTimeText(std::int64_t secondsSince1970);

// Whether a service runs for the installation whose paths were read: the lock that every running
// loop holds, and the service manager's word on a pause.
ServiceRun ProbeServiceRun(const std::optional<ServiceStatusRecord>& status);

// The whole command: reads the installation and the status file, prints the report.
int StatusCommand(std::ostream& out, std::ostream& err);
