/*
 * Builds the test mail's body and subject with the same template and subject formatting a change
 * mail uses, and marks both as a test. In the body, the list of changes is replaced by a sample
 * list: one added and one removed entry built from the watched folder's prefix. The two-argument
 * body overload fills in this computer's name itself.
 */
#include "mail/TestMailBody.h"

#include "mail/ChangeList.h"
#include "mail/MailTemplate.h"
#include "platform/computer_name.h"
#include "platform/files.h"
#include "texts/mail_words.h"

std::string FormatTestMailBody(const std::string& templateText, const std::string& folder,
                               const std::string& hostName) {
    const std::string prefix = FolderPrefix(folder);
    // Marked, so that a test mail read in a hurry is not taken for an alarm.
    const std::string sampleList =
        std::string(Words(MailWords::TestMailSampleHeading)) + "\r\n" +
        RenderChangeList(
            {Say(MailWords::TestMailSampleAdded, prefix, std::string(1, platform::PathSeparator))},
            {Say(MailWords::TestMailSampleRemoved, prefix)}, folder);
    // The computer-naming first line comes first, then one empty line (CR LF CR LF), then the
    // filled template.
    return TestMailFirstLine(hostName) + "\r\n\r\n" +
           FormatMailBody(templateText, folder, sampleList, hostName);
}

std::string TestMailFirstLine(const std::string& hostName) {
    return Say(MailWords::TestMailFirstLine, hostName);
}

std::string FormatTestMailSubject(const std::string& subject, const std::string& hostName) {
    return Say(MailWords::TestMailSubject, FormatMailSubject(subject, hostName));
}

// Takes the name from platform::ComputerName; the three-argument form uses whatever name it is
// given.
std::string FormatTestMailBody(const std::string& templateText, const std::string& folder) {
    return FormatTestMailBody(templateText, folder, platform::ComputerName());
}
