// The programs' words for what went wrong with one of their own files (the settings file, the
// debug log, the snapshot). The callers that know which file it was word the platform's facts
// with these, so one failure reads the same wherever it happens.
#pragma once

#include <string>
#include <string_view>

#include "base/fill.h"

enum class FileWords {
    CannotWrite,        // %1 the file
    CannotWriteReason,  // %1 the file, %2 the system's reason
};
std::string_view Words(FileWords id);

template <class... Details>
std::string Say(FileWords id, const Details&... details) {
    return base::Fill(Words(id), {std::string_view(details)...});
}
