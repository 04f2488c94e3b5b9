// The form in which the SMTP password is kept in the settings file.
// "PassEncrypt" true: POSIX keeps the ScramblePassword form (the file itself is 0600); Windows
// keeps a DPAPI-protected form (machine scope) that readers tell apart by its prefix. Readers
// accept both forms, so a file written by an older version still reads.
#pragma once

#include <string>

extern const char* const ProtectedPasswordPrefix;  // "{DPAPI}"

std::string StoredPasswordForm(const std::string& password, bool scrambled);
std::string PasswordFromStoredForm(const std::string& stored, bool scrambled);

// Writes "PassEncrypt" and "Password" as the settings window saves them: the settings window's
// save and the service program's "--set-password" (always scrambled, that is protected).
void StorePassword(const std::string& password, bool scrambled);

// Whether a stored "PassEncrypt" value says the password is kept scrambled, as the settings
// window reads it. An absent value means stored as typed: that is how the service reads it, so
// the window must decode it the same way or it would show, and later save, garbage. Throws the
// conversion error for a value that is no truth value.
bool StoredPasswordIsScrambled(const std::string& storedPassEncrypt);
