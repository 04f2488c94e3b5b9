// Helpers shared by the POSIX implementations of the platform facilities (not part of the
// platform API).
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::posix {

// Unicode simple case folding, independent of the user's locale: the comparison rule for
// registry key paths, value names and profile section and key names.
std::string FoldCase(const std::string& text);

// Replaces path with bytes through a temporary file in the same folder (written, flushed to
// disk, renamed over the target). An existing target keeps its permission bits; a new file gets
// newFileMode. Throws SystemError.
void ReplaceFile(const std::string& path, const std::string& bytes, mode_t newFileMode);

}  // namespace platform::posix
