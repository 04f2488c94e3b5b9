/*
 * Builds the registry failures. AttemptName gives the phrase that what() carries for each attempt.
 * RegistryTypeError is for a value that could not be read as text: its subject is the value's name
 * and its code is 0.
 */
#include <utility>

#include "platform/registry.h"

namespace platform {
namespace {

// The attempts' names in what(), for a programmer.
std::string AttemptName(RegistryAttempt attempt) {
    switch (attempt) {
        case RegistryAttempt::OpenKey:
            return "open registry key";
        case RegistryAttempt::CreateKey:
            return "create registry key";
        case RegistryAttempt::DeleteKey:
            return "delete registry key";
        case RegistryAttempt::ReadValue:
            return "read registry value";
        case RegistryAttempt::ReadText:
            return "read as text the registry value";
        case RegistryAttempt::ListSubKeys:
            return "list registry sub-keys";
        case RegistryAttempt::WriteValue:
            return "write registry value";
        case RegistryAttempt::WriteLineBreak:
            return "write a line break into registry value";
        case RegistryAttempt::SaveRootFile:
            return "save registry file";
    }
    // Reached only for a value outside the listed attempts, such as one made by a cast.
    return "registry";
}

}  // namespace

RegistryError::RegistryError(RegistryAttempt attempt, Facts facts)
    : SystemError(AttemptName(attempt), std::move(facts)), attempt_(attempt) {}

// Built on Failure rather than SystemError. No system call failed here, so the facts hold no code
// or system text.
RegistryTypeError::RegistryTypeError(const std::string& valueName)
    : Failure(AttemptName(RegistryAttempt::ReadText),
              Facts{.subject = valueName, .details = {}, .code = 0, .systemText = {}}) {}

}  // namespace platform
