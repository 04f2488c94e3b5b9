// The recovery settings of a Windows service (what the manager does when it fails), separate
// from the host so that tests can watch what is set without a service manager that keeps it
// (Wine's returns success for the actions and stores nothing).
#pragma once

#include <windows.h>

#include <string>

#include "platform/service_host.h"

namespace platform::win32 {

using ChangeServiceConfig2Function = BOOL(WINAPI*)(SC_HANDLE service, DWORD level, LPVOID info);

// Restart after recovery.restartDelaySeconds on the first, second and every later failure, the
// count reset after recovery.resetPeriodSeconds; then the flag that applies this also to a stop
// with an error exit code. Throws SystemError when the actions are refused. A refused flag (Wine:
// ERROR_INVALID_LEVEL) leaves recovery for crashes in place, so it is no reason to fail an
// installation: its description is returned instead, empty when everything was set.
std::string SetServiceRecovery(SC_HANDLE service, const ServiceRecovery& recovery,
                               ChangeServiceConfig2Function change = ChangeServiceConfig2W);

}  // namespace platform::win32
