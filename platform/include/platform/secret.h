// Protection of a stored secret by the operating system (DPAPI in machine scope on Win32).
// POSIX has no such store: Available() is false and the callers keep the file 0600 instead.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"

namespace platform {

enum class SecretAttempt {
    UseSystemProtection,  // POSIX: the system has no protection for a secret; no code
    Protect,              // Win32: protect the secret (DPAPI)
    Encode,               // Win32: write the protected secret as Base64
};

// Protecting a secret failed: Attempt() and the system's code and text. No subject: the
// secret is never named.
class SecretError : public SystemError {
  public:
    SecretError(SecretAttempt attempt, Facts facts);
    SecretAttempt Attempt() const { return attempt_; }

  private:
    SecretAttempt attempt_;
};

bool SecretProtectionAvailable();
// Returns a printable (Base64) form of the protected secret; throws SecretError on failure.
std::string ProtectSecret(const std::string& plainText);
// nullopt when the text is not a protected form made by this machine.
std::optional<std::string> UnprotectSecret(const std::string& protectedText);

}  // namespace platform
