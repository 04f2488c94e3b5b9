// The test mail: one mail sent with the settings as they are given, the mail server's answer to
// the end of the message shown to the user. The settings window's test button and the service
// program's "--test-mail" both send it through here, so both test exactly the same dialogue.
#pragma once

#include <functional>
#include <string>

#include "SmtpClient.h"

// One test mail, each text as the settings window shows it: the port as typed, the password in
// clear, the body already made from the template.
struct TestMailSettings {
    std::string from;
    std::string to;
    std::string subject;
    std::string body;
    std::string server;
    int tlsPosition = 0;  // position in the TLS list; any other value: nothing selected
    std::string port;
    std::string username;  // empty: no login
    std::string password;
};

// Sends the test mail. showReply gets the server's reply to the end of the message data while
// the connection is still open, with a line (RefusedRecipientText) after its own for every
// recipient the server refused while it took the mail for the others; QUIT follows only when it
// returns. Throws for no TLS selection,
// a port that is not a number from 1 to 65535 (before connecting) and every error of the SMTP
// dialogue (see SendOneMail).
void SendTestMail(const TestMailSettings& mail, const SmtpEvents& events,
                  const std::function<void(const SmtpReply& reply)>& showReply);

// The text that shows the server's answer: the reply lines without code and enhanced status
// code, each followed by CR LF, a line feed, then "(Code: NNN)".
std::string TestMailResultText(const SmtpReply& reply);
