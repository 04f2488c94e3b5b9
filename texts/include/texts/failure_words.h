// The sentence for any failure that reaches a place where a person reads it: a platform failure
// (platform/failure.h) is worded from its facts by the catalog of its facility; any other error
// already carries its sentence in what().
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "texts/say.h"

std::string SayFailure(const std::exception& error);

enum class FailureWords {
    UnknownSystemError,  // %1 an error code the system has no text for
    // A refusal that only the system words (the service host's, the splash window's): %1 the
    // subject it names, %2 the system's text.
    SubjectRefused,
};
std::string_view Words(FailureWords id);

// The system's own text for the failure's code; where it has none, the sentence that names the
// code.
std::string SaySystemText(const platform::Facts& facts);
