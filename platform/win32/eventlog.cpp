// Error and information events in the Application log.
#include "platform/eventlog.h"

#include <windows.h>

#include <memory>

#include "platform/printable.h"
#include "platform/win32_handles.h"
#include "win32_support.h"

namespace platform {
namespace {

// Reporting must never raise an error of its own: the caller is usually on its way out because
// of another error, and a missing event is the lesser loss.
void ReportEventOfType(WORD type, const std::string& source, const std::string& message) {
    const std::wstring sourceName = win32::Wide(source);
    const win32::UniqueEventSource eventSource(RegisterEventSourceW(nullptr, sourceName.c_str()));
    if (!eventSource)
        return;
    // The message carries names that others chose (a folder in the quarantine, a server's
    // reply): an event viewer or a script reading the log must not take them for lines of
    // their own.
    const std::wstring text = win32::Wide(PrintableText(message));
    LPCWSTR strings[] = {text.c_str()};
    ReportEventW(eventSource.get(), type, 0, 0, nullptr, 1, 0, strings, nullptr);
}

}  // namespace

void ReportErrorEvent(const std::string& source, const std::string& message) {
    ReportEventOfType(EVENTLOG_ERROR_TYPE, source, message);
}

void ReportInformationEvent(const std::string& source, const std::string& message) {
    ReportEventOfType(EVENTLOG_INFORMATION_TYPE, source, message);
}

}  // namespace platform
