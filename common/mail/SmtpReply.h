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

// A reply other than the required one; what() is the reply code and the reply text, then, on a
// line of its own, what the administrator can do about it where the reply tells. The client
// passes replies through its ServerTextFilter first.
class SmtpReplyError : public std::runtime_error {
  public:
    explicit SmtpReplyError(const SmtpReply& reply, const std::string& remedy = {});
    const SmtpReply& Reply() const { return reply_; }
    const std::string& Remedy() const { return remedy_; }

  private:
    SmtpReply reply_;
    std::string remedy_;
};
