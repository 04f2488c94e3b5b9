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
    return FormatMailBody(templateText, folder, sampleList, hostName);
}

std::string FormatTestMailBody(const std::string& templateText, const std::string& folder) {
    return FormatTestMailBody(templateText, folder, platform::ComputerName());
}
