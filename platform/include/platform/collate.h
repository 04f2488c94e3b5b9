// Case-insensitive, locale-aware ordering of texts (the snapshot order).
// Win32: CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE). POSIX: ICU collator of the
// environment's locale at secondary strength.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/path_list.h"

namespace platform {

enum class CollateAttempt {
    OpenCollator,  // POSIX: the collator of the locale; the system text is ICU's error name
    Compare,       // compare two texts (or make a text's sort key)
};

// The sort order failed: Attempt() and the library's code and text. No subject: the texts are
// file names that may be many.
class CollateError : public Failure {
  public:
    CollateError(CollateAttempt attempt, Facts facts);
    CollateAttempt Attempt() const { return attempt_; }

  private:
    CollateAttempt attempt_;
};

// <0, 0, >0 like strcmp.
int CompareTextIgnoreCase(std::string_view left, std::string_view right);

// The sort order: CompareTextIgnoreCase, and texts equal but for case ("a.txt" and "A.txt" may
// share a folder) by their code units (UTF-16 on Windows, UTF-8 bytes elsewhere). Two different
// texts never tie, so a set of texts has one sorted order whatever order it came in.
int CompareInSortOrder(std::string_view left, std::string_view right);

// Sorts ascending by CompareInSortOrder; equal entries all remain.
void SortTextIgnoreCase(std::vector<std::string>& texts);

// The positions of the texts in the order SortTextIgnoreCase gives: texts[order[0]] first.
std::vector<std::size_t> SortOrderOf(const PathList& texts);

}  // namespace platform
