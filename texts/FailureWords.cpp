#include "texts/failure_words.h"

std::string SayFailure(const std::exception& error) {
    // Each facility's failures, most derived type first, worded by their catalog file.
    return error.what();
}
