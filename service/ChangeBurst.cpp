/*
 * Notice delays the check to a quiet second, at most three after a burst's first change; CheckAt
 * makes it due now.
 */
#include "ChangeBurst.h"

#include <algorithm>

void ChangeBurst::Notice(std::uint64_t now) {
    if (!pending_) {
        pending_ = true;
        first_ = now;
    }
    due_ = std::min(now + QuietMilliseconds, first_ + LongestMilliseconds);
}

void ChangeBurst::CheckAt(std::uint64_t now) {
    if (!pending_) {
        first_ = now;
    }
    pending_ = true;
    due_ = now;
}
