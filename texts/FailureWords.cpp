/*
 * Turns a caught exception into one German sentence. SayFailure tries each facility's error type
 * in turn and hands the first match to that facility's Say. A SystemError gets the generic
 * wording, and anything else keeps what().
 */
#include "texts/failure_words.h"

#include "texts/collate_failures.h"
#include "texts/conversion_failures.h"
#include "texts/datetime_failures.h"
#include "texts/file_failures.h"
#include "texts/jpeg_failures.h"
#include "texts/net_failures.h"
#include "texts/registry_failures.h"
#include "texts/secret_failures.h"

namespace {

template <class Error>
const Error* As(const std::exception& error) {
    // Null when error is neither an Error nor derived from one; the chain of tests in SayFailure
    // relies on that.
    return dynamic_cast<const Error*>(&error);
}

}  // namespace

std::string SayFailure(const std::exception& error) {
    // Each facility's failures, most derived type first, worded by their catalog file.
    if (const auto* file = As<platform::FileError>(error))
        return Say(*file);
    if (const auto* privilege = As<platform::PrivilegeError>(error))
        return Say(*privilege);
    if (const auto* network = As<platform::NetworkError>(error))
        return Say(*network);
    if (const auto* registry = As<platform::RegistryError>(error))
        return Say(*registry);
    if (const auto* notText = As<platform::RegistryTypeError>(error))
        return Say(*notText);
    if (const auto* secret = As<platform::SecretError>(error))
        return Say(*secret);
    if (const auto* dateTime = As<platform::DateTimeError>(error))
        return Say(*dateTime);
    if (const auto* collate = As<platform::CollateError>(error))
        return Say(*collate);
    if (const auto* conversion = As<platform::ConversionFailure>(error))
        return Say(*conversion);
    if (const auto* jpeg = As<platform::JpegError>(error))
        return Say(*jpeg);
    // Refusals that the system's own text says well enough (the service host's, the splash
    // window's), and any other failure of the system.
    if (const auto* system = As<platform::SystemError>(error)) {
        const platform::Facts& facts = system->Known();
        // A system error without a subject prints just its text; with a subject, SubjectRefused
        // gives "subject: text".
        if (facts.subject.empty())
            return SaySystemText(facts);
        return Say(FailureWords::SubjectRefused, facts.subject, SaySystemText(facts));
    }
    // An exception not derived from any listed type keeps its own message.
    return error.what();
}

std::string_view Words(FailureWords id) {
    switch (id) {
        case FailureWords::UnknownSystemError:
            return "Systemfehler %1";
        case FailureWords::SubjectRefused:
            return "%1: %2";
    }
    return {};
}

std::string SaySystemText(const platform::Facts& facts) {
    // Prefers the system's own text. When that is empty the number is shown instead, so code 5
    // gives "Systemfehler 5".
    if (!facts.systemText.empty())
        return facts.systemText;
    return Say(FailureWords::UnknownSystemError, std::to_string(facts.code));
}
