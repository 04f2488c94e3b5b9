// The host's reports in the program's words (ServiceHostWords), shared by both hosts.
#pragma once

#include <exception>
#include <string>

#include "platform/service_host.h"

namespace platform {

// The text of the error that error holds, as the program words it.
std::string HostErrorText(const ServiceHostWords& words, const std::exception_ptr& error);

// A registration's failure: installFailed or uninstallFailed with the display name and the error.
std::string RegistrationFailedText(const ServiceIdentity& identity, bool install,
                                   const std::exception_ptr& error);

// executeFailed with the error.
std::string ExecuteFailedText(const ServiceHostWords& words, const std::exception_ptr& error);

}  // namespace platform
