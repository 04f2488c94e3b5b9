// The test mail: its body the template filled as for a change, with a sample list in place of
// the changes, and both body and subject marked so that it cannot be taken for an alarm.
#pragma once

#include <string>

// TestMailFirstLine, an empty line, then the template with the folder, this computer's name for
// "%h" and for "%c" a sample list under a heading that marks it as one (MailWords, in
// texts/mail_words.h, holds its words).
std::string FormatTestMailBody(const std::string& templateText, const std::string& folder);
std::string FormatTestMailBody(const std::string& templateText, const std::string& folder,
                               const std::string& hostName);

// The body's first line, naming the computer the test comes from.
std::string TestMailFirstLine(const std::string& hostName);
// The subject as a change mail would carry it (FormatMailSubject), marked as a test.
std::string FormatTestMailSubject(const std::string& subject, const std::string& hostName);
