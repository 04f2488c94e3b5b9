// The programs' words for a date or time the system could not format (platform/datetime.h).
#pragma once

#include <string>

#include "platform/datetime.h"

std::string Say(const platform::DateTimeError& error);
