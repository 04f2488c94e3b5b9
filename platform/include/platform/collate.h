// Case-insensitive, locale-aware ordering of texts (the snapshot order).
// Win32: CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE). POSIX: ICU collator of the
// environment's locale at secondary strength.
#pragma once

#include <string>
#include <vector>

namespace platform {

// <0, 0, >0 like strcmp.
int CompareTextIgnoreCase(const std::string& left, const std::string& right);

// Sorts ascending by CompareTextIgnoreCase; equal entries all remain.
void SortTextIgnoreCase(std::vector<std::string>& texts);

}  // namespace platform
