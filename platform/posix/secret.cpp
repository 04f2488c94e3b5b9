// There is no system store for secrets that a daemon running as root and a settings program
// running as a user could both use, so nothing is protected here: the settings file is kept
// readable by its owner only instead.
#include "platform/secret.h"

namespace platform {

bool SecretProtectionAvailable() {
    return false;
}

std::string ProtectSecret(const std::string&) {
    throw SecretError(SecretAttempt::UseSystemProtection,
                      Facts{.subject = {}, .details = {}, .code = 0, .systemText = {}});
}

std::optional<std::string> UnprotectSecret(const std::string&) {
    return std::nullopt;
}

}  // namespace platform
