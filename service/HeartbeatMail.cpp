#include "HeartbeatMail.h"

#include "MailSettings.h"
#include "QuarvisServiceUnit.h"
#include "StatusCommand.h"
#include "platform/computer_name.h"
#include "platform/printable.h"
#include "texts/life_sign_words.h"

std::string HeartbeatSubject(const std::string& computer) {
    return Say(LifeSignWords::HeartbeatSubject, platform::PrintableText(computer));
}

std::string HeartbeatBody(const HeartbeatFacts& facts) {
    // Line breaks as the change mail has them in its template ("%n"): CR LF.
    return Say(LifeSignWords::HeartbeatBody, platform::PrintableText(facts.computer),
               platform::PrintableText(facts.folder), std::to_string(facts.files),
               facts.lastChangeMail ? LocalTimeText(*facts.lastChangeMail)
                                    : Say(LifeSignWords::HeartbeatNoChangeMail),
               facts.span);
}

void TServiceQuarvis::MailHeartbeat() {
    const std::string computer = platform::ComputerName();
    DebugLog("Service | " + Say(LifeSignWords::HeartbeatDue, lifeSigns.Settings().heartbeatText));
    // The change mail's settings in its order; its Subject and Message are not this mail's.
    MailSettings mail = ReadMailSettings(
        MailSettingsReader::ChangeMail, [&](const std::string&, const std::string& folder) {
            return HeartbeatBody({computer, folder, lastListedFiles, lifeSigns.LastChangeMail(),
                                  lifeSigns.Settings().heartbeatText});
        });
    mail.subject = HeartbeatSubject(computer);
    SendMail(mail.from, mail.to, mail.subject, mail.body, mail.server, mail.tlsIndex, mail.port,
             mail.username, mail.password);
}
