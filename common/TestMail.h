// The test mail: one mail sent with the settings as they are given, the mail server's answer to
// the end of the message shown to the user. The settings window's test button and the service
// program's "--test-mail" both send it through here, so both test exactly the same dialogue.
#pragma once

#include <functional>
#include <string>

#include "MailSettings.h"
#include "mail/SmtpClient.h"

// Sends the test mail. showReply gets the server's reply to the end of the message data while
// the connection is still open, with a line (RefusedRecipientText) after its own for every
// recipient the server refused while it took the mail for the others; QUIT follows only when it
// returns. Throws for what SmtpSettingsOf refuses (before connecting) and every error of the SMTP
// dialogue (see SendOneMail).
void SendTestMail(const MailSettings& mail, const SmtpEvents& events,
                  const std::function<void(const SmtpReply& reply)>& showReply);

// The text that shows the server's answer: the reply lines without code and enhanced status
// code, each followed by CR LF, a line feed, then "(Code: NNN)".
std::string TestMailResultText(const SmtpReply& reply);
