#include "texts/failure_words.h"

#include "texts/jpeg_failures.h"

std::string SayFailure(const std::exception& error) {
    // Each facility's failures, most derived type first, worded by their catalog file.
    if (const auto* jpeg = dynamic_cast<const platform::JpegError*>(&error)) {
        return Say(*jpeg);
    }
    return error.what();
}
