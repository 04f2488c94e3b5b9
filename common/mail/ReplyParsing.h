// Splitting the received bytes into the server's replies.
#pragma once

#include <optional>
#include <string>

#include "mail/ServerTextFilter.h"
#include "mail/SmtpReply.h"

// Takes one complete reply (all its continuation lines) off the front of the received bytes;
// std::nullopt while the reply is still incomplete. Throws SmtpError on a line that is not a
// reply line (showing the line through the filter).
std::optional<SmtpReply> TakeReply(std::string& received, const ServerTextFilter& filter = {});
