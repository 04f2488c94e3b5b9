// Text conversions at the boundaries. The core keeps UTF-8 std::string everywhere.
#pragma once

#include <string>

#include "platform/failure.h"

namespace platform {

enum class ConversionAttempt {
    Convert,  // a text longer than the system's conversion takes; the detail: its length
};

class ConversionFailure : public Failure {
  public:
    ConversionFailure(ConversionAttempt attempt, Facts facts);
    ConversionAttempt Attempt() const { return attempt_; }

  private:
    ConversionAttempt attempt_;
};

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

// The system's "ANSI" code page: CP_ACP on Windows (characters it cannot hold become its
// replacement character), UTF-8 on POSIX (conversion is the identity).
std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& bytes);

// Upper case of a text under the user's locale rules (used for "Y", "START", ...).
std::string ToUpper(const std::string& text);

}  // namespace platform
