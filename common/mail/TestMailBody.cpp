#include "mail/TestMailBody.h"

#include "mail/ChangeList.h"
#include "mail/MailTemplate.h"
#include "platform/computer_name.h"
#include "platform/files.h"

std::string FormatTestMailBody(const std::string& templateText, const std::string& folder,
                               const std::string& hostName) {
    const std::string prefix = FolderPrefix(folder);
    // Marked, so that a test mail read in a hurry is not taken for an alarm.
    const std::string sampleList =
        std::string(TestMailSampleHeading) + "\r\n" +
        RenderChangeList({prefix + "Beispiel" + platform::PathSeparator + "neue-datei.exe"},
                         {prefix + "entfernte-datei.dll"}, folder);
    return TestMailFirstLine(hostName) + "\r\n\r\n" +
           FormatMailBody(templateText, folder, sampleList, hostName);
}

std::string TestMailFirstLine(const std::string& hostName) {
    return "Dies ist eine Testmail von Quarvis auf dem Computer " + hostName +
           ", keine Meldung einer Änderung.";
}

std::string FormatTestMailSubject(const std::string& subject, const std::string& hostName) {
    return TestMailSubjectMark + FormatMailSubject(subject, hostName);
}

std::string FormatTestMailBody(const std::string& templateText, const std::string& folder) {
    return FormatTestMailBody(templateText, folder, platform::ComputerName());
}
