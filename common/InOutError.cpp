#include "InOutError.h"

#include "texts/file_words.h"

void ThrowCannotWrite(const std::string& fileName, const platform::SystemError& error) {
    const auto* notRegular = dynamic_cast<const platform::NotRegularFileError*>(&error);
    throw InOutError(
        Say(FileWords::CannotWriteReason, fileName,
            notRegular != nullptr ? notRegular->Reason() : platform::SystemErrorText(error.Code())),
        error.Code());
}
