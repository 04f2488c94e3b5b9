// What the program tells its host about the service: names, the Windows recovery, the systemd
// unit and the daemon's account. Product policy, kept out of the platform layer.
#pragma once

#include <string>

#include "platform/service_host.h"

// The system account of the Linux daemon (made by the Debian package).
extern const char* const DaemonAccount;

// The unit that "/install" writes: the packaged unit's template with the program's path and, when
// registryFile is not empty, $QUARVIS_HKLM pointing the daemon at that installation key.
// Throws std::runtime_error for a path with a line break, which no unit file can hold.
std::string SystemdUnitText(const std::string& programPath, const std::string& registryFile);

// The service's identity as main hands it to the host. The unit folder is $QUARVIS_SYSTEMD_DIR
// when set (tests, staged installations), else /etc/systemd/system.
platform::ServiceIdentity QuarvisServiceIdentity();
