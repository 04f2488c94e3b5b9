// Server text as it may appear in any message (exception, event log, standard error, debug log,
// message box).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/SmtpReply.h"

// A hostile or broken server must not be able to overwrite what an administrator sees (escape
// sequences, bare CR), flood it, or make us show the login it was sent: every secret given (the
// user name, the password, the exact strings an AUTH mechanism sends) is masked first in its
// clear and its Base64 form, then control characters are shown escaped ("\x1B") and the text
// is cut with a mark.
class ServerTextFilter {
  public:
    ServerTextFilter() = default;
    explicit ServerTextFilter(const std::vector<std::string>& secrets);
    // One more secret, for one learnt during the dialogue (an access token).
    void Add(const std::string& secret);
    // One piece of text; line breaks in it are escaped like every other control character.
    std::string Printable(std::string_view text) const;
    // A reply for showing: every line filtered, lines and characters bounded over the whole reply.
    SmtpReply Printable(const SmtpReply& reply) const;

  private:
    std::vector<std::string> secrets_;  // longest first, so no longer form is left half-masked
};
