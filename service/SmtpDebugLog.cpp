// The service's debug handlers of the SMTP client: one line each in the debug log, nothing else.
#include "QuarvisServiceUnit.h"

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
