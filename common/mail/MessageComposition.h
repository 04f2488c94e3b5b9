// The text of the one plain-text message, as it is sent after DATA.
#pragma once

#include <ctime>
#include <string>

#include "mail/MailMessage.h"

// Builds the message text (headers, MIME, CR LF line ends, dot-stuffing) as sent after DATA,
// without the final ".". Throws SmtpError on CR/LF in from, to or subject. A non-empty
// messageId (with its angle brackets) adds a Message-ID header.
std::string ComposeMessage(const MailMessage& message, const std::string& dateHeader,
                           const std::string& messageId = {});

// An RFC 5322 date of the given moment in local time with its offset,
// e.g. "Tue, 16 Aug 2011 13:55:35 +0200".
std::string FormatMailDate(std::time_t when);

// A Message-ID unique to this mail, with its angle brackets: the time, a random number and the
// host's name.
std::string NewMessageId();
