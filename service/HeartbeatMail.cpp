#include "HeartbeatMail.h"

#include "MailSettings.h"
#include "QuarvisServiceUnit.h"
#include "StatusCommand.h"
#include "platform/computer_name.h"
#include "platform/printable.h"

std::string HeartbeatSubject(const std::string& computer) {
    return "Quarvis \xC3\xBC"
           "berwacht weiter: " +
           platform::PrintableText(computer);
}

std::string HeartbeatBody(const HeartbeatFacts& facts) {
    // Line breaks as the change mail has them in its template ("%n"): CR LF.
    return "Quarvis auf " + platform::PrintableText(facts.computer) +
           " \xC3\xBC"
           "berwacht weiterhin den Quarant\xC3\xA4ne-Ordner " +
           platform::PrintableText(facts.folder) +
           ".\r\n\r\n"
           "Dateien im Ordner: " +
           std::to_string(facts.files) +
           "\r\n"
           "Letzte \xC3\x84nderungsmail: " +
           (facts.lastChangeMail ? LocalTimeText(*facts.lastChangeMail) : "noch keine") +
           "\r\n\r\n"
           "Diese Mail kommt, wenn " +
           facts.span +
           " lang keine Mail von Quarvis kam (Heartbeat in ServiceQuarvis.ini). Bleibt sie "
           "aus, ist der Dienst oder sein Mailweg gest\xC3\xB6rt.\r\n";
}

void TServiceQuarvis::MailHeartbeat() {
    const std::string computer = platform::ComputerName();
    DebugLog("Service | Heartbeat: seit " + lifeSigns.Settings().heartbeatText +
             " keine Mail gesendet");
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
