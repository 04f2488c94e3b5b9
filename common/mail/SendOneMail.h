// One mail from start to end, as the service's change mail and the test mail both send it.
#pragma once

#include <functional>
#include <string>

#include "mail/SmtpClient.h"

// Checks both addresses before anything connects, then connects, sends and says goodbye (QUIT).
// accepted (may be empty) gets the server's reply to the end of the message while the connection
// is still open; QUIT follows only when it returns. Returns that reply.
// A failed send is the error raised: a failing QUIT after it does not hide it. A failing QUIT
// after an accepted mail raises SmtpQuitError (the mail counts as sent); a stop that ends the
// QUIT is no error, since the server already has the mail.
SmtpReply SendOneMail(SmtpClient& client, const SmtpSettings& settings, const MailMessage& message,
                      const std::function<void(const SmtpReply& reply)>& accepted = {});

// One line that reports a recipient the server refused, with its reply (as filtered for showing):
// the reply's lines are joined by blanks, since a line of their own in a log would look like one
// of ours.
std::string RefusedRecipientText(const std::string& address, const SmtpReply& reply);
