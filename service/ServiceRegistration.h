// The service's identity and the registry entries an installation adds beside the service's
// own: its description and the event source (TServiceQuarvis::ServiceAfterInstall and
// ServiceAfterUninstall are defined in ServiceRegistration.cpp).
#pragma once

#include <string>

extern const char* const ServiceName;         // "ServiceQuarvis"
extern const char* const ServiceDisplayName;  // "Quarvis Service"
std::string ServiceDescription();             // maker's web address | German description
