// The system's event log. Win32: Application log through ReportEventW (error type, category 0,
// event ID 0, the message as the only insertion string). POSIX: syslog(LOG_ERR) with the source
// as ident, and the same line on standard error. Either way the message is written in its
// printable form (platform/printable.h).
#pragma once

#include <string>

namespace platform {

void ReportErrorEvent(const std::string& source, const std::string& message);
// The same for a notice that is no error (information event; syslog LOG_INFO).
void ReportInformationEvent(const std::string& source, const std::string& message);

}  // namespace platform
