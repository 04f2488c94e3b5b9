/*
 * Builds the secret failure: the attempt picks the phrase in what(). Any attempt other than
 * UseSystemProtection or Protect is named as encoding the protected secret.
 */
#include <utility>

#include "platform/secret.h"

namespace platform {

SecretError::SecretError(SecretAttempt attempt, Facts facts)
    : SystemError(attempt == SecretAttempt::UseSystemProtection ? "find the system's secret store"
                  : attempt == SecretAttempt::Protect           ? "protect the secret"
                                                                : "encode the protected secret",
                  std::move(facts)),
      attempt_(attempt) {}

}  // namespace platform
