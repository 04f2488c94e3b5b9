// Protection of a stored secret by the operating system (DPAPI in machine scope on Win32).
// POSIX has no such store: Available() is false and the callers keep the file 0600 instead.
#pragma once

#include <optional>
#include <string>

namespace platform {

bool SecretProtectionAvailable();
// Returns a printable (Base64) form of the protected secret; throws on failure.
std::string ProtectSecret(const std::string& plainText);
// nullopt when the text is not a protected form made by this machine.
std::optional<std::string> UnprotectSecret(const std::string& protectedText);

}  // namespace platform
