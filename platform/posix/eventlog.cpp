#include "platform/eventlog.h"

#include <syslog.h>

#include <cstdio>

namespace platform {

void ReportErrorEvent(const std::string& source, const std::string& message) {
    // openlog keeps the ident pointer, so the log is closed again before source goes away.
    openlog(source.c_str(), LOG_PID, LOG_DAEMON);
    syslog(LOG_ERR, "%s", message.c_str());
    closelog();
    std::fprintf(stderr, "%s: %s\n", source.c_str(), message.c_str());
    std::fflush(stderr);
}

}  // namespace platform
