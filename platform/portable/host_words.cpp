/*
 * Words the service host's failures in the program's texts, falling back to what() or to
 * unknownError.
 */
#include "host_words.h"

#include "base/fill.h"

namespace platform {

std::string HostErrorText(const ServiceHostWords& words, const std::exception_ptr& error) {
    try {
        // Rethrowing is the way to see what the exception_ptr holds: a std::exception goes through
        // sayError when it is set, anything else gets unknownError.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return words.sayError ? words.sayError(e) : std::string(e.what());
    } catch (...) {
        return words.unknownError;
    }
}

std::string RegistrationFailedText(const ServiceIdentity& identity, bool install,
                                   const std::exception_ptr& error) {
    const ServiceHostWords& words = identity.words;
    // The display name fills the first slot of the template and the error text the second.
    return base::Fill(install ? words.installFailed : words.uninstallFailed,
                      {identity.displayName, HostErrorText(words, error)});
}

std::string ExecuteFailedText(const ServiceHostWords& words, const std::exception_ptr& error) {
    return base::Fill(words.executeFailed, {HostErrorText(words, error)});
}

}  // namespace platform
