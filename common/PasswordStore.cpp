/*
 * Turns the password into its stored form and back, and writes it together with its flag. A
 * scrambled password is protected by the platform where it can be, marked with the prefix;
 * otherwise it is XOR-scrambled. Reading undoes whichever form it finds.
 */
#include "PasswordStore.h"

#include <stdexcept>

#include "LoadFunctions.h"
#include "TextConversion.h"
#include "platform/secret.h"
#include "texts/settings_words.h"

const char* const ProtectedPasswordPrefix = "{DPAPI}";

namespace {

bool HasProtectedPrefix(const std::string& stored) {
    return stored.rfind(ProtectedPasswordPrefix, 0) == 0;
}

}  // namespace

std::string StoredPasswordForm(const std::string& password, bool scrambled) {
    if (!scrambled || password.empty())
        return password;
    // Without platform protection the password is XOR-scrambled instead, with no prefix.
    if (platform::SecretProtectionAvailable()) {
        return ProtectedPasswordPrefix + platform::ProtectSecret(password);
    }
    return ScramblePassword(password);
}

void StorePassword(const std::string& password, bool scrambled) {
    // The flag is written before the password; the service takes any flag value but "0" as
    // scrambled.
    WriteSetting(Setting::PasswordScrambled, scrambled ? "-1" : "0");
    WriteSetting(Setting::Password, StoredPasswordForm(password, scrambled));
}

std::string PasswordFromStoredForm(const std::string& stored, bool scrambled) {
    // Only a scrambled setting can hold the protected form: a password stored as entered is
    // taken as it stands, even if it happens to begin with the prefix.
    if (!scrambled)
        return stored;
    if (HasProtectedPrefix(stored)) {
        const auto password = platform::UnprotectSecret(
            stored.substr(std::char_traits<char>::length(ProtectedPasswordPrefix)));
        if (!password) {
            throw std::runtime_error(Say(SettingsWords::PasswordProtectedElsewhere));
        }
        return *password;
    }
    // A value with no prefix is the XOR form, and scrambling it again restores the password.
    return ScramblePassword(stored);
}

bool StoredPasswordIsScrambled(const std::string& storedPassEncrypt) {
    // An empty value counts as not scrambled; any other value goes by TextToBool.
    return !storedPassEncrypt.empty() && TextToBool(storedPassEncrypt);
}
