// The service's debug handlers of the SMTP client: one line each in the debug log, nothing else;
// and the one report of a login sent in clear.
#include "QuarvisServiceUnit.h"
#include "mail/LoginRemedy.h"
#include "platform/eventlog.h"

void TServiceQuarvis::IdSMTPConnected() {
    DebugLog("SMTP | OnConnected");
}
void TServiceQuarvis::IdSMTPDisconnected() {
    DebugLog("SMTP | OnDisconnected");
}
void TServiceQuarvis::IdSMTPFailedRecipient(const std::string& address) {
    DebugLog("SMTP | OnFailedRecipient | " + address);
}
void TServiceQuarvis::IdSMTPStatus(const std::string& statusText) {
    DebugLog("SMTP | OnStatus | " + statusText);
}
void TServiceQuarvis::IdSMTPTLSNotAvailable() {
    DebugLog("SMTP | OnTLSNotAvailable");
}
void TServiceQuarvis::IdSMTPWork() {
    DebugLog("SMTP | OnWork");
}
void TServiceQuarvis::IdSMTPCleartextLogin(const std::string& mechanism, const std::string& host) {
    const std::string text = CleartextLoginText(mechanism, host);
    DebugLog("SMTP | " + text);
    if (!cleartextLoginReported) {
        cleartextLoginReported = true;
        platform::ReportErrorEvent(ServiceName, text);
    }
}
