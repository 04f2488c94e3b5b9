// How the platform layer reports a failure: as facts, never as a sentence. Each facility names
// what it attempted by an enum of its own (files.h: FileAttempt, net.h: NetAttempt, ...), and its
// error type carries that id with the facts below. The sentence a person reads is written above
// this layer, in the programs' catalog (texts/), by the code that knows what the attempt was for.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct Facts {
    std::string subject;  // what it was attempted on: a path, a peer "host:port", a key
    std::vector<std::string> details;  // further facts, in the order the attempt's id lists them
    long code = 0;           // errno, GetLastError(), an HRESULT or a library's code; 0: none
    std::string systemText;  // the system's own text for code; empty: none
};

// The base of the platform's failures. what() is a one-line summary of the facts for a
// programmer (a debugger, a test's failure output): the attempt's name, the subject, the system's
// text and code. It is never the text a user reads; texts/failure_words.h words a failure.
class Failure : public std::runtime_error {
  public:
    // attempt: the attempt's name in the summary, e.g. "open for writing".
    Failure(const std::string& attempt, Facts facts);
    const Facts& Known() const { return facts_; }

  protected:
    // A failure raised above this layer that belongs with a facility's own (the SMTP dialogue's
    // timeouts are network timeouts): what() is the caller's sentence, and there are no facts.
    struct Worded {};
    Failure(Worded, const std::string& sentence, Facts facts)
        : std::runtime_error(sentence), facts_(std::move(facts)) {}

  private:
    Facts facts_;
};

}  // namespace platform
