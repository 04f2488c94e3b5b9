// There is no system store for secrets that a daemon running as root and a settings program
// running as a user could both use, so nothing is protected here: the settings file is kept
// readable by its owner only instead.
#include "platform/secret.h"

#include "platform/report_texts.h"

#include <stdexcept>

namespace platform {

bool SecretProtectionAvailable() {
    return false;
}

std::string ProtectSecret(const std::string&) {
    throw std::runtime_error(Say(SecretText::NotAvailable));
}

std::optional<std::string> UnprotectSecret(const std::string&) {
    return std::nullopt;
}

}  // namespace platform
