#include "platform/eventlog.h"

#include <syslog.h>

#include <cstdio>

#include "platform/printable.h"

namespace platform {

namespace {

void ReportEvent(int priority, const std::string& source, const std::string& message) {
    // The message carries names that others chose (a folder in the quarantine, a server's
    // reply): raw, a control sequence in one would clear the terminal or forge a line of its own.
    const std::string printable = PrintableText(message);
    // openlog keeps the ident pointer, so the log is closed again before source goes away.
    openlog(source.c_str(), LOG_PID, LOG_DAEMON);
    syslog(priority, "%s", printable.c_str());
    closelog();
    std::fprintf(stderr, "%s: %s\n", source.c_str(), printable.c_str());
    std::fflush(stderr);
}

}  // namespace

void ReportErrorEvent(const std::string& source, const std::string& message) {
    ReportEvent(LOG_ERR, source, message);
}

void ReportInformationEvent(const std::string& source, const std::string& message) {
    ReportEvent(LOG_INFO, source, message);
}

}  // namespace platform
