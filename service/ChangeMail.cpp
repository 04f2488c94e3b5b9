// The change mail: its settings read afresh for every change, the body made from the template
// and the list of changes, the mail sent, and the recipients the server refused reported.
#include "MailSettings.h"
#include "QuarvisServiceUnit.h"
#include "mail/ChangeList.h"
#include "mail/MailTemplate.h"
#include "mail/SendOneMail.h"
#include "platform/computer_name.h"
#include "platform/eventlog.h"
#include "texts/service_words.h"

void TServiceQuarvis::MailChange() {
    const MailSettings mail = ReadMailSettings(
        MailSettingsReader::ChangeMail,
        [this](const std::string& messageTemplate, const std::string& folder) {
            return FormatMailBody(messageTemplate, folder,
                                  RenderChangeList(LastChanges.added, LastChanges.removed, folder,
                                                   LastChanges.notKept),
                                  platform::ComputerName());
        });
    SendMail(mail.from, mail.to, FormatMailSubject(mail.subject, platform::ComputerName()),
             mail.body, mail.server, mail.tlsIndex, mail.port, mail.username, mail.password,
             mail.login);
}

void TServiceQuarvis::SendMail(const std::string& mFrom, const std::string& mTo,
                               const std::string& mSubject, const std::string& mMessage,
                               const std::string& mSMTPServer, const std::string& mTLSIndex,
                               const std::string& mSMTPPort, const std::string& mUsername,
                               const std::string& mPassword, const MailLogin& mLogin) {
    const MailSettings mail{.from = mFrom,
                            .to = mTo,
                            .subject = mSubject,
                            .body = mMessage,
                            .server = mSMTPServer,
                            .tlsIndex = mTLSIndex,
                            .port = mSMTPPort,
                            .username = mUsername,
                            .password = mPassword,
                            .leftOutRecipients = {},
                            .login = mLogin};
    SmtpSettings settings = SmtpSettingsOf(mail);
    settings.connectTimeoutMilliseconds = 2000;
    settings.readTimeoutMilliseconds = 2000;
    settings.abortRequested = [this] {
        // A mail that waits on its server is no hung service.
        lifeSigns.Alive();
        return runningContext != nullptr && runningContext->StopRequested();
    };
    settings.stopDeferred = [this](int milliseconds) {
        DebugLog("Service | " +
                 Say(ServiceWords::StopWaitsForReply, std::to_string(milliseconds / 1000)));
        if (runningContext != nullptr) {
            runningContext->ReportStopWait(milliseconds);
        }
    };
    refusedRecipients.clear();
    // Reported once the server has taken the mail for the others; when it took it for none, the
    // send fails with the server's refusal instead.
    SendOneMail(*IdSMTP, settings, MailMessageOf(mail),
                [this](const SmtpReply&) { ReportRefusedRecipients(); });
}

void TServiceQuarvis::ReportRefusedRecipients() const {
    for (const auto& [address, reply] : refusedRecipients) {
        const std::string message = RefusedRecipientText(address, reply);
        platform::ReportErrorEvent(ServiceName, message);
        DebugLog("Service | " + message);
    }
}
