// A server's reply, and the error that carries one that was not the reply required.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

struct SmtpReply {
    int code = 0;
    std::vector<std::string> lines;  // text after "NNN-" / "NNN " of each line
    // The lines joined by CR LF (what error messages carry).
    std::string Text() const;
};

// A reply other than the required one; what() is the reply code and the reply text. The client
// passes replies through its ServerTextFilter first.
class SmtpReplyError : public std::runtime_error {
  public:
    SmtpReplyError(const SmtpReply& reply);
    const SmtpReply& Reply() const { return reply_; }

  private:
    SmtpReply reply_;
};
