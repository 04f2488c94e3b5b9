/*
 * Raises the one write failure, naming file and reason and keeping the system's code.
 */
#include "InOutError.h"

#include "texts/file_failures.h"
#include "texts/file_words.h"

void ThrowCannotWrite(const std::string& fileName, const platform::SystemError& error) {
    throw InOutError(Say(FileWords::CannotWriteReason, fileName, SayReason(error)), error.Code());
}
