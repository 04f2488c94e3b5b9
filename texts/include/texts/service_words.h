// The monitoring service's own sentences (the texts of its reports that are no file's).
#pragma once

#include <string_view>

#include "texts/say.h"

enum class ServiceWords {
    // A write that the systemd unit's sandbox refused, after the error it ended: %1 the error.
    ReadOnlyElsewhere,  // the path lies outside the daemon's own folders
    ReadOnlyFolder,     // %2 the folder, %3 its setting ("Database", "LogDir"), %4 the unit
};
std::string_view Words(ServiceWords id);
