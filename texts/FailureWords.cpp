#include "texts/failure_words.h"

#include "texts/file_failures.h"
#include "texts/jpeg_failures.h"

std::string SayFailure(const std::exception& error) {
    // Each facility's failures, most derived type first, worded by their catalog file.
    if (const auto* file = dynamic_cast<const platform::FileError*>(&error))
        return Say(*file);
    if (const auto* privilege = dynamic_cast<const platform::PrivilegeError*>(&error))
        return Say(*privilege);
    if (const auto* jpeg = dynamic_cast<const platform::JpegError*>(&error))
        return Say(*jpeg);
    return error.what();
}

std::string_view Words(FailureWords id) {
    switch (id) {
        case FailureWords::UnknownSystemError:
            return "Systemfehler %1";
    }
    return {};
}

std::string SaySystemText(const platform::Facts& facts) {
    if (!facts.systemText.empty())
        return facts.systemText;
    return Say(FailureWords::UnknownSystemError, std::to_string(facts.code));
}
